// The program as a user meets it on a real X server with a window manager,
// beyond what every desktop shares (../every_desktop_test.cpp): its window as
// the window manager sees it, its keys, its clicks, its scales and monitors.
// Every case runs against each ProgramUnderTest of an X server (the X11
// build, and the Windows build under Wine: INSTANTIATE_TEST_SUITE_P at the end).
// GoogleTest before the X headers, whose macros (None, Bool) it trips on.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "../harness.h"
#include "../picture.h"
#include "../snapshot_file.h"

namespace lorvex::e2e {
namespace {

class LorvexTest : public ::testing::TestWithParam<const ProgramUnderTest*> {
 protected:
  LorvexTest() = default;
  explicit LorvexTest(const std::string& screen) : server_(true, {}, screen) {}

  const ProgramUnderTest& program() const { return *GetParam(); }
  Display* display() const { return server_.display(); }
  std::filesystem::path SettingsPath() const { return directory_.app() / program().settings_file; }
  void WriteSettings(const std::vector<std::string>& lines) {
    WriteFile(SettingsPath(), Lines(lines, program().line_end));
  }

  // Starts the program and waits for its window; false (with a failure) if
  // it does not come.
  bool Start(Layout layout = Layout{}) {
    layout_ = layout;
    if (!server_.ok()) return false;
    running_ = std::make_unique<RunningProgram>(program(), directory_, server_.name());
    window_ = WaitForWindow(display(), program().window_title);
    EXPECT_NE(window_, 0u) << "no window titled \"" << program().window_title << "\" ("
                           << (running_->running() ? "running" : "ended") << "); windows:\n"
                           << DescribeWindows(display()) << "standard error:\n"
                           << running_->Stderr();
    return window_ != 0;
  }

  // Starts with a short interval, so ticks come quickly, and the keyboard focus.
  bool StartFocused(Layout layout = Layout{}, int interval = 20) {
    WriteSettings({"[System]", "IntervalTime=" + std::to_string(interval),
                   "ZoomRate=" + std::to_string(layout.zoom),
                   "ViewSize=" + std::to_string(layout.view_size)});
    if (!Start(layout)) return false;
    const bool focused = WaitForFocus(display(), window_);
    EXPECT_TRUE(focused) << "the window did not get the keyboard focus";
    return focused;
  }

  Viewer viewer() const { return Viewer(display(), window_, layout_); }

  // A point well away from the window, so the picture never shows itself.
  Point AwayFromWindow() const {
    const Rect r = WindowRect(display(), window_);
    const int x =
        r.x + r.width / 2 < server_.width() / 2 ? server_.width() * 3 / 4 : server_.width() / 4;
    const int y =
        r.y + r.height / 2 < server_.height() / 2 ? server_.height() * 3 / 4 : server_.height() / 4;
    return {x, y};
  }

