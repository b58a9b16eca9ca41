// The mark against the fake: M set, moved and taken away; the offset and size
// in the caption; W's copy; the outlines in the picture, every other pixel
// exact; S saving the exact region, cut to the desktop, or refusing one too
// large.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "form_fixture.h"
#include "platform/api.h"
#include "platform/background.h"

namespace lorvex::testing {
namespace {

using namespace lorvex::api;
using Keys = std::vector<std::int32_t>;

std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

class MarkTest : public LoadedFormTest {
 protected:
  // One tick with the pointer put at `to` first, as the mouse would.
  void TickAt(POINTAPI to, const Keys& keys = {}) {
    fake::state().cursor = to;
    Tick(keys);
  }
  std::string Caption() const { return form_.Caption(); }
};

// ---- M, the caption and W ---------------------------------------------------

struct Step {
  POINTAPI pointer;
  Keys keys;
};

struct ToggleCase {
  const char* name;
  std::vector<Step> steps;
  bool set;
  POINTAPI at;
};

const ToggleCase kToggleCases[] = {
    {"MMarksThePointersPixel", {{{300, 200}, {VK_M}}}, true, {300, 200}},
    {"MElsewhereMovesTheMark", {{{300, 200}, {VK_M}}, {{305, 190}, {VK_M}}}, true, {305, 190}},
    {"MOnTheMarkTakesItAway",
     {{{300, 200}, {VK_M}}, {{305, 190}, {}}, {{300, 200}, {VK_M}}},
     false,
     {}},
    {"HeldWithoutRepeatActsOnce",
     {{{300, 200}, {VK_M}}, {{300, 200}, {}}, {{300, 200}, {}}},
     true,
     {300, 200}},
    {"ARepeatActsAgain", {{{300, 200}, {VK_M}}, {{300, 200}, {VK_M}}}, false, {}},
    {"ShiftAltAndCtrlChangeNothing",
     {{{300, 200}, {VK_SHIFT, VK_M}},
      {{310, 200}, {VK_MENU, VK_M}},
      {{320, 200}, {VK_CONTROL, VK_M}}},
     true,
     {320, 200}},
};

class MarkToggle : public MarkTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(MarkToggle, MSetsMovesAndTakesAwayTheMarkWithoutAClick) {
  Load();
  for (const Step& step : GetParam().steps) TickAt(step.pointer, step.keys);
  EXPECT_EQ(form_.Mark.set, GetParam().set);
  if (GetParam().set) {
    EXPECT_EQ(form_.Mark.at.x, GetParam().at.x);
    EXPECT_EQ(form_.Mark.at.y, GetParam().at.y);
  }
  EXPECT_TRUE(fake::CallsNamed("mouse_event").empty()) << "a key with M clicked";
  // Shift held with M is no move: the pointer stays where the mouse put it.
  EXPECT_TRUE(fake::CallsNamed("SetCursorPos").empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, MarkToggle, ::testing::ValuesIn(kToggleCases), CaseName());

TEST_F(MarkTest, TheCaptionTellsTheOffsetAndTheSizeWithOrWithoutTheReadout) {
  Load();
  TickAt({500, 509}, {VK_M});
  EXPECT_EQ(Caption(), "Lorvex!  0, 0  1 x 1");
  TickAt({512, 506});
  EXPECT_EQ(Caption(), "Lorvex!  12, -3  13 x 4");
  TickAt({512, 506}, {VK_R});
  EXPECT_EQ(Caption(),
            "Lorvex! 512, 506 " + Hex(fake::PatternPixel(512, 506)) + "  12, -3  13 x 4");
  TickAt({490, 520});
  EXPECT_EQ(Caption(),
            "Lorvex! 490, 520 " + Hex(fake::PatternPixel(490, 520)) + "  -10, 11  11 x 12");
  TickAt({500, 509}, {VK_R, VK_M});
  EXPECT_EQ(Caption(), "Lorvex!") << "the mark taken away";
}

TEST_F(MarkTest, WCopiesTheSizeAndTheCaptionTellsTheCopyInItsTurn) {
  Load();  // IntervalTime 100: the note shows for 15 ticks
  TickAt({300, 200}, {VK_W});
  EXPECT_TRUE(fake::state().clipboard.empty()) << "no mark, no size";
  TickAt({300, 200}, {VK_M});
  TickAt({312, 197}, {VK_W});
  EXPECT_EQ(fake::state().clipboard, u"13 x 4");
  EXPECT_EQ(Caption(), "Lorvex! copied 13 x 4");
  TickAt({312, 197}, {VK_P});
  EXPECT_EQ(fake::state().clipboard, u"312, 197") << "P still copies the position";
  for (int i = 0; i < 15; ++i) TickAt({312, 197});
  EXPECT_EQ(Caption(), "Lorvex!  12, -3  13 x 4");
}

// The mark lives only while Lorvex runs: the settings file never hears of it.
TEST_F(MarkTest, NothingOfTheMarkIsWrittenToTheSettingsFile) {
  Load();
  const std::string at_start = ReadFile(SettingsFile());
  TickAt({300, 200}, {VK_M});
  for (int i = 0; i < 12; ++i) TickAt({312, 197});
  TickAt({312, 197}, {VK_W});
  form_.Form_Unload();
  EXPECT_EQ(ReadFile(SettingsFile()), at_start);
}

// ---- The outlines -------------------------------------------------------------

struct OutlineCase {
  const char* name;
  std::int16_t zoom_rate;
  POINTAPI mark;  // the pointer is at (300, 200); ViewSize 5 shows 296 to 304
};

const OutlineCase kOutlineCases[] = {
    {"MarkUpAndLeft", 8, {298, 197}},        {"MarkDownAndRight", 5, {303, 204}},
    {"MarkBesideThePointer", 4, {301, 200}}, {"MarkOnThePointer", 4, {300, 200}},
    {"MarkBeyondTheView", 4, {280, 230}},    {"MarkOnTheViewsEdge", 3, {296, 204}},
    {"OnePixelBlocks", 1, {302, 198}},       {"TwoPixelBlocks", 2, {297, 201}},
};

// What the picture holds at (x, y): the rule the user sees, worked out from
// the blocks, independently of how the tick draws it.
std::uint32_t Expected(std::int32_t zoom, POINTAPI mark, std::int32_t x, std::int32_t y) {
  const std::int32_t half = 4, blocks = 9;
  const std::int32_t block_x = x / zoom, block_y = y / zoom;
  const std::uint32_t desktop = fake::PatternPixel(300 - half + block_x, 200 - half + block_y);
  if (block_x == half && block_y == half) return desktop;  // the pointer's own block
  // A frame one pixel outside the blocks from (left, top) to (right, bottom).
  auto on_frame = [&](std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) {
    const std::int32_t x0 = left * zoom - 1, y0 = top * zoom - 1;
    const std::int32_t x1 = (right + 1) * zoom, y1 = (bottom + 1) * zoom;
    return ((x == x0 || x == x1) && y >= y0 && y <= y1) ||
           ((y == y0 || y == y1) && x >= x0 && x <= x1);
  };
  const std::int32_t mark_x = mark.x - 300 + half, mark_y = mark.y - 200 + half;
  const bool mark_in_view = mark_x >= 0 && mark_y >= 0 && mark_x < blocks && mark_y < blocks;
  if (mark_in_view && on_frame(mark_x, mark_y, mark_x, mark_y)) {
    return (x + y) % 2 == 0 ? 0x000000 : 0xFFFFFF;  // dotted
  }
  if (on_frame(std::min(mark_x, half), std::min(mark_y, half), std::max(mark_x, half),
               std::max(mark_y, half))) {
    return (x + y) / 4 % 2 == 0 ? 0x000000 : 0xFFFFFF;  // dashed
  }
  return desktop;
}

class MarkOutlines : public MarkTest, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(MarkOutlines, TheMarkAndTheRectangleAreOutlinedAndEveryOtherPixelIsExact) {
  const OutlineCase& c = GetParam();
  Load("[System]\nViewSize=5\nZoomRate=" + std::to_string(c.zoom_rate) + "\n");
  TickAt(c.mark, {VK_M});
  TickAt({300, 200});
  const fake::Image& view = fake::state().view;
  ASSERT_EQ(view.width, 9 * c.zoom_rate);
  for (std::int32_t y = 0; y < view.height; ++y) {
    for (std::int32_t x = 0; x < view.width; ++x) {
      ASSERT_EQ(Hex(view.at(x, y)), Hex(Expected(c.zoom_rate, c.mark, x, y))) << x << ", " << y;
    }
  }
  // Taken away, the next picture is the desktop's alone.
  TickAt(c.mark, {VK_M});
  TickAt({300, 200});
  for (std::int32_t y = 0; y < view.height; ++y) {
    for (std::int32_t x = 0; x < view.width; ++x) {
      ASSERT_EQ(view.at(x, y),
                fake::PatternPixel(300 - 4 + x / c.zoom_rate, 200 - 4 + y / c.zoom_rate))
          << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Picture, MarkOutlines, ::testing::ValuesIn(kOutlineCases), CaseName());

// ---- The region -------------------------------------------------------------------

struct Decoded {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

Decoded DecodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  Decoded out{static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 |
                         static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
  }
  return out;
}

class RegionTest : public MarkTest {
 protected:
  void SetUp() override {
    MarkTest::SetUp();
    std::filesystem::create_directory(Pictures());
  }
  std::filesystem::path Pictures() const { return home_.path() / "Pictures"; }
  // S at `to`, then ticks there until the save, done off the tick, is told.
  void SaveAt(POINTAPI to) {
    TickAt(to, {VK_S});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (background::Pending() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      TickAt(to);
    }
    ASSERT_FALSE(background::Pending()) << "the picture was never saved";
  }
  std::vector<std::filesystem::path> Files() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Pictures())) {
      files.push_back(entry.path());
    }
    return files;
  }
  // The one file saved, decoded, and equal to the clipboard's PNG.
  Decoded Saved() const {
    const std::vector<std::filesystem::path> files = Files();
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return {};
    EXPECT_EQ(fake::state().clipboard_png, ReadFile(files[0]));
    return DecodePng(ReadFile(files[0]));
  }
  // Empty when `file` is the desktop's rectangle from (left, top), pixel for pixel.
  static std::string DifferenceFromDesktop(const Decoded& file, std::int32_t left,
                                           std::int32_t top) {
    for (std::int32_t y = 0; y < file.height; ++y) {
      for (std::int32_t x = 0; x < file.width; ++x) {
        const std::uint32_t got = file.pixels[static_cast<std::size_t>(y * file.width + x)];
        if (got != fake::PatternPixel(left + x, top + y)) {
          return "at " + std::to_string(x) + ", " + std::to_string(y) + ": " + Hex(got);
        }
      }
    }
    return {};
  }

