// Nearest-neighbour stretching as GDI's StretchBlt does it, along one axis:
// which source pixel each destination pixel shows. Free of any system, for
// the backends that enlarge the picture themselves (X11, Wayland).
#pragma once

#include <cstdint>
#include <vector>

namespace lorvex {

// For each destination pixel along one axis, which source pixel it shows.
// A destination and source extent of opposite signs mirror, as in GDI.
class AxisMap {
 public:
  // dest: origin and signed extent on the destination; source: signed extent;
  // visible: the destination pixels [0, visible) that exist. Allocates only
  // when the mapping changes.
  void Update(std::int64_t dest_origin, std::int64_t dest_extent, std::int64_t source_extent,
              int visible);
  // Destination pixels [first(), last()) are covered.
  int first() const { return first_; }
  int last() const { return last_; }
  // Offset from the source rectangle's low edge of destination pixel i.
  std::int64_t SourceOffset(int i) const { return offsets_[static_cast<std::size_t>(i - first_)]; }

 private:
  std::int64_t key_[4] = {-1, -1, -1, -1};
  int first_ = 0, last_ = 0;
  std::vector<std::int64_t> offsets_;
};

}  // namespace lorvex