  XServer server_;
  TestDirectory directory_;
  Layout layout_;
  std::unique_ptr<RunningProgram> running_;
  Window window_ = 0;
};

// ---- Settings file ------------------------------------------------------------

TEST_P(LorvexTest, StartKeepsOtherSectionsAndKeysOfTheSettingsFile) {
  WriteSettings({"; written by hand", "[Other]", "Colour=blue", "", "[System]", "ZoomRate=4",
                 "ViewSize=0008", "Extra=keep me", "", "[Last]", "A=1"});
  ASSERT_TRUE(Start(Layout{4, 8}));
  // Present keys are rewritten in place in plain form, the absent one goes
  // after the section's last entry; nothing else changes.
  std::vector<std::string> expected{
      "; written by hand", "[Other]",       "Colour=blue",      "", "[System]", "ZoomRate=4",
      "ViewSize=8",        "Extra=keep me", "IntervalTime=100", "", "[Last]",   "A=1"};
  if (!program().keeps_blank_lines) std::erase(expected, "");
  EXPECT_EQ(ReadFile(SettingsPath()), Lines(expected, program().line_end));
}

// ---- The window -------------------------------------------------------------------

struct WindowCase {
  Layout layout;
  int client;  // width and height of the client area
};

TEST_P(LorvexTest, WindowHasItsTitleLayoutAndStaysOnTop) {
  const WindowCase cases[] = {{{8, 16}, 266}, {{4, 8}, 78}, {{1, 3}, 23}};
  for (const WindowCase& c : cases) {
    SCOPED_TRACE("ZoomRate " + std::to_string(c.layout.zoom) + " ViewSize " +
                 std::to_string(c.layout.view_size));
    WriteSettings({"[System]", "ZoomRate=" + std::to_string(c.layout.zoom),
                   "ViewSize=" + std::to_string(c.layout.view_size)});
    ASSERT_TRUE(Start(c.layout));
    EXPECT_EQ(WindowTitle(display(), window_), "Lorvex!");
    // VIEW and 7 pixels on each side, whatever the frame; VIEW 7 pixels in.
    const Rect client = WindowRect(display(), window_);
    EXPECT_EQ(client.width, c.client);
    EXPECT_EQ(client.height, c.client);
    EXPECT_TRUE(WaitFor([&] { return HasNetWmState(display(), window_, "_NET_WM_STATE_ABOVE"); }))
        << "the window is not kept above others";
    // Where the build makes VIEW a window of its own, it sits at 7, 7.
    for (Window child : Children(display(), window_)) {
      const Rect view = WindowRect(display(), child);
      EXPECT_EQ(view.x - client.x, 7);
      EXPECT_EQ(view.y - client.y, 7);
      EXPECT_EQ(view.width, c.layout.inner() + 4);
      EXPECT_EQ(view.height, c.layout.inner() + 4);
    }
    running_.reset();
    ASSERT_TRUE(WaitFor([&] { return WaitForWindow(display(), "Lorvex!", {}) == 0; }));
  }
}

TEST_P(LorvexTest, ClosingTheWindowEndsTheProgramWithStatus0) {
  ASSERT_TRUE(Start());
  CloseWindow(display(), window_);
  EXPECT_EQ(running_->WaitForExit(), 0);
}

// ---- The picture -------------------------------------------------------------------

// ---- Keys ---------------------------------------------------------------------------------

struct KeyCase {
  std::vector<std::string> keys;
  Point from;
  Point to;
};

TEST_P(LorvexTest, KeypadWithNumLockOnMovesThePointer) {
  ASSERT_TRUE(StartFocused());
  SetNumLock(display(), true);
  ASSERT_TRUE(viewer().MovePointerAndSettle({500, 400}));
  const KeyCase cases[] = {{{"KP_8"}, {500, 400}, {500, 399}},
                           {{"KP_6"}, {500, 399}, {501, 399}},
                           {{"KP_2"}, {501, 399}, {501, 400}},
                           {{"KP_4"}, {501, 400}, {500, 400}}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys.front());
    TapKeys(display(), c.keys);
    EXPECT_TRUE(WaitFor([&] { return PointerPosition(display()) == c.to; }));
  }
  SetNumLock(display(), false);
}

struct ClickCase {
  std::string key;
  int button;
};

TEST_P(LorvexTest, SpaceAltAndCtrlClickOnceAtThePointer) {
  ASSERT_TRUE(StartFocused());
  const Point target = AwayFromWindow();
  ClickRecorder recorder(display(), {target.x - 100, target.y - 100, 200, 200});
  ASSERT_TRUE(viewer().MovePointerAndSettle(target));
  const ClickCase cases[] = {{"space", 1}, {"Alt_L", 3}, {"Control_L", 2}, {"Control_R", 2}};
  int expected[4] = {};
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.key);
    ++expected[c.button];
    TapKeys(display(), {c.key});
    EXPECT_TRUE(WaitFor([&] {
      recorder.Update();
      return recorder.releases(c.button) == expected[c.button];
    }));
    ASSERT_TRUE(viewer().WaitForTicks(3));
    recorder.Update();
    for (int button = 1; button <= 3; ++button) {
      EXPECT_EQ(recorder.presses(button), expected[button]) << "button " << button;
      EXPECT_EQ(recorder.releases(button), expected[button]) << "button " << button;
    }
    // The click neither moved the pointer nor took the focus away.
    EXPECT_EQ(PointerPosition(display()), target);
    EXPECT_TRUE(WaitForFocus(display(), window_));
  }
}

