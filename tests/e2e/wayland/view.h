// Lorvex's picture as a person sees it on the screen: found in the harness's
// screenshot by the magnified desktop it shows, then compared block for
// block with the pattern around the pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "../picture.h"
#include "screen.h"

namespace lorvex::e2e::wayland {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

// Every pixel that is not the pattern's (windows over the pattern windows,
// with their shadows), as one bounding rectangle; empty if none.
Area OverPattern(const Image& image);

class View {
 public:
  View(Screen& screen, Layout layout) : screen_(screen), layout_(layout) {}

  // Waits until the screen shows a picture of the desktop around `pointer`
  // and notes where its inner area is. False after the deadline; then
  // `why` says what the screen showed.
  // The screenshot then goes to `failure_shot` (a PPM).
  bool Locate(Point pointer, std::string& why, const std::string& failure_shot);
  // Empty when the picture (but BOX's outline) shows the pattern around
  // `pointer`, black beyond the desktop, with the mark's outlines where
  // they belong given a `mark`; else what differs.
  std::string DifferenceFromDesktop(const Image& image, Point pointer,
                                    std::optional<Point> mark = {}) const;
  std::string WaitForDesktop(Point pointer, std::optional<Point> mark = {});
  std::optional<std::uint32_t> OutlineColour(const Image& image) const;
  // Waits until the outline has changed colour `ticks` times.
  bool WaitForTicks(int ticks);
  // The same, but a screenshot without the outline ends the wait at once:
  // another window has come over the picture, and the ticks cannot be seen.
  enum class Ticks { kCounted, kCovered, kTooFew };
  Ticks WaitForTicksWhileShown(int ticks);
  Point origin() const { return origin_; }
  Area window() const { return window_; }

 private:
  Screen& screen_;
  Layout layout_;
  Point origin_;  // of the inner area on the desktop
  Area window_;   // what covers the pattern, when located
};

}  // namespace lorvex::e2e::wayland
