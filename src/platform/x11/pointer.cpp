// The pointer's position asked ahead (ahead.h), and raw motion through
// XInput 2. Raw motion is selected again only just before a position is
// waited for, so a moving mouse wakes the loop once a tick, not at its own
// rate; a move after the selection is reported, one before it is in the
// answer.
#include "platform/x11/pointer.h"

#include <X11/extensions/XInput2.h>
#include <xcb/xproto.h>

#include <cstdlib>

#include "platform/x11/ahead.h"
#include "platform/x11/connection.h"
#include "platform/x11/wire_events.h"

namespace lorvex::x11 {
namespace {

int xinput = -1;  // XInput's major opcode; -1 when there is no XInput 2
bool moved = true;
bool listening = false;
bool asked = false;
unsigned long asked_as = 0;  // the request's number

void Listen(bool on) {
  unsigned char bits[XIMaskLen(XI_RawMotion)] = {};
  if (on) XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(X().display, X().root, &mask, 1);
  listening = on;
}

// The answer to the question asked ahead.
bool Answer(int& x, int& y) {
  void* reply = TakeReply(asked_as);
  if (reply == nullptr) return false;  // none expected on the root: read as elsewhere
  const auto* answer = static_cast<const xcb_query_pointer_reply_t*>(reply);
  const bool here = answer->same_screen != 0;
  x = answer->root_x;
  y = answer->root_y;
  std::free(reply);
  return here;
}

}  // namespace

bool WatchPointer() {
  Display* d = X().display;
  int event = 0, error = 0;
  int major = 2, minor = 2;
  if (!XQueryExtension(d, "XInputExtension", &xinput, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success || major < 2) {
    xinput = -1;
    return false;
  }
  return true;
}

bool PointerEvent(const XEvent& event) {
  if (xinput < 0 || event.type != GenericEvent || event.xcookie.extension != xinput) return false;
  // One report is enough until the next wait: the rest would only wake the loop.
  if (!moved && listening) Listen(false);
  moved = true;
  return true;
}

bool ReadPointer(bool keys_down, int& x, int& y) {
  if (asked) {
    asked = false;
    int ahead_x = 0, ahead_y = 0;
    const bool here = Answer(ahead_x, ahead_y);
    if (!moved && !keys_down) {
      x = ahead_x;
      y = ahead_y;
      return here;
    }
  }
  if (xinput >= 0 && !listening) Listen(true);
  moved = xinput < 0;
  Window root = 0, child = 0;
  int window_x = 0, window_y = 0;
  unsigned mask = 0;
  return XQueryPointer(X().display, X().root, &root, &child, &x, &y, &window_x, &window_y, &mask) !=
         0;
}

void AskPointerAhead() {
  if (xinput < 0 || asked) return;
  // Xlib's request macros name the display `dpy`.
  Display* dpy = X().display;
  const auto root = static_cast<CARD32>(X().root);
  LockDisplay(dpy);
  xResourceReq* request = nullptr;
  GetResReq(QueryPointer, root, request);
  asked_as = dpy->request;
  UnlockDisplay(dpy);
  SyncHandle();
  asked = true;
}

}  // namespace lorvex::x11
