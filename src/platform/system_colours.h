// The system colours the window is drawn in, the same in every backend that
// has no scheme of its own to ask: Windows' default scheme, 0x00RRGGBB.
// Each is a grey, so it reads the same as a Windows COLORREF (0x00BBGGRR).
#pragma once

#include <cstdint>

namespace lorvex {

// The form's and VIEW's background, and what Cls clears to.
inline constexpr std::uint32_t kButtonFace = 0xF0F0F0;
// VIEW's sunken edge: shadow and dark shadow above and left, highlight and
// light below and right.
inline constexpr std::uint32_t kButtonShadow = 0xA0A0A0;
inline constexpr std::uint32_t kButtonDarkShadow = 0x696969;
inline constexpr std::uint32_t kButtonHighlight = 0xFFFFFF;
inline constexpr std::uint32_t kButtonLight = 0xE3E3E3;

}  // namespace lorvex