// ---- Zoom, view size and grid ---------------------------------------------------------

// Each key once: the window laid out again and the picture the new square,
// block for block; the new values in the caption and, after Esc, in the file
// with the rest of it kept.
TEST_P(LorvexTest, ZoomAndViewSizeKeysLayOutAgainAndAreKept) {
  PaintRootPattern(display());
  WriteSettings({"[Other]", "kept=1", "[System]", "IntervalTime=20", "ZoomRate=4", "ViewSize=8"});
  ASSERT_TRUE(Start(Layout{4, 8}));
  ASSERT_TRUE(WaitForFocus(display(), window_));
  const Point pointer = AwayFromWindow();
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
  const struct {
    std::vector<std::string> keys;
    Layout layout;
  } steps[] = {
      {{"equal"}, {5, 8}},
      {{"KP_Add"}, {6, 8}},
      {{"minus"}, {5, 8}},
      {{"KP_Subtract"}, {4, 8}},
      {{"bracketright"}, {4, 9}},
      {{"bracketleft"}, {4, 8}},
      {{"Shift_L", "equal"}, {5, 8}},
      {{"Shift_L", "bracketright"}, {5, 9}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys.back() + " to ZoomRate " + std::to_string(step.layout.zoom) +
                 ", ViewSize " + std::to_string(step.layout.view_size));
    TapKeys(display(), step.keys);
    ASSERT_TRUE(WaitForClientSize(display(), window_, step.layout))
        << "client area " << WindowRect(display(), window_).width;
    layout_ = step.layout;
    EXPECT_EQ(viewer().WaitForDesktop(pointer), "");
  }
  EXPECT_EQ(PointerPosition(display()), pointer) << "Shift moved the pointer";
  EXPECT_TRUE(WaitFor([&] {
    return WindowTitle(display(), window_) == "Lorvex! zoom 5, 17 x 17 pixels";
  })) << WindowTitle(display(), window_);
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(running_->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(SettingsPath()),
            Lines({"[Other]", "kept=1", "[System]", "IntervalTime=20", "ZoomRate=5", "ViewSize=9"},
                  program().line_end));
}

// A key that would take the window beyond its monitor (frame included) does
// nothing; the other way still works. Without any key the file stays as it was.
TEST_P(LorvexTest, ZoomStopsWhereTheWindowWouldLeaveTheMonitor) {
  PaintRootPattern(display());
  // 31 x 23 + 18 = 731 pixels fit in 768 with a frame; 31 x 24 + 18 = 762 do not.
  WriteSettings({"[System]", "IntervalTime=20", "ZoomRate=23", "ViewSize=16"});
  const std::string written = ReadFile(SettingsPath());
  ASSERT_TRUE(Start(Layout{23, 16}));
  ASSERT_TRUE(WaitForFocus(display(), window_));
  ASSERT_TRUE(viewer().WaitForTicks(3));
  const std::string at_start = ReadFile(SettingsPath());
  TapKeys(display(), {"equal"});
  ASSERT_TRUE(viewer().WaitForTicks(5));
  EXPECT_TRUE(WaitForClientSize(display(), window_, Layout{23, 16}));
  EXPECT_EQ(WindowTitle(display(), window_), "Lorvex!") << "a key at its bound told a change";
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(running_->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(SettingsPath()), at_start) << "nothing changed, yet the file was written";
  running_.reset();
  ASSERT_TRUE(Start(Layout{23, 16}));
  ASSERT_TRUE(WaitForFocus(display(), window_));
  TapKeys(display(), {"minus"});
  EXPECT_TRUE(WaitForClientSize(display(), window_, Layout{22, 16}));
}

