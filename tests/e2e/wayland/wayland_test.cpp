// Lorvex's Wayland build as a user meets it on a GNOME session: the desktop's
// consent dialog, its settings file, its window, its picture of the desktop
// (native Wayland windows showing the test pattern), its keys and clicks, its
// reports. The same cases as the X11 suite where they apply; each case has a
// session of its own.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <signal.h>

#include <memory>
#include <set>
#include <sstream>

#include "../harness.h"
#include "bus.h"
#include "consent.h"
#include "pattern_window.h"
#include "program.h"
#include "screen.h"
#include "session.h"
#include "view.h"

namespace lorvex::e2e::wayland {
namespace {

std::string Text(std::optional<Point> p) {
  return p ? std::to_string(p->x) + "," + std::to_string(p->y) : std::string("unknown");
}

class LorvexOnWayland : public ::testing::Test {
 protected:
  explicit LorvexOnWayland(SessionOptions options = {})
      : session_(std::move(options)), screen_(session_), windows_(session_) {
    screen_.SetRepaint([this] { windows_.Repaint(); });
  }

  std::filesystem::path SettingsPath() const { return SettingsFile(directory_); }
  void WriteSettings(const std::vector<std::string>& lines) {
    WriteFile(SettingsPath(), Lines(lines, "\n"));
  }
  bool SessionUp() const { return session_.ok() && screen_.ok() && windows_.ok(); }
  void SetUp() override {
    RecordProperty("session_start_ms", static_cast<int>(session_.start_seconds() * 1000));
  }

  // Starts lorvex (the settings as they are), agrees in the desktop's
  // dialog and finds the picture; false, with a failure, if any step fails.
  bool Start(Layout layout = Layout{}, Answer answer = Answer::kShare,
             const std::vector<std::string>& extra_environment = {}) {
    layout_ = layout;
    if (!SessionUp()) return false;
    std::vector<std::string> environment = ProgramEnvironment(session_, directory_);
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    // Each start here is a first start, with the dialog, also where the
    // portal keeps a restore token (remote desktop version 2).
    ForgetRestoreToken(directory_);
    running_ = std::make_unique<RunningProgram>(LauncherProgram(), directory_, "", environment);
    const std::string answered =
        AnswerConsentDialog(session_, screen_, answer, FailureShot("consent"));
    EXPECT_EQ(answered, "") << "standard error:\n" << running_->Stderr();
    if (!answered.empty() || answer == Answer::kCancel) return answered.empty();
    return Locate();
  }

  // With a short interval, so ticks come quickly.
  bool StartWith(Layout layout = Layout{}, int interval = 20) {
    WriteSettings({"[System]", "IntervalTime=" + std::to_string(interval),
                   "ZoomRate=" + std::to_string(layout.zoom),
                   "ViewSize=" + std::to_string(layout.view_size)});
    return Start(layout);
  }

  // Puts the pointer where the picture cannot show the window itself, and
  // finds the picture on the screen.
  bool Locate() {
    view_ = std::make_unique<View>(screen_, layout_);
    const Point first{700, 600};
    if (!PutPointer(first)) return false;
    std::string why;
    const bool found = view_->Locate(first, why, FailureShot("view"));
    EXPECT_TRUE(found) << why << "\nstandard error:\n" << running_->Stderr();
    return found;
  }

  // Moves the pointer as a person would (the harness, not Lorvex) and waits
  // until the desktop has it there.
  bool PutPointer(Point to) {
    EXPECT_TRUE(session_.MovePointer(to.x, to.y));
    const bool there = WaitFor([&] { return screen_.Pointer() == to; });
    EXPECT_TRUE(there) << "the pointer went to " << Text(screen_.Pointer()) << ", not " << to.x
                       << "," << to.y;
    return there;
  }

  // A point well away from Lorvex's window, so the picture never shows itself.
  Point AwayFromWindow() const {
    const Area w = view_->window();
    const int width = screen_width(), height = screen_height();
    const int x = w.x + w.width / 2 < width / 2 ? width * 3 / 4 : width / 4;
    const int y = w.y + w.height / 2 < height / 2 ? height * 3 / 4 : height / 4;
    return {x, y};
  }
  int screen_width() const {
    int right = 0;
    for (const Monitor& m : session_.monitors()) right = std::max(right, m.x + m.width);
    return right;
  }
  int screen_height() const {
    int bottom = 0;
    for (const Monitor& m : session_.monitors()) bottom = std::max(bottom, m.y + m.height);
    return bottom;
  }

