// The toolkit's pseudo-random generator: a 24-bit linear congruential
// sequence from a fixed state, so every run draws the same colours on every
// backend. It is never seeded from the clock.
#include <cstdint>

#include "platform/toolkit.h"

namespace lorvex {
namespace {

constexpr std::uint32_t kFixedState = 0x2F6E2B;
constexpr std::uint32_t kMask = 0xFFFFFF;
std::uint32_t generator_state = kFixedState;

}  // namespace

float Rnd(std::int16_t next) {
  if (next > 0) {
    // Full period modulo 2^24: odd increment, multiplier = 1 mod 4.
    generator_state = (generator_state * 0xFD43FDu + 0xC39EC3u) & kMask;
  }
  return static_cast<float>(generator_state) / static_cast<float>(kMask + 1);
}

void RandomizeToFixedState() { generator_state = kFixedState; }

}  // namespace lorvex
