// Which backend executable the launcher starts. The session decides: a
// Wayland session ($WAYLAND_DISPLAY set, or $XDG_SESSION_TYPE "wayland")
// runs lorvex-wayland when it is installed, anything else lorvex-x11.
// LORVEX_BACKEND=x11 or =wayland forces one.
#pragma once

#include <functional>
#include <string>

namespace lorvex::launcher {

inline constexpr const char* kX11Executable = "lorvex-x11";
inline constexpr const char* kWaylandExecutable = "lorvex-wayland";

struct BackendChoice {
  std::string executable;  // the full path to start; empty when `error` says why not
  std::string error;
};

// `environment` reads a variable (null when unset); `folder` is where the
// backends are (the launcher's own folder). A backend counts as there when
// it is an executable file.
BackendChoice ChooseBackend(const std::function<const char*(const char*)>& environment,
                            const std::string& folder);

// Empty when `path` is an executable file, else what is wrong with it, as
// the end of a sentence ("is not executable", "is a folder, not a program").
std::string WhyNotRunnable(const std::string& path);

// The folder of the running executable; empty, with `error` saying why,
// when it cannot be found.
std::string OwnFolder(std::string& error);

}  // namespace lorvex::launcher
