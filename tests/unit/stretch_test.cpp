// The nearest-neighbour mapping of the Linux backends' StretchBlt: which source pixel
// each destination pixel shows, for enlargement, reduction, mirroring (the
// extents' signs, as in GDI) and a destination larger than the image.
#include <gtest/gtest.h>

#include <vector>

#include "platform/stretch.h"

namespace lorvex {
namespace {

struct AxisCase {
  const char* what;
  std::int64_t dest_origin, dest_extent, source_extent;
  int visible;
  int first, last;
  std::vector<std::int64_t> offsets;  // for first .. last - 1
};

TEST(Stretch, AxisMapsDestinationPixelsToSourcePixels) {
  const AxisCase cases[] = {
      {"enlarged 3 times", 0, 9, 3, 9, 0, 9, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
      {"one to one", 0, 4, 4, 4, 0, 4, {0, 1, 2, 3}},
      {"reduced to half", 0, 3, 6, 3, 0, 3, {0, 2, 4}},
      {"source mirrored", 0, 4, -2, 4, 0, 4, {1, 1, 0, 0}},
      {"destination mirrored", 4, -4, 2, 4, 0, 4, {1, 1, 0, 0}},
      {"both mirrored: not mirrored", 4, -4, -2, 4, 0, 4, {0, 0, 1, 1}},
      {"clipped to the image", 0, 6, 3, 4, 0, 4, {0, 0, 1, 1}},
      {"starting left of the image", -2, 6, 3, 4, 0, 4, {1, 1, 2, 2}},
      {"uneven ratio", 0, 5, 2, 5, 0, 5, {0, 0, 0, 1, 1}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.what);
    AxisMap map;
    map.Update(c.dest_origin, c.dest_extent, c.source_extent, c.visible);
    ASSERT_EQ(map.first(), c.first);
    ASSERT_EQ(map.last(), c.last);
    std::vector<std::int64_t> offsets;
    for (int i = map.first(); i < map.last(); ++i) offsets.push_back(map.SourceOffset(i));
    EXPECT_EQ(offsets, c.offsets);
  }
}

TEST(Stretch, AxisMapFollowsAChangedMapping) {
  AxisMap map;
  map.Update(0, 4, 2, 4);
  map.Update(0, 4, 4, 4);  // a new source extent takes effect, not the cached one
  EXPECT_EQ(map.SourceOffset(3), 3);
  map.Update(0, 4, 4, 2);  // a smaller image clips
  EXPECT_EQ(map.last(), 2);
}

}  // namespace
}  // namespace lorvex
