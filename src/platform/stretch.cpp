// Nearest neighbour: destination pixel i of an extent d shows source pixel
// i * s / d of an extent s, counted from the far edge when mirrored.
#include "platform/stretch.h"

#include <algorithm>
#include <cstdlib>

namespace lorvex {

void AxisMap::Update(std::int64_t dest_origin, std::int64_t dest_extent, std::int64_t source_extent,
                     int visible) {
  const std::int64_t key[4] = {dest_origin, dest_extent, source_extent, visible};
  if (std::equal(key, key + 4, key_)) return;
  std::copy(key, key + 4, key_);
  const std::int64_t low = std::min(dest_origin, dest_origin + dest_extent);
  const std::int64_t d = std::llabs(dest_extent);
  const std::int64_t s = std::llabs(source_extent);
  const bool mirrored = (dest_extent < 0) != (source_extent < 0);
  first_ = static_cast<int>(std::clamp<std::int64_t>(low, 0, visible));
  last_ = static_cast<int>(std::clamp<std::int64_t>(low + d, 0, visible));
  offsets_.resize(static_cast<std::size_t>(last_ - first_));
  for (int i = first_; i < last_; ++i) {
    const std::int64_t step = (i - low) * s / d;
    offsets_[static_cast<std::size_t>(i - first_)] = mirrored ? s - 1 - step : step;
  }
}

}  // namespace lorvex
