/*
 * Picks the route that serves the desktop from the interface names the compositor announced and
 * the route variable's value, and words the error reports. ChooseRoute notes each global the
 * wlroots route binds that is not offered. It picks wlroots only when none is missing, unless the
 * variable forces a route or holds an unknown value. NeitherRouteText reports a desktop that lacks
 * those globals once the portal has failed too.
 */
#include "platform/wayland/route_choice.h"

#include <algorithm>

namespace lorvex::wayland {
namespace {

// One global the wlroots route binds. wlroots_own marks the protocols whose presence shows the
// desktop is a wlroots one.
struct Need {
  const char* global;
  const char* purpose;
  bool wlroots_own;  // offered by wlroots desktops only: the mark of one
};

// What the wlroots route binds, and what each is for.
constexpr Need kWlrootsNeeds[] = {
    {"ext_image_copy_capture_manager_v1", "where the pointer is, from its cursor sessions", false},
    {"ext_output_image_capture_source_manager_v1", "the monitors as capture sources", false},
    {"zwlr_screencopy_manager_v1", "the pixels around the pointer", true},
    {"zwlr_virtual_pointer_manager_v1", "moving the pointer and clicking", true},
    {"zxdg_output_manager_v1", "where each monitor lies on the desktop", false},
    {"wl_seat", "the pointer", false},
};

bool Offers(const std::vector<std::string>& offered, std::string_view global) {
  return std::find(offered.begin(), offered.end(), global) != offered.end();
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Three items give "a, b and c", two give "a and b", one gives the item alone, and none gives
    // an empty string.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

constexpr const char* kWhereItRuns =
    "Lorvex runs on wlroots desktops from wlroots 0.19 on (sway 1.12 and labwc 0.20 are tested) "
    "and, through the desktop portal, on GNOME (43, 48 and 50 are tested) and KDE Plasma; "
    "sway 1.10 and older wlroots desktops lack the pointer's cursor sessions. In an X11 session, "
    "start lorvex-x11";

}  // namespace

RouteChoice ChooseRoute(const std::vector<std::string>& offered, std::string_view forced) {
  RouteChoice choice;
  for (const Need& need : kWlrootsNeeds) {
    if (!Offers(offered, need.global)) {
      choice.missing.push_back(std::string(need.global) + " (" + need.purpose + ")");
    }
  }
  // Any one wlroots-own global offered marks a wlroots desktop. partly_wlroots then says that
  // desktop lacks some other needed global, so a later portal failure can name those gaps.
  bool wlroots_desktop = false;
  for (const Need& need : kWlrootsNeeds) {
    wlroots_desktop = wlroots_desktop || (need.wlroots_own && Offers(offered, need.global));
  }
  choice.partly_wlroots = wlroots_desktop && !choice.missing.empty();
  if (forced == "portal") {
    // Asked for by name: the portal's own report stands.
    choice.route = Route::kPortal;
    // With the portal forced, the missing wlroots globals are not reported as the cause of its
    // failure.
    choice.partly_wlroots = false;
  } else if (forced.empty() || forced == "wlroots") {
    // Unset or "wlroots": the wlroots route is chosen only with nothing missing. Unset falls back
    // to the portal, while a forced "wlroots" with gaps is refused.
    choice.route = choice.missing.empty() ? Route::kWlroots : Route::kPortal;
    if (forced == "wlroots" && !choice.missing.empty()) {
      choice.route = Route::kRefused;
      choice.refusal = std::string(kRouteVariable) +
                       " asks for the wlroots route, but this desktop lacks " +
                       Listed(choice.missing) + ". " + kWhereItRuns;
    }
  } else {
    // Any other value, such as "x11", is refused, and its text is quoted in the refusal.
    choice.route = Route::kRefused;
    choice.refusal = std::string(kRouteVariable) + " is \"" + std::string(forced) +
                     "\": it takes wlroots or portal (or is unset, and the desktop's offer "
                     "decides)";
  }
  return choice;
}

std::string NeitherRouteText(const std::vector<std::string>& missing,
                             const std::string& portal_failure) {
  return "This desktop lacks what Lorvex needs to see the screen and move the pointer: " +
         Listed(missing) + "; and the desktop portal could not serve instead (" + portal_failure +
         "). " + kWhereItRuns;
}

}  // namespace lorvex::wayland
