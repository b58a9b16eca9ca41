// Cases of the Linux build alone: no window manager, no MIT-SHM, no X
// server, and an X server that goes away.
// clang-format off
// GoogleTest before the X headers, whose macros (None, Bool) it trips on.
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "picture.h"

namespace lorvex::e2e {
namespace {

constexpr Point kAway{700, 550};  // well clear of a window placed at the top left

void WriteFastSettings(const TestDirectory& directory) {
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=20", "ZoomRate=4", "ViewSize=8"}, "\n"));
}

// Killed at any moment of its start, the program leaves the settings file as
// it was or as one of its complete writes made it (each of the three keys is
// one write, and each gives a file of the same meaning). A kill between
// naming the finished temporary file and renaming it over the settings file
// leaves that file behind; the next start that gets to the settings file
// removes it, so they never pile up.
TEST(X11Only, KilledDuringItsStartItLeavesACompleteFileAndNoTemporaryFile) {
  XServer server(/*with_window_manager=*/false);
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  const std::filesystem::path file = directory.app() / "Lorvex.ini";
  const std::string old_file = "; mine\r\n[System]\r\nZoomRate=04\r";
  const std::vector<std::string> complete = {
      old_file,
      "; mine\r\n[System]\r\nZoomRate=04\rIntervalTime=100\r\n",
      "; mine\r\n[System]\r\nZoomRate=4\rIntervalTime=100\r\n",
      "; mine\r\n[System]\r\nZoomRate=4\rIntervalTime=100\r\nViewSize=16\r\n",
  };
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.app())) {
      const std::string name = entry.path().filename().string();
      if (name != "Lorvex.ini" && name != "lorvex") names.push_back(name);
    }
    return names;
  };
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment_us(0, 40000);
  int outcomes[4] = {};
  std::size_t most_temporaries = 0;
  for (int kill = 0; kill < 200; ++kill) {
    WriteFile(file, old_file);
    const int after_us = moment_us(random);
    {
      RunningProgram running(X11Program(), directory, server.name());
      std::this_thread::sleep_for(std::chrono::microseconds(after_us));
      running.Kill();
    }
    const std::string now = ReadFile(file);
    const auto found = std::find(complete.begin(), complete.end(), now);
    ASSERT_NE(found, complete.end()) << "killed after " << after_us << " us: " << now;
    ++outcomes[found - complete.begin()];
    for (const std::string& name : temporaries()) {
      EXPECT_EQ(name.rfind(".Lorvex.ini.tmp", 0), 0u) << name << ", killed after " << after_us;
    }
    most_temporaries = std::max(most_temporaries, temporaries().size());
  }
  // A start that is not killed leaves no temporary file, its own or another's.
  WriteFile(file, old_file);
  RunningProgram running(X11Program(), directory, server.name());
  ASSERT_NE(WaitForWindow(server.display(), "Lorvex!"), 0u) << running.Stderr();
  running.Kill();
  EXPECT_EQ(ReadFile(file), complete.back());
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  std::printf("old file %d, after one write %d, two %d, all three %d; at most %zu temporary\n",
              outcomes[0], outcomes[1], outcomes[2], outcomes[3], most_temporaries);
}

// A 300-digit value once pushed the file name, the range and the error
// number off both edges of the screen.
TEST(X11Only, ErrorDialogFitsTheScreenAndStandardErrorHasTheWholeValue) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  const std::string value = std::string(295, '0') + "40000";
  WriteFile(directory.app() / "Lorvex.ini", Lines({"[System]", "ViewSize=" + value}, "\n"));
  RunningProgram running(X11Program(), directory, server.name());
  const Window dialog = WaitForWindow(server.display(), "Lorvex");
  ASSERT_NE(dialog, 0u) << running.Stderr();
  const Rect r = WindowRect(server.display(), dialog);
  EXPECT_GE(r.x, 0);
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.x + r.width, server.width()) << "the dialog is wider than the screen";
  EXPECT_LE(r.y + r.height, server.height());
  XSetInputFocus(server.display(), dialog, RevertToParent, CurrentTime);
  XSync(server.display(), False);
  EXPECT_TRUE(WaitForFocus(server.display(), dialog));
  TapKeys(server.display(), {"Return"});
  EXPECT_EQ(running.WaitForExit(), 1);
  EXPECT_NE(running.Stderr().find("ViewSize = \"" + value + "\" does not fit"), std::string::npos)
      << running.Stderr();
}

