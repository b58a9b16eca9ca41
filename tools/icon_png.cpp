// A build tool: writes the desktop icons as PNG files from the icon data that
// cmake/icon.cmake generates (the 32x32 and 16x16 images as ARGB). Each size
// is one of the two images scaled up by a whole factor, every source pixel a
// square block, no smoothing. The PNG needs no compression library: the image
// data is a zlib stream of stored (uncompressed) deflate blocks.
//
//   icon_png <size> <source size 16 or 32> <out.png>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::uint32_t kIconData[] = {
#include "lorvex-icon-argb.inc"
};

using Bytes = std::vector<std::uint8_t>;

// The ARGB pixels of the 32 or 16 image.
std::vector<std::uint32_t> SourceImage(std::uint32_t side) {
  std::size_t at = 0;
  while (at + 2 < std::size(kIconData)) {
    const std::uint32_t width = kIconData[at], height = kIconData[at + 1];
    if (width == side && height == side) {
      return std::vector<std::uint32_t>(kIconData + at + 2, kIconData + at + 2 + width * height);
    }
    at += 2 + static_cast<std::size_t>(width) * height;
  }
  return {};
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
Bytes StoredZlib(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length & 0xFF));
    out.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  PutBigEndian(out, Adler32(raw));
  return out;
}

// RGBA rows, each after filter type 0, the source scaled by `factor`.
Bytes Scanlines(const std::vector<std::uint32_t>& source, std::uint32_t side,
                std::uint32_t factor) {
  Bytes raw;
  const std::uint32_t size = side * factor;
  for (std::uint32_t y = 0; y < size; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint32_t argb = source[(y / factor) * side + x / factor];
      raw.push_back(static_cast<std::uint8_t>(argb >> 16));
      raw.push_back(static_cast<std::uint8_t>(argb >> 8));
      raw.push_back(static_cast<std::uint8_t>(argb));
      raw.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
  }
  return raw;
}

Bytes Png(const std::vector<std::uint32_t>& source, std::uint32_t side, std::uint32_t factor) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian(header, side * factor);
  PutBigEndian(header, side * factor);
  // 8 bits a sample, colour type 6 (RGBA), deflate, adaptive filters, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(Scanlines(source, side, factor)));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: icon_png <size> <source size 16 or 32> <out.png>\n", stderr);
    return 2;
  }
  const auto size = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto side = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const std::vector<std::uint32_t> source = SourceImage(side);
  if (source.empty() || size == 0 || size % side != 0) {
    std::fprintf(stderr, "icon_png: %s is not a whole multiple of an image of %s pixels\n", argv[1],
                 argv[2]);
    return 2;
  }
  const Bytes png = Png(source, side, size / side);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr || std::fwrite(png.data(), 1, png.size(), out) != png.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "icon_png: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
