// Lorvex's Wayland build as a user meets it on a GNOME session: the desktop's
// consent dialog, its settings file, its window, its picture of the desktop
// (native Wayland windows showing the test pattern), its keys and clicks, its
// reports, beyond the cases every desktop shares (../every_desktop_test.cpp);
// each case has a session of its own.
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
#include "lorvex_on_wayland.h"

namespace lorvex::e2e::wayland {
namespace {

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

// ---- Reports --------------------------------------------------------------------------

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
