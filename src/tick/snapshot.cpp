// S: the picture VIEW shows, BOX's outline included, saved as a PNG file in
// the user's pictures folder and put on the clipboard as an image. A part
// that fails costs only that part: the caption and standard error say which.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/files.h"
#include "platform/places.h"
#include "platform/png.h"
#include "platform/runtime.h"
#include "tick/view_keys.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
};

std::uint32_t Rgb(api::COLORREF colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

Picture ViewPicture(const frmMain& form) {
  Picture picture;
  picture.width = static_cast<std::int32_t>(std::lround(form.VIEW.ScaleWidth()));
  picture.height = static_cast<std::int32_t>(std::lround(form.VIEW.ScaleHeight()));
  if (picture.width <= 0 || picture.height <= 0) return Picture{};
  picture.rgb.resize(static_cast<std::size_t>(picture.width) *
                     static_cast<std::size_t>(picture.height));
  const api::Handle hdc = form.VIEW.hDC();
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const api::COLORREF colour = api::GetPixel(hdc, x, y);
      picture.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                  static_cast<std::size_t>(x)] = colour == api::CLR_INVALID ? 0 : Rgb(colour);
    }
  }
  // BOX's outline, one pixel wide, as VIEW shows it over the picture.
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
  return picture;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A packed device-independent bitmap: the header, then 32-bit rows from the
// bottom up.
std::string Dib(const Picture& picture) {
  std::string dib;
  PutLittleEndian(dib, 40, 4);
  PutLittleEndian(dib, static_cast<std::uint32_t>(picture.width), 4);
  PutLittleEndian(dib, static_cast<std::uint32_t>(picture.height), 4);
  PutLittleEndian(dib, 1, 2);   // planes
  PutLittleEndian(dib, 32, 2);  // bits a pixel
  PutLittleEndian(dib, 0, 4);   // BI_RGB
  PutLittleEndian(dib, static_cast<std::uint32_t>(picture.rgb.size() * 4), 4);
  for (int i = 0; i < 4; ++i) PutLittleEndian(dib, 0, 4);
  for (std::int32_t y = picture.height - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      // Blue, green, red, then a byte left 0.
      PutLittleEndian(
          dib,
          picture.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                      static_cast<std::size_t>(x)],
          4);
    }
  }
  return dib;
}

// "lorvex-YYYYMMDD-HHMMSS" in local time.
std::string BaseName() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  char name[64] = "lorvex";
  if (local != nullptr) std::strftime(name, sizeof name, "lorvex-%Y%m%d-%H%M%S", local);
  return name;
}

// The file in the pictures folder under the first free name; the path, or
// empty with `why` set.
std::string SaveFile(const std::string& png, std::string& why) {
  const std::string folder = places::PicturesFolder();
  if (folder.empty()) {
    why = "there is no pictures folder";
    return {};
  }
  const std::string base = frmMain::DirYenSet(folder) + BaseName();
  // A taken name gets -2, -3 and so on; the count ends somewhere all the same.
  for (int n = 1; n <= 1000; ++n) {
    const std::string path = base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".png";
    switch (files::WriteNewFile(path, png, why)) {
      case files::NewFile::kWritten:
        return path;
      case files::NewFile::kTaken:
        continue;
      case files::NewFile::kFailed:
        why = path + ": " + why;
        return {};
    }
  }
  why = base + ".png: every name to -1000 is taken";
  return {};
}

bool CopyPicture(frmMain& form, const Picture& picture, const std::string& png) {
  if (api::OpenClipboard(form.hWnd()) == 0) return false;
  bool copied = false;
  if (api::EmptyClipboard() != 0) {
    const std::string dib = Dib(picture);
    const bool as_dib = api::SetClipboardData(api::CF_DIB, dib.data(), dib.size()) != 0;
    const std::uint32_t png_format = api::RegisterClipboardFormatA("PNG");
    const bool as_png =
        png_format != 0 && api::SetClipboardData(png_format, png.data(), png.size()) != 0;
    copied = as_dib || as_png;
  }
  api::CloseClipboard();
  return copied;
}

void Report(const std::string& line) {
  std::fprintf(stderr, "Lorvex: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

void TakeSnapshot(frmMain& form) {
  const Picture picture = ViewPicture(form);
  if (picture.rgb.empty()) return;
  std::string png;
  std::string told;
  if (!png::Encode(picture.rgb.data(), picture.width, picture.height, png)) {
    Report("the snapshot could not be made: the PNG encoder failed");
    TellNote(form, "snapshot failed: PNG encoder");
    return;
  }
  std::string why;
  const std::string path = SaveFile(png, why);
  if (path.empty()) {
    Report("the snapshot could not be saved: " + why);
    told = "snapshot not saved (" + why + ")";
  } else {
    told = "saved ";
  }
  std::string after;
  if (!CopyPicture(form, picture, png)) {
    Report("the snapshot could not be put on the clipboard: another program holds it");
    after = ", not copied";
  }
  TellNote(form, told, path, after);
}

}  // namespace lorvex
