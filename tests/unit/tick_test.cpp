// One tick against the fake: keys move and click, Esc ends, then the view.
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "form_fixture.h"
#include "platform/api.h"
#include "platform/backend.h"
#include "platform/background.h"
#include "platform/runtime.h"

namespace lorvex::testing {
namespace {

using namespace lorvex::api;

constexpr std::int32_t W = 1024;  // the fake's screen
constexpr std::int32_t H = 768;

// frmMain loaded with the default settings (no file), calls cleared.
class TickTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form_.Form_Load();
    fake::state().calls.clear();
  }
  void Hold(const std::vector<std::int32_t>& keys) {
    for (std::int32_t key : keys) fake::state().keys[static_cast<std::size_t>(key)] |= kKeyDown;
  }
  void PointerAt(std::int32_t x, std::int32_t y) { fake::state().cursor = POINTAPI{x, y}; }
  POINTAPI CursorSetTo() {
    const auto set = fake::CallsNamed("SetCursorPos");
    EXPECT_EQ(set.size(), 1u);
    if (set.empty()) return {-999, -999};
    return POINTAPI{static_cast<std::int32_t>(set[0].args[0]),
                    static_cast<std::int32_t>(set[0].args[1])};
  }
};

struct MoveCase {
  const char* name;
  std::int32_t x, y;
  std::vector<std::int32_t> keys;
  std::int32_t to_x, to_y;
};

const MoveCase kMoveCases[] = {
    {"NoKey", 100, 200, {}, 100, 200},
    {"Up", 100, 200, {VK_UP}, 100, 199},
    {"Right", 100, 200, {VK_RIGHT}, 101, 200},
    {"Down", 100, 200, {VK_DOWN}, 100, 201},
    {"Left", 100, 200, {VK_LEFT}, 99, 200},
    {"Keypad8", 100, 200, {VK_NUMPAD8}, 100, 199},
    {"Keypad6", 100, 200, {VK_NUMPAD6}, 101, 200},
    {"Keypad2", 100, 200, {VK_NUMPAD2}, 100, 201},
    {"Keypad4", 100, 200, {VK_NUMPAD4}, 99, 200},
    {"ShiftAloneStays", 100, 200, {VK_SHIFT}, 100, 200},
    {"ShiftUpBySixteen", 100, 200, {VK_SHIFT, VK_UP}, 100, 184},
    {"ShiftRightAndDown", 100, 200, {VK_SHIFT, VK_RIGHT, VK_DOWN}, 116, 216},
    {"UpClampsAtZero", 100, 0, {VK_UP}, 100, 0},
    {"ShiftUpClampsAtZero", 100, 5, {VK_SHIFT, VK_UP}, 100, 0},
    {"LeftClampsAtZero", 0, 200, {VK_LEFT}, 0, 200},
    {"RightStopsAtWidthNotWidthLessOne", W - 1, 200, {VK_RIGHT}, W, 200},
    {"DownStopsAtHeight", 100, H - 1, {VK_DOWN}, 100, H},
    {"UpAndDownAwayFromEdges", 100, 200, {VK_UP, VK_DOWN}, 100, 200},
    {"UpClampsThenDownMoves", 100, 5, {VK_SHIFT, VK_UP, VK_DOWN}, 100, 16},
    {"RightClampsThenLeftMoves", W - 3, 200, {VK_SHIFT, VK_RIGHT, VK_LEFT}, W - 16, 200},
    {"LeftOfScreenLeftClamps", -5, 200, {VK_LEFT}, 0, 200},
    {"LeftOfScreenRightMovesOnly", -5, 200, {VK_RIGHT}, -4, 200},
    {"RightOfScreenRightClamps", W + 76, 200, {VK_RIGHT}, W, 200},
    {"RightOfScreenLeftMovesOnly", W + 76, 200, {VK_LEFT}, W + 75, 200},
    {"BelowScreenUpMovesOnly", 100, H + 10, {VK_UP}, 100, H + 9},
    {"AboveScreenDownMovesOnly", 100, -10, {VK_DOWN}, 100, -9},
};

