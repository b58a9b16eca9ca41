// The cases every desktop shares: Lorvex as a user meets it, whatever the
// desktop, through the Desktop its suite opens (X11 on Xvfb, the Windows
// build under Wine, a Wayland session). Each case opens a desktop of its own.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "desktop.h"
#include "harness.h"
#include "snapshot_file.h"

namespace lorvex::e2e {
namespace {

class EveryDesktop : public ::testing::TestWithParam<std::string> {
 protected:
  explicit EveryDesktop(DesktopOptions options = {}) : desktop_(OpenDesktop(options)) {}
  void SetUp() override { ASSERT_NE(desktop_, nullptr); }

  Desktop& desktop() { return *desktop_; }
  void WriteSettings(const std::vector<std::string>& lines) {
    WriteFile(desktop_->SettingsPath(), Lines(lines, desktop_->line_end()));
  }
  // Starts with a short interval, so ticks come quickly.
  bool StartWith(Layout layout = Layout{}, int interval = 20) {
    WriteSettings({"[System]", "IntervalTime=" + std::to_string(interval),
                   "ZoomRate=" + std::to_string(layout.zoom),
                   "ViewSize=" + std::to_string(layout.view_size)});
    return desktop_->ok() && desktop_->Start(layout);
  }

  std::unique_ptr<Desktop> desktop_;
};

// The caption once it is `caption` (or starts with it, with `prefix`); else,
// after the deadline, what it is.
std::string WaitForCaption(Desktop& desktop, const std::string& caption, bool prefix = false) {
  std::string now;
  WaitFor([&] {
    now = desktop.Caption();
    return prefix ? now.rfind(caption, 0) == 0 : now == caption;
  });
  return now;
}

// ---- Settings file ------------------------------------------------------------

TEST_P(EveryDesktop, FirstStartWritesTheSettingsFileBesideTheExecutable) {
  ASSERT_TRUE(desktop().ok());
  ASSERT_TRUE(desktop().Start(Layout{}));
  EXPECT_EQ(
      ReadFile(desktop().SettingsPath()),
      Lines({"[System]", "IntervalTime=100", "ZoomRate=8", "ViewSize=16"}, desktop().line_end()));
}

// Settings come before anything is shown: a bad one ends the start with the
// report, the file untouched.
TEST_P(EveryDesktop, BadSettingEndsWithTheReportAndLeavesTheFile) {
  ASSERT_TRUE(desktop().ok());
  for (const BadSetting& c : BadSettings()) {
    SCOPED_TRACE(c.line);
    WriteSettings(SettingsWith(c));
    const std::string before = ReadFile(desktop().SettingsPath());
    EXPECT_EQ(desktop().StartRefused(), 1);
    if (desktop().ReportsOnStderr()) {
      EXPECT_NE(desktop().Stderr().find(c.reported), std::string::npos) << desktop().Stderr();
    }
    EXPECT_EQ(ReadFile(desktop().SettingsPath()), before);
  }
}

// ---- The picture -------------------------------------------------------------------

TEST_P(EveryDesktop, PictureShowsTheDesktopAroundThePointerBlockForBlock) {
  ASSERT_TRUE(desktop().ok());
  desktop().ShowPattern();
  for (const Layout layout : {Layout{8, 16}, Layout{4, 8}}) {
    SCOPED_TRACE("ZoomRate " + std::to_string(layout.zoom) + " ViewSize " +
                 std::to_string(layout.view_size));
    ASSERT_TRUE(StartWith(layout));
    const Point pointer = desktop().AwayFromWindow();
    ASSERT_TRUE(desktop().PutPointer(pointer));
    EXPECT_EQ(desktop().WaitForDesktop(pointer), "");
    // The outline frames the pointer's pixel in one colour, a new one each tick.
    std::set<std::uint32_t> colours;
    EXPECT_TRUE(WaitFor([&] {
      if (auto colour = desktop().OutlineColour()) colours.insert(*colour);
      return colours.size() >= 3;
    })) << "outline colours seen: "
        << colours.size();
    desktop().Stop();
  }
}

TEST_P(EveryDesktop, PictureIsBlackBeyondTheScreenEdge) {
  ASSERT_TRUE(desktop().ok());
  desktop().ShowPattern();
  ASSERT_TRUE(StartWith());
  const Point away = desktop().AwayFromWindow();
  const Point corner{away.x < desktop().width() / 2 ? 0 : desktop().width() - 1,
                     away.y < desktop().height() / 2 ? 0 : desktop().height() - 1};
  ASSERT_TRUE(desktop().PutPointer(corner));
  EXPECT_EQ(desktop().WaitForDesktop(corner), "");
}

// ---- Keys ---------------------------------------------------------------------------------

struct KeyCase {
  std::vector<std::string> keys;
  Point from;
  Point to;
};

// Taps each chord from its point (which the picture must show first: where
// the program sees the pointer) and expects the pointer at its target, also
// over the next ticks (a tap counts once). Modifiers go down a tick before
// the key, so that no tick can fall between the halves of the chord.
void ExpectTaps(Desktop& desktop, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    std::string keys;
    for (const std::string& key : c.keys) keys += key + " ";
    SCOPED_TRACE(keys + "from " + Text(c.from));
    ASSERT_TRUE(desktop.PutPointer(c.from));
    ASSERT_EQ(desktop.WaitForDesktop(c.from), "") << "the program does not see the pointer there";
    const std::vector<std::string> held(c.keys.begin(), c.keys.end() - 1);
    for (const std::string& key : held) desktop.Key(key, true);
    if (!held.empty()) {
      ASSERT_TRUE(desktop.WaitForTicks(2));
    }
    desktop.TapKeys({c.keys.back()});
    EXPECT_TRUE(WaitFor([&] { return desktop.Pointer() == c.to; }))
        << "the pointer is at " << Text(desktop.Pointer());
    for (auto key = held.rbegin(); key != held.rend(); ++key) desktop.Key(*key, false);
    ASSERT_TRUE(desktop.WaitForTicks(3));
    EXPECT_EQ(desktop.Pointer(), c.to) << "at " << Text(desktop.Pointer());
    EXPECT_EQ(desktop.OthersSawPointerAt(c.to), "");
  }
}

TEST_P(EveryDesktop, KeysMoveThePointerOneStepPerTapWithinTheScreen) {
  ASSERT_TRUE(desktop().ok());
  desktop().ShowPattern();
  ASSERT_TRUE(StartWith());
  const int right = desktop().width() - 1, bottom = desktop().height() - 1;
  const Point mid = desktop().AwayFromWindow();
  ExpectTaps(desktop(), {
                            {{"Right"}, mid, {mid.x + 1, mid.y}},
                            {{"Left"}, mid, {mid.x - 1, mid.y}},
                            {{"Up"}, mid, {mid.x, mid.y - 1}},
                            {{"Down"}, mid, {mid.x, mid.y + 1}},
                            {{"KP_Up"}, mid, {mid.x, mid.y - 1}},  // keypad 8, Num Lock off
                            {{"KP_Right"}, mid, {mid.x + 1, mid.y}},
                            {{"KP_Down"}, mid, {mid.x, mid.y + 1}},
                            {{"KP_Left"}, mid, {mid.x - 1, mid.y}},
                            {{"Shift_L", "Right"}, mid, {mid.x + 16, mid.y}},
                            {{"Shift_R", "KP_Up"}, mid, {mid.x, mid.y - 16}},
                            // The screen's edges keep it.
                            {{"Shift_L", "Left"}, {5, mid.y}, {0, mid.y}},
                            {{"Shift_L", "Up"}, {mid.x, 5}, {mid.x, 0}},
                            {{"Right"}, {right - 1, mid.y}, {right, mid.y}},
                            {{"Down"}, {mid.x, bottom - 1}, {mid.x, bottom}},
                            {{"Shift_L", "Right"}, {right - 3, mid.y}, {right, mid.y}},
                            {{"Shift_L", "Down"}, {mid.x, bottom - 3}, {mid.x, bottom}},
                        });
}

TEST_P(EveryDesktop, EscEndsTheProgramWithStatus0) {
  ASSERT_TRUE(StartWith());
  desktop().TapKeys({"Escape"});
  EXPECT_EQ(desktop().WaitForExit(), 0);
}

// The pointer is shared with the mouse: a move made by someone else between a
// tick's reading of the pointer and its end must not be undone. One move in
// twenty lost would fail this with near certainty.
TEST_P(EveryDesktop, PointerMovedBySomeoneElseStaysWhereItWasPut) {
  ASSERT_TRUE(StartWith(Layout{}, 10));
  const Point away = desktop().AwayFromWindow();
  int undone = 0;
  std::ostringstream lost;
  for (int i = 0; i < 100; ++i) {
    const Point to{away.x - 50 + (i % 10) * 11, away.y - 50 + (i / 10) * 11};
    ASSERT_TRUE(desktop().MovePointer(to));
    ASSERT_TRUE(desktop().WaitForTicks(2));
    const std::optional<Point> now = desktop().Pointer();
    if (now == to) continue;
    ++undone;
    lost << " " << Text(to) << " became " << Text(now) << ";";
  }
  EXPECT_EQ(undone, 0) << "moves undone of 100:" << lost.str();
}

// ---- Two monitors -------------------------------------------------------------------

class EveryDesktopOnTwoMonitors : public EveryDesktop {
 protected:
  EveryDesktopOnTwoMonitors() : EveryDesktop(DesktopOptions{2}) {}
};

// Over the boundary both ways, by one and by sixteen, up to the far edges;
// the picture follows, half of it from each monitor over the boundary. No
// two taps in a row end on the same pixel: Wine moves the pointer only to
// where it did not itself put it last.
TEST_P(EveryDesktopOnTwoMonitors, KeysReachEveryMonitorAndThePictureFollows) {
  ASSERT_TRUE(desktop().ok());
  desktop().ShowPattern();
  ASSERT_TRUE(StartWith());
  const int boundary = desktop().width() / 2;  // the second monitor's first column
  const int right = desktop().width() - 1, bottom = desktop().height() - 1;
  const int y = 500, x = boundary + 476;
  ExpectTaps(desktop(), {{{"Right"}, {x, y}, {x + 1, y}},
                         {{"Left"}, {x, y}, {x - 1, y}},
                         {{"Right"}, {boundary - 1, y}, {boundary, y}},
                         {{"Left"}, {boundary, y}, {boundary - 1, y}},
                         {{"Shift_L", "Right"}, {boundary - 8, y}, {boundary + 8, y}},
                         {{"Right"}, {right - 1, y}, {right, y}},
                         {{"Shift_L", "Down"}, {x, bottom - 7}, {x, bottom}},
                         {{"Shift_L", "Right"}, {right - 7, y}, {right, y}}});
  for (const Point at : {Point{x, y}, Point{boundary, 600}}) {
    SCOPED_TRACE("the picture at " + Text(at));
    ASSERT_TRUE(desktop().PutPointer(at));
    EXPECT_EQ(desktop().WaitForDesktop(at), "");
  }
}

// ---- The mark ------------------------------------------------------------------------

// Empty when the saved region's file (named in `caption` after `prefix`) is
// in `folder` (given one), the screen's rectangle `area`, pixel for pixel,
// and the clipboard's PNG is that file; else what differs.
std::string RegionDifference(Desktop& desktop, const std::string& caption,
                             const std::string& prefix, Rect area,
                             const std::optional<std::filesystem::path>& folder) {
  if (caption.rfind(prefix, 0) != 0) return "the caption is \"" + caption + "\"";
  const std::filesystem::path file = desktop.LocalPath(caption.substr(prefix.size()));
  if (folder && file.parent_path() != *folder) {
    return file.string() + " is not in the pictures folder " + folder->string();
  }
  const std::string png = ReadFile(file);
  const Decoded decoded = DecodePng(png);
  if (decoded.width != area.width || decoded.height != area.height) {
    return file.string() + " is " + std::to_string(decoded.width) + " x " +
           std::to_string(decoded.height);
  }
  if (decoded.pixels != desktop.ScreenPixels(area)) {
    return file.string() + " is not the screen's rectangle";
  }
  if (desktop.Paste("image/png") != png) return "the clipboard's PNG is not " + file.string();
  std::filesystem::remove(file);
  return {};
}

// M on a pixel, then the pointer 12 right and 3 up by the keys: the caption
// measures, the view outlines the mark and the rectangle with every other
// pixel exact, W copies the size for another program to paste, S saves the
// rectangle of the screen itself. M again moves the mark, and on the mark
// takes it away.
TEST_P(EveryDesktop, AMarkMeasuresOutlinesCopiesAndSavesTheRegion) {
  ASSERT_TRUE(desktop().ok());
  desktop().ShowPattern();
  const std::optional<std::filesystem::path> pictures = desktop().UsePicturesFolder();
  ASSERT_TRUE(StartWith(Layout{4, 16}));
  const Point mark = desktop().AwayFromWindow();
  ASSERT_TRUE(desktop().PutPointer(mark));
  ASSERT_EQ(desktop().WaitForDesktop(mark), "");
  desktop().TapKeys({"m"});
  EXPECT_EQ(WaitForCaption(desktop(), "Lorvex!  0, 0  1 x 1"), "Lorvex!  0, 0  1 x 1");
  Point pointer = mark;
  for (const auto& [key, dx, dy] : {std::tuple{"Right", 1, 0}, {"Up", 0, -1}}) {
    for (int i = 0; i < (dx != 0 ? 12 : 3); ++i) {
      pointer = {pointer.x + dx, pointer.y + dy};
      desktop().TapKeys({key});
      ASSERT_TRUE(WaitFor([&] { return desktop().Pointer() == pointer; }))
          << key << " to " << Text(pointer) << ": at " << Text(desktop().Pointer());
    }
  }
  EXPECT_EQ(WaitForCaption(desktop(), "Lorvex!  12, -3  13 x 4"), "Lorvex!  12, -3  13 x 4");
  EXPECT_EQ(desktop().WaitForDesktop(pointer, mark), "");

  desktop().TapKeys({"w"});
  EXPECT_EQ(WaitForCaption(desktop(), "Lorvex! copied 13 x 4"), "Lorvex! copied 13 x 4");
  EXPECT_EQ(desktop().Paste("text"), "13 x 4");

  desktop().TapKeys({"s"});
  const std::string saved = "Lorvex! saved region 13 x 4 as ";
  const std::string caption = WaitForCaption(desktop(), saved, true);
  EXPECT_EQ(RegionDifference(desktop(), caption, saved, {mark.x, pointer.y, 13, 4}, pictures), "");

  // M where the pointer is moves the mark there, the picture unchanged
  // beneath: the old outlines go; M again takes the mark away.
  desktop().TapKeys({"m"});
  EXPECT_EQ(WaitForCaption(desktop(), "Lorvex!  0, 0  1 x 1"), "Lorvex!  0, 0  1 x 1");
  EXPECT_EQ(desktop().WaitForDesktop(pointer, pointer), "") << "an old outline stayed";
  desktop().TapKeys({"m"});
  EXPECT_EQ(WaitForCaption(desktop(), "Lorvex!"), "Lorvex!");
  EXPECT_EQ(desktop().WaitForDesktop(pointer), "");
}

std::string Named(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Desktops, EveryDesktop, ::testing::Values(DesktopName()), Named);
INSTANTIATE_TEST_SUITE_P(Desktops, EveryDesktopOnTwoMonitors, ::testing::Values(DesktopName()),
                         Named);

}  // namespace
}  // namespace lorvex::e2e
