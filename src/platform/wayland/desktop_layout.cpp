#include "platform/wayland/desktop_layout.h"

#include <algorithm>
#include <cstdint>

namespace lorvex::wayland {
namespace {

bool Holds(const DesktopRect& box, std::int64_t x, std::int64_t y) {
  return x >= box.x && y >= box.y && x < std::int64_t{box.x} + box.width &&
         y < std::int64_t{box.y} + box.height;
}

}  // namespace

int BoxHolding(const std::vector<DesktopRect>& boxes, std::int32_t x, std::int32_t y) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (Holds(boxes[i], x, y)) return static_cast<int>(i);
  }
  return -1;
}

bool NearestPixel(const std::vector<DesktopRect>& boxes, std::int32_t& x, std::int32_t& y) {
  bool any = false;
  std::int64_t best_x = 0, best_y = 0, best_distance = 0;
  for (const DesktopRect& box : boxes) {
    if (box.width <= 0 || box.height <= 0) continue;
    const std::int64_t at_x =
        std::clamp<std::int64_t>(x, box.x, std::int64_t{box.x} + box.width - 1);
    const std::int64_t at_y =
        std::clamp<std::int64_t>(y, box.y, std::int64_t{box.y} + box.height - 1);
    const std::int64_t distance = (at_x - x) * (at_x - x) + (at_y - y) * (at_y - y);
    if (!any || distance < best_distance) {
      best_x = at_x;
      best_y = at_y;
      best_distance = distance;
      any = true;
    }
  }
  if (!any) return false;
  x = static_cast<std::int32_t>(best_x);
  y = static_cast<std::int32_t>(best_y);
  return true;
}

DesktopRect Extents(const std::vector<DesktopRect>& boxes) {
  bool any = false;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (const DesktopRect& box : boxes) {
    if (box.width <= 0 || box.height <= 0) continue;
    const std::int64_t box_right = std::int64_t{box.x} + box.width;
    const std::int64_t box_bottom = std::int64_t{box.y} + box.height;
    left = any ? std::min<std::int64_t>(left, box.x) : box.x;
    top = any ? std::min<std::int64_t>(top, box.y) : box.y;
    right = any ? std::max(right, box_right) : box_right;
    bottom = any ? std::max(bottom, box_bottom) : box_bottom;
    any = true;
  }
  if (!any) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

DesktopRect Overlap(const DesktopRect& a, const DesktopRect& b) {
  const std::int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const std::int64_t right = std::min(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom = std::min(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

bool MotionTo(const DesktopRect& extents, std::int32_t x, std::int32_t y, AbsoluteMotion& motion) {
  if (extents.width <= 0 || extents.height <= 0 || !Holds(extents, x, y)) return false;
  const std::int64_t x_extent = extents.width * kMotionSteps;
  const std::int64_t y_extent = extents.height * kMotionSteps;
  if (x_extent > UINT32_MAX || y_extent > UINT32_MAX) return false;
  motion.x = static_cast<std::uint32_t>((std::int64_t{x} - extents.x) * kMotionSteps + 1);
  motion.y = static_cast<std::uint32_t>((std::int64_t{y} - extents.y) * kMotionSteps + 1);
  motion.x_extent = static_cast<std::uint32_t>(x_extent);
  motion.y_extent = static_cast<std::uint32_t>(y_extent);
  return true;
}

}  // namespace lorvex::wayland