  TemporaryDirectory home_;
  ScopedEnvironment env_home_{"HOME", home_.path().string()};
};

TEST_F(RegionTest, SWithAMarkSavesTheExactRectangleAndWithoutOneTheView) {
  Load("[System]\nViewSize=4\nZoomRate=5\nGrid=1\n");
  TickAt({300, 200}, {VK_M});
  SaveAt({312, 197});
  const Decoded file = Saved();
  ASSERT_EQ(file.width, 13);
  ASSERT_EQ(file.height, 4);
  EXPECT_EQ(DifferenceFromDesktop(file, 300, 197), "") << "no zoom, no grid, no outline";
  EXPECT_EQ(Caption(), "Lorvex! saved region 13 x 4 as " + Files()[0].string());
  EXPECT_EQ(fake::state().clipboard_dib.size(), 40u + 13u * 4u * 4u);
  // The mark taken away, S saves the view again.
  std::filesystem::remove(Files()[0]);
  TickAt({300, 200}, {VK_M});
  SaveAt({300, 200});
  EXPECT_EQ(Saved().width, 35);
  EXPECT_EQ(Caption(), "Lorvex! saved " + Files()[0].string());
}

// A monitor gone since the mark was set: the rectangle is cut to what is
// left, and nothing beyond it is read.
TEST_F(RegionTest, ARectangleBeyondTheDesktopIsCutToIt) {
  Load();
  TickAt({1010, 700}, {VK_M});
  fake::state().virtual_width = 1005;
  SaveAt({1000, 705});
  const std::vector<fake::Call> reads = fake::CallsNamed("BitBlt");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].args, (std::vector<std::int64_t>{5, 6, fake::kDesktopDC, 1000, 700, SRCCOPY}));
  const Decoded file = Saved();
  EXPECT_EQ(file.width, 5);
  EXPECT_EQ(file.height, 6);
  EXPECT_EQ(DifferenceFromDesktop(file, 1000, 700), "");
  EXPECT_EQ(Caption(), "Lorvex! saved region 5 x 6 as " + Files()[0].string());
  // Once the note has had its turn, the caption still measures from the
  // mark where it was.
  for (int i = 0; i < 15; ++i) TickAt({1000, 705});
  EXPECT_EQ(Caption(), "Lorvex!  -10, 5  11 x 6");
}

