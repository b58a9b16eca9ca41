// The wlroots desktops' route (sway, labwc and others on wlroots 0.19 and
// later): no portal, no PipeWire, no D-Bus. The pointer's pixel from a
// cursor session of ext-image-copy-capture on each monitor, the pixels from
// wlr-screencopy regions of just the square asked for, moves and buttons
// through a wlr virtual pointer, the monitors' places from xdg-output.
#pragma once

#include <memory>

#include "platform/wayland/desktop.h"

struct wl_output;

namespace lorvex::wayland {

// Binds the route's globals (route_choice.h has checked they are offered)
// and waits, briefly, for the pointer's first position.
std::unique_ptr<Desktop> StartWlrootsDesktop();
// A monitor came or is going: its capture source and cursor session.
void WlrootsOutputAdded(wl_output* output);
void WlrootsOutputRemoved(wl_output* output);

}  // namespace lorvex::wayland
