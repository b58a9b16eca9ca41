// StretchBlt from the desktop into VIEW's image: the source square read
// from the portal session's newest frames (black outside every monitor),
// enlarged here, nearest neighbour, as GDI does it.
#include "platform/api.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/wayland/form.h"
#include "platform/wayland/remote_desktop.h"

namespace lorvex::wayland {
namespace {

constexpr std::uint32_t kButtonFace = 0xF0F0F0;

// The source square as last read, and the source column of each picture
// column; both grow only with the picture, never per tick.
std::vector<std::uint32_t> source;
std::vector<std::int64_t> source_columns;

// The last stretch: a still desktop gives the same picture again, which is
// then neither rewritten nor shown to the compositor as changed.
struct Stretch {
  std::int32_t x, y, width, height, source_x, source_y, source_width, source_height;
  bool operator==(const Stretch&) const = default;
};
Stretch last_stretch{};
bool last_cleared = false;  // the last stretch came after a Cls
std::vector<std::uint32_t> last_source;

// The source offset of destination pixel i of an extent d over a source
// extent s, counted from the far edge when the two are of opposite signs.
std::int64_t SourceOffset(std::int64_t i, std::int64_t d, std::int64_t s) {
  const std::int64_t step = i * std::llabs(s) / std::llabs(d);
  return (d < 0) != (s < 0) ? std::llabs(s) - 1 - step : step;
}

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
  ReadDesktopSquare(static_cast<std::int32_t>(source_left), static_cast<std::int32_t>(source_top),
                    source_width, source_height, source.data());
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
  const std::int64_t low_x = std::min<std::int64_t>(x, std::int64_t{x} + nWidth);
  const std::int64_t low_y = std::min<std::int64_t>(y, std::int64_t{y} + nHeight);
  const std::int64_t first_column = std::max<std::int64_t>(low_x, 0);
  const std::int64_t last_column =
      std::min<std::int64_t>(low_x + std::llabs(nWidth), native.picture_width);
  const std::int64_t first_row = std::max<std::int64_t>(low_y, 0);
  const std::int64_t last_row =
      std::min<std::int64_t>(low_y + std::llabs(nHeight), native.picture_height);
  if (first_column >= last_column) return 1;
  const auto columns = static_cast<std::size_t>(last_column - first_column);
  if (source_columns.size() < columns) source_columns.resize(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    source_columns[i] =
        SourceOffset(first_column + static_cast<std::int64_t>(i) - low_x, nWidth, nSrcWidth);
  }
  // A zoomed picture repeats each source row over many picture rows: the
  // row is worked out once and copied for the rest.
  std::int64_t previous_y = -1;
  const std::uint32_t* previous_row = nullptr;
  for (std::int64_t row = first_row; row < last_row; ++row) {
    const std::int64_t from_y = SourceOffset(row - low_y, nHeight, nSrcHeight);
    std::uint32_t* to = native.picture.data() + row * native.picture_width + first_column;
    if (from_y == previous_y) {
      std::copy(previous_row, previous_row + columns, to);
      continue;
    }
    const std::uint32_t* from = source.data() + from_y * source_width;
    for (std::size_t i = 0; i < columns; ++i) to[i] = from[source_columns[i]];
    previous_y = from_y;
    previous_row = to;
  }
  return 1;
}

}  // namespace lorvex::api
