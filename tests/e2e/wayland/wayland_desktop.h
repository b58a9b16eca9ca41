// What every Wayland desktop of the suite reads the same way: the caption
// Lorvex's window last asked for, and the clipboard through wl-paste.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../desktop.h"

namespace lorvex::e2e::wayland {

class WaylandDesktop : public Desktop {
 public:
  // The backend logs every title it sets on standard error: the last one.
  std::string Caption() override;

 protected:
  // What wl-paste gives of `type` (text when empty), of the primary
  // selection when asked, on the desktop of `environment` (and of the X
  // display named, for XWayland); nothing when it gives nothing. `scratch`
  // is a folder of the case's own.
  static std::optional<std::string> WlPaste(bool primary, const std::string& type,
                                            const std::filesystem::path& scratch,
                                            const std::string& x_display,
                                            const std::vector<std::string>& environment);
};

}  // namespace lorvex::e2e::wayland
