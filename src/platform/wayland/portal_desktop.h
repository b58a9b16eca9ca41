// The desktop portal's route (GNOME, KDE Plasma): the consent dialog, then
// the remote-desktop session with a screen cast of every monitor.
#pragma once

#include <memory>

#include "platform/wayland/desktop.h"

namespace lorvex::wayland {

// Blocks until the user answers the dialog; throws lorvex::RuntimeError when
// the portal refuses or is missing.
std::unique_ptr<Desktop> StartPortalDesktop();

}  // namespace lorvex::wayland
