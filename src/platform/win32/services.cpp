// The Screen and App objects and the error report.
#include <string>

#include "platform/backend.h"
#include "platform/report_text.h"
#include "platform/runtime.h"
#include "platform/win32/native.h"

namespace lorvex {
namespace {

// The logical DPI is fixed for the life of the process; read it once.
float TwipsPerPixel(int axis) {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, axis);
  ::ReleaseDC(nullptr, screen);
  return 1440.0f / static_cast<float>(dpi > 0 ? dpi : 96);
}

}  // namespace

float Screen::TwipsPerPixelX() {
  static const float twips = TwipsPerPixel(LOGPIXELSX);
  return twips;
}

float Screen::TwipsPerPixelY() {
  static const float twips = TwipsPerPixel(LOGPIXELSY);
  return twips;
}

float Screen::Width() {
  return static_cast<float>(::GetSystemMetrics(SM_CXSCREEN)) * TwipsPerPixelX();
}

float Screen::Height() {
  return static_cast<float>(::GetSystemMetrics(SM_CYSCREEN)) * TwipsPerPixelY();
}

std::string App::Path() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // a long path was cut: try a larger buffer
  }
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return path;
  // "C:\" keeps its backslash: "C:" alone would mean the drive's current directory.
  return path.substr(0, slash > 0 && path[slash - 1] == ':' ? slash + 1 : slash);
}

}  // namespace lorvex

namespace lorvex::backend {
namespace {

constexpr std::size_t kDialogValueCharacters = 60;

}  // namespace

[[noreturn]] void ReportErrorAndEnd(const RuntimeError& error) {
  win32::Native& n = win32::native();
  // The report's own message loop must not run ticks.
  n.ending = true;
  if (n.form_window != nullptr) ::KillTimer(n.form_window, win32::kTimerId);

  const std::string& report = error.Report();
  const HANDLE standard_error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (standard_error != nullptr && standard_error != INVALID_HANDLE_VALUE) {
    const std::string line = report + "\n";
    DWORD written = 0;
    ::WriteFile(standard_error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  const HWND owner =
      n.form_window != nullptr && ::IsWindowVisible(n.form_window) ? n.form_window : nullptr;
  // MessageBoxA wraps the text to the screen itself; a long value is
  // shortened for it as for the X11 dialog (standard error has it whole).
  const std::string shown = ShortenValues(report, kDialogValueCharacters);
  ::MessageBoxA(owner, shown.c_str(), "Lorvex!", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  ::ExitProcess(1);
}

}  // namespace lorvex::backend
