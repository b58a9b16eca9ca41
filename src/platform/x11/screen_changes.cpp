// DAMAGE on the root window, reporting only what is newly damaged. The
// damage is emptied just before a capture that is to be watched, so any
// later drawing anywhere is reported once (Lorvex's own window too, after a
// full put); a tick in which nothing was captured empties nothing, and
// drawing inside what is already damaged wakes no one. Reports are noted as they arrive (before any
// dispatch), so a tick sees every change the server made before its last
// reply. A square that moves is read anew in any case.
#include "platform/x11/screen_changes.h"

#include <X11/extensions/Xdamage.h>
#include "platform/x11/wire_events.h"

#include <algorithm>

#include "platform/x11/connection.h"

namespace lorvex::x11 {
namespace {

struct Box {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
};

Damage damage = 0;
bool everything = true;  // no DAMAGE, or nothing captured yet
Box changed;             // what changed since the last capture
Bool (*convert_notify)(Display*, XEvent*, xEvent*) = nullptr;

void Add(const XRectangle& area) {
  const Box box{area.x, area.y, std::int64_t{area.x} + area.width,
                std::int64_t{area.y} + area.height};
  if (box.empty()) return;
  if (changed.empty()) {
    changed = box;
    return;
  }
  changed = {std::min(changed.left, box.left), std::min(changed.top, box.top),
             std::max(changed.right, box.right), std::max(changed.bottom, box.bottom)};
}

Bool OnNotify(Display* display, XEvent* event, xEvent* wire) {
  if (convert_notify != nullptr) convert_notify(display, event, wire);
  Add(reinterpret_cast<const XDamageNotifyEvent&>(*event).area);
  return False;  // noted here; nothing to dispatch
}

}  // namespace

bool WatchScreenChanges() {
  Connection& c = X();
  int event_base = 0, error_base = 0;
  int major = 1, minor = 1;
  if (!XDamageQueryExtension(c.display, &event_base, &error_base) ||
      !XDamageQueryVersion(c.display, &major, &minor)) {
    return false;
  }
  convert_notify = XESetWireToEvent(c.display, event_base + XDamageNotify, OnNotify);
  damage = XDamageCreate(c.display, c.root, XDamageReportDeltaRectangles);
  return true;
}

bool ScreenChangedWithin(std::int64_t left, std::int64_t top, std::int64_t width,
                         std::int64_t height) {
  if (damage == 0 || everything) return true;
  return !changed.empty() && left < changed.right && changed.left < left + width &&
         top < changed.bottom && changed.top < top + height;
}

void ScreenCaptured(bool watch) {
  if (damage == 0) return;
  if (!watch) {
    everything = true;
    return;
  }
  // Sent before the read, so a change after this is reported anew.
  XDamageSubtract(X().display, damage, None, None);
  changed = {};
  everything = false;
}

}  // namespace lorvex::x11
