// The arithmetic of a layout of monitors, each a box of desktop pixels:
// which box holds a point, the layout's extents, and the wlroots virtual
// pointer's absolute motion, which places the pointer as a fraction of those
// extents. Pure, so the tests read it without a compositor.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wayland/desktop.h"

namespace lorvex::wayland {

// The index of the box that holds the pixel, -1 when none does.
int BoxHolding(const std::vector<DesktopRect>& boxes, std::int32_t x, std::int32_t y);
// The pixel of any box nearest to (x, y), itself when a box holds it; false
// when no box has a size. Monitors of different sizes leave gaps in the
// layout's extents, where the pointer cannot stay.
bool NearestPixel(const std::vector<DesktopRect>& boxes, std::int32_t& x, std::int32_t& y);
// The smallest rectangle over every box that has a size; all zero when none.
DesktopRect Extents(const std::vector<DesktopRect>& boxes);
// The part of `a` inside `b`; width and height 0 when they do not meet.
DesktopRect Overlap(const DesktopRect& a, const DesktopRect& b);

// zwlr_virtual_pointer_v1.motion_absolute's arguments. The compositor puts
// the pointer at extents.x + extents.width * (x / x_extent) in floating
// point, where (a / b) * b can come out a hair below a: aimed at a pixel's
// edge, the pointer could land on the pixel before. Aimed a quarter pixel
// inside, it lands on the pixel whether the compositor rounds or truncates.
struct AbsoluteMotion {
  std::uint32_t x = 0, y = 0, x_extent = 0, y_extent = 0;
};
inline constexpr std::int64_t kMotionSteps = 4;  // steps a pixel; aimed at the first
// False when the pixel lies outside the extents (or they are empty).
bool MotionTo(const DesktopRect& extents, std::int32_t x, std::int32_t y, AbsoluteMotion& motion);

}  // namespace lorvex::wayland
