// user32 calls other than the key states: handles cross the seam as integers.
#include "platform/win32/focus.h"
#include "platform/win32/native_form.h"

namespace lorvex::api {
namespace {

HWND Window(Handle handle) { return reinterpret_cast<HWND>(handle); }

}  // namespace

Handle GetDesktopWindow() { return reinterpret_cast<Handle>(::GetDesktopWindow()); }

Handle GetDC(Handle hWnd) {
  if (Window(hWnd) != ::GetDesktopWindow()) return reinterpret_cast<Handle>(::GetDC(Window(hWnd)));
  // The whole screen, windows included: the desktop window's own DC may clip
  // away the windows above it (Wine does), GetDC(NULL) never does.
  const HDC screen = ::GetDC(nullptr);
  win32::Native().desktop_dc = screen;
  return reinterpret_cast<Handle>(screen);
}

std::int32_t SetWindowPos(Handle hWnd, Handle hWndInsertAfter, std::int32_t x, std::int32_t y,
                          std::int32_t cx, std::int32_t cy, std::int32_t wFlags) {
  return ::SetWindowPos(Window(hWnd), Window(hWndInsertAfter), x, y, cx, cy,
                        static_cast<UINT>(wFlags));
}

std::int32_t GetCursorPos(POINTAPI& lpPoint) {
  POINT point{};
  const BOOL ok = ::GetCursorPos(&point);
  if (ok) {
    lpPoint.x = point.x;
    lpPoint.y = point.y;
  }
  return ok;
}

// The tick calls this only when a key moved the pointer, never to put it
// where it was (under Wine every move restarts the time during which
// GetCursorPos trusts its own idea of the position).
std::int32_t SetCursorPos(std::int32_t x, std::int32_t y) { return ::SetCursorPos(x, y); }

void mouse_event(std::int32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t cButtons,
                 std::int32_t dwExtraInfo) {
  ::mouse_event(static_cast<DWORD>(dwFlags), static_cast<DWORD>(dx), static_cast<DWORD>(dy),
                static_cast<DWORD>(cButtons), static_cast<ULONG_PTR>(dwExtraInfo));
}

// Physical pixels: the process is per-monitor DPI aware (manifest).
std::int32_t GetSystemMetrics(std::int32_t nIndex) { return ::GetSystemMetrics(nIndex); }

namespace {

RECT FromNative(const ::RECT& r) {
  return RECT{static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
              static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)};
}

}  // namespace

std::int32_t GetWindowRect(Handle hWnd, RECT& lpRect) {
  ::RECT r;
  if (::GetWindowRect(Window(hWnd), &r) == 0) return 0;
  lpRect = FromNative(r);
  return 1;
}

std::int32_t GetClientRect(Handle hWnd, RECT& lpRect) {
  ::RECT r;
  if (::GetClientRect(Window(hWnd), &r) == 0) return 0;
  lpRect = FromNative(r);
  return 1;
}

Handle MonitorFromWindow(Handle hwnd, std::uint32_t dwFlags) {
  return reinterpret_cast<Handle>(::MonitorFromWindow(Window(hwnd), dwFlags));
}

std::int32_t GetMonitorInfoA(Handle hMonitor, MONITORINFO& lpmi) {
  ::MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoA(reinterpret_cast<HMONITOR>(hMonitor), &info) == 0) return 0;
  lpmi.rcMonitor = FromNative(info.rcMonitor);
  lpmi.rcWork = FromNative(info.rcWork);
  lpmi.dwFlags = info.dwFlags;
  return 1;
}

// The core gives the focus back only after its own click.
Handle SetFocus(Handle hWnd) {
  return reinterpret_cast<Handle>(win32::ReturnFocusAfterClick(Window(hWnd)));
}

}  // namespace lorvex::api