// The screen's scale must not matter: the bounds are whole pixels at every
// DPI, also where a pixel is not a whole number of twips (168, 192).
const std::int32_t kDpis[] = {96, 120, 144, 168, 192};

class TickMoves : public TickTest,
                  public ::testing::WithParamInterface<std::tuple<MoveCase, std::int32_t>> {};

TEST_P(TickMoves, PointerGoesWhereTheKeysSayAtEveryScale) {
  const auto& [c, dpi] = GetParam();
  fake::state().twips_per_pixel_x = 1440.0f / static_cast<float>(dpi);
  fake::state().twips_per_pixel_y = 1440.0f / static_cast<float>(dpi);
  PointerAt(c.x, c.y);
  Hold(c.keys);
  form_.TMC_Timer();
  if (c.to_x == c.x && c.to_y == c.y) {
    // Not moved by a key: the pointer is left alone, so a mouse move made
    // while the tick ran is never undone.
    EXPECT_TRUE(fake::CallsNamed("SetCursorPos").empty());
  } else {
    const POINTAPI to = CursorSetTo();
    EXPECT_EQ(to.x, c.to_x);
    EXPECT_EQ(to.y, c.to_y);
  }
  EXPECT_TRUE(fake::CallsNamed("mouse_event").empty());
  // The view follows the tick's position either way.
  const auto blits = fake::CallsNamed("StretchBlt");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].args[6], c.to_x - 15);
  EXPECT_EQ(blits[0].args[7], c.to_y - 15);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TickMoves,
    ::testing::Combine(::testing::ValuesIn(kMoveCases), ::testing::ValuesIn(kDpis)),
    [](const ::testing::TestParamInfo<std::tuple<MoveCase, std::int32_t>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "At" +
             std::to_string(std::get<1>(param_info.param)) + "Dpi";
    });

// Several monitors: the bounds are the virtual screen's, whose origin may be
// negative (a monitor left of or above the primary one).
struct VirtualScreenCase {
  const char* name;
  std::int32_t left, top, width, height;  // the virtual screen
  std::int32_t x, y;
  std::vector<std::int32_t> keys;
  std::int32_t to_x, to_y;
};

// Primary 1024 x 768 at 0, 0; a second one right of it, or left of it, or above it.
const VirtualScreenCase kVirtualScreenCases[] = {
    {"RightOnTheSecondMonitor", 0, 0, 2048, 768, 1500, 300, {VK_RIGHT}, 1501, 300},
    {"RightAcrossTheBoundary", 0, 0, 2048, 768, 1023, 300, {VK_RIGHT}, 1024, 300},
    {"LeftBackAcrossTheBoundary", 0, 0, 2048, 768, 1024, 300, {VK_LEFT}, 1023, 300},
    {"RightStopsPastTheSecondMonitor", 0, 0, 2048, 768, 2040, 300, {VK_SHIFT, VK_RIGHT}, 2048, 300},
    {"RightAtTheSecondMonitorsLastPixel", 0, 0, 2048, 768, 2047, 300, {VK_RIGHT}, 2048, 300},
    {"LeftOntoAMonitorLeftOfThePrimary", -1280, 0, 2304, 1024, 0, 300, {VK_LEFT}, -1, 300},
    {"LeftOnTheMonitorLeftOfThePrimary", -1280, 0, 2304, 1024, -600, 300, {VK_LEFT}, -601, 300},
    {"LeftStopsAtTheNegativeOrigin",
     -1280,
     0,
     2304,
     1024,
     -1275,
     300,
     {VK_SHIFT, VK_LEFT},
     -1280,
     300},
    {"RightStopsAtThePrimarysEdge", -1280, 0, 2304, 1024, 1023, 300, {VK_RIGHT}, 1024, 300},
    {"DownOnTheTallerMonitor", -1280, 0, 2304, 1024, -600, 900, {VK_DOWN}, -600, 901},
    {"DownStopsPastTheTallerMonitor",
     -1280,
     0,
     2304,
     1024,
     -600,
     1020,
     {VK_SHIFT, VK_DOWN},
     -600,
     1024},
    {"UpOntoAMonitorAboveThePrimary", 0, -600, 1024, 1368, 500, 0, {VK_UP}, 500, -1},
    {"UpStopsAtTheNegativeTop", 0, -600, 1024, 1368, 500, -595, {VK_SHIFT, VK_UP}, 500, -600},
    {"DownStopsAtThePrimarysBottom", 0, -600, 1024, 1368, 500, 767, {VK_DOWN}, 500, 768},
};