// Makes the root window one colour.
void PaintRootColour(Display* display, std::uint32_t colour) {
  const Window root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, colour);
  XClearWindow(display, root);
  XSync(display, False);
}

// G: the last row and column of every block black on a light desktop, white
// on a dark one; the outline over it as before.
TEST_P(LorvexTest, GridLinesAreBlackOnLightAndWhiteOnDarkBlocks) {
  const Layout layout{5, 4};
  WriteSettings({"[System]", "IntervalTime=20", "ZoomRate=5", "ViewSize=4"});
  ASSERT_TRUE(Start(layout));
  ASSERT_TRUE(WaitForFocus(display(), window_));
  ASSERT_TRUE(viewer().MovePointerAndSettle(AwayFromWindow()));
  TapKeys(display(), {"g"});
  for (const auto& colours : {std::pair{0xE0E0E0u, 0x000000u}, {0x202020u, 0xFFFFFFu}}) {
    // Plain copies: a lambda may not capture a structured binding (clang 14).
    const std::uint32_t desktop = colours.first, line = colours.second;
    SCOPED_TRACE("desktop " + std::to_string(desktop));
    PaintRootColour(display(), desktop);
    std::string difference;
    const bool shown = WaitFor([&] {
      const std::vector<std::uint32_t> pixels = viewer().GrabPicture();
      const int inner = layout.inner();
      const int low = layout.half() * layout.zoom - 1, high = low + layout.zoom + 1;
      for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
          const bool outline = ((x == low || x == high) && y >= low && y <= high) ||
                               ((y == low || y == high) && x >= low && x <= high);
          if (outline) continue;
          const bool grid = x % 5 == 4 || y % 5 == 4;
          const std::uint32_t want = grid ? line : desktop;
          const std::uint32_t got = pixels[static_cast<std::size_t>(y * inner + x)];
          if (got != want) {
            difference = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                         " not " + std::to_string(want);
            return false;
          }
        }
      }
      return true;
    });
    EXPECT_TRUE(shown) << difference;
  }
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(running_->WaitForExit(), 0);
  EXPECT_NE(ReadFile(SettingsPath()).find("Grid=1"), std::string::npos) << ReadFile(SettingsPath());
}

// A write-back the file refuses (no write permission) is said once, in the
// caption and on standard error, and the change is kept: once the file may
// be written again, Esc writes it.
TEST_P(LorvexTest, RefusedWriteBackIsToldOnceAndWrittenAtTheEnd) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(StartFocused());
  fs::permissions(SettingsPath(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TapKeys(display(), {"equal"});
  ASSERT_TRUE(WaitForClientSize(display(), window_, Layout{9, 16}));
  EXPECT_TRUE(WaitFor([&] {
    return WindowTitle(display(), window_).rfind("Lorvex! settings not saved to ", 0) == 0;
  })) << WindowTitle(display(), window_);
  // The note goes after about 1.5 s: by then the next second's try has
  // been refused as well.
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == "Lorvex!"; }))
      << WindowTitle(display(), window_);
  fs::permissions(SettingsPath(), fs::perms::owner_write, fs::perm_options::add);
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(running_->WaitForExit(), 0);
  EXPECT_EQ(
      ReadFile(SettingsPath()),
      Lines({"[System]", "IntervalTime=20", "ZoomRate=9", "ViewSize=16"}, program().line_end));
  if (program().reports_on_stderr) {
    const std::string err = running_->Stderr();
    const std::string line = "the settings could not be written to ";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "told more than once:\n" << err;
  }
}

// ---- Readout ------------------------------------------------------------------------

// The caption while the readout is on: position and the pattern's colour there.
std::string ReadoutTitle(Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "Lorvex! %d, %d #%06X", p.x, p.y, PatternAt(p.x, p.y));
  return text;
}

