// A snapshot as another program reads it: the PNG decoded, and compared
// pixel for pixel with VIEW's inner area as the screen shows it.
#pragma once

#include <png.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "picture.h"

namespace lorvex::e2e {

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

// Empty (no pixels) when `bytes` is no PNG that libpng reads.
inline Decoded DecodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  Decoded out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 |
                         static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
  }
  return out;
}

// Empty when `file` is VIEW's inner area as `shown(x, y)` gives it, pixel for
// pixel, but BOX's outline, which is one colour of its own (the shown one
// has changed with the ticks since); else the first difference.
inline std::string SnapshotDifference(const Layout& layout, const Decoded& file,
                                      const std::function<std::uint32_t(int, int)>& shown) {
  if (file.width != layout.inner() || file.height != layout.inner()) {
    return "the file is " + std::to_string(file.width) + " x " + std::to_string(file.height) +
           ", the view " + std::to_string(layout.inner()) + " square";
  }
  std::set<std::uint32_t> outline;
  for (int y = 0; y < file.height; ++y) {
    for (int x = 0; x < file.width; ++x) {
      const std::uint32_t got = file.pixels[static_cast<std::size_t>(y * file.width + x)];
      if (layout.OnOutline(x, y)) {
        outline.insert(got);
      } else if (got != shown(x, y)) {
        return "at " + std::to_string(x) + ", " + std::to_string(y) + " the file has " +
               std::to_string(got) + ", the screen " + std::to_string(shown(x, y));
      }
    }
  }
  return outline.size() == 1 ? "" : "the outline is not one colour";
}

// The name a snapshot taken at `when` gets first (local time).
inline std::string NameAt(std::time_t when) {
  char name[64];
  std::strftime(name, sizeof name, "lorvex-%Y%m%d-%H%M%S", std::localtime(&when));
  return name;
}

// Another program's files under every name a snapshot taken in the next
// five seconds would get first; returns the files written ("theirs").
inline std::vector<std::filesystem::path> TakeTheNextNames(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> written;
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 5; ++t) {
    const std::filesystem::path taken = folder / (NameAt(t) + ".png");
    if (std::filesystem::exists(taken)) continue;
    WriteFile(taken, "theirs");
    written.push_back(taken);
  }
  return written;
}

// How many pixels of the last column of the blocks are black or white: the
// grid lines, where the desktop pattern has neither colour.
inline int GridLinePixels(const Layout& layout, const Decoded& file) {
  int lines = 0;
  for (int y = 0; y < file.height; ++y) {
    for (int x = layout.zoom - 1; x < file.width; x += layout.zoom) {
      const std::uint32_t c = file.pixels[static_cast<std::size_t>(y * file.width + x)];
      lines += c == 0 || c == 0xFFFFFF;
    }
  }
  return lines;
}

}  // namespace lorvex::e2e