class TickOnVirtualScreen : public TickTest,
                            public ::testing::WithParamInterface<VirtualScreenCase> {};

TEST_P(TickOnVirtualScreen, KeysReachEveryMonitor) {
  const VirtualScreenCase& c = GetParam();
  fake::State& s = fake::state();
  s.twips_per_pixel_x = s.twips_per_pixel_y = 7.5f;  // 192 DPI
  s.virtual_left = c.left;
  s.virtual_top = c.top;
  s.virtual_width = c.width;
  s.virtual_height = c.height;
  PointerAt(c.x, c.y);
  Hold(c.keys);
  form_.TMC_Timer();
  const POINTAPI to = CursorSetTo();
  EXPECT_EQ(to.x, c.to_x);
  EXPECT_EQ(to.y, c.to_y);
}

INSTANTIATE_TEST_SUITE_P(Monitors, TickOnVirtualScreen, ::testing::ValuesIn(kVirtualScreenCases),
                         CaseName());

struct ClickCase {
  const char* name;
  std::vector<std::int32_t> keys;
  std::int32_t press, release, cleared_key;
  std::vector<std::int64_t> key_states_asked;  // GetKeyState, in order
};

const ClickCase kClickCases[] = {
    {"SpaceLeft", {VK_SPACE}, 0x8002, 0x8004, VK_SPACE, {}},
    {"AltRight", {VK_MENU}, 0x8008, 0x8010, VK_MENU, {VK_MENU}},
    {"CtrlMiddle", {VK_CONTROL}, 0x8020, 0x8040, VK_CONTROL, {VK_MENU, VK_CONTROL}},
    {"SpaceBeatsAlt", {VK_SPACE, VK_MENU}, 0x8002, 0x8004, VK_SPACE, {}},
    {"AltBeatsCtrl", {VK_MENU, VK_CONTROL}, 0x8008, 0x8010, VK_MENU, {VK_MENU}},
};

class TickClicks : public TickTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(TickClicks, OneClickAtThePointerThenKeysWrittenBackPumpAndFocus) {
  const ClickCase& c = GetParam();
  PointerAt(300, 400);
  Hold(c.keys);
  fake::state().keys[static_cast<std::size_t>(c.cleared_key)] |= 0x01;  // toggle bit survives
  fake::state().keys['A'] = 0x81;
  Hold({VK_RIGHT});  // the click is made where the move takes the pointer
  form_.TMC_Timer();

  const std::vector<std::string> expected_order = {
      "GetCursorPos", "GetKeyboardState", "mouse_event",  "mouse_event", "SetKeyboardState",
      "DoEvents",     "SetFocus",         "SetCursorPos", "Cls",         "StretchBlt",
      "Refresh"};
  std::vector<std::string> names;
  for (const std::string& name : fake::CallNames()) {
    if (name != "GetKeyState") names.push_back(name);
  }
  EXPECT_EQ(names, expected_order);

