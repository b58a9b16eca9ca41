// GetDIBits' rows as the Linux backends and the fake serve them: the order
// the header asks for, a part of the rows, and the formats refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dib_rows.h"

namespace lorvex::testing {
namespace {

// A 3 x 4 image whose pixel (x, y) is 0x0000yx.
constexpr std::int32_t kWidth = 3, kHeight = 4;

// The three header fields are written into BITMAPINFO, and a negative biHeight asks for rows top
// first. start and lines pick the scans. copied is the return value the case expects.
struct RowsCase {
  const char* name;
  std::int32_t bi_width, bi_height;
  std::uint16_t bit_count;
  std::uint32_t start, lines;
  std::int32_t copied;
  std::vector<std::uint32_t> first_column;  // of the rows copied, in the order given
};

// Trace of BottomUpFromTheSecondScan: with height +4, scan 0 is row 3, so scans 1 and 2 are rows 2
// and 1, whose first pixels are 0x20 and 0x10. A header whose width, height or bit count differs
// from the image copies nothing.
const RowsCase kRowsCases[] = {
    {"TopDownWhole", 3, -4, 32, 0, 4, 4, {0x00, 0x10, 0x20, 0x30}},
    {"BottomUpWhole", 3, 4, 32, 0, 4, 4, {0x30, 0x20, 0x10, 0x00}},
    {"TopDownFromTheSecondRow", 3, -4, 32, 1, 2, 2, {0x10, 0x20}},
    {"BottomUpFromTheSecondScan", 3, 4, 32, 1, 2, 2, {0x20, 0x10}},
    {"MoreLinesThanThereAre", 3, -4, 32, 2, 10, 2, {0x20, 0x30}},
    {"StartBeyondTheImage", 3, -4, 32, 4, 1, 0, {}},
    {"AnotherWidth", 4, -4, 32, 0, 4, 0, {}},
    {"AnotherHeight", 3, -5, 32, 0, 4, 0, {}},
    {"TwentyFourBits", 3, -4, 24, 0, 4, 0, {}},
};

class DibRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(DibRows, CopyTheRowsAskedInTheOrderAsked) {
  const RowsCase& c = GetParam();
  api::BITMAPINFO info;
  info.bmiHeader.biWidth = c.bi_width;
  info.bmiHeader.biHeight = c.bi_height;
  info.bmiHeader.biBitCount = c.bit_count;
  // 64 words of 0xDEAD is more than the 12 a whole 3 x 4 image needs, so a write past the last
  // copied row shows up as a changed word.
  std::vector<std::uint32_t> bits(64, 0xDEAD);
  const std::int32_t copied = CopyDibRows(info, kWidth, kHeight, c.start, c.lines, bits.data(),
                                          [](std::int32_t row, std::uint32_t* out) {
                                            // The callback fills one row with row << 4 | x, so row
                                            // 2 becomes 0x20, 0x21, 0x22.
                                            for (std::int32_t x = 0; x < kWidth; ++x)
                                              out[x] = static_cast<std::uint32_t>(row << 4 | x);
                                          });
  ASSERT_EQ(copied, c.copied);
  for (std::size_t i = 0; i < c.first_column.size(); ++i) {
    EXPECT_EQ(bits[i * kWidth], c.first_column[i]) << "row " << i;
    // The row's last pixel is its first pixel with x = 2 set, which checks that the whole row
    // landed and not only its start.
    EXPECT_EQ(bits[i * kWidth + 2], c.first_column[i] | 2) << "row " << i;
  }
  // The word just after the copied rows must keep its fill; with copied 0 that word is bits[0].
  EXPECT_EQ(bits[static_cast<std::size_t>(copied) * kWidth], 0xDEADu) << "written beyond";
}

INSTANTIATE_TEST_SUITE_P(Cases, DibRows, ::testing::ValuesIn(kRowsCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With bit count 0 and no buffer, the call returns the image height. It fills in width, height, 32
// bits and a size of 3 * 4 * 4 = 48 bytes, and it never calls the row callback.
TEST(DibRowsHeader, WithoutBitsTheHeaderIsFilledIn) {
  api::BITMAPINFO info;
  info.bmiHeader.biBitCount = 0;
  EXPECT_EQ(CopyDibRows(info, kWidth, kHeight, 0, 0, nullptr,
                        [](std::int32_t, std::uint32_t*) { ADD_FAILURE() << "a row copied"; }),
            kHeight);
  EXPECT_EQ(info.bmiHeader.biWidth, kWidth);
  EXPECT_EQ(info.bmiHeader.biHeight, kHeight);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, std::uint32_t{kWidth * kHeight * 4});
}

}  // namespace
}  // namespace lorvex::testing
