// GetPixel and SetPixel on VIEW's device context: a pixel of VIEW's image,
// the one the window shows, so the colour read is the one BOX frames.
#include "platform/api.h"

#include "platform/wayland/form.h"

namespace lorvex::api {

COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y) {
  const wayland::NativeForm& n = wayland::Native();
  if (hdc != wayland::kViewWindow || n.picture.empty() || x < 0 || y < 0 || x >= n.picture_width ||
      y >= n.picture_height) {
    return CLR_INVALID;
  }
  // A Cls not yet drawn over: the image is the button face it clears to.
  const std::uint32_t pixel =
      n.clear_pending
          ? 0xF0F0F0u
          : n.picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(n.picture_width) +
                      static_cast<std::size_t>(x)];
  // 0x00RRGGBB to red in the low byte.
  return (pixel >> 16 & 0xFFu) | (pixel & 0xFF00u) | (pixel & 0xFFu) << 16;
}

COLORREF SetPixel(Handle hdc, std::int32_t x, std::int32_t y, COLORREF color) {
  wayland::NativeForm& n = wayland::Native();
  if (hdc != wayland::kViewWindow || n.picture.empty() || n.clear_pending || x < 0 || y < 0 ||
      x >= n.picture_width || y >= n.picture_height) {
    return CLR_INVALID;
  }
  n.picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(n.picture_width) +
            static_cast<std::size_t>(x)] =
      (color >> 16 & 0xFFu) | (color & 0xFF00u) | (color & 0xFFu) << 16;
  return color;
}

}  // namespace lorvex::api
