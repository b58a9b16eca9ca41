// The settings' places on POSIX: the XDG base directory rules for the
// per-user folder, and the effective user's rights for the executable's.
#include "platform/places.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace lorvex::places {
namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  const struct passwd* entry = getpwuid(geteuid());
  if (entry != nullptr && IsAbsolute(entry->pw_dir)) return entry->pw_dir;
  return std::string();
}

// `$XDG_CONFIG_HOME`, or `~/.config` when it is unset, empty or relative
// (the base directory rules say to ignore a relative one).
std::string ConfigHome() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  std::string folder = IsAbsolute(config_home) ? std::string(config_home) : HomeFolder();
  if (folder.empty()) return folder;
  if (!IsAbsolute(config_home)) folder += "/.config";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// mkdir -p, new folders private to the user as the base directory rules ask.
void MakeFolders(const std::string& folder) {
  for (std::string::size_type slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool CanCreateFilesIn(const std::string& directory) {
  struct stat st;
  // A folder without any write bit counts as read-only even for root, as the
  // file layer refuses to write there.
  return stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) != 0 &&
         faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string UserSettingsFolder() {
  const std::string config_home = ConfigHome();
  if (config_home.empty()) return std::string();
  const std::string folder = config_home + "/lorvex";
  MakeFolders(folder);
  return folder;
}

}  // namespace lorvex::places
