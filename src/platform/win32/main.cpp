// The Windows entry point: read the command line, register the window
// classes, then the toolkit's start-up builds frmMain and runs the message
// loop.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/win32/native_form.h"
#include "platform/win32/wide.h"

// clang-format off: after windows.h
#include <shellapi.h>
// clang-format on

namespace {

// A program without a console has standard handles only when they were
// redirected; otherwise the text is shown in a message box.
void Tell(DWORD which, const std::string& text, UINT icon) {
  if (text.empty()) return;
  const HANDLE handle = ::GetStdHandle(which);
  DWORD written = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return;
  }
  ::MessageBoxW(nullptr, lorvex::win32::Widen(text).c_str(), L"Lorvex", MB_OK | icon);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The wide command line, so that no argument is narrowed to the ANSI code page.
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(lorvex::win32::Narrow(wide[i]));
    ::LocalFree(wide);
  }
  const lorvex::CommandLineAnswer answer = lorvex::ReadCommandLine(arguments);
  if (!answer.start) {
    Tell(STD_OUTPUT_HANDLE, answer.output, MB_ICONINFORMATION);
    Tell(STD_ERROR_HANDLE, answer.error, MB_ICONERROR);
    return answer.exit_status;
  }
  lorvex::win32::RegisterWindowClasses(instance);
  return lorvex::RunStartUpObject();
}
