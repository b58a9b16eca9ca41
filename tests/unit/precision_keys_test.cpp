// The readout, copy and drag keys against the fake: when each key acts (first
// seen, repeat, tap, with modifiers, during a drag), what the caption shows,
// what the clipboard gets, and that no button stays held.
#include <cstdio>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "platform/api.h"
#include "platform/backend.h"

namespace lorvex::testing {
namespace {

using namespace lorvex::api;
using Keys = std::vector<std::int32_t>;

// Each expected button list is compared with the first argument of every recorded mouse_event
// call, so each flag pairs the absolute-position bit with one button transition.
constexpr std::int32_t kDown = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
constexpr std::int32_t kUp = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
// Only the right and middle presses get names; their releases are spelled out in the table where
// they occur.
constexpr std::int32_t kRightDown = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTDOWN;
constexpr std::int32_t kMiddleDown = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MIDDLEDOWN;

// Formats a colour as "#" and uppercase hex, padded to six digits: 0x00FF00 gives "#00FF00". The
// buffer holds the longest 32-bit value, eight digits plus "#" and the terminator.
std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// Gives the "x, y" form the caption and the clipboard use: Position(300, 200) is "300, 200" and
// Position(-3, -20) is "-3, -20".
std::string Position(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + ", " + std::to_string(y);
}

// Widens byte by byte, one UTF-16 unit per char, which matches the ASCII colour and position texts
// compared with the clipboard.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class PrecisionTest : public LoadedFormTest {
 protected:
  // Collects the flags of every mouse_event call the fake recorded, in call order, so a case
  // checks the exact sequence of presses and releases, not only the final state.
  std::vector<std::int64_t> ButtonFlags() {
    std::vector<std::int64_t> flags;
    for (const fake::Call& call : fake::CallsNamed("mouse_event")) flags.push_back(call.args[0]);
    return flags;
  }
  std::string Caption() const { return form_.Caption(); }
};

// Each case: the keys seen down in each tick (a key held without a repeat
// reads up once it has acted, so it is not listed again), then what must
// have happened.
struct KeyCase {
  const char* name;
  std::vector<Keys> ticks;
  // Copies are counted as SetClipboardData calls over the whole run.
  int copies;                         // texts put on the clipboard
  std::vector<std::int64_t> buttons;  // mouse_event flags in order
  // Whether the caption must show the readout at the end; checked only for cases with no copies,
  // since a copy's caption hides it.
  bool readout;
};

// In "DragRepeatedDReleasesThenPressesAgain", D in each of three ticks presses, releases, then
// presses again: {kDown, kUp, kDown}. Alt or Ctrl alone still click, as the last cases show, but
// with C, R or D in the same tick they do not.
const KeyCase kKeyCases[] = {
    {"CopyFirstSeen", {{VK_C}}, 1, {}, false},
    {"CopyHeldWithoutRepeatActsOnce", {{VK_C}, {}, {}}, 1, {}, false},
    {"CopyRepeatedActsAgain", {{VK_C}, {VK_C}, {VK_C}}, 3, {}, false},
    {"PositionCopy", {{VK_P}}, 1, {}, false},
    {"ShiftCopyCopiesAndMovesNothing", {{VK_SHIFT, VK_C}}, 1, {}, false},
    {"CtrlCopyIsNoMiddleClick", {{VK_CONTROL, VK_C}}, 1, {}, false},
    {"AltCopyIsNoRightClick", {{VK_MENU, VK_C}}, 1, {}, false},
    {"AltCopyHeldStaysNoRightClick", {{VK_MENU, VK_C}, {}, {}}, 1, {}, false},
    {"ReadoutToggles", {{VK_R}}, 0, {}, true},
    {"ReadoutTwiceIsOff", {{VK_R}, {VK_R}}, 0, {}, false},
    {"ReadoutHeldWithoutRepeatTogglesOnce", {{VK_R}, {}}, 0, {}, true},
    {"AltReadoutIsNoRightClick", {{VK_MENU, VK_R}}, 0, {}, true},
    {"DragPressesAndHolds", {{VK_D}, {VK_RIGHT}, {VK_RIGHT}}, 0, {kDown}, false},
    {"DragHeldWithoutRepeatStaysHeld", {{VK_D}, {}, {}}, 0, {kDown}, false},
    {"DragReleasedByD", {{VK_D}, {VK_RIGHT}, {VK_D}}, 0, {kDown, kUp}, false},
    {"DragReleasedBySpaceWithoutClick", {{VK_D}, {VK_RIGHT}, {VK_SPACE}}, 0, {kDown, kUp}, false},
    {"DragRepeatedDReleasesThenPressesAgain",
     {{VK_D}, {VK_D}, {VK_D}},
     0,
     {kDown, kUp, kDown},
     false},
    {"AltDragIsNoRightClick", {{VK_MENU, VK_D}}, 0, {kDown}, false},
    {"CopyDuringDrag", {{VK_D}, {VK_C}}, 1, {kDown}, false},
    {"AltAloneDuringDragStillClicksRight",
     {{VK_D}, {VK_MENU}},
     0,
     {kDown, kRightDown, MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTUP},
     false},
    {"SpaceWithoutDragStillClicks", {{VK_SPACE}}, 0, {kDown, kUp}, false},
    {"CtrlAloneStillClicksMiddle",
     {{VK_CONTROL}},
     0,
     {kMiddleDown, MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MIDDLEUP},
     false},
};

class PrecisionKeyTable : public PrecisionTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PrecisionKeyTable, ActsOnceWhenFirstSeenAndOnRepeats) {
  Load();
  int copies = 0;
  for (const Keys& keys : GetParam().ticks) {
    Tick(keys);
    // Overwritten every tick with the running total of clipboard writes, so after the loop it
    // holds the count for the whole case.
    copies = static_cast<int>(fake::CallsNamed("SetClipboardData").size());
  }
  EXPECT_EQ(copies, GetParam().copies);
  EXPECT_EQ(ButtonFlags(), GetParam().buttons);
  // The readout contains "#" from the colour; the copy caption does too, so "copied" rules it out.
  const bool readout =
      Caption().find('#') != std::string::npos && Caption().find("copied") == std::string::npos;
  if (GetParam().copies == 0) {
    EXPECT_EQ(readout, GetParam().readout) << Caption();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PrecisionKeyTable, ::testing::ValuesIn(kKeyCases), CaseName());

TEST_F(PrecisionTest, ReadoutShowsThePointersPixelFromThePictureAndChangesOnlyWithIt) {
  Load();
  // With the fake's cursor at 300, 200, switching the readout on shows that position and its
  // pixel.
  Tick({VK_R});
  // The picture VIEW shows is the one drawn around 300, 200.
  EXPECT_EQ(Caption(), "Lorvex! " + Position(300, 200) + " " + Hex(fake::PatternPixel(300, 200)));
  // The pixel is read from VIEW's picture, not from the desktop again.
  for (const fake::Call& call : fake::CallsNamed("GetPixel")) {
    // Every pixel read must use VIEW's device context.
    EXPECT_EQ(call.args[0], fake::kViewDC);
  }
  // Clears the recorded captions, so only captions set from here on count.
  fake::state().captions.clear();
  for (int i = 0; i < 5; ++i) Tick({});
  // Five idle ticks with an unchanged position must set no caption at all.
  EXPECT_TRUE(fake::state().captions.empty()) << "caption set while nothing changed";
  // The arrow moves the pointer one pixel left, 300 to 299; after the next tick exactly one
  // caption has been set.
  Tick({VK_LEFT});
  Tick({});
  EXPECT_EQ(Caption(), "Lorvex! " + Position(299, 200) + " " + Hex(fake::PatternPixel(299, 200)));
  EXPECT_EQ(fake::state().captions.size(), 1u);
  // A second R switches the readout off and leaves the bare title.
  Tick({VK_R});
  EXPECT_EQ(Caption(), "Lorvex!");
}

TEST_F(PrecisionTest, ReadoutShowsNegativePositionsLeftOfTheMainMonitor) {
  Load();
  // Puts the desktop's left edge at -1280, so a cursor at -3, -20 lies on a monitor left of the
  // main one and its negative coordinates appear unchanged in the caption.
  fake::state().virtual_left = -1280;
  fake::state().cursor = POINTAPI{-3, -20};
  Tick({});
  Tick({VK_R});
  // Off the fake's desktop the picture is black.
  EXPECT_EQ(Caption(), "Lorvex! -3, -20 #000000");
}

TEST_F(PrecisionTest, ColourAndPositionGoToTheClipboardAndTheCaptionForAMoment) {
  Load();
  Tick({VK_C});
  const std::string colour = Hex(fake::PatternPixel(300, 200));
  EXPECT_EQ(fake::state().clipboard, Wide(colour));
  EXPECT_EQ(Caption(), "Lorvex! copied " + colour);
  // The clipboard must be closed again once the copy is done.
  EXPECT_FALSE(fake::state().clipboard_open);
  const std::vector<std::string> order{"OpenClipboard", "EmptyClipboard", "SetClipboardData",
                                       "CloseClipboard"};
  std::vector<std::string> clipboard_calls;
  // Keeps only the calls with "Clipboard" in their names, to check their order apart from every
  // other call.
  for (const std::string& name : fake::CallNames()) {
    if (name.find("Clipboard") != std::string::npos) clipboard_calls.push_back(name);
  }
  EXPECT_EQ(clipboard_calls, order);
  // The clipboard is opened for the form's window.
  EXPECT_EQ(fake::CallsNamed("OpenClipboard")[0].args[0], fake::kFormWindow);

  Tick({VK_P});
  EXPECT_EQ(fake::state().clipboard, u"300, 200");
  EXPECT_EQ(Caption(), "Lorvex! copied 300, 200");
  // 1.5 seconds of 100-millisecond ticks, then the caption is as before.
  for (int i = 0; i < 14; ++i) Tick({});
  EXPECT_EQ(Caption(), "Lorvex! copied 300, 200");
  Tick({});
  EXPECT_EQ(Caption(), "Lorvex!");
}

TEST_F(PrecisionTest, ClipboardHeldByAnotherProgramCopiesNothingAndSaysNothing) {
  Load();
  fake::state().clipboard = u"theirs";
  // Opening the clipboard fails, so nothing may be emptied, written or closed, and no copy message
  // appears.
  fake::state().clipboard_busy = true;
  Tick({VK_C});
  EXPECT_EQ(fake::state().clipboard, u"theirs");
  EXPECT_EQ(Caption(), "Lorvex!");
  EXPECT_TRUE(fake::CallsNamed("CloseClipboard").empty()) << "closed a clipboard it never opened";
}

TEST_F(PrecisionTest, DragMovesWithTheButtonHeldAndTheCaptionSaysSo) {
  Load();
  Tick({VK_D});
  // The fake counts buttons still held; one means the left press from D has not been released.
  EXPECT_EQ(fake::state().buttons_down, 1);
  EXPECT_EQ(Caption(), "Lorvex! (dragging)");
  // The keyboard comes back to VIEW after the press, as after a click.
  EXPECT_EQ(fake::CallsNamed("SetFocus").size(), 1u);
  Tick({VK_RIGHT});
  Tick({VK_RIGHT});
  Tick({VK_DOWN});
  // Each arrow tick moves the cursor once while the button stays down: 300 + 2 = 302 across and
  // 200 + 1 = 201 down.
  EXPECT_EQ(fake::CallsNamed("SetCursorPos").size(), 3u);
  EXPECT_EQ(fake::state().cursor.x, 302);
  EXPECT_EQ(fake::state().cursor.y, 201);
  EXPECT_EQ(fake::state().buttons_down, 1);
  // Space ends the drag with a release only, without a further click.
  Tick({VK_SPACE});
  EXPECT_EQ(fake::state().buttons_down, 0);
  EXPECT_EQ(Caption(), "Lorvex!");
}

TEST_F(PrecisionTest, ReadoutAndDragShareTheCaption) {
  Load();
  // R and D in the same tick: the caption carries the readout first, then " (dragging)".
  Tick({VK_R, VK_D});
  EXPECT_EQ(Caption(), "Lorvex! " + Position(300, 200) + " " + Hex(fake::PatternPixel(300, 200)) +
                           " (dragging)");
}

// Writing the keys back changes nothing in a tick in which none of these keys
// acted: the tick's calls are those it always made.
TEST_F(PrecisionTest, UnusedKeysLeaveTheTickAsItWas) {
  Load();
  Tick({VK_RIGHT});
  // Checks every call recorded after Load and a tick with only the arrow key.
  for (const std::string& name : fake::CallNames()) {
    EXPECT_TRUE(name != "SetCaption" && name != "GetPixel" && name != "SetKeyboardState" &&
                name.find("Clipboard") == std::string::npos)
        << name;
  }
  EXPECT_EQ(Caption(), "Lorvex!");
}

class PrecisionStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    // Points the program's own folder at the temporary directory, with a closing "/", so the
    // start-up reads and writes Lorvex.ini there.
    fake::state().app_path = directory_.path().string() + "/";
  }
  std::filesystem::path SettingsFile() const { return directory_.path() / "Lorvex.ini"; }
  TemporaryDirectory directory_;
};

