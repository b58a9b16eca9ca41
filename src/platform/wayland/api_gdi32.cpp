// The GDI calls on Wayland. StretchBlt from the desktop into VIEW's image:
// the source square read through the desktop's route (black outside every
// monitor), enlarged here, nearest neighbour, as GDI does it. BitBlt from
// the desktop reads the same way one to one.
// GetPixel and SetPixel on VIEW's device context: a pixel of VIEW's image, the one the
// window shows, so the colour read is the one BOX frames.
#include "platform/api.h"
#include "platform/dib_rows.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/stretch.h"
#include "platform/system_colours.h"
#include "platform/wayland/desktop.h"
#include "platform/wayland/native_form.h"

namespace lorvex::wayland {
namespace {

// The source square as last read; grows only with the square.
std::vector<std::uint32_t> source;
// Which source pixel each of VIEW's columns and rows shows.
AxisMap columns, rows;

// The last stretch: a still desktop gives the same picture again, which is
// then neither rewritten nor shown to the compositor as changed.
struct Stretch {
  std::int32_t x, y, width, height, source_x, source_y, source_width, source_height;
  bool operator==(const Stretch&) const = default;
};
Stretch last_stretch{};
bool last_cleared = false;  // the last stretch came after a Cls
std::vector<std::uint32_t> last_source;

}  // namespace
}  // namespace lorvex::wayland

namespace lorvex::api {

std::int32_t StretchBlt(Handle hdc, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                        std::int32_t nHeight, Handle hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                        std::int32_t nSrcWidth, std::int32_t nSrcHeight, std::int32_t dwRop) {
  using namespace wayland;
  NativeForm& native = Native();
  // The one copy the system makes: from the whole desktop into VIEW's image.
  if (dwRop != SRCCOPY || hdc != kViewWindow || hSrcDC != kDesktopWindow ||
      native.picture.empty()) {
    return 0;
  }
  if (nWidth == 0 || nHeight == 0 || nSrcWidth == 0 || nSrcHeight == 0) return 0;
  const std::int64_t source_left = std::min<std::int64_t>(xSrc, std::int64_t{xSrc} + nSrcWidth);
  const std::int64_t source_top = std::min<std::int64_t>(ySrc, std::int64_t{ySrc} + nSrcHeight);
  const auto source_width = static_cast<std::int32_t>(std::llabs(nSrcWidth));
  const auto source_height = static_cast<std::int32_t>(std::llabs(nSrcHeight));
  const std::size_t needed =
      static_cast<std::size_t>(source_width) * static_cast<std::size_t>(source_height);
  if (source.size() < needed) source.resize(needed);
  TheDesktop().ReadSquare(static_cast<std::int32_t>(source_left),
                          static_cast<std::int32_t>(source_top), source_width, source_height,
                          source.data());
  const Stretch stretch{x, y, nWidth, nHeight, xSrc, ySrc, nSrcWidth, nSrcHeight};
  // Nothing else writes the picture: the same clear and the same stretch of
  // the same pixels give the picture it holds.
  if (!native.picture_changed && native.clear_pending == last_cleared && stretch == last_stretch &&
      last_source.size() == needed &&
      std::equal(source.data(), source.data() + needed, last_source.data())) {
    native.clear_pending = false;
    return 1;
  }
  last_stretch = stretch;
  last_cleared = native.clear_pending;
  last_source.assign(source.data(), source.data() + needed);
  native.picture_changed = true;
  // Cls's clear, where the stretch does not cover the image.
  if (native.clear_pending) {
    std::fill(native.picture.begin(), native.picture.end(), kButtonFace);
    native.clear_pending = false;
  }
  columns.Update(x, nWidth, nSrcWidth, native.picture_width);
  rows.Update(y, nHeight, nSrcHeight, native.picture_height);
  const int first = columns.first(), last = columns.last();
  // A zoomed picture repeats each source row over many picture rows: the
  // row is worked out once and copied for the rest.
  std::int64_t previous_y = -1;
  const std::uint32_t* previous_row = nullptr;
  for (int row = rows.first(); row < rows.last(); ++row) {
    const std::int64_t from_y = rows.SourceOffset(row);
    std::uint32_t* to = native.picture.data() + std::int64_t{row} * native.picture_width;
    if (from_y == previous_y) {
      std::copy(previous_row + first, previous_row + last, to + first);
      continue;
    }
    const std::uint32_t* from = source.data() + from_y * source_width;
    for (int column = first; column < last; ++column)
      to[column] = from[columns.SourceOffset(column)];
    previous_y = from_y;
    previous_row = to;
  }
  return 1;
}

COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y) {
  const wayland::NativeForm& n = wayland::Native();
  if (hdc != wayland::kViewWindow || n.picture.empty() || x < 0 || y < 0 || x >= n.picture_width ||
      y >= n.picture_height) {
    return CLR_INVALID;
  }
  // A Cls not yet drawn over: the image is the button face it clears to.
  const std::uint32_t pixel =
      n.clear_pending
          ? kButtonFace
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
  // The picture is no longer what its stretch alone made: the next stretch
  // writes it whole, and the compositor is shown it all.
  wayland::last_source.clear();
  n.picture_changed = true;
  return color;
}

std::int32_t BitBlt(std::uint32_t* lpBits, std::int32_t nWidth, std::int32_t nHeight, Handle hSrcDC,
                    std::int32_t xSrc, std::int32_t ySrc, std::int32_t dwRop) {
  // From the desktop only, as the stretch reads it, one desktop pixel to
  // one entry.
  if (dwRop != SRCCOPY || hSrcDC != wayland::kDesktopWindow || lpBits == nullptr || nWidth <= 0 ||
      nHeight <= 0) {
    return 0;
  }
  wayland::TheDesktop().ReadSquare(xSrc, ySrc, nWidth, nHeight, lpBits);
  return 1;
}

// VIEW's image is its own bitmap: the device context stands for both.
Handle GetCurrentObject(Handle hdc, std::uint32_t type) {
  const wayland::NativeForm& n = wayland::Native();
  return type == OBJ_BITMAP && hdc == wayland::kViewWindow && !n.picture.empty() ? hdc : 0;
}

std::int32_t GetDIBits(Handle hdc, Handle hbm, std::uint32_t uStartScan, std::uint32_t cLines,
                       void* lpvBits, BITMAPINFO& lpbmi, std::uint32_t uUsage) {
  const wayland::NativeForm& n = wayland::Native();
  if (hdc != wayland::kViewWindow || hbm != hdc || uUsage != DIB_RGB_COLORS || n.picture.empty()) {
    return 0;
  }
  return CopyDibRows(lpbmi, n.picture_width, n.picture_height, uStartScan, cLines, lpvBits,
                     [&](std::int32_t row, std::uint32_t* out) {
                       // A Cls not yet drawn over: the image is the button face.
                       if (n.clear_pending) {
                         std::fill(out, out + n.picture_width, kButtonFace);
                         return;
                       }
                       const std::uint32_t* from =
                           n.picture.data() + static_cast<std::size_t>(row) *
                                                  static_cast<std::size_t>(n.picture_width);
                       std::copy(from, from + n.picture_width, out);
                     });
}

}  // namespace lorvex::api