// The region is no window's picture: a backend whose window takes less
// (Wayland's buffers) still saves a region larger than that.
TEST_F(RegionTest, ARegionLargerThanTheWindowsPictureIsStillSaved) {
  Load();
  fake::state().picture_bytes = 1024 * 1024;
  TickAt({0, 0}, {VK_M});
  SaveAt({599, 499});
  const Decoded file = Saved();
  EXPECT_EQ(file.width, 600);
  EXPECT_EQ(file.height, 500);
  EXPECT_EQ(DifferenceFromDesktop(file, 0, 0), "");
}

TEST_F(RegionTest, ARectangleLargerThanAPictureMayBeIsRefusedAndNothingWritten) {
  fake::state().virtual_width = 40000;
  Load();
  TickAt({0, 200}, {VK_M});
  ::testing::internal::CaptureStderr();
  SaveAt({39999, 201});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Caption(),
            "Lorvex! region not saved (40000 x 2 pixels is more than a picture may hold)");
  EXPECT_NE(err.find("Lorvex: the region was not saved: 40000 x 2 pixels"), std::string::npos)
      << err;
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(fake::CallsNamed("BitBlt").empty()) << "the screen was read all the same";
  EXPECT_TRUE(fake::state().clipboard_png.empty());
  EXPECT_FALSE(fake::state().unloaded);
}

}  // namespace
}  // namespace lorvex::testing