struct EndCase {
  const char* name;
  // The keys seen in each tick of the message loop.
  std::vector<Keys> ticks;
};

// Esc, and the window closing (the loop ends by itself), with the button held.
const EndCase kEndCases[] = {
    {"EscDuringDrag", {{VK_D}, {VK_RIGHT}, {VK_ESCAPE}}},
    {"WindowClosedDuringDrag", {{VK_D}, {VK_RIGHT}}},
};

class PrecisionEnd : public PrecisionStartUp, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PrecisionEnd, TheProgramNeverEndsWithTheButtonHeld) {
  // The loop runs exactly one tick per key list, so "WindowClosedDuringDrag" ends with the button
  // still down and no key to release it.
  fake::state().keys_in_ticks = GetParam().ticks;
  fake::state().ticks_in_message_loop = static_cast<int>(GetParam().ticks.size());
  EXPECT_EQ(RunStartUpObject(), 0);
  EXPECT_EQ(fake::state().buttons_down, 0);
  // The last mouse event must be a left release.
  EXPECT_EQ(fake::CallsNamed("mouse_event").back().args[0], kUp);
}

INSTANTIATE_TEST_SUITE_P(Ends, PrecisionEnd, ::testing::ValuesIn(kEndCases), CaseName());

TEST_F(PrecisionStartUp, ReadoutSettingStartsItOnAndIsNeverWrittenBack) {
  const std::string file = "[System]\nReadout=1\nIntervalTime=100\nZoomRate=8\nViewSize=16\n";
  WriteFile(SettingsFile(), file);
  fake::state().ticks_in_message_loop = 3;
  // The loop runs three ticks; R in the last one switches the readout off.
  fake::state().keys_in_ticks = {{}, {}, {VK_R}};  // turned off: still not written
  EXPECT_EQ(RunStartUpObject(), 0);
  // The file must be unchanged byte for byte, even though the readout was switched off.
  EXPECT_EQ(ReadFile(SettingsFile()), file);
  ASSERT_FALSE(fake::state().captions.empty());
  // rfind at position 0 checks that the first caption starts with the readout at 0, 0.
  EXPECT_EQ(fake::state().captions.front().rfind("Lorvex! 0, 0 #", 0), 0u)
      << fake::state().captions.front();
  EXPECT_EQ(fake::state().captions.back(), "Lorvex!");
}

TEST_F(PrecisionStartUp, WithoutTheSettingTheFileAndCaptionAreAsBefore) {
  fake::state().ticks_in_message_loop = 3;
  fake::state().keys_in_ticks = {{VK_R}, {VK_R}, {}};
  EXPECT_EQ(RunStartUpObject(), 0);
  // The settings written at the end contain no Readout key, even after R toggled twice.
  EXPECT_EQ(ReadFile(SettingsFile()), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
}

}  // namespace
}  // namespace lorvex::testing
