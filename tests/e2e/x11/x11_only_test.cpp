// Cases of the Linux build alone: no window manager, no MIT-SHM, no X
// server, and an X server that goes away.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../harness.h"
#include "../picture.h"
#include "click_loop.h"

namespace lorvex::e2e {
namespace {

constexpr Point kAway{700, 550};  // well clear of a window placed at the top left

void WriteFastSettings(const TestDirectory& directory) {
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=20", "ZoomRate=4", "ViewSize=8"}, "\n"));
}

// A chain of folders whose real path is `length` bytes or longer, reached
// by a short path through relative symbolic links (a path handed to the
// system, and a link's text, must stay under 4096 bytes). Removed again
// from the bottom up, each part by a short path.
class DeepFolder {
 public:
  DeepFolder(const std::filesystem::path& root, std::size_t length) : reach_(root) {
    real_length_ = std::filesystem::canonical(root).string().size();
    const std::string step(200, 'd');
    while (real_length_ < length) {
      std::filesystem::path chain;
      for (int i = 0; i < 15 && real_length_ < length; ++i) {
        chain /= step;
        real_length_ += step.size() + 1;
      }
      std::filesystem::create_directories(reach_ / chain);
      const std::filesystem::path shortcut = reach_ / ("to" + std::to_string(levels_.size()));
      std::filesystem::create_directory_symlink(chain, shortcut);
      levels_.push_back({reach_, *chain.begin(), shortcut});
      reach_ = shortcut;
    }
  }
  ~DeepFolder() {
    std::error_code ignored;
    std::filesystem::remove(reach_ / "lorvex", ignored);
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
      std::filesystem::remove(level->shortcut, ignored);
      std::filesystem::remove_all(level->base / level->first, ignored);
    }
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;
  const std::filesystem::path& reach() const { return reach_; }  // the short path to it
  std::size_t real_length() const { return real_length_; }

 private:
  struct Level {
    std::filesystem::path base, first, shortcut;
  };
  std::filesystem::path reach_;
  std::size_t real_length_ = 0;
  std::vector<Level> levels_;
};

// Killed at any moment of its start, the program leaves the settings file as
// it was or as its one save made it: never some of the keys. A long file
// makes each write slow enough that kills land during it; they are spread
// over the time a start here takes to save. A kill between naming the
// finished temporary file and renaming it over the settings file leaves that
// file behind; the next start that gets to the settings file removes it, so
// they never pile up.
TEST(X11Only, KilledDuringItsStartItLeavesTheOldOrTheNewFileAndNoTemporaryFile) {
  XServer server(/*with_window_manager=*/false);
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  const std::filesystem::path file = directory.app() / "Lorvex.ini";
  const std::string comment = "; mine, " + std::string(2000000, 'x') + "\r\n";
  const std::string old_file = comment + "[System]\r\nZoomRate=04\r";
  const std::string new_file =
      comment + "[System]\r\nZoomRate=4\rIntervalTime=100\r\nViewSize=16\r\n";
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.app())) {
      const std::string name = entry.path().filename().string();
      if (name != "Lorvex.ini" && name != X11Program().executable.filename()) {
        names.push_back(name);
      }
    }
    return names;
  };
  // How long a start takes here until it has saved: the kills cover that.
  WriteFile(file, old_file);
  const auto started = std::chrono::steady_clock::now();
  {
    RunningProgram running(X11Program(), directory, server.name());
    ASSERT_TRUE(WaitFor([&] { return ReadFile(file) == new_file; })) << running.Stderr();
  }
  const auto saved_after = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment_us(0, saved_after.count());
  int outcomes[2] = {};
  std::size_t most_temporaries = 0;
  for (int kill = 0; kill < 200; ++kill) {
    WriteFile(file, old_file);
    const long after_us = moment_us(random);
    {
      RunningProgram running(X11Program(), directory, server.name());
      std::this_thread::sleep_for(std::chrono::microseconds(after_us));
      running.Kill();
    }
    const std::string now = ReadFile(file);
    ASSERT_TRUE(now == old_file || now == new_file)
        << "killed after " << after_us << " us: " << now.substr(comment.size());
    ++outcomes[now == new_file ? 1 : 0];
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
  EXPECT_TRUE(ReadFile(file) == new_file) << "not saved";
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  std::printf("saved after %ld us; old file %d, new file %d; at most %zu temporary\n",
              static_cast<long>(saved_after.count()), outcomes[0], outcomes[1], most_temporaries);
}

