// Cases of the Linux build alone: no window manager, no MIT-SHM, no X
// server, and an X server that goes away.
#include <gtest/gtest.h>

#include "harness.h"
#include "picture.h"

namespace lorvex::e2e {
namespace {

constexpr Point kAway{700, 550};  // well clear of a window placed at the top left

void WriteFastSettings(const TestDirectory& directory) {
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=20", "ZoomRate=4", "ViewSize=8"}, "\n"));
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

TEST(X11Only, WithoutMitShmThePictureIsTheSame) {
  XServer server;
  ASSERT_TRUE(server.ok());
  PaintRootPattern(server.display());
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name(), {"LORVEX_NO_SHM=1"});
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
