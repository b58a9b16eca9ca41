// The user32 calls on Wayland. The desktop is the route's (desktop.h): the
// pointer is read, moved and clicked through it.
// Our own window is the only one the program may raise or focus, and only
// as the compositor allows.
#include "platform/api.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/wayland/desktop.h"
#include "platform/wayland/focus.h"
#include "platform/wayland/native_form.h"

namespace lorvex::wayland {
namespace {

bool session_started = false;

// The pointer's position as GetCursorPos last read it.
bool pointer_read = false;
std::int32_t pointer_x = 0, pointer_y = 0;

// evdev button codes.
constexpr std::int32_t kButtonLeft = 0x110, kButtonRight = 0x111, kButtonMiddle = 0x112;

}  // namespace
}  // namespace lorvex::wayland

namespace lorvex::api {

using wayland::Native;

Handle GetDesktopWindow() { return wayland::kDesktopWindow; }

// The desktop's device context is the route's: started once the settings
// are loaded and the layout accepted, so a refused setting never shows the
// portal's dialog.
Handle GetDC(Handle hWnd) {
  if (hWnd == wayland::kDesktopWindow && !wayland::session_started) {
    wayland::session_started = true;
    wayland::StartDesktop();
  }
  return hWnd;
}

std::int32_t SetWindowPos(Handle hWnd, Handle, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t wFlags) {
  wayland::NativeForm& native = Native();
  if (native.unloaded || hWnd != wayland::kFormWindow || native.form == nullptr) return 0;
  // Always on top has no Wayland request: the user sets it in the window
  // menu where the desktop offers it. Position and size stay as they are.
  if ((wFlags & SWP_SHOWWINDOW) != 0) backend::ShowForm(*native.form);
  return 1;
}

std::int32_t GetCursorPos(POINTAPI& lpPoint) {
  std::int32_t x = 0, y = 0;
  wayland::pointer_read = wayland::TheDesktop().PointerPosition(x, y);
  if (!wayland::pointer_read) return 0;  // not known yet, or on no monitor
  lpPoint.x = wayland::pointer_x = x;
  lpPoint.y = wayland::pointer_y = y;
  return 1;
}

std::int32_t SetCursorPos(std::int32_t x, std::int32_t y) {
  const wayland::DesktopRect screen = wayland::TheDesktop().VirtualScreen();
  if (screen.width <= 0 || screen.height <= 0) return 0;
  // The pointer stays on the desktop, as Windows keeps it.
  const std::int32_t clamped_x = std::clamp(x, screen.x, screen.x + screen.width - 1);
  const std::int32_t clamped_y = std::clamp(y, screen.y, screen.y + screen.height - 1);
  // Where it was just read: no move, which could only pull back a pointer
  // the user moved meanwhile.
  if (wayland::pointer_read && clamped_x == wayland::pointer_x && clamped_y == wayland::pointer_y) {
    return 1;
  }
  if (!wayland::TheDesktop().MovePointer(clamped_x, clamped_y)) return 0;
  wayland::PointerMoved();
  return 1;
}

std::int32_t GetSystemMetrics(std::int32_t nIndex) {
  const wayland::DesktopRect screen = wayland::TheDesktop().VirtualScreen();
  switch (nIndex) {
    case SM_XVIRTUALSCREEN:
      return screen.x;
    case SM_YVIRTUALSCREEN:
      return screen.y;
    case SM_CXVIRTUALSCREEN:
      return screen.width;
    case SM_CYVIRTUALSCREEN:
      return screen.height;
    default:
      return 0;
  }
}

// A Wayland client knows neither where its window is nor which monitor
// holds it: the client area stands for the window, and no monitor is named
// (the caller then takes the virtual screen).
std::int32_t GetClientRect(Handle hWnd, RECT& lpRect) {
  const wayland::NativeForm& n = wayland::Native();
  if (hWnd != wayland::kFormWindow || n.form == nullptr) return 0;
  lpRect = RECT{0, 0, static_cast<std::int32_t>(n.form->ClientWidth()),
                static_cast<std::int32_t>(n.form->ClientHeight())};
  return 1;
}

std::int32_t GetWindowRect(Handle hWnd, RECT& lpRect) { return GetClientRect(hWnd, lpRect); }

Handle MonitorFromWindow(Handle, std::uint32_t) { return 0; }

std::int32_t GetMonitorInfoA(Handle, MONITORINFO&) { return 0; }

void mouse_event(std::int32_t dwFlags, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  // Button events only, at the pointer's current position: no move.
  struct Button {
    std::int32_t flag;
    std::int32_t code;
    bool press;
  };
  static constexpr Button kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, wayland::kButtonLeft, true},
      {MOUSEEVENTF_LEFTUP, wayland::kButtonLeft, false},
      {MOUSEEVENTF_RIGHTDOWN, wayland::kButtonRight, true},
      {MOUSEEVENTF_RIGHTUP, wayland::kButtonRight, false},
      {MOUSEEVENTF_MIDDLEDOWN, wayland::kButtonMiddle, true},
      {MOUSEEVENTF_MIDDLEUP, wayland::kButtonMiddle, false},
  };
  for (const Button& b : kButtons) {
    if ((dwFlags & b.flag) == 0) continue;
    // The token must come from our key press before the click takes the focus.
    if (b.press) wayland::ClickStarts();
    wayland::TheDesktop().PointerButton(b.code, b.press);
  }
}

Handle SetFocus(Handle hWnd) {
  const wayland::NativeForm& native = Native();
  if (native.unloaded || !native.shown) return 0;
  // The core gives the focus back only after its own click.
  wayland::ReturnFocusAfterClick();
  return hWnd;
}

}  // namespace lorvex::api
