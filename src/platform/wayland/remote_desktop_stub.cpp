// A stand-in for the portal session until its real sources are in the tree:
// a 1024 x 768 desktop of a fixed pattern, the pointer where it was last
// moved, no clicks. Lets the window be built and run on its own.
#include <cstdint>
#include <vector>

#include "platform/wayland/remote_desktop.h"

namespace lorvex::wayland {
namespace {

constexpr std::int32_t kWidth = 1024, kHeight = 768;
bool started = false;
std::int32_t pointer_x = 512, pointer_y = 384;

}  // namespace

void StartRemoteDesktop() { started = true; }
std::vector<int> RemoteDesktopFds() { return {}; }
void DispatchRemoteDesktop() {}

bool PointerPosition(std::int32_t& x, std::int32_t& y) {
  if (!started) return false;
  x = pointer_x;
  y = pointer_y;
  return true;
}

bool MovePointer(std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
  pointer_x = x;
  pointer_y = y;
  return true;
}

void PointerButton(std::int32_t, bool) {}

DesktopRect VirtualScreen() { return started ? DesktopRect{0, 0, kWidth, kHeight} : DesktopRect{}; }

// Each pixel's colour from its coordinates: red the column, green the row.
void ReadDesktopSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::uint32_t* pixels) {
  for (std::int32_t row = 0; row < height; ++row) {
    for (std::int32_t column = 0; column < width; ++column) {
      const std::int32_t px = x + column, py = y + row;
      const bool inside = px >= 0 && py >= 0 && px < kWidth && py < kHeight;
      pixels[row * width + column] =
          inside ? (static_cast<std::uint32_t>(px & 0xFF) << 16) |
                       (static_cast<std::uint32_t>(py & 0xFF) << 8) |
                       static_cast<std::uint32_t>(((px >> 8) << 4) | (py >> 8))
                 : 0;
    }
  }
}

void StopRemoteDesktop() {}

}  // namespace lorvex::wayland