// The executable's own path, 4096 bytes or more, cannot be read: the
// settings go to the user's folder, named on standard error, and the
// current directory's Lorvex.ini is neither read nor written.
TEST(X11Only, AnExecutablePathTooLongToReadUsesTheUsersFolder) {
  XServer server(/*with_window_manager=*/false);
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  const DeepFolder deep(directory.app(), 4096);
  ASSERT_GE(deep.real_length(), 4096u);
  std::filesystem::copy_file(X11Program().executable, deep.reach() / "lorvex");
  ProgramUnderTest program = X11Program();
  program.command = {(deep.reach() / "lorvex").string()};
  // The program starts in log/, its current directory.
  const std::string current = Lines({"[System]", "ZoomRate=4"}, "\n");
  WriteFile(directory.log() / "Lorvex.ini", current);
  const std::filesystem::path user_file = directory.config() / "lorvex" / "Lorvex.ini";
  {
    RunningProgram running(program, directory, server.name());
    ASSERT_NE(WaitForWindow(server.display(), "Lorvex!"), 0u) << running.Stderr();
    // The sanitized build's runtime says that it, too, could not read the
    // path, on a line of its own ("==pid==WARNING: ..."): only the program's
    // lines count.
    std::string program_lines;
    std::istringstream lines(running.Stderr());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("==", 0) != 0) program_lines += line + "\n";
    }
    EXPECT_EQ(program_lines,
              "Lorvex: the folder of the executable cannot be found; the "
              "settings file is " +
                  user_file.string() + "\n");
  }
  EXPECT_EQ(ReadFile(directory.log() / "Lorvex.ini"), current);
  EXPECT_EQ(ReadFile(user_file),
            Lines({"[System]", "IntervalTime=100", "ZoomRate=8", "ViewSize=16"}, "\n"));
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

// ---- Sharing the pointer, keeping the keys -------------------------------------------

// With two X screens, a pointer on the other one cannot be read from ours:
// it is left there, keys or no keys, and the keys work once it is back.
TEST(X11Only, PointerOnAnotherScreenIsLeftThere) {
  XServer server(/*with_window_manager=*/false, {"-screen", "1", "1024x768x24"});
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  ASSERT_EQ(ScreenCount(display), 2);
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  ASSERT_TRUE(WaitFor([&] { return HasFocus(display, window); }));
  const Viewer viewer(display, window, Layout{4, 8});
  ASSERT_TRUE(viewer.WaitForTicks(2));

  const Window other_root = RootWindow(display, 1);
  XWarpPointer(display, None, other_root, 0, 0, 0, 0, 300, 200);
  XSync(display, False);
  auto on_other_screen = [&] {
    Window root = 0, child = 0;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    return XQueryPointer(display, other_root, &root, &child, &x, &y, &window_x, &window_y, &mask) &&
           x == 300 && y == 200;
  };
  // A hundred ticks (two seconds at the least), with a move key tapped
  // now and then, each one a chance to pull the pointer over.
  for (int tick = 0; tick < 100; ++tick) {
    if (tick % 10 == 5) TapKeys(display, {"Right"});
    ASSERT_TRUE(viewer.WaitForTicks(1));
    ASSERT_TRUE(on_other_screen()) << "pulled away after " << tick << " ticks";
  }
  ASSERT_TRUE(viewer.MovePointerAndSettle({500, 400}));
  TapKeys(display, {"Right"});
  EXPECT_TRUE(WaitFor([&] { return PointerPosition(display) == Point{501, 400}; }));
}

// Another program's ordinary window, with a menu that grabs the keyboard
// (menu_client.cpp), and the lines it records.
class MenuClient {
 public:
  MenuClient(const TestDirectory& directory, const std::string& display_name, Rect where,
             bool with_menu, bool drag = false)
      : record_(directory.log() / "menu_client.txt") {
    ProgramUnderTest client;
    client.executable = LORVEX_MENU_CLIENT;
    client.command = {"{exe}",
                      record_.string(),
                      std::to_string(where.x),
                      std::to_string(where.y),
                      std::to_string(where.width),
                      std::to_string(where.height)};
    if (with_menu) client.command.push_back("menu");
    if (drag) client.command.push_back("drag");
    process_ = std::make_unique<RunningProgram>(client, directory, display_name);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(record_));
    for (std::string line; std::getline(text, line);) {
      if (line != "ready") lines.push_back(line);
    }
    return lines;
  }
  bool Ready() const {
    return WaitFor([&] { return ReadFile(record_).find("ready") != std::string::npos; });
  }

 private:
  std::filesystem::path record_;
  std::unique_ptr<RunningProgram> process_;
};

