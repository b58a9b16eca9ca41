// The settings' places on POSIX: the XDG base directory rules for the
// per-user folder, and the effective user's rights for the executable's.
#include "platform/places.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/posix/user_dirs.h"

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
// Empty when the folder is there, else why it is not.
std::string MakeFolders(const std::string& folder) {
  int error = 0;
  for (std::string::size_type slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
      break;
    }
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::string();
  if (error == 0) error = errno == 0 || errno == EEXIST ? ENOTDIR : errno;
  return std::strerror(error);
}

// One line for the user who wonders why the settings do not apply.
void Tell(const std::string& line) {
  std::fprintf(stderr, "Lorvex: %s\n", line.c_str());
  std::fflush(stderr);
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
  if (config_home.empty()) {
    Tell(
        "there is no settings folder (XDG_CONFIG_HOME, HOME and the user's home directory "
        "name none); Lorvex uses the defaults");
    return std::string();
  }
  const std::string folder = config_home + "/lorvex";
  const std::string why = MakeFolders(folder);
  if (!why.empty()) {
    Tell("the settings folder " + folder + " cannot be made (" + why +
         "); Lorvex uses the defaults");
  }
  return folder;
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_PICTURES_DIR from the user's folders file, read whole (a line is as
// long as its writer made it) and never waited on when it is no regular file.
std::string PicturesDirOfUserDirs(const std::string& home) {
  const std::string config_home = ConfigHome();
  if (config_home.empty()) return {};
  std::string content;
  if (files::ReadWholeFile(config_home + "/user-dirs.dirs", content) != files::ReadResult::kRead) {
    return {};
  }
  return UserDirIn(content, "PICTURES", home);
}

}  // namespace

std::string PicturesFolder() {
  const std::string home = HomeFolder();
  const std::string named = PicturesDirOfUserDirs(home);
  if (IsFolder(named)) return named;
  if (!home.empty() && IsFolder(home + "/Pictures")) return home + "/Pictures";
  return home;
}

}  // namespace lorvex::places
