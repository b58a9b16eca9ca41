// The settings' places on Windows: the roaming application data folder
// (%APPDATA%) + Lorvex for the per-user folder, and a trial file for whether
// the executable's folder takes new files (its access control lists decide,
// which no attribute shows). Paths are UTF-8 here and wide for the system.
#include "platform/places.h"

#include <cstdio>
#include <string>

#include "platform/win32/native_form.h"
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

// One line for the user who wonders why the settings do not apply. A
// program without a console has a standard error only when it was given one.
void Tell(const std::string& line) {
  std::fprintf(stderr, "Lorvex: %s\n", line.c_str());
  std::fflush(stderr);
}

// Empty when `folder` is there (made now or before), else why it is not.
std::string MakeFolder(const std::wstring& folder) {
  const DWORD error = ::CreateDirectoryW(folder.c_str(), nullptr) ? 0 : ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string();
  }
  return attributes != INVALID_FILE_ATTRIBUTES ? "a file has its name"
                                               : win32::SystemMessage(error);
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
  if (folder.empty()) {
    Tell(
        "there is no settings folder (neither the shell nor %APPDATA% names one); Lorvex uses "
        "the defaults");
    return std::string();
  }
  folder += L"\\Lorvex";
  const std::string why = MakeFolder(folder);
  if (!why.empty()) {
    Tell("the settings folder " + win32::Narrow(folder) + " cannot be made (" + why +
         "); Lorvex uses the defaults");
  }
  return win32::Narrow(folder);
}

std::string PicturesFolder() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    folder = known;
  }
  ::CoTaskMemFree(known);
  return win32::Narrow(folder);
}

}  // namespace lorvex::places