  Session session_;
  Screen screen_;
  PatternWindows windows_;
  TestDirectory directory_;
  Layout layout_;
  std::unique_ptr<RunningProgram> running_;
  std::unique_ptr<View> view_;
};

// ---- Settings file ------------------------------------------------------------

TEST_F(LorvexOnWayland, FirstStartWritesTheSettingsFileBesideTheExecutable) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(ReadFile(SettingsPath()),
            Lines({"[System]", "IntervalTime=100", "ZoomRate=8", "ViewSize=16"}, "\n"));
}

// ---- The window -------------------------------------------------------------------

// The caption and app id as the program gives them to the compositor (the
// title bar shows the caption), and the client area as it shows on the
// screen: VIEW and 7 pixels on each side, of one colour up to its edge.
TEST_F(LorvexOnWayland, WindowHasItsCaptionAndClientSize) {
  // libdecor's frame keeps its content at least as wide as its title bar's
  // buttons (128 pixels with Debian 12's libdecor, whatever minimum the
  // program sets): a smaller layout gets a wider client area, the view in
  // place at its top left all the same. Where the layout is the larger, the
  // client area is exactly its size.
  const struct {
    Layout layout;
    int client;
    bool frame_may_widen;
  } cases[] = {{{8, 16}, 266, false}, {{4, 8}, 78, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("ZoomRate " + std::to_string(c.layout.zoom) + " ViewSize " +
                 std::to_string(c.layout.view_size));
    WriteSettings({"[System]", "ZoomRate=" + std::to_string(c.layout.zoom),
                   "ViewSize=" + std::to_string(c.layout.view_size)});
    // What the compositor is told shows in the protocol log.
    ASSERT_TRUE(Start(c.layout, Answer::kShare, {"WAYLAND_DEBUG=client"}));
    const std::string protocol = running_->Stderr();
    EXPECT_NE(protocol.find(".set_title(\"Lorvex!\")"), std::string::npos)
        << "no set_title(\"Lorvex!\") in the protocol log";
    EXPECT_NE(protocol.find(".set_app_id(\"lorvex\")"), std::string::npos)
        << "no set_app_id(\"lorvex\") in the protocol log";
    const Image image = screen_.Shot();
    const Point corner{view_->origin().x - kPictureOrigin, view_->origin().y - kPictureOrigin};
    const std::uint32_t face = image.at(corner.x, corner.y);
    int width = 0, height = 0;
    while (corner.x + width < image.width && image.at(corner.x + width, corner.y) == face) ++width;
    while (corner.y + height < image.height && image.at(corner.x, corner.y + height) == face) {
      ++height;
    }
    if (c.frame_may_widen) {
      EXPECT_GE(width, c.client);
      EXPECT_GE(height, c.client);
    } else {
      EXPECT_EQ(width, c.client);
      EXPECT_EQ(height, c.client);
    }
    EXPECT_NE(image.at(corner.x - 1, corner.y), face) << "the client area goes on to the left";
    EXPECT_NE(image.at(corner.x, corner.y - 1), face) << "the client area goes on upwards";
    const std::string before = screen_.Describe();
    running_.reset();
    Image last;
    const bool gone = WaitFor([&] {
      last = screen_.Shot();
      return OverPattern(last).width == 0;
    });
    if (!gone) last.Save(FailureShot("stayed"));
    ASSERT_TRUE(gone) << "the window stayed after the program ended (" << FailureShot("stayed")
                      << "); the harness's streams before: " << before
                      << "after: " << screen_.Describe() << "; mutter "
                      << (session_.CompositorRunning() ? "runs" : "ended") << ", its log:\n"
                      << session_.CompositorLog();
  }
}

// ---- The picture -------------------------------------------------------------------

TEST_F(LorvexOnWayland, PictureShowsTheDesktopAroundThePointerBlockForBlock) {
  ASSERT_TRUE(StartWith());
  const Point pointer = AwayFromWindow();
  ASSERT_TRUE(PutPointer(pointer));
  EXPECT_EQ(view_->WaitForDesktop(pointer), "");
  // The outline frames the pointer's pixel in one colour, a new one each tick.
  std::set<std::uint32_t> colours;
  EXPECT_TRUE(WaitFor([&] {
    if (auto colour = view_->OutlineColour(screen_.Shot())) colours.insert(*colour);
    return colours.size() >= 3;
  })) << "outline colours seen: "
      << colours.size();
}

TEST_F(LorvexOnWayland, PictureIsBlackBeyondTheScreenEdge) {
  ASSERT_TRUE(StartWith());
  const Point away = AwayFromWindow();
  const Point corner{away.x < screen_width() / 2 ? 0 : screen_width() - 1,
                     away.y < screen_height() / 2 ? 0 : screen_height() - 1};
  ASSERT_TRUE(PutPointer(corner));
  EXPECT_EQ(view_->WaitForDesktop(corner), "");
}

// ---- Keys ---------------------------------------------------------------------------------

struct KeyCase {
  std::vector<std::uint32_t> keys;
  Point from;
  Point to;
};

std::string Describe(const KeyCase& c) {
  std::string text;
  for (std::uint32_t key : c.keys) text += std::to_string(key) + " ";
  return text + "from " + std::to_string(c.from.x) + "," + std::to_string(c.from.y);
}

// Taps each chord from its point (which the picture must show first: the
// program sees the pointer only through the desktop) and expects the pointer
// at its target on the desktop and in the pattern window's log, also over the
// next ticks (a tap counts once).
void ExpectTaps(LorvexOnWayland& test, Session& session, Screen& screen, PatternWindows& windows,
                View& view, const std::vector<KeyCase>& cases);

TEST_F(LorvexOnWayland, KeysMoveThePointerOneStepPerTapWithinTheScreen) {
  ASSERT_TRUE(StartWith());
  const int right = screen_width() - 1, bottom = screen_height() - 1;
  const Point mid = AwayFromWindow();
  const std::vector<KeyCase> cases = {
      {{XKB_KEY_Right}, mid, {mid.x + 1, mid.y}},
      {{XKB_KEY_Left}, mid, {mid.x - 1, mid.y}},
      {{XKB_KEY_Up}, mid, {mid.x, mid.y - 1}},
      {{XKB_KEY_Down}, mid, {mid.x, mid.y + 1}},
      {{XKB_KEY_KP_Up}, mid, {mid.x, mid.y - 1}},  // keypad 8, Num Lock off
      {{XKB_KEY_KP_Right}, mid, {mid.x + 1, mid.y}},
      {{XKB_KEY_KP_Down}, mid, {mid.x, mid.y + 1}},
      {{XKB_KEY_KP_Left}, mid, {mid.x - 1, mid.y}},
      {{XKB_KEY_Shift_L, XKB_KEY_Right}, mid, {mid.x + 16, mid.y}},
      {{XKB_KEY_Shift_R, XKB_KEY_KP_Up}, mid, {mid.x, mid.y - 16}},
      {{XKB_KEY_Right}, {right - 1, mid.y}, {right, mid.y}},
      {{XKB_KEY_Down}, {mid.x, bottom - 1}, {mid.x, bottom}},
      {{XKB_KEY_Shift_L, XKB_KEY_Right}, {right - 3, mid.y}, {right, mid.y}},
      {{XKB_KEY_Shift_L, XKB_KEY_Down}, {mid.x, bottom - 3}, {mid.x, bottom}},
  };
  ExpectTaps(*this, session_, screen_, windows_, *view_, cases);
}

void ExpectTaps(LorvexOnWayland&, Session& session, Screen& screen, PatternWindows& windows,
                View& view, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    ASSERT_TRUE(session.MovePointer(c.from.x, c.from.y));
    ASSERT_TRUE(WaitFor([&] { return screen.Pointer() == c.from; }));
    ASSERT_EQ(view.WaitForDesktop(c.from), "") << "the program does not see the pointer there";
    // Modifiers go down a tick before the key, so that no tick can fall
    // between the halves of the chord.
    const std::vector<std::uint32_t> held(c.keys.begin(), c.keys.end() - 1);
    for (std::uint32_t key : held) session.Key(key, true);
    if (!held.empty()) {
      ASSERT_TRUE(view.WaitForTicks(2));
    }
    session.TapKeys({c.keys.back()});
    EXPECT_TRUE(WaitFor([&] { return screen.Pointer() == c.to; }))
        << "the pointer is at " << Text(screen.Pointer());
    for (auto key = held.rbegin(); key != held.rend(); ++key) session.Key(*key, false);
    ASSERT_TRUE(view.WaitForTicks(3));
    EXPECT_EQ(screen.Pointer(), c.to) << "at " << Text(screen.Pointer());
    windows.Update();
    EXPECT_EQ(windows.pointer(), c.to)
        << "the pattern window saw the pointer at " << Text(windows.pointer());
  }
}

struct ClickCase {
  std::uint32_t key;
  int button;  // evdev
};

// Each click from a fresh start: the clicked window (the pattern, fullscreen)
// comes to the front on GNOME, where nothing keeps Lorvex above it, and
// takes the keyboard unless Lorvex gets it back.
TEST_F(LorvexOnWayland, SpaceAltAndCtrlClickOnceAtThePointer) {
  const ClickCase cases[] = {{XKB_KEY_space, BTN_LEFT},
                             {XKB_KEY_Alt_L, BTN_RIGHT},
                             {XKB_KEY_Control_L, BTN_MIDDLE},
                             {XKB_KEY_Control_R, BTN_MIDDLE}};
  int kept_focus = 0;
  for (const ClickCase& c : cases) {
    SCOPED_TRACE("keysym " + std::to_string(c.key));
    ASSERT_TRUE(StartWith());
    const Point target = AwayFromWindow();
    ASSERT_TRUE(PutPointer(target));
    ASSERT_EQ(view_->WaitForDesktop(target), "");
    windows_.Update();
    const std::size_t before = windows_.buttons().size();
    session_.TapKeys({c.key});
    EXPECT_TRUE(WaitFor([&] {
      windows_.Update();
      return windows_.buttons().size() >= before + 2;
    })) << "what the pattern window got:\n"
        << windows_.Log();
    // Later ticks click no more: the picture's outline counts them. The
    // clicked window, once it has the keyboard, comes over the picture at a
    // moment of the desktop's choosing; then Alt+Tab brings Lorvex back
    // (Alt, down before the keys came, clicks nothing) and the count starts
    // again there.
    const View::Ticks seen = view_->WaitForTicksWhileShown(3);
    ASSERT_NE(seen, View::Ticks::kTooFew) << "the outline stopped changing colour";
    windows_.Update();
    if (!windows_.focused()) ++kept_focus;
    if (seen == View::Ticks::kCovered) {
      ASSERT_TRUE(WaitFor([&] {
        windows_.Update();
        return windows_.focused();
      })) << "the picture went, but not under the clicked window";
      session_.Key(XKB_KEY_Alt_L, true);
      session_.TapKeys({XKB_KEY_Tab});
      session_.Key(XKB_KEY_Alt_L, false);
      EXPECT_TRUE(view_->WaitForTicks(3)) << "no ticks seen after Alt+Tab";
    }
    running_.reset();
    windows_.Update();
    ASSERT_EQ(windows_.buttons().size(), before + 2) << windows_.Log();
    for (std::size_t i = 0; i < 2; ++i) {
      const ButtonEvent& b = windows_.buttons()[before + i];
      EXPECT_EQ(b.code, c.button);
      EXPECT_EQ(b.pressed, i == 0);
      EXPECT_EQ(b.x, target.x);
      EXPECT_EQ(b.y, target.y);
    }
    // The click did not move the pointer.
    EXPECT_EQ(screen_.Pointer(), target);
  }
  RecordProperty("clicks_after_which_the_pattern_window_had_no_keyboard", kept_focus);
}

// After its own click the keys go to the clicked window (mutter refuses the
// activation Lorvex asks for): its caption says so until the keys come back,
// and then says so no more.
TEST_F(LorvexOnWayland, CaptionTellsHowToGetTheKeysBackAfterItsClick) {
  const std::string hint = " (click here for the keys)\")";
  auto last_title = [&] {
    const std::string log = running_->Stderr();
    const auto at = log.rfind(".set_title(\"");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  };
  auto hinted = [&] {
    const std::string title = last_title();
    return title.size() > hint.size() &&
           title.compare(title.size() - hint.size(), hint.size(), hint) == 0;
  };
  WriteSettings({"[System]", "IntervalTime=20", "ZoomRate=8", "ViewSize=16"});
  ASSERT_TRUE(Start(Layout{}, Answer::kShare, {"WAYLAND_DEBUG=client"}));
  EXPECT_FALSE(hinted()) << last_title();
  const Point target = AwayFromWindow();
  ASSERT_TRUE(PutPointer(target));
  ASSERT_EQ(view_->WaitForDesktop(target), "");
  session_.TapKeys({XKB_KEY_space});
  ASSERT_TRUE(WaitFor([&] {
    windows_.Update();
    return windows_.buttons().size() >= 2;
  })) << windows_.Log();
  windows_.Update();
  if (!windows_.focused()) {
    // The keys stayed (a desktop that honours the activation): no hint.
    EXPECT_FALSE(hinted()) << last_title();
    return;
  }
  EXPECT_TRUE(WaitFor(hinted)) << "the last title: " << last_title();

  // Alt+Tab gives Lorvex the keys again (the clicked window, full screen,
  // now covers Lorvex's). Alt, down before the focus came, clicks nothing.
  session_.Key(XKB_KEY_Alt_L, true);
  session_.TapKeys({XKB_KEY_Tab});
  session_.Key(XKB_KEY_Alt_L, false);
  EXPECT_TRUE(WaitFor([&] { return !hinted(); })) << "the last title: " << last_title();
  session_.TapKeys({XKB_KEY_Right});
  EXPECT_TRUE(WaitFor([&] {
    return screen_.Pointer() == Point{target.x + 1, target.y};
  })) << "the keys did not come back: the pointer is at "
      << Text(screen_.Pointer());
  windows_.Update();
  EXPECT_EQ(windows_.buttons().size(), 2u) << "a click after the keys came back:\n"
                                           << windows_.Log();
}

TEST_F(LorvexOnWayland, EscEndsTheProgramWithStatus0) {
  ASSERT_TRUE(StartWith());
  session_.TapKeys({XKB_KEY_Escape});
  EXPECT_EQ(running_->WaitForExit(), 0);
}

// The pointer is shared with the mouse: a move made by someone else between a
// tick's reading of the pointer and its end must not be undone.
TEST_F(LorvexOnWayland, PointerMovedBySomeoneElseStaysWhereItWasPut) {
  ASSERT_TRUE(StartWith(Layout{}, 10));
  const Point away = AwayFromWindow();
  int undone = 0;
  std::ostringstream lost;
  for (int i = 0; i < 100; ++i) {
    const Point to{away.x - 50 + (i % 10) * 11, away.y - 50 + (i / 10) * 11};
    ASSERT_TRUE(session_.MovePointer(to.x, to.y));
    ASSERT_TRUE(WaitFor([&] { return screen_.Pointer() == to; }));
    ASSERT_TRUE(view_->WaitForTicks(2));
    const std::optional<Point> now = screen_.Pointer();
    if (now == to) continue;
    ++undone;
    lost << " " << to.x << "," << to.y << " became " << Text(now) << ";";
  }
  EXPECT_EQ(undone, 0) << "moves undone of 100:" << lost.str();
}

// ---- Reports --------------------------------------------------------------------------

// Settings come before the desktop is asked: a bad one ends the program with
// its report before any dialog.
TEST_F(LorvexOnWayland, BadSettingEndsWithTheReportAndLeavesTheFile) {
  ASSERT_TRUE(SessionUp());
  for (const BadSetting& c : BadSettings()) {
    SCOPED_TRACE(c.line);
    WriteSettings(SettingsWith(c));
    const std::string before = ReadFile(SettingsPath());
    RunningProgram running(LauncherProgram(), directory_, "",
                           ProgramEnvironment(session_, directory_));
    EXPECT_EQ(running.WaitForExit(), 1);
    EXPECT_NE(running.Stderr().find(c.reported), std::string::npos) << running.Stderr();
    EXPECT_EQ(ReadFile(SettingsPath()), before);
    EXPECT_FALSE(ConsentDialogShown(screen_.Shot())) << "the desktop was asked all the same";
  }
}

TEST_F(LorvexOnWayland, CancelledDialogEndsWithTheReportAndStatus1) {
  ASSERT_TRUE(Start(Layout{}, Answer::kCancel));
  EXPECT_EQ(running_->WaitForExit(), 1);
  const std::string report = running_->Stderr();
  EXPECT_NE(report.find("Lorvex"), std::string::npos) << report;
  EXPECT_GT(report.size(), 20u) << "no report on standard error";
  // It says what happened and what to do, as permission denied.
  EXPECT_NE(report.find("cancelled"), std::string::npos) << report;
  EXPECT_NE(report.find("start Lorvex again"), std::string::npos) << report;
  EXPECT_NE(report.find("(run-time error 70)"), std::string::npos) << report;
}

// The portal's remote desktop keeps a restore token only from version 2:
// then a second start needs no dialog; before, every start asks.
TEST_F(LorvexOnWayland, SecondStartAsksAgainUnlessThePortalCanPersist) {
  ASSERT_TRUE(StartWith());
  Bus bus(session_.bus_address());
  GVariant* reply =
      bus.Call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
               "org.freedesktop.DBus.Properties", "Get",
               g_variant_new("(ss)", "org.freedesktop.portal.RemoteDesktop", "version"), "(v)");
  ASSERT_NE(reply, nullptr) << bus.error();
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  const std::uint32_t version = g_variant_get_uint32(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  RecordProperty("portal_remote_desktop_version", static_cast<int>(version));
  session_.TapKeys({XKB_KEY_Escape});
  ASSERT_EQ(running_->WaitForExit(), 0);
  // The token is the user's alone: it lets any program of theirs skip the dialog.
  const std::filesystem::path token = RestoreTokenFile(directory_);
  if (version >= 2) {
    struct stat status {};
    ASSERT_EQ(stat(token.c_str(), &status), 0) << "no restore token in " << token;
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u) << token;
    EXPECT_GT(status.st_size, 0) << token;
  } else {
    EXPECT_FALSE(std::filesystem::exists(token)) << "a token kept from a portal that cannot use it";
  }

