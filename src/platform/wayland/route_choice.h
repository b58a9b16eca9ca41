// Which route serves the desktop (desktop.h), from the globals the
// compositor offers and LORVEX_WAYLAND_ROUTE, which forces one (for tests,
// and for a desktop that offers both). Pure, so the tests read it without a
// compositor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lorvex::wayland {

inline constexpr const char* kRouteVariable = "LORVEX_WAYLAND_ROUTE";

enum class Route { kWlroots, kPortal, kRefused };

struct RouteChoice {
  Route route = Route::kPortal;
  // The wlroots route's globals the compositor does not offer, each with
  // what it is for.
  std::vector<std::string> missing;
  // A wlroots desktop (it offers wlroots' own protocols) too old for the
  // route: where the portal fails too, the report names what it lacks.
  bool partly_wlroots = false;
  // For kRefused: why, for the error report.
  std::string refusal;
};

// `offered`: every interface name the compositor announced. `forced`: the
// variable's value, empty when unset.
RouteChoice ChooseRoute(const std::vector<std::string>& offered, std::string_view forced);

// The report for a desktop that offers neither route: what it lacks (the
// missing globals, and `portal_failure`, why the portal could not serve) and
// which desktops have what Lorvex needs.
std::string NeitherRouteText(const std::vector<std::string>& missing,
                             const std::string& portal_failure);

}  // namespace lorvex::wayland
