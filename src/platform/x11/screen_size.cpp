// RRScreenChangeNotify on the root: the event RandR sends for a new screen
// size, whatever changed it (xrandr, a desktop's display settings, a
// monitor's hot plug). Like DAMAGE's reports, it is noted as it comes off the
// connection, before any dispatch: a tick that reads the pointer already has
// the size the server had when it answered. The hook runs with the display
// locked, so it takes the size from the event itself; XRRUpdateConfiguration,
// which would tell Xlib's own record, takes locks and would hang there, and
// nothing here asks Xlib for the size after the start.
#include "platform/x11/screen_size.h"

#include <X11/extensions/Xrandr.h>

#include "platform/x11/connection.h"
#include "platform/x11/wire_events.h"

namespace lorvex::x11 {
namespace {

Bool (*convert_notify)(Display*, XEvent*, xEvent*) = nullptr;

Bool OnScreenChange(Display* display, XEvent* event, xEvent* wire) {
  if (convert_notify == nullptr || !convert_notify(display, event, wire)) return False;
  const auto& change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(*event);
  Connection& c = X();
  if (change.root != c.root) return False;
  // The server gives the size as the rotated monitor sees it.
  const bool turned = (change.rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
  c.width = turned ? change.height : change.width;
  c.height = turned ? change.width : change.height;
  return False;  // noted here; nothing to dispatch
}

}  // namespace

bool FollowScreenSize() {
  Connection& c = X();
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(c.display, &event_base, &error_base)) return false;
  convert_notify = XESetWireToEvent(c.display, event_base + RRScreenChangeNotify, OnScreenChange);
  XRRSelectInput(c.display, c.root, RRScreenChangeNotifyMask);
  // A change made before the selection took effect is reported to no one:
  // the size is read once more behind it.
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(c.display, c.root, &root, &x, &y, &width, &height, &border, &depth)) {
    c.width = static_cast<int>(width);
    c.height = static_cast<int>(height);
  }
  return true;
}

}  // namespace lorvex::x11