  const auto events = fake::CallsNamed("mouse_event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].args, (std::vector<std::int64_t>{c.press, 301, 400, 0, 0}));
  EXPECT_EQ(events[1].args, (std::vector<std::int64_t>{c.release, 301, 400, 0, 0}));

  std::vector<std::int64_t> asked;
  for (const auto& call : fake::CallsNamed("GetKeyState")) asked.push_back(call.args[0]);
  EXPECT_EQ(asked, c.key_states_asked);

  ASSERT_EQ(fake::state().written_keyboard_states.size(), 1u);
  auto written = fake::state().written_keyboard_states[0];
  auto expected_keys = fake::state().keys;
  expected_keys[static_cast<std::size_t>(c.cleared_key)] = 0x01;  // only bit 7 cleared
  EXPECT_EQ(written, expected_keys);
  EXPECT_EQ(fake::CallsNamed("SetFocus")[0].args, (std::vector<std::int64_t>{fake::kViewWindow}));
}

INSTANTIATE_TEST_SUITE_P(Keys, TickClicks, ::testing::ValuesIn(kClickCases), CaseName());

// The pointer on another screen (or a failed query): the keys neither pull it
// over nor move it, a click still goes where it is, and the view shows the
// origin as before.
TEST_F(TickTest, UnreadablePointerIsNeverMoved) {
  const std::vector<std::vector<std::int32_t>> key_sets = {
      {}, {VK_RIGHT}, {VK_SHIFT, VK_DOWN}, {VK_LEFT, VK_UP}, {VK_SPACE, VK_RIGHT}};
  fake::state().cursor_readable = false;
  PointerAt(500, 300);
  for (const auto& keys : key_sets) {
    fake::state().keys = {};
    fake::state().calls.clear();
    Hold(keys);
    form_.TMC_Timer();
    EXPECT_TRUE(fake::CallsNamed("SetCursorPos").empty()) << keys.size() << " keys";
    EXPECT_EQ(fake::CallsNamed("StretchBlt").size(), 1u);
  }
  EXPECT_EQ(fake::CallsNamed("mouse_event").size(), 2u);  // Space clicked in the last tick
}

TEST_F(TickTest, EscEndsTheTickBeforeAnythingMovesClicksOrDraws) {
  PointerAt(100, 100);
  Hold({VK_ESCAPE, VK_UP, VK_SPACE, VK_MENU, VK_SHIFT});
  form_.TMC_Timer();
  EXPECT_EQ(fake::CallNames(),
            (std::vector<std::string>{"GetCursorPos", "GetKeyboardState", "Unload"}));
  EXPECT_FALSE(form_.TMC.Enabled());
  EXPECT_TRUE(fake::state().unloaded);
}

// TMC_Timer is the whole tick: with a key of every step held, each step
// runs once and in its place, from reading the keys to the caption, and the
// changed setting reaches the file in the same tick.
TEST_F(TickTest, OneTickRunsEveryStepOnceInOrder) {
  const TemporaryDirectory home;  // where the snapshot goes
  const ScopedEnvironment env_home("HOME", home.path().string());
  PointerAt(100, 100);
  Hold({VK_RIGHT, VK_D, VK_G, VK_S, VK_SPACE});
  form_.TMC_Timer();
  const std::set<std::string> steps = {
      "GetCursorPos", "GetKeyboardState", "mouse_event", "SetCursorPos", "Cls",
      "StretchBlt",   "GetPixel",         "Refresh",     "GetDIBits",    "SetCaption"};
  std::vector<std::string> seen;
  for (const std::string& name : fake::CallNames()) {
    if (steps.count(name) != 0 && (seen.empty() || seen.back() != name)) seen.push_back(name);
  }
  // The drag's button and the click (mouse_event), the pointer put after
  // them, the view drawn (stretch, the grid reading its blocks, shown), then
  // the snapshot and the caption.
  EXPECT_EQ(seen, (std::vector<std::string>{"GetCursorPos", "GetKeyboardState", "mouse_event",
                                            "SetCursorPos", "Cls", "StretchBlt", "GetPixel",
                                            "Refresh", "GetDIBits", "SetCaption"}));
  for (const char* once : {"GetCursorPos", "StretchBlt", "Refresh", "GetDIBits", "SetCaption"}) {
    EXPECT_EQ(fake::CallsNamed(once).size(), 1u) << once;
  }
  EXPECT_NE(ReadFile(SettingsFile()).find("Grid=1"), std::string::npos) << ReadFile(SettingsFile());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (background::Pending() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    background::Finish();
  }
  EXPECT_FALSE(background::Pending()) << "the snapshot was never saved";
}

TEST_F(TickTest, StretchesTheSquareAroundThePointerOverTheWholeView) {
  PointerAt(500, 300);
  form_.TMC_Timer();
  const auto blits = fake::CallsNamed("StretchBlt");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].args,
            (std::vector<std::int64_t>{fake::kViewDC, 0, 0, 248, 248, fake::kDesktopDC, 485, 285,
                                       31, 31, SRCCOPY}));
}