TEST(X11Only, WithoutAWindowManagerTheWindowTakesTheFocusAndWorks) {
  XServer server(/*with_window_manager=*/false);
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(server.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  EXPECT_TRUE(WaitFor([&] { return HasFocus(server.display(), window); }))
      << "the window did not take the keyboard focus itself";
  const Viewer viewer(server.display(), window, Layout{4, 8});
  ASSERT_TRUE(viewer.MovePointerAndSettle({500, 400}));
  TapKeys(server.display(), {"Right"});
  EXPECT_TRUE(WaitFor([&] { return PointerPosition(server.display()) == Point{501, 400}; }));
  TapKeys(server.display(), {"Escape"});
  EXPECT_EQ(running.WaitForExit(), 0);
}

TEST(X11Only, WindowManagerHintsGiveFrameIconAndClass) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(server.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  Display* display = server.display();

  // Motif hints: move, resize and close; a title, border and menu; no
  // minimize or maximize.
  const std::vector<unsigned long> motif = Property32(display, window, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[0] & 3, 3u) << "functions and decorations are both given";
  EXPECT_EQ(motif[1] & (1 | 8 | 16), 0u) << "no minimize or maximize function";
  EXPECT_NE(motif[1] & 32, 0u) << "close";
  EXPECT_EQ(motif[2] & (1 | 32 | 64), 0u) << "no minimize or maximize button";
  EXPECT_NE(motif[2] & 8, 0u) << "a title bar";

  // The icon: 32x32 then 16x16 ARGB, with transparent and opaque pixels.
  const std::vector<unsigned long> icon = Property32(display, window, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), 2u + 32 * 32 + 2u + 16 * 16);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  EXPECT_EQ(icon[2 + 32 * 32], 16u);
  EXPECT_EQ(icon[3 + 32 * 32], 16u);
  int transparent = 0, opaque = 0;
  for (std::size_t i = 2; i < 2 + 32 * 32; ++i) {
    const unsigned long alpha = (icon[i] >> 24) & 0xFF;
    transparent += alpha == 0 ? 1 : 0;
    opaque += alpha == 0xFF ? 1 : 0;
  }
  EXPECT_GT(transparent, 0);
  EXPECT_GT(opaque, 0);
  EXPECT_EQ(transparent + opaque, 32 * 32) << "alpha is all or nothing (16 colours)";

  XClassHint class_hint{};
  ASSERT_TRUE(XGetClassHint(display, window, &class_hint));
  EXPECT_STREQ(class_hint.res_name, "lorvex");
  EXPECT_STREQ(class_hint.res_class, "Lorvex");
  XFree(class_hint.res_name);
  XFree(class_hint.res_class);

  // The process the window belongs to, as EWMH says.
  const std::vector<unsigned long> pid = Property32(display, window, "_NET_WM_PID");
  ASSERT_EQ(pid.size(), 1u);
}

// A held Alt or Ctrl must not turn the click into a window manager's
// Alt-drag (openbox resizes on Alt + right button): the click reaches the
// window under the pointer, here an ordinary managed window.
TEST(X11Only, HeldAltStillClicksIntoAManagedWindow) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();

  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x808080;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
  const Window target =
      XCreateWindow(display, DefaultRootWindow(display), 600, 450, 300, 250, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, target, "click target");
  XMapWindow(display, target);
  XSync(display, False);
  ASSERT_NE(WaitForWindow(display, "click target"), 0u);
  const Rect where = WindowRect(display, target);
  ASSERT_TRUE(WaitForFocus(display, window));
  const Viewer viewer(display, window, Layout{4, 8});
  const Point inside{where.x + where.width / 2, where.y + where.height / 2};
  ASSERT_TRUE(viewer.MovePointerAndSettle(inside));

  const KeyCode alt = XKeysymToKeycode(display, XStringToKeysym("Alt_L"));
  XTestFakeKeyEvent(display, alt, True, CurrentTime);
  XSync(display, False);
  int presses = 0, releases = 0;
  EXPECT_TRUE(WaitFor([&] {
    XEvent event;
    while (XCheckWindowEvent(display, target, ButtonPressMask | ButtonReleaseMask, &event)) {
      if (event.xbutton.button != 3) continue;
      presses += event.type == ButtonPress ? 1 : 0;
      releases += event.type == ButtonRelease ? 1 : 0;
    }
    return releases > 0;
  })) << "the right click did not reach the window under the pointer";
  XTestFakeKeyEvent(display, alt, False, CurrentTime);
  XSync(display, False);
  EXPECT_EQ(presses, releases);
  // The click left the Alt key as the keyboard has it: up, now it is released.
  char keys[32] = {};
  XQueryKeymap(display, keys);
  EXPECT_EQ(keys[alt / 8] & (1 << (alt % 8)), 0) << "Alt is still down";
}

