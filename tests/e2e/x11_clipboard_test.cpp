// The copy keys on X: the text in CLIPBOARD and PRIMARY as other clients read
// it, handed to a clipboard manager at the end, and the keys found by their
// place on a layout without Latin letters.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <memory>
#include <string>

#include "harness.h"
#include "picture.h"
#include "selection.h"

namespace lorvex::e2e {
namespace {

std::string Hex(Point p) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", PatternAt(p.x, p.y));
  return text;
}

class Clipboard : public ::testing::Test {
 protected:
  bool Start() {
    if (!server_.ok()) return false;
    PaintRootPattern(display());
    WriteFile(directory_.app() / "Lorvex.ini",
              Lines({"[System]", "IntervalTime=20", "ZoomRate=4", "ViewSize=8"}, "\n"));
    lorvex_ = std::make_unique<RunningProgram>(X11Program(), directory_, server_.name());
    window_ = WaitForWindow(display(), "Lorvex!");
    EXPECT_NE(window_, 0u) << lorvex_->Stderr();
    return window_ != 0 && WaitForFocus(display(), window_) &&
           viewer().MovePointerAndSettle(kPoint);
  }
  Display* display() const { return server_.display(); }
  Viewer viewer() const { return Viewer(display(), window_, Layout{4, 8}); }
  // Taps the keys and waits for the caption that tells of the copy.
  bool Copy(const std::vector<std::string>& keys, const std::string& text) {
    TapKeys(display(), keys);
    return CaptionTells(text);
  }
  bool CaptionTells(const std::string& text) {
    const std::string caption = "Lorvex! copied " + text;
    const bool shown = WaitFor([&] { return WindowTitle(display(), window_) == caption; });
    EXPECT_TRUE(shown) << "the caption is \"" << WindowTitle(display(), window_) << "\"";
    return shown;
  }
  void ExpectSelectionsHold(const std::string& text) {
    for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
      for (const char* target : {"UTF8_STRING", "STRING", "TEXT"}) {
        SCOPED_TRACE(std::string(selection) + " as " + target);
        const auto value = ReadSelection(server_.name(), selection, target);
        ASSERT_TRUE(value.has_value()) << "refused";
        EXPECT_EQ(value->bytes, text);
        EXPECT_EQ(value->type, std::string(target) == "UTF8_STRING" ? "UTF8_STRING" : "STRING");
      }
      const auto offered = SelectionTargets(server_.name(), selection);
      for (const char* target : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"}) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), target), offered.end())
            << selection << " does not offer " << target;
      }
    }
  }

  static constexpr Point kPoint{700, 550};
  XServer server_;
  TestDirectory directory_;
  std::unique_ptr<RunningProgram> lorvex_;
  Window window_ = 0;
};

TEST_F(Clipboard, ColourAndPositionAreTextForEveryOtherClient) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(kPoint)));
  ExpectSelectionsHold(Hex(kPoint));
  ASSERT_TRUE(Copy({"p"}, "700, 550"));
  ExpectSelectionsHold("700, 550");
  // Shift does not change the key.
  ASSERT_TRUE(viewer().MovePointerAndSettle({701, 550}));
  ASSERT_TRUE(Copy({"Shift_L", "c"}, Hex({701, 550})));
  ExpectSelectionsHold(Hex({701, 550}));
}

// Alt and C together copy and make no right click; Alt alone still clicks.
// Disabled: under a loaded machine (the sanitized build beside other
// builds) the copy's caption was not seen in 2 of about 30 runs, even with the
// program stopped while both keys are typed; the cause is not found yet. The
// unit tests hold the rule itself; run this with
// --gtest_also_run_disabled_tests.
TEST_F(Clipboard, DISABLED_AltWithCopyIsACopyAndNoRightClick) {
  ASSERT_TRUE(Start());
  ClickRecorder recorder(display(), {kPoint.x - 50, kPoint.y - 50, 100, 100});
  // The rule is for Alt going down in the same tick as C: the program is
  // stopped while both are typed, so no tick can fall between them.
  lorvex_->Pause();
  TapKeys(display(), {"Alt_L", "c"});
  lorvex_->Resume();
  ASSERT_TRUE(CaptionTells(Hex(kPoint)));
  ExpectSelectionsHold(Hex(kPoint));
  ASSERT_TRUE(viewer().WaitForTicks(5));
  recorder.Update();
  EXPECT_EQ(recorder.presses(3), 0) << "Alt with C clicked right";
  TapKeys(display(), {"Alt_L"});
  EXPECT_TRUE(WaitFor([&] {
    recorder.Update();
    return recorder.presses(3) == 1;
  })) << "Alt alone no longer clicks right";
}