// Every 8 x 8 block of the view is the desktop pixel at its place in the
// 31 x 31 square centred on the pointer; black beyond the screen.
void ExpectBlocksMatchDesktop(std::int32_t x, std::int32_t y) {
  const fake::Image& view = fake::state().view;
  ASSERT_EQ(view.width, 248);
  ASSERT_EQ(view.height, 248);
  for (std::int32_t row = 0; row < 31; ++row) {
    for (std::int32_t column = 0; column < 31; ++column) {
      const std::int32_t dx = x - 15 + column;
      const std::int32_t dy = y - 15 + row;
      const bool on_screen = dx >= 0 && dy >= 0 && dx < W && dy < H;
      const std::uint32_t want = on_screen ? fake::PatternPixel(dx, dy) : fake::kBlack;
      for (std::int32_t py = 0; py < 8; ++py) {
        for (std::int32_t px = 0; px < 8; ++px) {
          ASSERT_EQ(view.at(column * 8 + px, row * 8 + py), want)
              << "block " << column << "," << row;
        }
      }
    }
  }
}

TEST_F(TickTest, MagnifiedPixelsMatchTheDesktop) {
  PointerAt(500, 300);
  form_.TMC_Timer();
  ExpectBlocksMatchDesktop(500, 300);
}

TEST_F(TickTest, CornerShowsBlackBeyondTheScreen) {
  PointerAt(0, 0);
  form_.TMC_Timer();
  ExpectBlocksMatchDesktop(0, 0);
  PointerAt(W, H);  // where the clamps can leave it
  form_.TMC_Timer();
  ExpectBlocksMatchDesktop(W, H);
}

std::vector<std::int32_t> ColoursOfTicks(frmMain& form, int ticks) {
  std::vector<std::int32_t> colours;
  for (int i = 0; i < ticks; ++i) {
    form.TMC_Timer();
    colours.push_back(form.BOX.BorderColor());
  }
  return colours;
}

TEST_F(TickTest, OutlineTakesANewColourEachTickInTheSameSequenceEveryRun) {
  const std::vector<std::int32_t> first = ColoursOfTicks(form_, 50);
  RandomizeToFixedState();
  EXPECT_EQ(ColoursOfTicks(form_, 50), first);
  EXPECT_GT(std::set<std::int32_t>(first.begin(), first.end()).size(), 40u);
  for (std::int32_t colour : first) EXPECT_EQ(colour & ~0xFFFFFF, 0);
  // Components spread over the whole range.
  int dark_red = 0, bright_blue = 0;
  for (std::int32_t colour : first) {
    dark_red += (colour & 0xFF) < 64;
    bright_blue += ((colour >> 16) & 0xFF) > 192;
  }
  EXPECT_GT(dark_red, 0);
  EXPECT_GT(bright_blue, 0);
}

TEST_F(TickTest, ErrorInATickEndsTheProgramWithTheReport) {
  // A step beyond the largest 32-bit position overflows.
  PointerAt(2147483647, 0);
  Hold({VK_RIGHT});
  try {
    RaiseTimerEvent(form_);
    FAIL() << "the program did not end";
  } catch (const fake::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.report.find("run-time error 6"), std::string::npos) << ended.report;
  }
}

TEST_F(TickTest, MessagePumpOfAClickRunsNoTickInsideTheTick) {
  fake::state().message_pump_raises_timer = true;
  Hold({VK_SPACE});
  RaiseTimerEvent(form_);
  EXPECT_EQ(fake::CallsNamed("GetCursorPos").size(), 1u);
  EXPECT_EQ(fake::CallsNamed("DoEvents").size(), 1u);
  fake::state().keys = {};
  RaiseTimerEvent(form_);  // and the guard is released afterwards
  EXPECT_EQ(fake::CallsNamed("GetCursorPos").size(), 2u);
}

TEST_F(TickTest, DisabledTimerRaisesNoTick) {
  form_.TMC.SetEnabled(false);
  RaiseTimerEvent(form_);
  EXPECT_TRUE(fake::state().calls.empty());
}

}  // namespace
}  // namespace lorvex::testing
