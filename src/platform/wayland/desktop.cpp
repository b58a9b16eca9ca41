// The route's choice and the started route (desktop.h).
#include "platform/wayland/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/runtime.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/portal_desktop.h"
#include "platform/wayland/route_choice.h"
#include "platform/wayland/wlroots_desktop.h"

namespace lorvex::wayland {
namespace {

// Before the start: no monitor, no pointer, black pixels.
class NoDesktop final : public Desktop {
 public:
  std::vector<int> Fds() override { return {}; }
  void Dispatch() override {}
  bool PointerPosition(std::int32_t&, std::int32_t&) override { return false; }
  bool MovePointer(std::int32_t, std::int32_t) override { return false; }
  void PointerButton(std::int32_t, bool) override {}
  DesktopRect VirtualScreen() override { return {}; }
  void ReadSquare(std::int32_t, std::int32_t, std::int32_t width, std::int32_t height,
                  std::uint32_t* pixels) override {
    std::fill(pixels, pixels + static_cast<std::ptrdiff_t>(width) * height, 0u);
  }
  void Stop() override {}
};

NoDesktop no_desktop;
std::unique_ptr<Desktop> started;

[[noreturn]] void RaiseUnavailable(std::string what_failed) {
  throw RuntimeError(kDeviceUnavailable, "Device unavailable", std::move(what_failed));
}

}  // namespace

void StartDesktop() {
  if (started) return;
  std::vector<std::string> offered;
  for (const OfferedGlobal& global : W().globals) offered.push_back(global.interface);
  const char* forced = std::getenv(kRouteVariable);
  const RouteChoice choice = ChooseRoute(offered, forced != nullptr ? forced : "");
  switch (choice.route) {
    case Route::kRefused:
      RaiseUnavailable(choice.refusal);
    case Route::kWlroots:
      started = StartWlrootsDesktop();
      return;
    case Route::kPortal:
      break;
  }
  try {
    started = StartPortalDesktop();
  } catch (const RuntimeError& error) {
    // A wlroots desktop too old for its own route rarely has the portal's
    // remote desktop either: the report says what it lacks for both. The
    // user's own refusal of the dialog stands as it is.
    if (!choice.partly_wlroots || error.number() != kDeviceUnavailable) throw;
    RaiseUnavailable(NeitherRouteText(choice.missing, error.what_failed()));
  }
}

Desktop& TheDesktop() { return started ? *started : no_desktop; }

void DesktopOutputAdded(wl_output* output) { WlrootsOutputAdded(output); }

void DesktopOutputRemoved(wl_output* output) { WlrootsOutputRemoved(output); }

}  // namespace lorvex::wayland
