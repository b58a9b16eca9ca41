// A person at a wlroots desktop, as one Wayland client of it: the pointer
// moved and clicked through a virtual pointer, keys typed on a virtual
// keyboard, where the desktop has the pointer read from a cursor session on
// every output, and the screen's pixels copied from the outputs. No portal,
// no D-Bus: only the compositor's own globals, which sway and labwc offer.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen.h"

namespace lorvex::e2e::wayland {

struct Output {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // its box on the desktop (logical pixels)
  bool Holds(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

class WlrootsHand {
 public:
  // Connects to the compositor's socket (a full path) and waits for what
  // it needs; ok() says whether it got it, error() what was missing.
  explicit WlrootsHand(const std::string& socket);
  ~WlrootsHand();
  WlrootsHand(const WlrootsHand&) = delete;
  WlrootsHand& operator=(const WlrootsHand&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The outputs as the compositor lays them out now, left to right, top to
  // bottom (read again each time: a compositor may move one when another
  // comes or goes).
  std::vector<Output> Outputs();
  // Absolute, in desktop pixels; the compositor clamps a place off the desktop.
  void MovePointer(int x, int y);
  // button: evdev code (BTN_LEFT 0x110, BTN_RIGHT 0x111, BTN_MIDDLE 0x112).
  void PointerButton(int button, bool pressed);
  // key: evdev code (KEY_A 30...); modifiers follow from the keys held.
  void Key(std::uint32_t key, bool pressed);
  // Where the desktop has the pointer's pixel: the place a cursor session
  // gives on the output whose box holds it. Nothing until one has told.
  std::optional<Point> Pointer();
  // The pixels of a rectangle of the desktop as the outputs show them,
  // without the cursor; black beyond every output. Empty when a copy fails.
  std::optional<Image> Read(int x, int y, int width, int height);

  struct Globals;  // public for the protocol listeners

 private:
  // Sends what is queued and handles what has come, then waits up to
  // `wait` for more; false once the connection has failed.
  bool Dispatch(std::chrono::milliseconds wait);
  bool Roundtrip();
  std::optional<Image> CopyFromOutput(std::size_t index, int x, int y, int width, int height);

  std::unique_ptr<Globals> globals_;
  std::string error_;
};

}  // namespace lorvex::e2e::wayland
