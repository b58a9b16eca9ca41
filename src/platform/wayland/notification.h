// A desktop notification through the session bus's notification service
// (org.freedesktop.Notifications), for reports a user who started Lorvex
// from a menu would otherwise never see.
#pragma once

#include <chrono>
#include <string>

namespace lorvex::wayland {

// Shows `body` under the summary "Lorvex", urgent (it stays until the user
// closes it). Gives up after `within` in all: no session bus, no service,
// or a service that never answers, is a false return, never a hang.
bool NotifyDesktop(const std::string& body, std::chrono::milliseconds within);

}  // namespace lorvex::wayland
