// Which backend executable the launcher starts, from the session's variables.
#include "launcher/backend_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace lorvex::launcher {
namespace {

// A variable counts as set only when it is present and non-empty, so an empty WAYLAND_DISPLAY or
// LORVEX_BACKEND is treated as unset.
bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// Either sign is enough: a non-empty WAYLAND_DISPLAY, or XDG_SESSION_TYPE that is exactly
// "wayland".
bool WaylandSession(const std::function<const char*(const char*)>& environment) {
  const char* type = environment("XDG_SESSION_TYPE");
  return Set(environment("WAYLAND_DISPLAY")) ||
         (type != nullptr && std::string_view(type) == "wayland");
}

// Only reached with "x11" or "wayland"; a forced backend that cannot run gives an error and never
// falls back to the other one.
BackendChoice Forced(std::string_view name, const std::string& folder) {
  const char* executable = name == "x11" ? kX11Executable : kWaylandExecutable;
  const std::string path = folder + "/" + executable;
  const std::string problem = WhyNotRunnable(path);
  if (problem.empty()) return {path, {}};
  return {{}, "LORVEX_BACKEND=" + std::string(name) + " asks for " + path + ", which " + problem};
}

}  // namespace

std::string WhyNotRunnable(const std::string& path) {
  struct stat link {};
  // lstat comes first because it succeeds on a dangling symbolic link; stat below then fails with
  // ENOENT, which tells a broken link apart from a path that does not exist at all.
  if (lstat(path.c_str(), &link) != 0) {
    return errno == ENOENT ? "is not installed"
                           : std::string("cannot be read: ") + std::strerror(errno);
  }
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) {
    if (errno == ELOOP) return "is a symbolic link that loops";
    if (errno == ENOENT) return "is a broken symbolic link";
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISDIR(target.st_mode)) return "is a folder, not a program";
  if (!S_ISREG(target.st_mode)) return "is not a regular file";
  if (access(path.c_str(), X_OK) != 0) return "is not executable";
  return {};
}

BackendChoice ChooseBackend(const std::function<const char*(const char*)>& environment,
                            const std::string& folder) {
  const char* forced = environment("LORVEX_BACKEND");
  if (Set(forced)) {
    const std::string_view name(forced);
    if (name == "x11" || name == "wayland") return Forced(name, folder);
    return {{},
            "LORVEX_BACKEND is \"" + std::string(name) +
                "\"; it must be \"x11\" or \"wayland\" (or unset: the session decides)"};
  }
  const std::string wayland = folder + "/" + kWaylandExecutable;
  // In a Wayland session without a runnable lorvex-wayland, the choice falls through to
  // lorvex-x11, and only that one's problem is reported.
  if (WaylandSession(environment) && WhyNotRunnable(wayland).empty()) return {wayland, {}};
  const std::string x11 = folder + "/" + kX11Executable;
  const std::string problem = WhyNotRunnable(x11);
  if (problem.empty()) return {x11, {}};
  return {{}, "no backend to start: " + x11 + " " + problem};
}

std::string OwnFolder(std::string& error) {
  // No fixed-size buffer: a long path is read again with more room. When it
  // cannot be read at all there is no folder, never the current one.
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      error = std::string("cannot find its own folder (/proc/self/exe: ") + std::strerror(errno) +
              "), and it starts no program from anywhere else";
      return {};
    }
    // readlink adds no NUL and cuts a long path short without saying so, so a result that fills
    // the buffer may be incomplete: 256 bytes returned into 256 bytes of room is read again with
    // 512.
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind('/');
  // An empty or relative result gives no usable folder, so it is refused rather than taken as the
  // current directory.
  if (path.empty() || path.front() != '/' || slash == std::string::npos) {
    error = "cannot find its own folder (/proc/self/exe is \"" + path +
            "\"), and it starts no program from anywhere else";
    return {};
  }
  // "/usr/bin/lorvex" gives "/usr/bin"; "/lorvex" has its slash at 0 and gives "/" rather than an
  // empty folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace lorvex::launcher