// R shows the pointer's position and its pixel's colour in the caption, one
// pixel in from each edge of the screen and in the middle, at 96 and 168
// DPI, and takes them away again.
TEST_P(LorvexTest, ReadoutShowsThePointersPositionAndColourInTheCaption) {
  for (const int dpi : {96, 168}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    std::shared_ptr<void> scale;
    if (dpi != 96) scale = program().use_dpi(server_, dpi);
    PaintRootPattern(display());
    ASSERT_TRUE(StartFocused());
    const Point away = AwayFromWindow();
    const int right = server_.width() - 1;
    const int bottom = server_.height() - 1;
    const Point points[] = {{0, away.y}, {right, away.y}, {away.x, 0}, {away.x, bottom}, away};
    TapKeys(display(), {"r"});
    for (const Point& p : points) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      ASSERT_TRUE(viewer().MovePointerAndSettle(p));
      const std::string expected = ReadoutTitle(p);
      EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == expected; }))
          << "expected \"" << expected << "\", the caption is \"" << WindowTitle(display(), window_)
          << "\"";
    }
    TapKeys(display(), {"r"});
    EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == "Lorvex!"; }))
        << WindowTitle(display(), window_);
    running_.reset();
    ASSERT_TRUE(WaitFor([&] { return WaitForWindowTitled(display(), "Lorvex!", {}) == 0; }));
  }
}

// Readout=1 starts with the readout on; the file is left as it was.
TEST_P(LorvexTest, ReadoutSettingStartsWithTheReadoutOnAndStaysUnwritten) {
  PaintRootPattern(display());
  const std::vector<std::string> lines{"[System]", "Readout=1", "IntervalTime=20", "ZoomRate=8",
                                       "ViewSize=16"};
  WriteSettings(lines);
  const Point at{700, 600};
  MovePointer(display(), at);
  running_ = std::make_unique<RunningProgram>(program(), directory_, server_.name());
  window_ = WaitForWindowTitled(display(), "Lorvex!");
  ASSERT_NE(window_, 0u) << DescribeWindows(display()) << running_->Stderr();
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == ReadoutTitle(at); }))
      << WindowTitle(display(), window_);
  ASSERT_TRUE(WaitForFocus(display(), window_));
  TapKeys(display(), {"r"});
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == "Lorvex!"; }));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(running_->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(SettingsPath()), Lines(lines, program().line_end));
}

// ---- The mark ------------------------------------------------------------------------

// The caption once it is `title`, else (after the deadline) what it is.
std::string WaitForTitle(Display* display, Window window, const std::string& title) {
  WaitFor([&] { return WindowTitle(display, window) == title; });
  return WindowTitle(display, window);
}

// Empty when the saved region's file (named in `caption` after `prefix`) is
// the screen's rectangle from `from`, pixel for pixel, `width` x `height`,
// and the clipboard's PNG is that file; else what differs.
std::string RegionDifference(const ProgramUnderTest& program, const XServer& server,
                             const TestDirectory& directory, const std::string& caption,
                             const std::string& prefix, Point from, int width, int height) {
  if (caption.rfind(prefix, 0) != 0) return "the caption is \"" + caption + "\"";
  const std::filesystem::path file = program.local_path(caption.substr(prefix.size()));
  const std::string png = ReadFile(file);
  const Decoded decoded = DecodePng(png);
  if (decoded.width != width || decoded.height != height) {
    return file.string() + " is " + std::to_string(decoded.width) + " x " +
           std::to_string(decoded.height);
  }
  const std::vector<std::uint32_t> screen =
      Grab(server.display(), DefaultRootWindow(server.display()), from.x, from.y, width, height);
  if (decoded.pixels != screen) return file.string() + " is not the screen's rectangle";
  if (program.paste(server.name(), directory, "image/png") != png) {
    return "the clipboard's PNG is not " + file.string();
  }
  std::filesystem::remove(file);
  return {};
}

// The pictures folder the user's dirs file names (the Windows build has its
// own Pictures folder).
void UsePicturesFolder(const TestDirectory& directory) {
  const std::filesystem::path pictures = directory.config().parent_path() / "pictures";
  std::filesystem::create_directories(pictures);
  // The settings folder is made only by a program that keeps its settings there.
  std::filesystem::create_directories(directory.config());
  WriteFile(directory.config() / "user-dirs.dirs",
            "XDG_PICTURES_DIR=\"" + pictures.string() + "\"\n");
}