// Keys belong to the window: a key held when the focus leaves is up from then
// on, even though its release goes to another window.
TEST(X11Only, LosingTheFocusLetsGoOfHeldKeys) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  ASSERT_TRUE(WaitForFocus(display, window));
  const Viewer viewer(display, window, Layout{4, 8});
  ASSERT_TRUE(viewer.MovePointerAndSettle({300, 400}));

  const KeyCode right = XKeysymToKeycode(display, XStringToKeysym("Right"));
  XTestFakeKeyEvent(display, right, True, CurrentTime);
  XSync(display, False);
  // Held, it moves the pointer in every tick.
  EXPECT_TRUE(WaitFor([&] { return PointerPosition(display).x >= 303; }));

  const Window other =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 100, 200, 200, 0, 0, 0x808080);
  XStoreName(display, other, "other window");
  XMapWindow(display, other);
  XSync(display, False);
  ASSERT_NE(WaitForWindow(display, "other window"), 0u);
  ASSERT_TRUE(WaitForFocus(display, other));
  ASSERT_TRUE(viewer.WaitForTicks(2));
  const Point stopped = PointerPosition(display);
  ASSERT_TRUE(viewer.WaitForTicks(3));
  EXPECT_EQ(PointerPosition(display), stopped) << "the key still counts as held";
  XTestFakeKeyEvent(display, right, False, CurrentTime);
  XSync(display, False);
}

TEST(X11Only, WithoutMitShmThePictureIsTheSame) {
  XServer server(true, {"-extension", "MIT-SHM"});
  ASSERT_TRUE(server.ok());
  int opcode = 0, event = 0, error = 0;
  ASSERT_FALSE(XQueryExtension(server.display(), "MIT-SHM", &opcode, &event, &error));
  PaintRootPattern(server.display());
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(server.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  const Viewer viewer(server.display(), window, Layout{4, 8});
  ASSERT_TRUE(viewer.MovePointerAndSettle(kAway));
  std::string difference;
  EXPECT_TRUE(WaitFor([&] {
    difference = viewer.DifferenceFromDesktop(kAway);
    return difference.empty();
  })) << difference;
  ASSERT_TRUE(viewer.MovePointerAndSettle({1023, 767}));
  EXPECT_TRUE(WaitFor([&] {
    difference = viewer.DifferenceFromDesktop({1023, 767});
    return difference.empty();
  })) << difference;
}

TEST(X11Only, WithoutAnXServerItSaysSoAndEndsWithStatus1) {
  TestDirectory directory;
  RunningProgram running(X11Program(), directory, "");
  EXPECT_EQ(running.WaitForExit(), 1);
  EXPECT_NE(running.Stderr().find("X display"), std::string::npos) << running.Stderr();
}

TEST(X11Only, ALostXServerEndsTheProgramWithAMessage) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  ASSERT_NE(WaitForWindow(server.display(), "Lorvex!"), 0u) << running.Stderr();
  server.Kill();
  EXPECT_EQ(running.WaitForExit(), 1);
  EXPECT_NE(running.Stderr().find("connection to the X server was lost"), std::string::npos)
      << running.Stderr();
}

}  // namespace
}  // namespace lorvex::e2e
