// S: the picture VIEW shows, BOX's outline included, saved as a PNG file in
// the user's pictures folder and put on the clipboard as an image. The tick
// only reads the picture, in one call; the rest is SavePicture's.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/api.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

std::uint32_t Rgb(api::COLORREF colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// VIEW's image, read whole; empty when it cannot be read.
Picture ViewPicture(const frmMain& form) {
  Picture picture;
  picture.width = static_cast<std::int32_t>(std::lround(form.VIEW.ScaleWidth()));
  picture.height = static_cast<std::int32_t>(std::lround(form.VIEW.ScaleHeight()));
  if (picture.width <= 0 || picture.height <= 0) return Picture{};
  picture.rgb.resize(static_cast<std::size_t>(picture.width) *
                     static_cast<std::size_t>(picture.height));
  const api::Handle hdc = form.VIEW.hDC();
  api::BITMAPINFO info;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // the rows from the top, as the PNG has them
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = api::BI_RGB;
  const api::Handle bitmap = api::GetCurrentObject(hdc, api::OBJ_BITMAP);
  if (bitmap == 0 ||
      api::GetDIBits(hdc, bitmap, 0, static_cast<std::uint32_t>(picture.height), picture.rgb.data(),
                     info, api::DIB_RGB_COLORS) != picture.height) {
    return Picture{};
  }
  for (std::uint32_t& pixel : picture.rgb) pixel &= 0xFFFFFF;  // the fourth byte is no colour
  return picture;
}

// BOX's outline, one pixel wide, as VIEW shows it over the picture.
void DrawOutline(const frmMain& form, Picture& picture) {
  const auto left = static_cast<std::int32_t>(std::lround(form.BOX.Left()));
  const auto top = static_cast<std::int32_t>(std::lround(form.BOX.Top()));
  const std::int32_t right = left + static_cast<std::int32_t>(std::lround(form.BOX.Width())) - 1;
  const std::int32_t bottom = top + static_cast<std::int32_t>(std::lround(form.BOX.Height())) - 1;
  const std::uint32_t colour = Rgb(static_cast<api::COLORREF>(form.BOX.BorderColor()));
  auto put = [&](std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    picture.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                static_cast<std::size_t>(x)] = colour;
  };
  for (std::int32_t x = left; x <= right; ++x) {
    put(x, top);
    put(x, bottom);
  }
  for (std::int32_t y = top; y <= bottom; ++y) {
    put(left, y);
    put(right, y);
  }
}

}  // namespace

void TakeSnapshot(frmMain& form) {
  if (!form.View.snapshot_asked) return;
  form.View.snapshot_asked = false;
  if (form.VIEW.ScaleWidth() < 1 || form.VIEW.ScaleHeight() < 1) return;
  Picture picture = ViewPicture(form);
  if (picture.rgb.empty()) {
    std::fprintf(stderr, "Lorvex: the snapshot could not be made: the view could not be read\n");
    std::fflush(stderr);
    form.TellNote("snapshot failed: the view could not be read");
    return;
  }
  DrawOutline(form, picture);
  SavePicture(form, std::move(picture));
}

}  // namespace lorvex
