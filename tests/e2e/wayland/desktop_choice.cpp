// Which Wayland desktop the suite runs on: LORVEX_E2E_DESKTOP names it (the
// GNOME session when unset), so that one binary serves every desktop, on
// this machine or in another root (installed_test.sh).
#include <gtest/gtest.h>

#include <cstdlib>

#include "gnome_desktop.h"
#include "wlroots_e2e_desktop.h"

namespace lorvex::e2e {

std::unique_ptr<Desktop> OpenDesktop(const DesktopOptions& options) {
  const char* chosen = std::getenv("LORVEX_E2E_DESKTOP");
  const std::string name = chosen != nullptr && chosen[0] != '\0' ? chosen : "gnome";
  if (name == "gnome") return std::make_unique<wayland::GnomeDesktop>(options);
  if (name == "sway") {
    return std::make_unique<wayland::WlrootsE2eDesktop>(wayland::Compositor::kSway, options);
  }
  if (name == "labwc") {
    return std::make_unique<wayland::WlrootsE2eDesktop>(wayland::Compositor::kLabwc, options);
  }
  ADD_FAILURE() << "LORVEX_E2E_DESKTOP=" << name
                << " names no desktop of this suite (gnome, sway, labwc)";
  return nullptr;
}

// The cases' names say Wayland whichever desktop runs them, so that the
// names CTest found are the binary's under every choice.
std::string DesktopName() { return "Wayland"; }

}  // namespace lorvex::e2e
