// GetPixel and SetPixel on VIEW's device context: a pixel of VIEW's image,
// which holds the screen's pixels as read, so the screen's visual tells its
// colour.
#include "platform/api.h"

#include <X11/Xutil.h>

#include "platform/x11/native_form.h"

namespace lorvex::x11 {
namespace {

// One channel of a pixel, scaled to 0 to 255.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace
}  // namespace lorvex::x11

namespace lorvex::api {

COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y) {
  x11::NativeForm& n = x11::Native();
  const x11::Image& picture = n.picture;
  if (hdc != static_cast<Handle>(n.view) || picture.empty() || x < 0 || y < 0 ||
      x >= picture.width() || y >= picture.height()) {
    return CLR_INVALID;
  }
  // The picture's own pixel, not BOX's outline over it.
  x11::TakeOutlineOff();
  const unsigned long pixel = XGetPixel(picture.get(), x, y);
  const Visual* v = x11::X().visual;
  return x11::Channel(pixel, v->red_mask) | x11::Channel(pixel, v->green_mask) << 8 |
         x11::Channel(pixel, v->blue_mask) << 16;
}

}  // namespace lorvex::api

namespace lorvex::api {

COLORREF SetPixel(Handle hdc, std::int32_t x, std::int32_t y, COLORREF color) {
  x11::NativeForm& n = x11::Native();
  x11::Image& picture = n.picture;
  if (hdc != static_cast<Handle>(n.view) || picture.empty() || x < 0 || y < 0 ||
      x >= picture.width() || y >= picture.height()) {
    return CLR_INVALID;
  }
  // The image changes under the outline's saved pixels and the picture shown.
  x11::TakeOutlineOff();
  picture.WaitUntilRead();
  n.outline_only = false;
  XPutPixel(picture.get(), x, y, x11::PixelOf(static_cast<std::int32_t>(color)));
  return color;
}

}  // namespace lorvex::api
