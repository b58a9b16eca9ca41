// GetDIBits for a backend whose image is rows of 0x00RRGGBB pixels: which of
// the image's rows the call asks for and where each goes, written once for
// every such backend.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace lorvex {

// Checks the header against an image of width x height and calls
// `copy_row(image_row, out)` for each row asked, `out` being where that row's
// `width` pixels go. Without `bits` the header is filled in with the image's
// format, as Windows does. Returns the rows copied; 0, with nothing copied,
// for a format or size other than the image's own at 32 bits a pixel.
template <class CopyRow>
std::int32_t CopyDibRows(api::BITMAPINFO& info, std::int32_t width, std::int32_t height,
                         std::uint32_t start, std::uint32_t lines, void* bits, CopyRow copy_row) {
  api::BITMAPINFOHEADER& header = info.bmiHeader;
  if (width <= 0 || height <= 0) return 0;
  if (bits == nullptr) {
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = api::BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
    return height;
  }
  const bool top_down = header.biHeight < 0;
  const std::int64_t asked_height = top_down ? -std::int64_t{header.biHeight} : header.biHeight;
  if (header.biBitCount != 32 || header.biCompression != api::BI_RGB || header.biWidth != width ||
      asked_height != height || start >= std::uint32_t(height)) {
    return 0;
  }
  const std::uint32_t end =
      lines > std::uint32_t(height) - start ? std::uint32_t(height) : start + lines;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::uint32_t scan = start; scan < end; ++scan) {
    // A bottom-up bitmap's first scan line is the image's last row.
    const auto row = static_cast<std::int32_t>(top_down ? scan : std::uint32_t(height) - 1 - scan);
    copy_row(row, out + static_cast<std::size_t>(scan - start) * static_cast<std::size_t>(width));
  }
  return static_cast<std::int32_t>(end - start);
}

}  // namespace lorvex
