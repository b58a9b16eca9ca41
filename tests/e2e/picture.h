// Reading the program's picture: VIEW's inner area in the window's client
// area, compared block for block with the desktop pattern, and BOX's
// outline, whose colour changes every tick (so it also counts ticks).
#pragma once

// clang-format off
// GoogleTest before the X headers, whose macros (None, Bool) it trips on.
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace lorvex::e2e {

struct Layout {
  int zoom = 8;
  int view_size = 16;
  int side() const { return 2 * view_size - 1; }
  int half() const { return view_size - 1; }
  int inner() const { return side() * zoom; }  // VIEW's inner width and height
  // Whether (x, y) of VIEW's inner area is on BOX's outline: from
  // (ViewSize - 1) * ZoomRate - 1 to that + ZoomRate + 1, both ways.
  bool OnOutline(int x, int y) const {
    const int low = half() * zoom - 1;
    const int high = low + zoom + 1;
    const bool on_column = (x == low || x == high) && y >= low && y <= high;
    const bool on_row = (y == low || y == high) && x >= low && x <= high;
    return on_column || on_row;
  }
};

// VIEW's inner area starts 7 + 2 (its border) pixels into the client area.
inline constexpr int kPictureOrigin = 9;

// Waits until the client area is laid out for `layout`: VIEW and its 7-pixel
// margins.
bool WaitForClientSize(Display* display, Window window, Layout layout);

class Viewer {
 public:
  Viewer(Display* display, Window window, Layout layout)
      : display_(display), window_(window), layout_(layout) {}

  std::vector<std::uint32_t> GrabPicture() const;
  // Empty when every pixel but BOX's outline shows the desktop pattern
  // around `pointer` (black beyond the screen); else what differs.
  // With `mark`, the mark's outlines are where they belong instead.
  std::string DifferenceFromDesktop(Point pointer, std::optional<Point> mark = {}) const;
  // The same, once the picture has shown the desktop around `pointer` or the
  // wait has run out (then the last difference seen).
  std::string WaitForDesktop(Point pointer, std::optional<Point> mark = {}) const;
  // Whether every pixel but BOX's outline is `colour` (0xRRGGBB).
  bool ShowsOnly(std::uint32_t colour) const;
  // The outline's colour when all its pixels have one colour.
  std::optional<std::uint32_t> OutlineColour() const;
  // Waits until the outline has changed colour `ticks` times.
  bool WaitForTicks(int ticks) const;
  // Moves the pointer and waits until it stays there over ticks (a tick
  // that read the pointer just before the move would put it back).
  bool MovePointerAndSettle(Point to) const;

 private:
  Display* display_;
  Window window_;
  Layout layout_;
};

// Waits until BOX's outline has changed colour `ticks` times, as it does
// every tick, reading only the pixels round the pointer's block, not the
// whole view (which may be large), and only when the outline's pixels show
// one colour (not while it is drawn).
bool WaitForOutlineTicks(Display* display, Window window, Layout layout, int ticks);

// Empty when every pixel of the picture but BOX's outline (`at(x, y)`, of
// its inner area) shows the desktop pattern around `pointer` block for block,
// black beyond the `width` x `height` desktop; else how many differ and the
// first. With `grid`, the last row and column of every block are the grid
// line instead: black on a block of luminance 128 or more, white on a darker
// one. With `mark`, the mark's outlines (MarkLineAt) are drawn over that.
std::string PictureDifference(const Layout& layout, Point pointer, int width, int height,
                              const std::function<std::uint32_t(int, int)>& at, bool grid = false,
                              std::optional<Point> mark = {});
// The colour the mark's outlines give (x, y) of VIEW's inner area, with the
// pointer at `pointer` and the mark at `mark`; nothing where they leave the
// picture as it is. Each is one pixel wide just outside the blocks it
// frames: round the rectangle of the two pixels dashed (black where
// (x + y) / 4 is even, else white), round the mark's block, when it is in
// the view, dotted (black where x + y is even), over the dashes; the
// pointer's own block is never drawn on.
std::optional<std::uint32_t> MarkLineAt(const Layout& layout, Point pointer, Point mark, int x,
                                        int y);
// The grid line's colour over a block of `colour` (0xRRGGBB).
std::uint32_t GridLineOver(std::uint32_t colour);

// A colour as the program writes it: #RRGGBB.
std::string Hex(std::uint32_t colour);

// Sends WM_DELETE_WINDOW, as a window manager's close box does.
void CloseWindow(Display* display, Window window);
void SetNumLock(Display* display, bool on);

}  // namespace lorvex::e2e
