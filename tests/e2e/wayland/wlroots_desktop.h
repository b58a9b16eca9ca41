// A headless wlroots desktop of the test's own (sway or labwc, on the pixman
// renderer, no GPU, no input devices), started and ended by the test, with
// a solid background and no other window, and a person at it (WlrootsHand).
// Outputs can be added and removed while it runs, as monitors are plugged.
//
// Its configuration is the compositor's default but for what a test needs:
// no XWayland, a background of kBackground, and (labwc) no root menu on a
// click on the bare desktop, which would take every key and button. Extra
// lines go in through WlrootsOptions (e.g. sway's
// `focus_on_window_activation focus`).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wlroots_hand.h"

namespace lorvex::e2e::wayland {

enum class Compositor { kSway, kLabwc };

std::string Name(Compositor compositor);

// The background both desktops show where no window is.
inline constexpr std::uint32_t kBackground = 0x336699;

struct WlrootsOptions {
  Compositor compositor = Compositor::kSway;
  // sway: lines of its configuration; labwc: elements inside rc.xml's
  // <labwc_config>.
  std::vector<std::string> config;
};

class WlrootsDesktop {
 public:
  // Starts the compositor and waits until it serves its socket, shows its
  // background and the hand is at the seat. Fails the test (with what to
  // install) when the compositor is missing or does not come up.
  explicit WlrootsDesktop(WlrootsOptions options);
  ~WlrootsDesktop();
  WlrootsDesktop(const WlrootsDesktop&) = delete;
  WlrootsDesktop& operator=(const WlrootsDesktop&) = delete;

  bool ok() const { return hand_ != nullptr && hand_->ok(); }
  Compositor compositor() const { return options_.compositor; }
  // What a program of this desktop has in its environment, NAME=value (and
  // bare NAME for a variable to remove).
  std::vector<std::string> Environment() const;
  std::string CompositorLog() const;
  bool CompositorRunning() const;
  WlrootsHand& hand() { return *hand_; }

  std::vector<Output> Outputs() { return hand_->Outputs(); }
  // Plugs in another output (the compositor places it) and waits until the
  // layout has it; its box, or nothing after the deadline.
  std::optional<Output> AddOutput();
  // Unplugs the output of that name; labwc can unplug only the last one
  // added. False when it is still there after the deadline.
  bool RemoveOutput(const std::string& name);
  // Places an output on the desktop (sway; labwc places its outputs itself).
  bool PlaceOutput(const std::string& name, int x, int y);

 private:
  bool Start();
  bool Command(const std::vector<std::string>& argv);  // swaymsg
  // Has the compositor run one of the key-bound actions of its
  // configuration (labwc, whose actions have no other way in).
  void Chord(std::uint32_t key);

  WlrootsOptions options_;
  std::filesystem::path runtime_;  // XDG_RUNTIME_DIR: the sockets, the configuration, the log
  std::string socket_;
  int pid_ = -1;
  std::unique_ptr<WlrootsHand> hand_;
};

}  // namespace lorvex::e2e::wayland