  running_ = std::make_unique<RunningProgram>(LauncherProgram(), directory_, "",
                                              ProgramEnvironment(session_, directory_));
  if (version >= 2) {
    EXPECT_TRUE(Locate()) << "a second start with the restore token still needs the dialog";
    EXPECT_FALSE(ConsentDialogShown(screen_.Shot()));
  } else {
    EXPECT_EQ(AnswerConsentDialog(session_, screen_, Answer::kShare, FailureShot("again")), "")
        << "remote desktop version " << version << " cannot persist: the dialog must come again";
    EXPECT_TRUE(Locate());
  }
}

// ---- Two monitors -------------------------------------------------------------------

class LorvexOnTwoMonitors : public LorvexOnWayland {
 protected:
  LorvexOnTwoMonitors() : LorvexOnWayland(SessionOptions{{"1024x768", "1024x768"}}) {}
};

TEST_F(LorvexOnTwoMonitors, KeysReachEveryMonitorAndThePictureFollows) {
  ASSERT_TRUE(StartWith());
  ASSERT_EQ(session_.monitors().size(), 2u);
  const Monitor& second = session_.monitors()[1];
  const int boundary = second.x;  // the second monitor's first column
  const int right = screen_width() - 1, bottom = screen_height() - 1;
  const int y = 500;
  ExpectTaps(
      *this, session_, screen_, windows_, *view_,
      {{{XKB_KEY_Right}, {boundary + 476, y}, {boundary + 477, y}},
       {{XKB_KEY_Right}, {boundary - 1, y}, {boundary, y}},
       {{XKB_KEY_Left}, {boundary, y}, {boundary - 1, y}},
       {{XKB_KEY_Shift_L, XKB_KEY_Right}, {boundary - 8, y}, {boundary + 8, y}},
       {{XKB_KEY_Right}, {right - 1, y}, {right, y}},
       {{XKB_KEY_Shift_L, XKB_KEY_Down}, {boundary + 476, bottom - 7}, {boundary + 476, bottom}}});
  // The picture over the boundary: half of it from each monitor.
  const Point over{boundary, 600};
  ASSERT_TRUE(PutPointer(over));
  EXPECT_EQ(view_->WaitForDesktop(over), "");
}

