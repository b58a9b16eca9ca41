// Points and rectangles on a desktop, in its own pixels: what every desktop's
// harness speaks, whatever it draws with.
#pragma once

#include <optional>
#include <string>

namespace lorvex::e2e {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// "x,y", or "unknown", for failure messages.
inline std::string Text(std::optional<Point> p) {
  return p ? std::to_string(p->x) + "," + std::to_string(p->y) : std::string("unknown");
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;  // x, y on the desktop
};

}  // namespace lorvex::e2e
