// Which backend executable the launcher starts, from the session's variables.
#include "launcher/backend_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace lorvex::launcher {
namespace {

bool Runnable(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

bool WaylandSession(const std::function<const char*(const char*)>& environment) {
  const char* type = environment("XDG_SESSION_TYPE");
  return Set(environment("WAYLAND_DISPLAY")) ||
         (type != nullptr && std::string_view(type) == "wayland");
}

BackendChoice Forced(std::string_view name, const std::string& folder) {
  const char* executable = name == "x11" ? kX11Executable : kWaylandExecutable;
  const std::string path = folder + "/" + executable;
  if (Runnable(path)) return {path, {}};
  return {{},
          "LORVEX_BACKEND=" + std::string(name) + " asks for " + path + ", which is not installed"};
}

}  // namespace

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
  if (WaylandSession(environment) && Runnable(wayland)) return {wayland, {}};
  const std::string x11 = folder + "/" + kX11Executable;
  if (Runnable(x11)) return {x11, {}};
  return {{}, "no backend to start: " + x11 + " is not installed"};
}

}  // namespace lorvex::launcher