class KeysAfterClicks : public ::testing::Test {
 protected:
  // Lorvex focused, and the other program's window beside it, managed by
  // openbox, which gives the keyboard focus to a window clicked into.
  bool Start(bool with_menu, bool drag = false) {
    if (!server_.ok()) return false;
    client_ = std::make_unique<MenuClient>(directory_, server_.name(), Rect{550, 350, 400, 300},
                                           with_menu, drag);
    EXPECT_TRUE(client_->Ready()) << "menu_client did not start";
    WriteFastSettings(directory_);
    lorvex_ = std::make_unique<RunningProgram>(X11Program(), directory_, server_.name());
    window_ = WaitForWindow(display(), "Lorvex!");
    EXPECT_NE(window_, 0u) << lorvex_->Stderr();
    target_ = WaitForWindow(display(), "menu client");
    return window_ != 0 && target_ != 0 && WaitForFocus(display(), window_);
  }
  Display* display() const { return server_.display(); }
  Viewer viewer() const { return Viewer(display(), window_, Layout{4, 8}); }
  // The focus comes back without anybody asking the window manager for it.
  bool FocusComesBack() const {
    return WaitFor([&] { return HasFocus(display(), window_); });
  }

  XServer server_;
  TestDirectory directory_;
  std::unique_ptr<MenuClient> client_;
  std::unique_ptr<RunningProgram> lorvex_;
  Window window_ = 0;
  Window target_ = 0;
};

// Every click lands at the pointer's pixel, and the next tap of a move key
// moves the pointer: openbox focuses the clicked window, and the window
// takes the keys back. Ninety clicks, so that one in twenty failing would
// fail the test with near certainty.
TEST_F(KeysAfterClicks, EveryClickIntoAnotherWindowLeavesTheKeysWorking) {
  ASSERT_TRUE(Start(/*with_menu=*/false));
  const Rect where = WindowRect(display(), target_);
  ClickLoop loop{display(), window_, Layout{4, 8}, {}, {}};
  loop.press = [&](std::size_t index) -> std::optional<std::string> {
    const std::vector<std::string> lines = client_->Lines();
    if (lines.size() <= index) return std::nullopt;
    return lines[index];
  };
  loop.expected = [](int button, Point at) {
    return "press " + std::to_string(button) + " " + std::to_string(at.x) + " " +
           std::to_string(at.y);
  };
  ExpectEveryClickLeavesTheKeysWorking(loop, {where.x + 100, where.y + 100}, 90);
}

// A right click that opens a menu: the menu has the keys while it is open
// (Down and Return choose its second item; the pointer does not move), and
// the window has them back once it has closed.
TEST_F(KeysAfterClicks, AMenuTheClickOpenedKeepsTheKeysUntilItCloses) {
  ASSERT_TRUE(Start(/*with_menu=*/true));
  const Rect where = WindowRect(display(), target_);
  Point pointer{where.x + 100, where.y + 100};
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
  int chosen = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("menu " + std::to_string(i + 1));
    TapKeys(display(), {"Alt_L"});
    ASSERT_NE(WaitForWindow(display(), "menu"), 0u) << "the right click opened no menu";
    TapKeys(display(), {"Down"});
    TapKeys(display(), {"Return"});
    ++chosen;
    EXPECT_TRUE(WaitFor([&] {
      int seen = 0;
      for (const std::string& line : client_->Lines()) seen += line == "chose 2" ? 1 : 0;
      return seen == chosen;
    })) << "the menu did not get Down and Return";
    EXPECT_EQ(PointerPosition(display()), pointer) << "the menu's keys moved the pointer";
    ASSERT_TRUE(FocusComesBack()) << "the keys did not come back after the menu closed";
    TapKeys(display(), {"Right"});
    const Point next{pointer.x + 1, pointer.y};
    ASSERT_TRUE(WaitFor([&] { return PointerPosition(display()) == next; }))
        << "the tap of Right did not move the pointer";
    pointer = next;
  }
  for (const std::string& line : client_->Lines()) EXPECT_NE(line, "grab refused");
}

