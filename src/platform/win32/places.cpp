// The settings' places on Windows: the roaming application data folder
// (%APPDATA%) + Lorvex for the per-user folder, and a trial file for whether
// the executable's folder takes new files (its access control lists decide,
// which no attribute shows). Paths are UTF-8 here and wide for the system.
#include "platform/places.h"

#include <string>

#include "platform/win32/native.h"
#include "platform/win32/wide.h"

// clang-format off: after windows.h
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace lorvex::places {
namespace {

// The roaming application data folder as the shell knows it, or %APPDATA%
// where the shell cannot tell; empty when neither is there.
std::wstring RoamingAppData() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    folder = known;
  }
  ::CoTaskMemFree(known);
  if (!folder.empty()) return folder;
  folder.resize(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetEnvironmentVariableW(L"APPDATA", folder.data(), static_cast<DWORD>(folder.size()));
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.resize(length);  // too short: length is the size it needs
  }
}

}  // namespace

bool Exists(const std::string& path) {
  return ::GetFileAttributesW(win32::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CanCreateFilesIn(const std::string& directory) {
  std::string trial = directory;
  if (trial.empty() || trial.back() != '\\') trial += '\\';
  trial += ".lorvex-write-test-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
  // Deleted when closed: nothing is left behind.
  const HANDLE file = ::CreateFileW(
      win32::WidePath(trial).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

std::string UserSettingsFolder() {
  std::wstring folder = RoamingAppData();
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return std::string();
  folder += L"\\Lorvex";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return win32::Narrow(folder);
}

}  // namespace lorvex::places
