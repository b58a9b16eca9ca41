// frmMain's native window: a top-level window with a sizing frame, a system
// menu and no minimize or maximize box, placed where Windows puts new windows.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "platform/win32/key_latches.h"
#include "platform/win32/native_form.h"
#include "platform/win32/resource.h"
#include "platform/win32/wide.h"

namespace lorvex::win32 {
namespace {

bool IsOurs(const NativeForm& n, HWND window) {
  return window != nullptr && (window == n.form_window || window == n.view_window);
}

void SizeFormWindow(const NativeForm& n, UINT dpi, bool refuse_too_large);

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  NativeForm& n = Native();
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
      if (LOWORD(wparam) == WA_INACTIVE) Keys().Clear();
      break;
    case WM_DPICHANGED:
      // On a monitor of another scale the frame and caption change size; the
      // client area stays VIEW and its margins, pixel for pixel.
      SizeFormWindow(n, HIWORD(wparam), false);
      return 0;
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
  return ::DefWindowProcW(window, message, wparam, lparam);
}

DWORD FormStyle(const FormDesign& design) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  if (design.Sizable) style |= WS_THICKFRAME;
  if (design.MinButton) style |= WS_MINIMIZEBOX;
  if (design.MaxButton) style |= WS_MAXIMIZEBOX;
  return style;
}

// The DPI calls of Windows 10 (1607) and later, looked up at run time so the
// program still starts on the older systems the manifest names, where every
// frame has the system DPI's size.
struct DpiCalls {
  BOOL(WINAPI* adjust_window_rect)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
  UINT(WINAPI* dpi_for_window)(HWND) = nullptr;
};

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  // Through void (*)(): the one function pointer type every other converts to.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

const DpiCalls& Dpi() {
  static const DpiCalls calls = [] {
    DpiCalls c;
    const HMODULE user32 = ::GetModuleHandleA("user32.dll");
    if (user32 == nullptr) return c;
    c.adjust_window_rect =
        Lookup<decltype(c.adjust_window_rect)>(user32, "AdjustWindowRectExForDpi");
    c.dpi_for_window = Lookup<decltype(c.dpi_for_window)>(user32, "GetDpiForWindow");
    return c;
  }();
  return calls;
}

UINT WindowDpi(HWND window) {
  if (Dpi().dpi_for_window != nullptr) {
    const UINT dpi = Dpi().dpi_for_window(window);
    if (dpi != 0) return dpi;
  }
  return static_cast<UINT>(std::lround(1440.0 / static_cast<double>(Screen::TwipsPerPixelY())));
}

// Window coordinates are 16-bit at heart; a larger window is refused, as the
// X11 build does.
void RequireWindowSide(long width, long height) {
  if (width > 0x7FFF || height > 0x7FFF) {
    throw RuntimeError(kOutOfMemory, "Out of memory",
                       "frmMain of " + NumberToText(static_cast<std::int32_t>(width)) + " x " +
                           NumberToText(static_cast<std::int32_t>(height)) +
                           " pixels is more than memory can hold");
  }
}

// Beyond any window size, so a refused size stays refused once clamped.
int ClampedPixels(double pixels) {
  return static_cast<int>(std::lround(std::clamp(pixels, -1e9, 1e9)));
}

// The outer size whose client area is the form's, with the frame and caption
// the window has at `dpi`.
SIZE OuterSize(const NativeForm& n, UINT dpi) {
  RECT rect{0, 0, ClampedPixels(n.form->ClientWidth()), ClampedPixels(n.form->ClientHeight())};
  const auto style = static_cast<DWORD>(::GetWindowLongA(n.form_window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongA(n.form_window, GWL_EXSTYLE));
  if (Dpi().adjust_window_rect != nullptr) {
    Dpi().adjust_window_rect(&rect, style, FALSE, ex_style, dpi);
  } else {
    ::AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Sizes the window around its client area; a size beyond what a window can
// take raises the error only where asked (a property assignment), never in
// a window procedure.
void SizeFormWindow(const NativeForm& n, UINT dpi, bool refuse_too_large) {
  if (n.form_window == nullptr || n.form == nullptr) return;
  const SIZE outer = OuterSize(n, dpi);
  if (refuse_too_large) RequireWindowSide(outer.cx, outer.cy);
  ::SetWindowPos(n.form_window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

NativeForm& Native() {
  static NativeForm n;
  return n;
}

void KeysLeaveWith(HWND new_focus) {
  if (!IsOurs(Native(), new_focus)) Keys().Clear();
}

void RegisterWindowClasses(HINSTANCE instance) {
  // A Unicode window class, so that the caption is never narrowed to the
  // ANSI code page.
  WNDCLASSEXW form{};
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
  form.lpszClassName = kFormClassW;
  ::RegisterClassExW(&form);

  WNDCLASSEXA view{};
  view.cbSize = sizeof view;
  view.lpfnWndProc = PictureBoxProc;
  view.hInstance = instance;
  view.hCursor = form.hCursor;
  view.lpszClassName = kPictureBoxClass;
  ::RegisterClassExA(&view);
}

[[noreturn]] void RaiseWindowsFailure(const std::string& what) {
  throw RuntimeError(kOutOfMemory, "Out of memory",
                     what + " (Windows error " + NumberToText(::GetLastError()) + ")");
}

}  // namespace lorvex::win32

namespace lorvex::backend {

using win32::Native;

void CreateNativeForm(Form& form, const WindowDefinition& definition) {
  win32::NativeForm& n = Native();
  n.form = &form;
  // Made at the client size, then sized around it once the window's own DPI
  // and style are known.
  n.form_window = ::CreateWindowExW(0, win32::kFormClassW, win32::Widen(form.Caption()).c_str(),
                                    win32::FormStyle(definition.form), CW_USEDEFAULT, CW_USEDEFAULT,
                                    win32::ClampedPixels(form.ClientWidth()),
                                    win32::ClampedPixels(form.ClientHeight()), nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
  if (n.form_window == nullptr) win32::RaiseWindowsFailure("frmMain: the window was not made");
  FormSizeChanged(form);
  win32::CreatePictureBox(n, form.view());
  TimerChanged(form.timer());
}

void FormSizeChanged(Form&) {
  const win32::NativeForm& n = Native();
  if (n.form_window == nullptr) return;
  win32::SizeFormWindow(n, win32::WindowDpi(n.form_window), true);
}

void FormCaptionChanged(Form& form) {
  const win32::NativeForm& n = Native();
  if (n.form_window != nullptr) ::SetWindowTextA(n.form_window, form.Caption().c_str());
}

Handle FormHwnd(const Form&) { return reinterpret_cast<Handle>(Native().form_window); }

void ShowForm(Form&) {
  const HWND window = Native().form_window;
  if (window == nullptr) return;
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
}

}  // namespace lorvex::backend

namespace lorvex {

void Unload(Form&) {
  const HWND window = win32::Native().form_window;
  if (window != nullptr) ::DestroyWindow(window);
}

}  // namespace lorvex
