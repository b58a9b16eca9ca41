#include "wayland_desktop.h"

#include <gtest/gtest.h>

#include "../harness.h"

namespace lorvex::e2e::wayland {

std::string WaylandDesktop::Caption() {
  const std::string log = Stderr();
  const std::string call = ".set_title(\"";
  const std::size_t at = log.rfind(call);
  if (at == std::string::npos) return {};
  const std::size_t start = at + call.size();
  const std::size_t end = log.find("\")\n", start);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::string> WaylandDesktop::WlPaste(bool primary, const std::string& type,
                                                   const std::filesystem::path& scratch,
                                                   const std::string& x_display,
                                                   const std::vector<std::string>& environment) {
  if (!OnPath("wl-paste")) {
    ADD_FAILURE() << "wl-paste is missing: install the Debian package wl-clipboard "
                     "(scripts/install-deps test)";
    return std::nullopt;
  }
  const std::filesystem::path out = scratch / "paste";
  std::filesystem::remove(out);
  const std::string command = std::string("exec wl-paste --no-newline") +
                              (primary ? " --primary" : "") +
                              (type.empty() ? "" : " --type " + type) + " > '" + out.string() + "'";
  if (RunTool({"timeout", "20", "sh", "-c", command}, x_display, environment) != 0) {
    return std::nullopt;
  }
  return ReadFile(out);
}

}  // namespace lorvex::e2e::wayland
