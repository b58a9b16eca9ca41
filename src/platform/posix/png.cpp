// PNG by libpng, written into memory. libpng is loaded at the first picture
// written: most runs write none, and a library linked in would be mapped and
// resident (with zlib) for the program's whole life.
#include "platform/png.h"

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/posix/loaded_library.h"

namespace lorvex::png {
namespace {

struct Calls {
  decltype(&::png_create_write_struct) create_write_struct;
  decltype(&::png_create_info_struct) create_info_struct;
  decltype(&::png_destroy_write_struct) destroy_write_struct;
  decltype(&::png_set_longjmp_fn) set_longjmp_fn;
  decltype(&::png_get_io_ptr) get_io_ptr;
  decltype(&::png_set_write_fn) set_write_fn;
  decltype(&::png_set_IHDR) set_IHDR;
  decltype(&::png_write_info) write_info;
  decltype(&::png_write_row) write_row;
  decltype(&::png_write_end) write_end;
};

using posix::FindCall;

bool Load(Calls& c) {
  // The soname of the libpng the program is built against (PNG_LIBPNG_VER_SONUM).
  void* library = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  const bool found = FindCall(library, "png_create_write_struct", c.create_write_struct) &&
                     FindCall(library, "png_create_info_struct", c.create_info_struct) &&
                     FindCall(library, "png_destroy_write_struct", c.destroy_write_struct) &&
                     FindCall(library, "png_set_longjmp_fn", c.set_longjmp_fn) &&
                     FindCall(library, "png_get_io_ptr", c.get_io_ptr) &&
                     FindCall(library, "png_set_write_fn", c.set_write_fn) &&
                     FindCall(library, "png_set_IHDR", c.set_IHDR) &&
                     FindCall(library, "png_write_info", c.write_info) &&
                     FindCall(library, "png_write_row", c.write_row) &&
                     FindCall(library, "png_write_end", c.write_end);
  // Kept loaded when found: a program that wrote one picture may write more.
  if (!found) dlclose(library);
  return found;
}

// Null when libpng cannot be loaded.
const Calls* Png() {
  static Calls calls{};
  static const bool loaded = Load(calls);
  return loaded ? &calls : nullptr;
}

void Append(png_structp writer, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(Png()->get_io_ptr(writer));
  out->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

}  // namespace

bool Encode(const std::uint32_t* rgb, std::int32_t width, std::int32_t height, std::string& png) {
  png.clear();
  if (width <= 0 || height <= 0) return false;
  const Calls* lib = Png();
  if (lib == nullptr) return false;
  png_structp writer = lib->create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = lib->create_info_struct(writer);
  if (info == nullptr) {
    lib->destroy_write_struct(&writer, nullptr);
    return false;
  }
  // Rows in RGB order, made before the jump point so that no object with a
  // destructor lives across it.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // png_jmpbuf(writer), through the loaded call.
  if (setjmp(*lib->set_longjmp_fn(writer, std::longjmp, sizeof(std::jmp_buf))) != 0) {
    lib->destroy_write_struct(&writer, &info);
    png.clear();
    return false;
  }
  lib->set_write_fn(writer, &png, Append, Flush);
  lib->set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
  lib->write_info(writer, info);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* line = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < width; ++x) {
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(line[x] >> 16 & 0xFF);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(line[x] >> 8 & 0xFF);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(line[x] & 0xFF);
    }
    lib->write_row(writer, row.data());
  }
  lib->write_end(writer, info);
  lib->destroy_write_struct(&writer, &info);
  return true;
}

}  // namespace lorvex::png
