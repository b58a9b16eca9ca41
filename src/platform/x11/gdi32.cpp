// StretchBlt from the desktop into VIEW's image: the on-screen part of the
// source square is read in one request (MIT-SHM, or GetImage without it),
// the rest is black, and the enlargement is done here, nearest neighbour.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdlib>

#include "platform/api.h"
#include "platform/x11/native_form.h"
#include "platform/x11/stretch.h"

namespace lorvex::x11 {
namespace {

struct Capture {
  Image image;  // sized for the largest on-screen part asked so far
  AxisMap columns, rows;
};

Capture capture;

struct Rect {
  std::int64_t left, top, width, height;
};

// Reads the part of the screen `on_screen` into the capture image, rows
// packed from its top-left corner. Returns the row pitch in bytes, 0 when
// the read failed.
long ReadScreen(const Rect& on_screen) {
  Connection& c = X();
  const int width = static_cast<int>(on_screen.width);
  const int height = static_cast<int>(on_screen.height);
  if (capture.image.empty() || capture.image.width() < width || capture.image.height() < height) {
    if (!capture.image.Create(std::max(width, capture.image.width()),
                              std::max(height, capture.image.height()))) {
      return 0;
    }
  }
  XImage* image = capture.image.get();
  const int x = static_cast<int>(on_screen.left);
  const int y = static_cast<int>(on_screen.top);
  if (capture.image.shared()) {
    // The server writes rows of the requested width, packed.
    image->width = width;
    image->height = height;
    image->bytes_per_line = (width * image->bits_per_pixel + 31) / 32 * 4;
    if (!XShmGetImage(c.display, c.root, image, x, y, AllPlanes)) return 0;
    return image->bytes_per_line;
  }
  if (XGetSubImage(c.display, c.root, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), AllPlanes, ZPixmap, image, 0, 0) == nullptr) {
    return 0;
  }
  return image->bytes_per_line;
}

void CopyStretched(const Rect& source, const Rect& on_screen, long pitch) {
  Image& picture = Native().picture;
  XImage* from = capture.image.get();
  XImage* to = picture.get();
  const bool direct = picture.direct() && from != nullptr && from->bits_per_pixel == 32;
  for (int row = capture.rows.first(); row < capture.rows.last(); ++row) {
    const std::int64_t y = source.top + capture.rows.SourceOffset(row) - on_screen.top;
    const bool row_on_screen = pitch > 0 && y >= 0 && y < on_screen.height;
    const auto* source_row =
        row_on_screen ? reinterpret_cast<const std::uint32_t*>(from->data + y * pitch) : nullptr;
    std::uint32_t* target_row = direct ? picture.Row(row) : nullptr;
    for (int column = capture.columns.first(); column < capture.columns.last(); ++column) {
      const std::int64_t x = source.left + capture.columns.SourceOffset(column) - on_screen.left;
      unsigned long pixel = 0;  // black off the screen
      if (row_on_screen && x >= 0 && x < on_screen.width) {
        pixel = direct ? source_row[x] : XGetPixel(from, static_cast<int>(x), static_cast<int>(y));
      }
      if (direct) {
        target_row[column] = static_cast<std::uint32_t>(pixel);
      } else {
        XPutPixel(to, column, row, pixel);
      }
    }
  }
}

}  // namespace
}  // namespace lorvex::x11

namespace lorvex::api {

using x11::Native;
using x11::X;

std::int32_t StretchBlt(Handle hdc, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                        std::int32_t nHeight, Handle hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                        std::int32_t nSrcWidth, std::int32_t nSrcHeight, std::int32_t dwRop) {
  x11::NativeForm& native = Native();
  // The one copy the system makes: from the whole screen into VIEW's image.
  if (dwRop != SRCCOPY || hdc != static_cast<Handle>(native.view) ||
      hSrcDC != static_cast<Handle>(X().root) || native.picture.empty()) {
    return 0;
  }
  if (nWidth == 0 || nHeight == 0 || nSrcWidth == 0 || nSrcHeight == 0) return 0;
  using x11::Rect;
  const Rect source{std::min<std::int64_t>(xSrc, std::int64_t{xSrc} + nSrcWidth),
                    std::min<std::int64_t>(ySrc, std::int64_t{ySrc} + nSrcHeight),
                    std::llabs(nSrcWidth), std::llabs(nSrcHeight)};
  const std::int64_t left = std::max<std::int64_t>(source.left, 0);
  const std::int64_t top = std::max<std::int64_t>(source.top, 0);
  const Rect on_screen{
      left, top,
      std::max<std::int64_t>(0,
                             std::min<std::int64_t>(source.left + source.width, X().width) - left),
      std::max<std::int64_t>(0,
                             std::min<std::int64_t>(source.top + source.height, X().height) - top)};
  long pitch = 0;
  if (on_screen.width > 0 && on_screen.height > 0) {
    pitch = x11::ReadScreen(on_screen);
    if (pitch == 0) return 0;  // VIEW keeps its cleared image this tick
  }
  x11::capture.columns.Update(x, nWidth, nSrcWidth, native.picture.width());
  x11::capture.rows.Update(y, nHeight, nSrcHeight, native.picture.height());
  x11::CopyStretched(source, on_screen, pitch);
  return 1;
}

}  // namespace lorvex::api