// ---- Scales and monitors -------------------------------------------------------------

void SetKey(Display* display, const std::string& keysym, bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysym.c_str())), down,
                    CurrentTime);
  XSync(display, False);
}

// Taps each chord from its point and expects the pointer at its target, also
// over the next ticks (a tap counts once). The desktop shows the pattern and
// no point is near the window.
void ExpectTaps(Display* display, const Viewer& viewer, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    std::string keys;
    for (const std::string& key : c.keys) keys += key + " ";
    SCOPED_TRACE(keys + "from " + std::to_string(c.from.x) + "," + std::to_string(c.from.y));
    ASSERT_TRUE(viewer.MovePointerAndSettle(c.from));
    // The pointer staying put is not enough under Wine, which may still hold
    // the position it last set itself: the picture shows where the program
    // sees the pointer.
    ASSERT_EQ(viewer.WaitForDesktop(c.from), "") << "the program does not see the pointer there";
    // Modifiers go down a tick before the key, so that no tick can fall
    // between the halves of the chord.
    const std::vector<std::string> held(c.keys.begin(), c.keys.end() - 1);
    for (const std::string& key : held) SetKey(display, key, true);
    if (!held.empty()) {
      ASSERT_TRUE(viewer.WaitForTicks(2));
    }
    TapKeys(display, {c.keys.back()});
    EXPECT_TRUE(WaitFor([&] { return PointerPosition(display) == c.to; }));
    for (auto key = held.rbegin(); key != held.rend(); ++key) SetKey(display, *key, false);
    ASSERT_TRUE(viewer.WaitForTicks(3));
    const Point now = PointerPosition(display);
    EXPECT_EQ(now, c.to) << "at " << now.x << "," << now.y;
  }
}

// At 200 % and 175 % a pixel is not a whole number of twips (7.5, 8.57): a
// tap still moves one pixel up to the last column and row. At every scale the
// client area holds the whole picture, whatever the frame and caption take.
TEST_P(LorvexTest, AtHighScalesKeysMoveOnePixelAndThePictureIsWhole) {
  for (const int dpi : {192, 168, 144, 120}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const std::shared_ptr<void> scale = program().use_dpi(server_, dpi);
    PaintRootPattern(display());
    ASSERT_TRUE(StartFocused());
    const Rect client = WindowRect(display(), window_);
    EXPECT_EQ(client.width, 266);  // VIEW's 252 and 7 on each side
    EXPECT_EQ(client.height, 266);
    const Point pointer = AwayFromWindow();
    ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
    EXPECT_EQ(viewer().WaitForDesktop(pointer), "");
    ExpectTaps(display(), viewer(),
               {{{"Right"}, {1000, 300}, {1001, 300}},
                {{"Down"}, {300, 740}, {300, 741}},
                {{"Right"}, {1022, 300}, {1023, 300}},
                {{"Down"}, {300, 766}, {300, 767}},
                {{"Shift_L", "Right"}, {1020, 300}, {1023, 300}},  // the screen keeps it
                {{"Shift_L", "Down"}, {300, 760}, {300, 767}}});
    running_.reset();
    ASSERT_TRUE(WaitFor([&] { return WaitForWindow(display(), "Lorvex!", {}) == 0; }));
  }
}

// Two monitors side by side on a 2048 x 768 screen. With the primary one on
// the right, the left one has negative coordinates for Windows (Wine places
// the primary at 0, 0); X counts from the left. (The primary on the left is
// every desktop's case.)
class LorvexOnTwoMonitors : public LorvexTest {
 protected:
  LorvexOnTwoMonitors() : LorvexTest("2048x768x24") {}
};

struct MonitorsCase {
  std::string name;
  std::vector<Rect> monitors;  // the primary first
  std::vector<KeyCase> taps;   // in X's coordinates
  Point picture;               // where the picture is compared with the desktop
};

