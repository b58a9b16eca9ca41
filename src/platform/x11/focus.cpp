// The focus after the program's own click. A click-to-focus window manager
// focuses the clicked window when it handles the button press; a focus the
// program set itself at the same moment loses that race whenever both carry
// the same server time. Asked by _NET_ACTIVE_WINDOW, the window manager
// handles our request after the press (it reached the server later), so the
// activation wins; should the focus still move (a client that focuses itself
// on a click), it is taken back once, when that change arrives.
#include "platform/x11/focus.h"

#include <X11/Xatom.h>

#include <chrono>

#include "platform/x11/native_form.h"

namespace lorvex::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// A focus change this long after the click is the user's, not the click's.
constexpr std::chrono::milliseconds kClickFocusWindow{500};

enum class Pending { kNone, kTakeBack, kAfterMenu };

Pending pending = Pending::kNone;
Window pending_top = 0;
Window pending_view = 0;
Clock::time_point take_back_until{};

Window clock_window = 0;  // unmapped; its property changes tell the server's time
Atom clock_atom = 0;

Bool IsClockEvent(Display*, XEvent* event, XPointer) {
  return event->type == PropertyNotify && event->xproperty.window == clock_window;
}

// The server's time now, after every request sent so far (the click's too).
Time ServerTime() {
  Display* d = X().display;
  if (clock_window == 0) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    clock_window = XCreateWindow(d, X().root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWEventMask, &attributes);
    clock_atom = XInternAtom(d, "_LORVEX_CLOCK", False);
  }
  XChangeProperty(d, clock_window, clock_atom, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XIfEvent(d, &event, IsClockEvent, nullptr);
  return event.xproperty.time;
}

// A menu holds the keyboard grab: a probe grab of ours is refused.
bool MenuHoldsKeyboard(Window top) {
  Display* d = X().display;
  const int result = XGrabKeyboard(d, top, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (result == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  return result == AlreadyGrabbed;
}

bool FocusIsOurs() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(X().display, &focus, &revert);
  return focus != 0 && (focus == pending_top || focus == pending_view);
}

// Asks the window manager to activate the window, as a tool acting for the
// user (source 2), at the time given.
void Activate(Window top, Time when) {
  Display* d = X().display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = top;
  event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = static_cast<long>(when);
  XSendEvent(d, X().root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(d);
}

// Takes the focus back now, or once the menu that holds the keyboard closes.
void TakeBack() {
  if (MenuHoldsKeyboard(pending_top)) {
    pending = Pending::kAfterMenu;
    return;
  }
  pending = Pending::kNone;
  if (!FocusIsOurs()) Activate(pending_top, ServerTime());
}

}  // namespace

void ReturnFocusAfterClick(Window top, Window window) {
  Display* d = X().display;
  if (!WindowManagerRuns()) {
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XFlush(d);
    return;
  }
  pending_top = top;
  pending_view = window;
  const Time click_time = ServerTime();
  if (MenuHoldsKeyboard(top)) {
    pending = Pending::kAfterMenu;
    return;
  }
  Activate(top, click_time);
  pending = Pending::kTakeBack;
  take_back_until = Clock::now() + kClickFocusWindow;
}

void FocusChanged(const XFocusChangeEvent& event) {
  if (pending != Pending::kTakeBack || event.type != FocusOut) return;
  // Our own probe grabs, and the focus moving between our two windows.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab) return;
  if (event.detail == NotifyInferior) return;
  if (Clock::now() > take_back_until) {
    pending = Pending::kNone;
    return;
  }
  if (FocusIsOurs()) return;  // the activation came first; a later change is taken back
  TakeBack();
}

void FocusBeforeKeys() {
  if (pending == Pending::kTakeBack && Clock::now() > take_back_until) pending = Pending::kNone;
  if (pending != Pending::kAfterMenu || Native().unloaded) return;
  TakeBack();
}

}  // namespace lorvex::x11