// ---- Drag ---------------------------------------------------------------------------

std::string Line(const char* what, int a, int b, int c) {
  return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
         std::to_string(c);
}

unsigned ButtonMask(Display* display) {
  Window root = 0, child = 0;
  int x = 0, y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &window_x, &window_y,
                &mask);
  return mask & (Button1Mask | Button2Mask | Button3Mask);
}

using Drag = KeysAfterClicks;

// D presses over another program's window (openbox gives that window the
// focus), the move keys then move the pointer with the button held, one
// pixel a tap, and D or Space lets go at the end pixel: the window records
// the press at the start, motion through every pixel with the button down,
// and the release at the end, and nothing else.
TEST_F(Drag, KeysDragPixelByPixelOverAnotherProgramsWindow) {
  ASSERT_TRUE(Start(/*with_menu=*/false, /*drag=*/true));
  const Rect where = WindowRect(display(), target_);
  Point pointer{where.x + 100, where.y + 100};
  for (const char* release : {"d", "space"}) {
    SCOPED_TRACE(std::string("released with ") + release);
    ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
    const std::size_t before = client_->Lines().size();
    std::vector<std::string> expected{Line("press", 1, pointer.x, pointer.y)};
    TapKeys(display(), {"d"});
    ASSERT_TRUE(WaitFor([&] { return client_->Lines().size() > before; })) << "no press";
    // As after a click: openbox focuses the pressed window, the keys come back.
    ASSERT_TRUE(FocusComesBack()) << "the pressed window kept the keyboard focus";
    EXPECT_TRUE(WaitFor([&] {
      return WindowTitle(display(), window_).find("(dragging)") != std::string::npos;
    })) << WindowTitle(display(), window_);
    for (const char* key : {"Right", "Right", "Right", "Down", "Down", "Left"}) {
      const Point next{pointer.x + (key[0] == 'R'   ? 1
                                    : key[0] == 'L' ? -1
                                                    : 0),
                       pointer.y + (key[0] == 'D' ? 1 : 0)};
      TapKeys(display(), {key});
      ASSERT_TRUE(WaitFor([&] { return PointerPosition(display()) == next; }))
          << "the tap of " << key << " after the press did not move the pointer";
      expected.push_back(Line("motion", next.x, next.y, 1));
      pointer = next;
    }
    TapKeys(display(), {release});
    expected.push_back(Line("release", 1, pointer.x, pointer.y));
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitFor([&] {
      lines = client_->Lines();
      return lines.size() >= before + expected.size();
    }));
    ASSERT_TRUE(viewer().WaitForTicks(3));
    lines = client_->Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
              expected);
    EXPECT_EQ(ButtonMask(display()), 0u);
    EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == "Lorvex!"; }));
    pointer.x += 20;
  }
}

// Esc, or closing the window, during a drag ends the program with no button
// left down.
class DragEnd : public KeysAfterClicks, public ::testing::WithParamInterface<const char*> {};

TEST_P(DragEnd, TheProgramNeverEndsWithTheButtonDown) {
  ASSERT_TRUE(Start(/*with_menu=*/false, /*drag=*/true));
  const Rect where = WindowRect(display(), target_);
  const Point pointer{where.x + 100, where.y + 100};
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
  TapKeys(display(), {"d"});
  ASSERT_TRUE(WaitFor([&] { return ButtonMask(display()) == Button1Mask; })) << "no press";
  const std::string press = Line("press", 1, pointer.x, pointer.y);
  ASSERT_TRUE(WaitFor([&] {
    const auto lines = client_->Lines();
    return std::find(lines.begin(), lines.end(), press) != lines.end();
  })) << "the press did not reach the other window";
  if (std::string(GetParam()) == "close") {
    CloseWindow(display(), window_);
  } else {
    ASSERT_TRUE(WaitFor([&] { return HasFocus(display(), window_); }));
    TapKeys(display(), {"Escape"});
  }
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  std::string seen;
  for (const std::string& line : client_->Lines()) seen += line + "\n";
  EXPECT_EQ(ButtonMask(display()), 0u) << "a button is still down; the window saw:\n" << seen;
  EXPECT_TRUE(
      WaitFor([&] { return client_->Lines().back() == Line("release", 1, pointer.x, pointer.y); }));
}