TEST_P(LorvexOnTwoMonitors, KeysReachTheMonitorLeftOfThePrimaryAndThePictureFollows) {
  const Rect left{0, 0, 1024, 768}, right{1024, 0, 1024, 768};
  // No two taps in a row end on the same pixel: Wine moves the pointer only
  // to where it did not itself put it last, and does not see the test's
  // moves over windows that are not its own.
  const MonitorsCase cases[] = {
      {"primary on the right",
       {right, left},
       {{{"Left"}, {1024, 500}, {1023, 500}},
        {{"Left"}, {500, 500}, {499, 500}},
        {{"Shift_L", "Left"}, {5, 600}, {0, 600}},
        {{"Right"}, {1023, 500}, {1024, 500}},
        {{"Shift_L", "Up"}, {700, 5}, {700, 0}},
        {{"Right"}, {2046, 500}, {2047, 500}}},
       {500, 500}},
  };
  ASSERT_TRUE(server_.ok());
  PaintRootPattern(display());
  for (const MonitorsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetMonitors(server_, c.monitors));
    const std::shared_ptr<void> monitors =
        program().use_monitors ? program().use_monitors(server_) : nullptr;
    ASSERT_TRUE(StartFocused());
    ExpectTaps(display(), viewer(), c.taps);
    ASSERT_TRUE(viewer().MovePointerAndSettle(c.picture));
    EXPECT_EQ(viewer().WaitForDesktop(c.picture), "");
    running_.reset();
    ASSERT_TRUE(WaitFor([&] { return WaitForWindow(display(), "Lorvex!", {}) == 0; }));
  }
}

// A region over the boundary between two monitors is one picture, the
// screen's pixels on both sides.
TEST_P(LorvexOnTwoMonitors, ARegionOverTwoMonitorsIsOnePicture) {
  ASSERT_TRUE(server_.ok());
  PaintRootPattern(display());
  UsePicturesFolder(directory_);
  ASSERT_TRUE(SetMonitors(server_, {{0, 0, 1024, 768}, {1024, 0, 1024, 768}}));
  const std::shared_ptr<void> monitors =
      program().use_monitors ? program().use_monitors(server_) : nullptr;
  ASSERT_TRUE(StartFocused());
  const Point mark{1014, 500}, pointer{1033, 509};
  ASSERT_TRUE(viewer().MovePointerAndSettle(mark));
  TapKeys(display(), {"m"});
  ASSERT_EQ(WaitForTitle(display(), window_, "Lorvex!  0, 0  1 x 1"), "Lorvex!  0, 0  1 x 1");
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
  EXPECT_EQ(WaitForTitle(display(), window_, "Lorvex!  19, 9  20 x 10"), "Lorvex!  19, 9  20 x 10");
  EXPECT_EQ(viewer().WaitForDesktop(pointer, mark), "");
  TapKeys(display(), {"s"});
  const std::string saved = "Lorvex! saved region 20 x 10 as ";
  ASSERT_TRUE(WaitFor([&] { return WindowTitle(display(), window_).rfind(saved, 0) == 0; }))
      << WindowTitle(display(), window_);
  EXPECT_EQ(RegionDifference(program(), server_, directory_, WindowTitle(display(), window_), saved,
                             mark, 20, 10),
            "");
}

std::string ProgramName(const ::testing::TestParamInfo<const ProgramUnderTest*>& info) {
  return info.param->name;
}

// The Wine suite (../wine/) compiles these cases again with LORVEX_E2E_PROGRAM
// set to its own ProgramUnderTest, in a binary of its own that CTest runs in
// its Wine prefix.
#ifndef LORVEX_E2E_PROGRAM
#define LORVEX_E2E_PROGRAM X11Program
#endif
INSTANTIATE_TEST_SUITE_P(Builds, LorvexTest, ::testing::Values(&LORVEX_E2E_PROGRAM()), ProgramName);
INSTANTIATE_TEST_SUITE_P(Builds, LorvexOnTwoMonitors, ::testing::Values(&LORVEX_E2E_PROGRAM()),
                         ProgramName);

}  // namespace
}  // namespace lorvex::e2e
