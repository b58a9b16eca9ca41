// The every-click loop of the desktops on an X server: clicks with each
// click key into another program's window, each followed by a move key, so
// that a click that lands elsewhere or leaves the keys with the clicked
// window shows however rarely it happens.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "../harness.h"
#include "../picture.h"

namespace lorvex::e2e {

struct ClickLoop {
  Display* display = nullptr;
  Window window = 0;  // Lorvex's
  Layout layout;
  // The press the other program recorded `index`-th (from 0), once it has.
  std::function<std::optional<std::string>(std::size_t index)> press;
  // What it records for a press of `button` (1 left, 2 middle, 3 right) at `at`.
  std::function<std::string(int button, Point at)> expected;
};

// `clicks` clicks from `pointer` on, Space, Alt and Ctrl in turn: each must
// land at the pointer's pixel, once, and the next tap of Right must move the
// pointer (the window has the keys back). After three failing rounds it
// stops: the fault has shown.
void ExpectEveryClickLeavesTheKeysWorking(const ClickLoop& loop, Point pointer, int clicks);

}  // namespace lorvex::e2e
