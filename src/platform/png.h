// A picture as PNG, by the platform's encoder: libpng on Linux (posix/png.cpp),
// the Windows Imaging Component on Windows (win32/png.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace lorvex::png {

// `rgb` holds width x height pixels as 0xRRGGBB, row by row from the top.
// False, with `png` empty, when the encoder fails.
bool Encode(const std::uint32_t* rgb, std::int32_t width, std::int32_t height, std::string& png);

}  // namespace lorvex::png
