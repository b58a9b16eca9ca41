// The settings' places on Windows: %APPDATA%\Lorvex for the per-user folder,
// and a trial file for whether the executable's folder takes new files (its
// access control lists decide, which no attribute shows).
#include "platform/places.h"

#include <string>

#include "platform/win32/native.h"

namespace lorvex::places {

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CanCreateFilesIn(const std::string& directory) {
  std::string trial = directory;
  if (trial.empty() || trial.back() != '\\') trial += '\\';
  trial += ".lorvex-write-test-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
  // Deleted when closed: nothing is left behind.
  const HANDLE file = ::CreateFileA(
      trial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

std::string UserSettingsFolder() {
  std::string app_data(MAX_PATH, '\0');
  DWORD length =
      ::GetEnvironmentVariableA("APPDATA", app_data.data(), static_cast<DWORD>(app_data.size()));
  if (length >= app_data.size()) {  // too long for the buffer: length is the size it needs
    app_data.resize(length);
    length =
        ::GetEnvironmentVariableA("APPDATA", app_data.data(), static_cast<DWORD>(app_data.size()));
  }
  if (length == 0 || length >= app_data.size()) return std::string();
  app_data.resize(length);
  while (!app_data.empty() && app_data.back() == '\\') app_data.pop_back();
  const std::string folder = app_data + "\\Lorvex";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

}  // namespace lorvex::places
