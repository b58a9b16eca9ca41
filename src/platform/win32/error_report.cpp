// The report that ends the program: on standard error and in a message box.
#include <string>

#include "platform/backend.h"
#include "platform/report_text.h"
#include "platform/runtime.h"
#include "platform/win32/native_form.h"
#include "platform/win32/wide.h"

namespace lorvex::backend {
namespace {

constexpr std::size_t kDialogValueCharacters = 60;

}  // namespace

[[noreturn]] void ReportErrorAndEnd(const RuntimeError& error) {
  win32::NativeForm& n = win32::Native();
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
  // MessageBoxW wraps the text to the screen itself; a long value is
  // shortened for it as for the X11 dialog (standard error has it whole).
  // The report is UTF-8 (a path may hold any character): shown wide.
  const std::wstring shown = win32::Widen(ShortenValues(report, kDialogValueCharacters));
  ::MessageBoxW(owner, shown.c_str(), L"Lorvex!", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  ::ExitProcess(1);
}

}  // namespace lorvex::backend
