// Lorvex on a GNOME Wayland session with XWayland, as a new user meets it:
// `lorvex` must see native Wayland windows, know where the pointer is and
// move it. (The X11 build under XWayland sees black and cannot.)
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "../harness.h"
#include "consent.h"
#include "pattern_window.h"
#include "program.h"
#include "screen.h"
#include "session.h"
#include "view.h"

namespace lorvex::e2e::wayland {
namespace {

TEST(LorvexOnGnomeWithXWayland, SeesWaylandWindowsAndMovesThePointer) {
  Session session({{"1024x768"}, true});
  ASSERT_TRUE(session.ok());
  Screen screen(session);
  PatternWindows windows(session);
  ASSERT_TRUE(screen.ok() && windows.ok());
  const Point pointer{300, 400};
  ASSERT_TRUE(session.MovePointer(pointer.x, pointer.y));
  ASSERT_TRUE(WaitFor([&] { return screen.Pointer() == pointer; }));

  TestDirectory directory;
  WriteFile(SettingsFile(directory),
            Lines({"[System]", "IntervalTime=20", "ZoomRate=8", "ViewSize=16"}, "\n"));
  RunningProgram lorvex(LauncherProgram(), directory, session.x_display(),
                        ProgramEnvironment(session, directory));
  // The Wayland build asks the desktop first; the X11 build never does.
  const std::string answered =
      AnswerConsentDialog(session, screen, Answer::kShare, FailureShot("consent"));
  EXPECT_EQ(answered, "") << "standard error:\n" << lorvex.Stderr();
  // Answering moved the pointer: back to where the user had it.
  ASSERT_TRUE(session.MovePointer(pointer.x, pointer.y));
  ASSERT_TRUE(WaitFor([&] { return screen.Pointer() == pointer; }));

  View view(screen, Layout{});
  std::string why;
  EXPECT_TRUE(view.Locate(pointer, why, FailureShot("view"))) << why << "\nstandard error:\n"
                                                              << lorvex.Stderr();
  session.TapKeys({XKB_KEY_Right});
  EXPECT_TRUE(WaitFor([&] {
    return screen.Pointer() == Point{301, 400};
  })) << "a tap of Right left the pointer at "
      << (screen.Pointer()
              ? std::to_string(screen.Pointer()->x) + "," + std::to_string(screen.Pointer()->y)
              : "an unknown place");
}

}  // namespace
}  // namespace lorvex::e2e::wayland
