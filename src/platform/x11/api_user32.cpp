// The user32 calls on X: the desktop is the root window, the pointer is the
// core pointer, clicks go through XTest at the pointer's current position.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/api.h"
#include "platform/posix/key_latches.h"
#include "platform/x11/focus.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/native_form.h"
#include "platform/x11/pointer.h"

namespace lorvex::x11 {
namespace {

// Modifier keys held on the keyboard while a click is made. A window manager
// grabs Alt (or Ctrl, Super) with a button for moving and resizing windows,
// which would swallow the click: they are let go for the click and pressed
// again after it, so the keyboard's state is as the user holds it.
KeyCode lifted[64] = {};

// The pointer's position as GetCursorPos last read it.
bool pointer_read = false;
int pointer_x = 0, pointer_y = 0;

int lifted_count = 0;

// A key down may move the pointer, or act where it is: its position is then
// waited for, so that a move by another client just before counts.
bool AnyKeyDown() {
  for (int key = 0; key < api::kKeyboardStateSize; ++key) {
    if ((posix::Keys().Seen(key) & api::kKeyDown) != 0) return true;
  }
  return false;
}

void LiftModifiers() {
  Connection& c = X();
  if (c.modifiers == nullptr) return;
  char keys[32] = {};
  XQueryKeymap(c.display, keys);
  const int per_modifier = c.modifiers->max_keypermod;
  for (int modifier = ControlMapIndex; modifier <= Mod5MapIndex; ++modifier) {
    if ((c.num_lock_mask & (1u << modifier)) != 0) continue;
    for (int k = 0; k < per_modifier; ++k) {
      const KeyCode code = c.modifiers->modifiermap[modifier * per_modifier + k];
      const bool down = code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
      if (!down || lifted_count == 64) continue;
      if (std::find(lifted, lifted + lifted_count, code) != lifted + lifted_count) continue;
      lifted[lifted_count++] = code;
      IgnoreOwnKeyEvents(code);
      XTestFakeKeyEvent(c.display, code, False, CurrentTime);
    }
  }
}

void RestoreModifiers() {
  for (int i = 0; i < lifted_count; ++i) {
    XTestFakeKeyEvent(X().display, lifted[i], True, CurrentTime);
  }
  lifted_count = 0;
}

}  // namespace
}  // namespace lorvex::x11

namespace lorvex::api {

using x11::Native;
using x11::X;

Handle GetDesktopWindow() { return static_cast<Handle>(X().root); }

// A device context is the drawable it reads from: the root window is the
// whole screen.
Handle GetDC(Handle hWnd) { return hWnd; }

std::int32_t SetWindowPos(Handle hWnd, Handle hWndInsertAfter, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t wFlags) {
  x11::NativeForm& native = Native();
  if (native.unloaded || hWnd != static_cast<Handle>(native.top)) return 0;
  if (hWndInsertAfter == HWND_TOPMOST) {
    x11::MakeTopmost(native.top, native.mapped);
    native.topmost = true;
  }
  // Position and size stay as they are (the core passes SWP_NOMOVE | SWP_NOSIZE).
  if ((wFlags & SWP_SHOWWINDOW) != 0 && !native.mapped) {
    x11::EnsurePicture();
    XMapRaised(X().display, native.top);
    native.mapped = true;
  }
  XFlush(X().display);
  return 1;
}

std::int32_t GetCursorPos(POINTAPI& lpPoint) {
  int x = 0, y = 0;
  x11::pointer_read = false;
  if (!x11::ReadPointer(x11::AnyKeyDown(), x, y)) return 0;  // on another screen
  lpPoint.x = x;
  lpPoint.y = y;
  x11::pointer_read = true;
  x11::pointer_x = x;
  x11::pointer_y = y;
  return 1;
}

std::int32_t SetCursorPos(std::int32_t x, std::int32_t y) {
  // The pointer stays on the screen, as Windows keeps it.
  const int clamped_x = std::clamp(x, 0, X().width - 1);
  const int clamped_y = std::clamp(y, 0, X().height - 1);
  // Where it was just read: no warp, which could only pull back a pointer
  // the user moved meanwhile.
  if (x11::pointer_read && clamped_x == x11::pointer_x && clamped_y == x11::pointer_y) return 1;
  // Sent with the tick's next request or its final flush.
  XWarpPointer(X().display, None, X().root, 0, 0, 0, 0, clamped_x, clamped_y);
  return 1;
}

// The root window spans every monitor (RandR, Xinerama): it is the virtual
// screen, with its origin at 0, 0.
std::int32_t GetSystemMetrics(std::int32_t nIndex) {
  switch (nIndex) {
    case SM_CXVIRTUALSCREEN:
      return X().width;
    case SM_CYVIRTUALSCREEN:
      return X().height;
    default:
      return 0;  // SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, and what X has no answer for
  }
}

void mouse_event(std::int32_t dwFlags, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  // Button events only, at the pointer's current position: no move.
  struct Button {
    std::int32_t flag;
    unsigned button;
    Bool press;
  };
  static constexpr Button kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, 1, True},   {MOUSEEVENTF_LEFTUP, 1, False},
      {MOUSEEVENTF_RIGHTDOWN, 3, True},  {MOUSEEVENTF_RIGHTUP, 3, False},
      {MOUSEEVENTF_MIDDLEDOWN, 2, True}, {MOUSEEVENTF_MIDDLEUP, 2, False},
  };
  for (const Button& b : kButtons) {
    if ((dwFlags & b.flag) == 0) continue;
    if (b.press) x11::LiftModifiers();
    XTestFakeButtonEvent(X().display, b.button, b.press, CurrentTime);
    if (!b.press) x11::RestoreModifiers();
  }
  XFlush(X().display);
}

