// PNG by libpng, written into memory.
#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace lorvex::png {
namespace {

void Append(png_structp writer, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(writer));
  out->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

}  // namespace

bool Encode(const std::uint32_t* rgb, std::int32_t width, std::int32_t height, std::string& png) {
  png.clear();
  if (width <= 0 || height <= 0) return false;
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return false;
  }
  // Rows in RGB order, made before the jump point so that no object with a
  // destructor lives across it.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(writer)) != 0) {
    png_destroy_write_struct(&writer, &info);
    png.clear();
    return false;
  }
  png_set_write_fn(writer, &png, Append, Flush);
  png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, info);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* line = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < width; ++x) {
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(line[x] >> 16 & 0xFF);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(line[x] >> 8 & 0xFF);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(line[x] & 0xFF);
    }
    png_write_row(writer, row.data());
  }
  png_write_end(writer, info);
  png_destroy_write_struct(&writer, &info);
  return true;
}

}  // namespace lorvex::png