INSTANTIATE_TEST_SUITE_P(X11Only, DragEnd, ::testing::Values("Escape", "close"),
                         [](const auto& param_info) { return std::string(param_info.param); });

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
  EXPECT_EQ(viewer.WaitForDesktop(kAway), "");
  ASSERT_TRUE(viewer.MovePointerAndSettle({1023, 767}));
  EXPECT_EQ(viewer.WaitForDesktop({1023, 767}), "");
}

// The picture follows the desktop under a pointer that does not move: a
// window mapped over the square, drawn in again and again, then gone. Without
// DAMAGE or MIT-SHM too, which take other paths.
struct ServerCase {
  const char* name;
  const char* without;  // the extension the server is started without, or nullptr
};

class ChangingDesktop : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ChangingDesktop, PictureFollowsTheDesktopUnderAStillPointer) {
  const ServerCase& c = GetParam();
  std::vector<std::string> options;
  if (c.without != nullptr) options = {"-extension", c.without};
  XServer server(true, options);
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  int opcode = 0, event = 0, error = 0;
  if (c.without != nullptr) {
    ASSERT_FALSE(XQueryExtension(display, c.without, &opcode, &event, &error));
  }
  PaintRootPattern(display);
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  const Viewer viewer(display, window, Layout{4, 8});
  ASSERT_TRUE(viewer.MovePointerAndSettle(kAway));
  EXPECT_EQ(viewer.WaitForDesktop(kAway), "");

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x336699;
  const Window cover = XCreateWindow(display, DefaultRootWindow(display), kAway.x - 20,
                                     kAway.y - 20, 40, 40, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  EXPECT_TRUE(WaitFor([&] { return viewer.ShowsOnly(0x336699); })) << "mapped";
  // Each colour is drawn once, at a moment unrelated to the ticks.
  const std::uint32_t colours[] = {0xCC3300, 0x00AA55, 0x123456, 0xFEDCBA};
  for (int round = 0; round < 5; ++round) {
    for (const std::uint32_t colour : colours) {
      XSetWindowBackground(display, cover, colour);
      XClearWindow(display, cover);
      XSync(display, False);
      EXPECT_TRUE(WaitFor([&] { return viewer.ShowsOnly(colour); })) << std::hex << colour;
    }
  }
  XDestroyWindow(display, cover);
  XSync(display, False);
  EXPECT_EQ(viewer.WaitForDesktop(kAway), "") << "uncovered";
}

const ServerCase kServerCases[] = {
    {"AllExtensions", nullptr},
    {"WithoutDamage", "DAMAGE"},
    {"WithoutMitShm", "MIT-SHM"},
};
INSTANTIATE_TEST_SUITE_P(X11Only, ChangingDesktop, ::testing::ValuesIn(kServerCases),
                         [](const ::testing::TestParamInfo<ServerCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// ---- Monitors that come and go -----------------------------------------------------

struct Tap {
  std::vector<std::string> keys;  // a chord, the last key the one that moves
  Point from, to;
};

// Taps one chord per case and checks where the pointer ends, and that later
// ticks leave it there.
void ExpectTapsEndAt(Display* display, const Viewer& viewer, const std::vector<Tap>& taps) {
  for (const Tap& tap : taps) {
    SCOPED_TRACE(tap.keys.back() + " from " + std::to_string(tap.from.x) + "," +
                 std::to_string(tap.from.y));
    ASSERT_TRUE(viewer.MovePointerAndSettle(tap.from));
    TapKeys(display, tap.keys);
    EXPECT_TRUE(WaitFor([&] { return PointerPosition(display) == tap.to; }));
    ASSERT_TRUE(viewer.WaitForTicks(3));
    const Point now = PointerPosition(display);
    EXPECT_EQ(now, tap.to) << "at " << now.x << "," << now.y;
  }
}

// A monitor plugged in while the program runs makes the screen larger (RandR),
// one removed makes it smaller: the keys and the picture follow at once, with
// no restart. The server starts large, as a server whose screen may grow must.
// Without DAMAGE or MIT-SHM too, whose reads of the screen take other paths.
class ScreenSizeChanges : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ScreenSizeChanges, TheKeysAndThePictureFollowAtOnce) {
  const ServerCase& c = GetParam();
  std::vector<std::string> options;
  if (c.without != nullptr) options = {"-extension", c.without};
  XServer server(true, options, "2048x1536x24");
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  ASSERT_TRUE(server.Resize(1024, 768));
  PaintRootPattern(display);
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  ASSERT_TRUE(WaitForFocus(display, window));
  const Viewer viewer(display, window, Layout{4, 8});
  {
    SCOPED_TRACE("1024 x 768");
    ExpectTapsEndAt(display, viewer, {{{"Right"}, {1023, 400}, {1023, 400}}});
    ASSERT_TRUE(viewer.MovePointerAndSettle({1023, 400}));
    EXPECT_EQ(viewer.WaitForDesktop({1023, 400}), "");
  }
  {
    SCOPED_TRACE("grown to 1300 x 800");
    ASSERT_TRUE(server.Resize(1300, 800));
    PaintRootPattern(display);  // the pattern over the new part too
    ExpectTapsEndAt(display, viewer,
                    {{{"Right"}, {1023, 400}, {1024, 400}},
                     {{"Down"}, {600, 767}, {600, 768}},
                     {{"Shift_L", "Right"}, {1100, 400}, {1116, 400}},
                     {{"Shift_L", "Right"}, {1296, 790}, {1299, 790}},
                     {{"Shift_L", "Down"}, {1200, 795}, {1200, 799}}});
    for (const Point at : {Point{1200, 500}, Point{1299, 799}}) {
      ASSERT_TRUE(viewer.MovePointerAndSettle(at));
      EXPECT_EQ(viewer.WaitForDesktop(at), "") << "at " << at.x << "," << at.y;
    }
    // What is drawn on the new part shows too (DAMAGE reports it there).
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x336699;
    const Window cover =
        XCreateWindow(display, DefaultRootWindow(display), 1180, 480, 40, 40, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    ASSERT_TRUE(viewer.MovePointerAndSettle({1200, 500}));
    XMapRaised(display, cover);
    XSync(display, False);
    EXPECT_TRUE(WaitFor([&] { return viewer.ShowsOnly(0x336699); })) << "covered";
    XDestroyWindow(display, cover);
    XSync(display, False);
    EXPECT_EQ(viewer.WaitForDesktop({1200, 500}), "") << "uncovered";
  }
  {
    SCOPED_TRACE("shrunk to 900 x 700");
    ASSERT_TRUE(server.Resize(900, 700));
    ExpectTapsEndAt(display, viewer,
                    {{{"Right"}, {899, 400}, {899, 400}},
                     {{"Shift_L", "Right"}, {890, 400}, {899, 400}},
                     {{"Shift_L", "Down"}, {500, 690}, {500, 699}},
                     {{"Left"}, {899, 400}, {898, 400}}});
    // Black where the screen was and is no more.
    for (const Point at : {Point{899, 699}, Point{899, 300}}) {
      ASSERT_TRUE(viewer.MovePointerAndSettle(at));
      EXPECT_EQ(viewer.WaitForDesktop(at), "") << "at " << at.x << "," << at.y;
    }
  }
  EXPECT_TRUE(running.running());
  EXPECT_EQ(running.Stderr().find("error"), std::string::npos) << running.Stderr();
}

INSTANTIATE_TEST_SUITE_P(X11Only, ScreenSizeChanges, ::testing::ValuesIn(kServerCases),
                         [](const ::testing::TestParamInfo<ServerCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The system calls `calls` (strace's trace= list) the program makes while
// strace follows it for `ticks` ticks, one a line. Fails when strace is
// missing.
std::string TraceTicks(const RunningProgram& running, const Viewer& viewer, int ticks,
                       const std::string& calls) {
  if (std::system("command -v strace >/dev/null") != 0) {
    ADD_FAILURE() << "strace is missing: install the Debian package strace "
                     "(scripts/install-deps test)";
    return "";
  }
  const TestDirectory trace_directory;
  const std::filesystem::path trace = trace_directory.log() / "trace.txt";
  const std::string pid = std::to_string(running.pid());
  const std::string filter = "trace=" + calls;
  const char* argv[] = {"strace",      "-qq", "-e",        filter.c_str(), "-o",
                        trace.c_str(), "-p",  pid.c_str(), nullptr};
  pid_t strace = 0;
  if (posix_spawnp(&strace, "strace", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    ADD_FAILURE() << "strace did not start";
    return "";
  }
  // Attached once it has seen a tick's wait.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(trace).find("ppoll(") != std::string::npos; }));
  EXPECT_TRUE(viewer.WaitForTicks(ticks));
  kill(strace, SIGINT);
  waitpid(strace, nullptr, 0);
  return ReadFile(trace);
}

// The program's round trips to the X server while it ticks: each wait for a
// reply straight after a request was sent (a write, then a poll for reading
// alone; a wait for an answer asked a tick before comes after the loop's
// ppoll instead) is one line of the result.
std::string RoundTrips(const RunningProgram& running, const Viewer& viewer, int ticks) {
  std::istringstream lines(TraceTicks(running, viewer, ticks, "poll,ppoll,writev"));
  std::string round_trips;
  int loop_waits = 0;
  bool sent = false;  // a request was written since the loop last waited
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ppoll(", 0) == 0) {
      ++loop_waits;
      sent = false;
    } else if (line.rfind("writev(", 0) == 0) {
      sent = true;
    } else if (sent && line.rfind("poll(", 0) == 0 &&
               line.find("events=POLLIN}") != std::string::npos) {
      round_trips += line + "\n";
    }
  }
  EXPECT_GE(loop_waits, ticks) << "strace saw too few ticks";
  return round_trips;
}

// Lorvex at a fast interval over the root's pattern, its pointer settled
// away from its window and the picture checked: a still desktop to trace.
struct StillLorvex {
  XServer server{false};
  TestDirectory directory;
  std::unique_ptr<RunningProgram> running;
  std::unique_ptr<Viewer> viewer;
};

void StartStill(StillLorvex& still) {
  ASSERT_TRUE(still.server.ok());
  PaintRootPattern(still.server.display());
  WriteFastSettings(still.directory);
  still.running =
      std::make_unique<RunningProgram>(X11Program(), still.directory, still.server.name());
  const Window window = WaitForWindow(still.server.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << still.running->Stderr();
  ASSERT_TRUE(WaitForFocus(still.server.display(), window));
  still.viewer = std::make_unique<Viewer>(still.server.display(), window, Layout{4, 8});
  ASSERT_TRUE(still.viewer->MovePointerAndSettle(kAway));
  EXPECT_EQ(still.viewer->WaitForDesktop(kAway), "");
}

// A tick in which nothing changed sends its drawing (the outline in its new
// colour) and makes no round trip: not for the pointer's position, not for
// the screen, not with the grid or the mark's outlines drawn over the
// picture. The picture is still the desktop's, block for block, after.
TEST(X11Only, AStillTickMakesNoRoundTrip) {
  StillLorvex still;
  ASSERT_NO_FATAL_FAILURE(StartStill(still));
  XServer& server = still.server;
  const RunningProgram& running = *still.running;
  const Viewer& viewer = *still.viewer;
  EXPECT_EQ(RoundTrips(running, viewer, 20), "") << "plain picture";
  // The grid, then the mark: each drawn over the picture every tick.
  TapKeys(server.display(), {"g"});
  ASSERT_TRUE(viewer.WaitForTicks(5));
  EXPECT_EQ(RoundTrips(running, viewer, 20), "") << "with the grid";
  TapKeys(server.display(), {"g"});
  const Point mark{kAway.x - 2, kAway.y - 1};
  ASSERT_TRUE(viewer.MovePointerAndSettle(mark));
  TapKeys(server.display(), {"m"});
  ASSERT_TRUE(viewer.WaitForTicks(2));
  ASSERT_TRUE(viewer.MovePointerAndSettle(kAway));
  EXPECT_EQ(viewer.WaitForDesktop(kAway, mark), "");
  EXPECT_EQ(RoundTrips(running, viewer, 20), "") << "with the mark";
  EXPECT_EQ(viewer.DifferenceFromDesktop(kAway, mark), "");
}

// A still tick wakes the program once, at its time, and costs it four
// system calls: the sleep, the read of what came (the pointer's answer asked
// a tick before), and libxcb's poll and write of the drawing. The answer's
// arrival between ticks wakes nothing. Every tick seen whole (from the
// write after one drawing to the next drawing's) is checked.
TEST(X11Only, AStillTickWakesOnceInFourSystemCalls) {
  StillLorvex still;
  ASSERT_NO_FATAL_FAILURE(StartStill(still));
  std::istringstream lines(TraceTicks(*still.running, *still.viewer, 20, "all"));
  int whole_ticks = 0;
  bool started = false;  // a drawing was seen: what follows is a whole tick
  int calls = 0, waits = 0;
  std::string tick;
  for (std::string line; std::getline(lines, line);) {
    if (started) {
      ++calls;
      if (line.rfind("ppoll(", 0) == 0) ++waits;  // the loop's sleep
      tick += line + "\n";
    }
    if (line.rfind("writev(", 0) != 0) continue;
    if (started) {
      ++whole_ticks;
      EXPECT_LE(calls, 4) << tick;
      // None when the tick before ran past this one's time (the machine is
      // shared, strace slows every call): it then runs without a sleep.
      EXPECT_LE(waits, 1) << tick;
    }
    started = true;
    calls = waits = 0;
    tick.clear();
  }
  EXPECT_GE(whole_ticks, 15) << "strace saw too few ticks";
  EXPECT_EQ(still.viewer->DifferenceFromDesktop(kAway), "");
}

// At a long interval the program still wakes for each event as it comes:
// the close button ends it at once, not at the next tick ten minutes on.
// (At intervals within a frame it reads events at the tick.)
TEST(X11Only, AtALongIntervalTheCloseButtonEndsTheProgramBeforeTheNextTick) {
  XServer server(false);
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=600000", "ZoomRate=4", "ViewSize=8"}, "\n"));
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(server.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  CloseWindow(server.display(), window);
  EXPECT_EQ(running.WaitForExit(), 0);
}

// The libraries only a dialog or a written picture needs are not loaded
// while the program just runs: each mapped library is resident memory for
// its whole life. (The dialog and snapshot cases show they load when used.)
TEST(X11Only, TheFontAndPictureLibrariesAreLoadedOnlyWhenUsed) {
  XServer server(false);
  ASSERT_TRUE(server.ok());
  TestDirectory directory;
  WriteFastSettings(directory);
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(server.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  const Viewer viewer(server.display(), window, Layout{4, 8});
  ASSERT_TRUE(viewer.WaitForTicks(3));
  const std::string maps = ReadFile("/proc/" + std::to_string(running.pid()) + "/maps");
  ASSERT_NE(maps.find("libX11.so"), std::string::npos) << maps;
  for (const char* library : {"libXft.so", "libfontconfig.so", "libfreetype.so", "libpng16.so"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
  }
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

// The command line of the real program: GNU's --help and --version on
// standard output with status 0, a usage error on standard error with
// status 2, and no X server needed for either.
TEST(X11Only, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output_starts, error_starts;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: lorvex [--help | --version]\n", ""},
      {{"--version"}, 0, "lorvex ", ""},
      {{"--bogus"}, 2, "", "lorvex: unrecognized option '--bogus'\nUsage: lorvex"},
      {{"Lorvex.ini"}, 2, "", "lorvex: extra operand 'Lorvex.ini'\nUsage: lorvex"},
  };
  for (const Case& c : cases) {
    ProgramUnderTest program = X11Program();
    program.command.insert(program.command.end(), c.arguments.begin(), c.arguments.end());
    TestDirectory directory;
    RunningProgram running(program, directory, "");
    EXPECT_EQ(running.WaitForExit(), c.status) << c.arguments[0];
    const std::string output = ReadFile(directory.log() / "stdout.txt");
    EXPECT_EQ(output.rfind(c.output_starts, 0), 0u) << output;
    EXPECT_EQ(output.empty(), c.output_starts.empty()) << output;
    EXPECT_EQ(running.Stderr().rfind(c.error_starts, 0), 0u) << running.Stderr();
    EXPECT_EQ(running.Stderr().empty(), c.error_starts.empty()) << running.Stderr();
    EXPECT_FALSE(std::filesystem::exists(directory.app() / "Lorvex.ini")) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(directory.config())) << "nothing written";
  }
}

}  // namespace
}  // namespace lorvex::e2e