// ---- A monitor plugged in while Lorvex runs -----------------------------------------

class LorvexWithAMonitorPluggedIn : public LorvexOnWayland {
 protected:
  LorvexWithAMonitorPluggedIn() : LorvexOnWayland(SessionOptions{{"1024x768"}, false, true}) {}
};

// A monitor that comes while Lorvex runs (a projector attached): its keys
// reach it as they reach the others. Disabled (ctest lists it as such) until
// the harness reads the pointer on the plugged-in monitor: mutter adds the
// monitor, takes the harness's move onto it, but the harness's stream of it
// has shown no cursor position yet, so the case cannot tell what Lorvex does.
TEST_F(LorvexWithAMonitorPluggedIn, DISABLED_KeysReachTheNewMonitor) {
  ASSERT_TRUE(StartWith());
  const std::unique_ptr<Screen> added = session_.PlugInMonitor();
  ASSERT_TRUE(added && added->ok());
  const Monitor& monitor = session_.monitors().back();
  const Point on{monitor.x + 100, monitor.y + 100};
  ASSERT_TRUE(session_.MovePointer(on.x, on.y));
  ASSERT_TRUE(WaitFor([&] { return added->Pointer() == on; }))
      << "the pointer is not on the new monitor: " << Text(added->Pointer());
  ASSERT_TRUE(view_->WaitForTicks(3));
  session_.TapKeys({XKB_KEY_Right});
  EXPECT_TRUE(WaitFor([&] {
    return added->Pointer() == Point{on.x + 1, on.y};
  })) << "a tap of Right on the monitor plugged in after the start left the pointer at "
      << Text(added->Pointer()) << "; standard error:\n"
      << running_->Stderr();
}

