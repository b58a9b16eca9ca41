// frmMain's native window: a top-level window with a sizing frame, a system
// menu and no minimize or maximize box, placed where Windows puts new windows.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "platform/win32/key_latches.h"
#include "platform/win32/native.h"
#include "platform/win32/resource.h"

namespace lorvex::win32 {
namespace {

bool IsOurs(const Native& n, HWND window) {
  return window != nullptr && (window == n.form_window || window == n.view_window);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Native& n = native();
  switch (message) {
    case WM_TIMER:
      if (wparam == kTimerId) OnTimer(n);
      return 0;
    case WM_SYSCOMMAND:
      // Alt is the right-click key: it must not open the window menu.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_SETFOCUS:
      // The keys belong to VIEW, as after every click.
      if (n.view_window != nullptr) ::SetFocus(n.view_window);
      return 0;
    case WM_KILLFOCUS:
      KeysLeaveWith(reinterpret_cast<HWND>(wparam));
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) key_latches().Clear();
      break;
    case WM_GETMINMAXINFO: {
      // Windows' default limits would overrule the size the settings give.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = POINT{1, 1};
      limits->ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      n.form_window = nullptr;
      break;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

DWORD FormStyle(const FormDesign& design) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  if (design.Sizable) style |= WS_THICKFRAME;
  if (design.MinButton) style |= WS_MINIMIZEBOX;
  if (design.MaxButton) style |= WS_MAXIMIZEBOX;
  return style;
}

}  // namespace

Native& native() {
  static Native n;
  return n;
}

void KeysLeaveWith(HWND new_focus) {
  if (!IsOurs(native(), new_focus)) key_latches().Clear();
}

void RegisterWindowClasses(HINSTANCE instance) {
  WNDCLASSEXA form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = FormProc;
  form.hInstance = instance;
  form.hIcon = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_LORVEX), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXICON),
                                               ::GetSystemMetrics(SM_CYICON), 0));
  form.hIconSm = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_LORVEX), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), 0));
  form.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  form.lpszClassName = kFormClass;
  ::RegisterClassExA(&form);

  WNDCLASSEXA view{};
  view.cbSize = sizeof view;
  view.lpfnWndProc = PictureBoxProc;
  view.hInstance = instance;
  view.hCursor = form.hCursor;
  view.lpszClassName = kPictureBoxClass;
  ::RegisterClassExA(&view);
}

namespace {

// Beyond any window size, so a refused size stays refused once clamped.
int ClampedPixels(double pixels) {
  return static_cast<int>(std::lround(std::clamp(pixels, -1e9, 1e9)));
}

}  // namespace

int PixelsFromTwipsX(float twips) {
  return ClampedPixels(static_cast<double>(twips) / Screen::TwipsPerPixelX());
}

int PixelsFromTwipsY(float twips) {
  return ClampedPixels(static_cast<double>(twips) / Screen::TwipsPerPixelY());
}

[[noreturn]] void RaiseWindowsFailure(const std::string& what) {
  throw RuntimeError(kOutOfMemory, "Out of memory",
                     what + " (Windows error " + NumberToText(::GetLastError()) + ")");
}

}  // namespace lorvex::win32

namespace lorvex::backend {

using win32::native;

void CreateNativeForm(Form& form, const WindowDefinition& definition) {
  win32::Native& n = native();
  n.form = &form;
  n.form_window = ::CreateWindowExA(0, win32::kFormClass, form.Caption().c_str(),
                                    win32::FormStyle(definition.form), CW_USEDEFAULT, CW_USEDEFAULT,
                                    win32::PixelsFromTwipsX(form.Width()),
                                    win32::PixelsFromTwipsY(form.Height()), nullptr, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
  if (n.form_window == nullptr) win32::RaiseWindowsFailure("frmMain: the window was not made");
  win32::CreatePictureBox(n, form.view());
  TimerChanged(form.timer());
}

void FormSizeChanged(Form& form) {
  const int width = win32::PixelsFromTwipsX(form.Width());
  const int height = win32::PixelsFromTwipsY(form.Height());
  // Window coordinates are 16-bit at heart; a larger window is refused, as
  // the X11 build does.
  if (width > 0x7FFF || height > 0x7FFF) {
    throw RuntimeError(kOutOfMemory, "Out of memory",
                       "frmMain of " + NumberToText(width) + " x " + NumberToText(height) +
                           " pixels is more than memory can hold");
  }
  const HWND window = native().form_window;
  if (window == nullptr) return;
  ::SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Handle FormHwnd(const Form&) { return reinterpret_cast<Handle>(native().form_window); }

void ShowForm(Form&) {
  const HWND window = native().form_window;
  if (window == nullptr) return;
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
}

void TimerChanged(Timer& timer) {
  const HWND window = native().form_window;
  if (window == nullptr) return;
  if (timer.Enabled()) {
    ::SetTimer(window, win32::kTimerId, static_cast<UINT>(timer.Interval()), nullptr);
  } else {
    ::KillTimer(window, win32::kTimerId);
  }
}

}  // namespace lorvex::backend

namespace lorvex {

void Unload(Form&) {
  const HWND window = win32::native().form_window;
  if (window != nullptr) ::DestroyWindow(window);
}

}  // namespace lorvex
