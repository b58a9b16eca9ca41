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

// The core gives the focus back only after its own click.
Handle SetFocus(Handle hWnd) {
  return reinterpret_cast<Handle>(win32::ReturnFocusAfterClick(Window(hWnd)));
}

}  // namespace lorvex::api