// After the program has ended, a clipboard manager holds the copied text.
TEST_F(Clipboard, ACopyOutlivesTheProgramWhereAClipboardManagerRuns) {
  ClipboardManager manager(server_.name());
  ASSERT_TRUE(manager.ready()) << "the stand-in did not get CLIPBOARD_MANAGER";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(kPoint)));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  EXPECT_EQ(manager.saves(), 1);
  const auto value = ReadSelection(server_.name(), "CLIPBOARD", "UTF8_STRING");
  ASSERT_TRUE(value.has_value()) << "nobody holds the clipboard";
  EXPECT_EQ(value->bytes, Hex(kPoint));
}

// Without a manager the text goes with the program, and it ends at once.
TEST_F(Clipboard, WithoutAClipboardManagerTheProgramEndsAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(kPoint)));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  EXPECT_FALSE(ReadSelection(server_.name(), "CLIPBOARD", "UTF8_STRING").has_value());
}

// On a Russian layout the keys in the places of R, C and P act as those
// letters do, as Windows' virtual-key codes make them.
TEST_F(Clipboard, KeysActByTheirPlaceOnALayoutWithoutLatinLetters) {
  ASSERT_TRUE(Start());
  const struct {
    KeySym latin, cyrillic;
  } kPlaces[3] = {{XK_r, XK_Cyrillic_ka}, {XK_c, XK_Cyrillic_es}, {XK_p, XK_Cyrillic_ze}};
  KeyCode codes[3] = {};
  for (int i = 0; i < 3; ++i) {
    codes[i] = XKeysymToKeycode(display(), kPlaces[i].latin);
    ASSERT_NE(codes[i], 0);
    KeySym only[2] = {kPlaces[i].cyrillic, kPlaces[i].cyrillic + 0x20};  // lower and upper case
    XChangeKeyboardMapping(display(), codes[i], 2, only, 1);
  }
  XSync(display(), False);
  ASSERT_TRUE(viewer().WaitForTicks(3));
  // By key code: this connection's own idea of the keysyms is the old one.
  auto tap = [&](KeyCode code) {
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
  };
  tap(codes[1]);
  ASSERT_TRUE(CaptionTells(Hex(kPoint)));
  tap(codes[2]);
  ASSERT_TRUE(CaptionTells("700, 550"));
  tap(codes[0]);
  const std::string readout = "Lorvex! 700, 550 " + Hex(kPoint);
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == readout; }))
      << WindowTitle(display(), window_);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Any client can make the owner's answers fail: a requestor that destroys
// its window before the answer comes is not news, and another failure is
// told once and counted, so that the session's log does not fill up.
TEST_F(Clipboard, FailedAnswersToOtherClientsDoNotFloodStandardError) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(kPoint)));
  Display* d = display();
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom multiple = XInternAtom(d, "MULTIPLE", False);
  const Atom property = XInternAtom(d, "_LORVEX_TEST_ANSWER", False);
  constexpr int kVanished = 2000;
  for (int i = 0; i < kVanished; ++i) {
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, clipboard, XInternAtom(d, "UTF8_STRING", False), property, gone,
                      CurrentTime);
    XDestroyWindow(d, gone);
  }
  // MULTIPLE names its own properties: one that is no atom fails the answer.
  const Window asker = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom pair[2] = {XInternAtom(d, "TARGETS", False), 0x3FFFFFF0};
  constexpr int kBroken = 50;
  for (int i = 0; i < kBroken; ++i) {
    XChangeProperty(d, asker, property, XInternAtom(d, "ATOM_PAIR", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pair), 2);
    XConvertSelection(d, clipboard, multiple, property, asker, CurrentTime);
  }
  XSync(d, False);
  // Answered in turn: once this one is, all before it are.
  ASSERT_TRUE(ReadSelection(server_.name(), "CLIPBOARD", "UTF8_STRING").has_value());
  TapKeys(d, {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  const std::string err = lorvex_->Stderr();
  EXPECT_EQ(Count(err, "BadWindow"), 0u) << err.substr(0, 2000);
  EXPECT_EQ(Count(err, "\n"), 2u) << err.substr(0, 2000);
  EXPECT_EQ(Count(err, "X protocol error ignored: BadAtom"), 1u) << err;
  EXPECT_EQ(Count(err, "ignored " + std::to_string(kBroken) + " times in all: BadAtom"), 1u) << err;
}

}  // namespace
}  // namespace lorvex::e2e