Handle SetFocus(Handle hWnd) {
  x11::NativeForm& native = Native();
  if (native.unloaded || !native.mapped) return 0;
  // The core gives the focus back only after its own click.
  x11::ReturnFocusAfterClick(native.top, static_cast<Window>(hWnd));
  return hWnd;
}

}  // namespace lorvex::api

namespace lorvex::x11 {
namespace {

// What the window the window manager reparented `window` into adds around
// it (left, right, top, bottom); zeros where the root is its parent.
void FrameAround(Window window, long (&extents)[4]) {
  Display* d = X().display;
  Window root = 0, frame = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, window, &root, &frame, &children, &count) == 0) return;
  if (children != nullptr) XFree(children);
  XWindowAttributes outer{}, inner{};
  if (frame == root || frame == 0 || XGetWindowAttributes(d, frame, &outer) == 0 ||
      XGetWindowAttributes(d, window, &inner) == 0) {
    return;
  }
  const int x = inner.x + inner.border_width, y = inner.y + inner.border_width;
  const long sides[4] = {x, outer.width - x - inner.width, y, outer.height - y - inner.height};
  for (int i = 0; i < 4; ++i) extents[i] = std::max(sides[i], 0L) + outer.border_width;
}

// The frame the window manager put around the window (_NET_FRAME_EXTENTS:
// left, right, top, bottom), else the window it reparented it into (i3
// tells no extents); zeros where there is no frame.
void FrameExtents(Window window, long (&extents)[4]) {
  for (long& e : extents) e = 0;
  Display* d = X().display;
  const Atom property = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool told = false;
  if (XGetWindowProperty(d, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    for (int i = 0; i < 4; ++i) extents[i] = values[i] < 0 ? 0 : values[i];
    told = true;
  }
  if (data != nullptr) XFree(data);
  if (!told) FrameAround(window, extents);
}

bool IsOurTop(api::Handle hWnd) {
  const NativeForm& n = Native();
  return X().display != nullptr && !n.unloaded && n.top != 0 &&
         hWnd == static_cast<api::Handle>(n.top);
}

}  // namespace
}  // namespace lorvex::x11

namespace lorvex::api {

using x11::X;

std::int32_t GetClientRect(Handle hWnd, RECT& lpRect) {
  if (!x11::IsOurTop(hWnd)) return 0;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(X().display, static_cast<Window>(hWnd), &attributes) == 0) return 0;
  lpRect = RECT{0, 0, attributes.width, attributes.height};
  return 1;
}

std::int32_t GetWindowRect(Handle hWnd, RECT& lpRect) {
  RECT client;
  if (GetClientRect(hWnd, client) == 0) return 0;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(X().display, static_cast<Window>(hWnd), X().root, 0, 0, &x, &y, &child);
  long frame[4];
  x11::FrameExtents(static_cast<Window>(hWnd), frame);
  lpRect = RECT{x - static_cast<std::int32_t>(frame[0]), y - static_cast<std::int32_t>(frame[2]),
                x + client.right + static_cast<std::int32_t>(frame[1]),
                y + client.bottom + static_cast<std::int32_t>(frame[3])};
  return 1;
}

// The RandR monitor the window overlaps most, numbered from 1; the whole
// screen (1) where RandR lists none.
Handle MonitorFromWindow(Handle hwnd, std::uint32_t) {
  RECT window;
  if (GetWindowRect(hwnd, window) == 0) return 0;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(X().display, X().root, True, &count);
  Handle best = 1;
  long long best_area = -1;
  for (int i = 0; monitors != nullptr && i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    const long long w =
        std::min<long long>(window.right, m.x + m.width) - std::max<long long>(window.left, m.x);
    const long long h =
        std::min<long long>(window.bottom, m.y + m.height) - std::max<long long>(window.top, m.y);
    const long long area = w > 0 && h > 0 ? w * h : 0;
    if (area > best_area) {
      best_area = area;
      best = i + 1;
    }
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  return best;
}

std::int32_t GetMonitorInfoA(Handle hMonitor, MONITORINFO& lpmi) {
  if (X().display == nullptr || hMonitor <= 0) return 0;
  lpmi.rcMonitor = RECT{0, 0, X().width, X().height};
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(X().display, X().root, True, &count);
  if (monitors != nullptr && hMonitor <= count) {
    const XRRMonitorInfo& m = monitors[hMonitor - 1];
    lpmi.rcMonitor = RECT{m.x, m.y, m.x + m.width, m.y + m.height};
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  lpmi.rcWork = lpmi.rcMonitor;
  lpmi.dwFlags = 0;
  return 1;
}

}  // namespace lorvex::api