// ---- The portal ends ----------------------------------------------------------------

// The pid of the bus name's owner, or -1.
int OwnerPid(Bus& bus, const char* name) {
  GVariant* reply =
      bus.Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
  if (reply == nullptr) return -1;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<int>(pid);
}

// The portal killed in a drag (the front end every desktop shares, or
// GNOME's own back end): Lorvex ends with the report and status 1, and the
// button it held is let go.
TEST_F(LorvexOnWayland, PortalGoneInADragEndsWithTheReportAndTheButtonUp) {
  for (const char* portal :
       {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.gnome"}) {
    SCOPED_TRACE(portal);
    ASSERT_TRUE(StartWith());
    const Point target = AwayFromWindow();
    ASSERT_TRUE(PutPointer(target));
    ASSERT_EQ(view_->WaitForDesktop(target), "");
    windows_.Update();
    const std::size_t before = windows_.buttons().size();
    session_.TapKeys({XKB_KEY_d});
    ASSERT_TRUE(WaitFor([&] {
      windows_.Update();
      return windows_.buttons().size() > before;
    })) << "no press from D:\n"
        << windows_.Log();
    Bus bus(session_.bus_address());
    const int pid = OwnerPid(bus, portal);
    ASSERT_GT(pid, 0) << bus.error();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(running_->WaitForExit(), 1) << running_->Stderr();
    EXPECT_NE(running_->Stderr().find("start Lorvex again"), std::string::npos)
        << running_->Stderr();
    EXPECT_TRUE(WaitFor([&] {
      windows_.Update();
      return !windows_.buttons().empty() && windows_.buttons().back().code == BTN_LEFT &&
             !windows_.buttons().back().pressed;
    })) << "the left button stays down; the pattern window got:\n"
        << windows_.Log();
    running_.reset();
  }
}

// The monitor under the pointer goes (a projector unplugged). The keys never
// go dead: either the session goes on and they move the pointer from where
// Lorvex last knew it, brought onto the monitors that are left, or the
// desktop ends the session (GNOME 43's portal does when a shared monitor
// goes) and Lorvex ends with the report.
TEST_F(LorvexOnWayland, KeysKeepWorkingWhenTheMonitorUnderThePointerGoes) {
  ASSERT_TRUE(SessionUp());
  std::unique_ptr<Screen> added = session_.PlugInRemovableMonitor();
  ASSERT_TRUE(added && added->ok());
  ASSERT_TRUE(StartWith());
  const Monitor first = session_.monitors().front();
  const Monitor second = session_.monitors().back();
  ASSERT_EQ(second.x, first.x + first.width) << "the monitors are not side by side";
  // Lorvex takes the pointer over the edge onto the second monitor.
  const Point edge{first.x + first.width - 1, 300};
  ASSERT_TRUE(PutPointer(edge));
  ASSERT_TRUE(view_->WaitForTicks(3));
  session_.TapKeys({XKB_KEY_Right});
  ASSERT_TRUE(WaitFor([&] {
    return added->Pointer() == Point{second.x, edge.y};
  })) << "Lorvex did not take the pointer onto the second monitor: "
      << Text(added->Pointer());
  // One more step there, so that where the desktop puts it differs from
  // where the first monitor last saw it.
  ASSERT_TRUE(view_->WaitForTicks(3));
  session_.TapKeys({XKB_KEY_Down});
  ASSERT_TRUE(WaitFor([&] {
    return added->Pointer() == Point{second.x, edge.y + 1};
  })) << "at "
      << Text(added->Pointer());
  ASSERT_TRUE(view_->WaitForTicks(3));
  ASSERT_TRUE(session_.UnplugMonitor(std::move(added)));
  // Whether the desktop tells where it put the pointer (mutter 43 does: the
  // nearest point of the monitor left).
  const bool told = WaitFor([&] { return screen_.Pointer() == Point{edge.x, edge.y + 1}; });
  RecordProperty("cursor_update_after_the_monitor_went", told ? "yes" : "no");
  RecordProperty("pointer_after_the_monitor_went", Text(screen_.Pointer()));
  const bool ended = WaitFor([&] { return !running_->running(); });
  RecordProperty("session_ended_with_the_monitor", ended ? "yes" : "no");
  if (ended) {
    EXPECT_EQ(running_->WaitForExit(), 1);
    EXPECT_NE(running_->Stderr().find("start Lorvex again"), std::string::npos)
        << running_->Stderr();
    return;
  }
  session_.TapKeys({XKB_KEY_Left});
  EXPECT_TRUE(WaitFor([&] {
    return screen_.Pointer() == Point{edge.x - 1, edge.y};
  })) << "a tap of Left after the monitor went left the pointer at "
      << Text(screen_.Pointer()) << "; standard error:\n"
      << running_->Stderr();
  session_.TapKeys({XKB_KEY_Up});
  EXPECT_TRUE(WaitFor([&] {
    return screen_.Pointer() == Point{edge.x - 1, edge.y - 1};
  })) << "a second tap (Up) left the pointer at "
      << Text(screen_.Pointer());
}

// A view larger than this backend can draw at every tick (it redraws the
// picture whole into a window buffer the compositor copies) is refused at
// start, before the desktop is asked, with the layout's report naming what
// would fit; a view it takes still ends with Esc.
TEST_F(LorvexOnWayland, AViewTooLargeToCarryIsRefusedAtStart) {
  ASSERT_TRUE(SessionUp());
  WriteSettings({"[System]", "IntervalTime=100", "ZoomRate=11585", "ViewSize=1"});
  {
    RunningProgram running(LauncherProgram(), directory_, "",
                           ProgramEnvironment(session_, directory_));
    EXPECT_EQ(running.WaitForExit(), 1);
    EXPECT_NE(running.Stderr().find("Out of memory"), std::string::npos) << running.Stderr();
    EXPECT_NE(running.Stderr().find("with ViewSize 1, ZoomRate may be -2 to 4096"),
              std::string::npos)
        << running.Stderr();
    EXPECT_FALSE(ConsentDialogShown(screen_.Shot())) << "the desktop was asked all the same";
  }
  // The largest it takes, far larger than the screen: shown, and Esc ends it.
  WriteSettings({"[System]", "IntervalTime=100", "ZoomRate=4096", "ViewSize=1"});
  RunningProgram largest(LauncherProgram(), directory_, "",
                         ProgramEnvironment(session_, directory_));
  ASSERT_EQ(AnswerConsentDialog(session_, screen_, Answer::kShare, FailureShot("largest")), "")
      << largest.Stderr();
  // Esc again until it ends: the window may not have the keyboard yet.
  EXPECT_TRUE(WaitFor([&] {
    session_.TapKeys({XKB_KEY_Escape});
    return !largest.running();
  })) << largest.Stderr();
  EXPECT_EQ(largest.WaitForExit(), 0);
}

}  // namespace
}  // namespace lorvex::e2e::wayland
