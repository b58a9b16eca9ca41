// Cases of the Windows build alone, under Wine on Xvfb with a window manager.
// The shared cases (../every_desktop_test.cpp, ../x11/lorvex_on_x_test.cpp)
// run against this build too, but for
// the click case: under Wine an injected click reaches only Wine's own
// windows, never an X client, so the clicks go into a Windows test window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "picture.h"
#include "snapshot_file.h"
#include "wine_program.h"
#include "x11/click_loop.h"

// clang-format off: after gtest, since Xlib defines None
#include <X11/extensions/XTest.h>

#include <filesystem>
// clang-format on

namespace lorvex::e2e {
namespace {

const Layout kLayout{4, 8};

class WineOnly : public ::testing::Test {
 protected:
  Display* display() const { return server_.display(); }

  // Lorvex with fast ticks, its window focused. The settings file is written
  // the way the Windows build writes it, with CRLF.
  bool StartLorvex() {
    WriteFile(directory_.app() / "Lorvex.ini",
              Lines({"[System]", "IntervalTime=20", "ZoomRate=4", "ViewSize=8"}, "\r\n"));
    lorvex_ = std::make_unique<RunningProgram>(WineProgram(), directory_, server_.name());
    window_ = WaitForWindow(display(), "Lorvex!");
    EXPECT_NE(window_, 0u) << lorvex_->Stderr();
    return window_ != 0 && WaitForFocus(display(), window_);
  }

  Viewer viewer() const { return Viewer(display(), window_, kLayout); }

  XServer server_;
  TestDirectory directory_;
  std::unique_ptr<RunningProgram> lorvex_;
  Window window_ = 0;
};

// The Windows window that records clicks (click_target.cpp), one line each.
class ClickTarget {
 public:
  // `mode`: "" (never activated), "activate" or "menu" (click_target.cpp).
  ClickTarget(const TestDirectory& directory, const std::string& display_name, Rect where,
              const std::string& mode = "")
      : record_(directory.log() / "clicks.txt") {
    ProgramUnderTest target;
    target.executable = ClickTargetExecutable();
    target.command = {"wine",
                      "{exe}",
                      WindowsPath(record_),
                      std::to_string(where.x),
                      std::to_string(where.y),
                      std::to_string(where.width),
                      std::to_string(where.height)};
    if (!mode.empty()) target.command.push_back(mode);
    target.environment = WineEnvironment();
    process_ = std::make_unique<RunningProgram>(target, directory, display_name);
  }
  bool WaitUntilReady() const {
    return WaitFor([&] { return !Lines().empty() && Lines().front() == "ready"; });
  }
  // The clicks recorded so far ("left down", "left up", ...).
  std::vector<std::string> Clicks() const {
    std::vector<std::string> lines = Lines();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

 private:
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(record_));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  std::filesystem::path record_;
  std::unique_ptr<RunningProgram> process_;
};

struct ClickCase {
  std::string key;
  std::string button;
};

TEST_F(WineOnly, SpaceAltAndCtrlClickOnceIntoAWindowsWindowAndKeepTheKeys) {
  ASSERT_TRUE(server_.ok());
  // The target first: the window that opens last, Lorvex, has the focus.
  const Rect where{600, 450, 200, 200};
  ClickTarget target(directory_, server_.name(), where);
  ASSERT_TRUE(target.WaitUntilReady()) << "click_target.exe did not start";
  ASSERT_TRUE(StartLorvex());
  const Point pointer{where.x + 100, where.y + 100};
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));

  const ClickCase cases[] = {
      {"space", "left"}, {"Alt_L", "right"}, {"Control_L", "middle"}, {"Control_R", "middle"}};
  std::vector<std::string> expected;
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.key);
    expected.push_back(c.button + " down");
    expected.push_back(c.button + " up");
    TapKeys(display(), {c.key});
    EXPECT_TRUE(WaitFor([&] { return target.Clicks().size() >= expected.size(); }));
    // One click per tap, also over the next ticks.
    ASSERT_TRUE(viewer().WaitForTicks(3));
    EXPECT_EQ(target.Clicks(), expected);
    EXPECT_EQ(PointerPosition(display()), pointer);
    EXPECT_TRUE(WaitForFocus(display(), window_)) << "the click took the focus away";
  }
  // Alt, pressed and released alone, opens the window menu on Windows, which
  // then takes the arrow keys; here it is the right-click key and no more.
  TapKeys(display(), {"Right"});
  EXPECT_TRUE(WaitFor([&] {
    return PointerPosition(display()) == Point{pointer.x + 1, pointer.y};
  })) << "the keys no longer reach the window";
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
}

// ---- Copy and drag -----------------------------------------------------------------

// C and P put the colour and the position on the Windows clipboard as
// Unicode text, and the caption tells of it.
TEST_F(WineOnly, CopyPutsTheColourAndPositionOnTheClipboard) {
  ASSERT_TRUE(server_.ok());
  PaintRootPattern(display());
  ASSERT_TRUE(StartLorvex());
  const Point at{700, 550};
  ASSERT_TRUE(viewer().MovePointerAndSettle(at));
  ASSERT_EQ(viewer().WaitForDesktop(at), "");
  const struct {
    const char* key;
    std::string text;
  } kCopies[] = {{"c", Hex(PatternAt(at.x, at.y))}, {"p", "700, 550"}};
  for (const auto& copy : kCopies) {
    SCOPED_TRACE(copy.key);
    TapKeys(display(), {copy.key});
    const std::string caption = "Lorvex! copied " + copy.text;
    EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == caption; }))
        << WindowTitle(display(), window_);
    EXPECT_EQ(ClipboardText(directory_, server_.name()), copy.text);
  }
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
}

// S saves the view through the Windows encoder as a PNG in the Pictures
// folder the caption names; the file decodes to the view as it shows, pixel
// for pixel (the outline aside, whose colour changes every tick). Another
// Windows program finds the same PNG on the clipboard, and a CF_DIB of it.
// A taken name gets -2; a folder that takes no file costs only the file.
TEST_F(WineOnly, SnapshotIsAPngOfTheViewInThePicturesFolder) {
  ASSERT_TRUE(server_.ok());
  PaintRootPattern(display());
  ASSERT_TRUE(StartLorvex());
  const Point at{700, 550};
  ASSERT_TRUE(viewer().MovePointerAndSettle(at));
  ASSERT_EQ(viewer().WaitForDesktop(at), "");
  TapKeys(display(), {"s"});
  const std::string saved = "Lorvex! saved ";
  ASSERT_TRUE(WaitFor([&] { return WindowTitle(display(), window_).rfind(saved, 0) == 0; }))
      << WindowTitle(display(), window_);
  // C:\users\... in the prefix's drive_c.
  auto unix_path = [&](const std::string& title) {
    std::string path = title.substr(saved.size());
    if (path.rfind("C:\\", 0) != 0) return std::filesystem::path();
    path = path.substr(3);
    std::replace(path.begin(), path.end(), '\\', '/');
    return WinePrefix() / "drive_c" / path;
  };
  const std::filesystem::path file = unix_path(WindowTitle(display(), window_));
  ASSERT_FALSE(file.empty()) << WindowTitle(display(), window_);
  const std::string png = ReadFile(file);
  EXPECT_EQ(ClipboardText(directory_, server_.name(), "PNG"), png);
  const std::string dib = ClipboardText(directory_, server_.name(), "DIB");
  // The header, then 32-bit rows.
  EXPECT_EQ(dib.size(), 40u + 4u * static_cast<std::size_t>(kLayout.inner() * kLayout.inner()));
  const std::vector<std::uint32_t> shown = viewer().GrabPicture();
  EXPECT_EQ(SnapshotDifference(kLayout, DecodePng(png),
                               [&](int x, int y) {
                                 return shown[static_cast<std::size_t>(y * kLayout.inner() + x)];
                               }),
            "")
      << file;

  // Every name the next seconds could give is taken: the next gets -2, and
  // neither the first file nor the others' is written over.
  const std::vector<std::filesystem::path> theirs = TakeTheNextNames(file.parent_path());
  TapKeys(display(), {"s"});
  ASSERT_TRUE(WaitFor([&] {
    const std::string title = WindowTitle(display(), window_);
    return title.rfind(saved, 0) == 0 && title.size() > 6 &&
           title.compare(title.size() - 6, 6, "-2.png") == 0;
  })) << WindowTitle(display(), window_);
  const std::filesystem::path second = unix_path(WindowTitle(display(), window_));
  EXPECT_EQ(DecodePng(ReadFile(second)).width, kLayout.inner()) << second;
  EXPECT_EQ(ReadFile(file), png) << "the first file was written over";
  for (const auto& path : theirs) EXPECT_EQ(ReadFile(path), "theirs") << path;
  for (const auto& path : theirs) std::filesystem::remove(path);
  std::filesystem::remove(file);
  std::filesystem::remove(second);

  // A pictures folder that takes no file (here a link to /proc/self, which
  // takes none even from root) costs only the file: the caption and standard
  // error say so, the clipboard still gets the image, and Lorvex runs on.
  const std::filesystem::path pictures = file.parent_path();
  const std::filesystem::path aside = pictures.string() + ".aside";
  std::filesystem::rename(pictures, aside);
  std::filesystem::create_directory_symlink("/proc/self", pictures);
  struct PutBack {
    std::filesystem::path pictures, aside;
    ~PutBack() {
      std::filesystem::remove(pictures);
      std::filesystem::rename(aside, pictures);
    }
  } put_back{pictures, aside};
  TapKeys(display(), {"s"});
  const std::string not_saved = "Lorvex! snapshot not saved (C:\\users\\";
  ASSERT_TRUE(WaitFor([&] { return WindowTitle(display(), window_).rfind(not_saved, 0) == 0; }))
      << WindowTitle(display(), window_);
  EXPECT_NE(WindowTitle(display(), window_).find("\\Pictures\\lorvex-"), std::string::npos)
      << WindowTitle(display(), window_);
  EXPECT_NE(lorvex_->Stderr().find("the snapshot could not be saved: C:\\users\\"),
            std::string::npos)
      << lorvex_->Stderr();
  EXPECT_EQ(DecodePng(ClipboardText(directory_, server_.name(), "PNG")).width, kLayout.inner());
  ASSERT_TRUE(viewer().WaitForTicks(3));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
}

// Esc a tick after S on a large view ends Lorvex while the Windows encoder
// still works on the snapshot on its own thread: the end does not wait for
// it, and leaves neither a file nor a hidden temporary one in the folder.
class WineLargeSnapshot : public ::testing::Test {
 protected:
  static constexpr int kViewSize = 2048;  // 4095 x 4095 screen pixels at zoom 1
  // The snapshots' names in every user's Pictures folder of the prefix (a
  // link to the home folder, which holds much else).
  static std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    const std::filesystem::path users = WinePrefix() / "drive_c" / "users";
    std::error_code error;
    for (const auto& user : std::filesystem::directory_iterator(users, error)) {
      const std::filesystem::path pictures = user.path() / "Pictures";
      if (!std::filesystem::is_directory(pictures)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("lorvex-", 0) == 0 || name.rfind(".lorvex-new.", 0) == 0) {
          names.push_back(entry.path().string());
        }
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  XServer server_{true, {}, "4200x4200x24"};
  TestDirectory directory_;
};

TEST_F(WineLargeSnapshot, EscRightAfterSEndsLorvexAtOnce) {
  ASSERT_TRUE(server_.ok());
  Display* display = server_.display();
  PaintRootNoise(display);
  WriteFile(directory_.app() / "Lorvex.ini", Lines({"[System]", "IntervalTime=20", "ZoomRate=1",
                                                    "ViewSize=" + std::to_string(kViewSize)},
                                                   "\r\n"));
  const std::vector<std::string> before = PictureNames();
  RunningProgram lorvex(WineProgram(), directory_, server_.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << lorvex.Stderr();
  const Layout layout{1, kViewSize};
  ASSERT_TRUE(WaitForFocus(display, window) && WaitForOutlineTicks(display, window, layout, 3));
  TapKeys(display, {"s"});
  // Esc in the same tick as S would end Lorvex before S is read.
  ASSERT_TRUE(WaitForOutlineTicks(display, window, layout, 2)) << "the ticks stopped at S";
  TapKeys(display, {"Escape"});
  EXPECT_EQ(lorvex.WaitForExit(), 0);
  EXPECT_EQ(PictureNames(), before) << "Lorvex waited for the snapshot to end";
}

// D presses over an ordinary Windows window (which the press brings to the
// foreground), the move keys drag, D lets go: the window gets WM_LBUTTONDOWN
// at the start point, WM_MOUSEMOVE with MK_LBUTTON at every point moved
// through, and WM_LBUTTONUP at the end, in client coordinates.
TEST_F(WineOnly, KeysDragOverAWindowsWindow) {
  ASSERT_TRUE(server_.ok());
  ClickTarget target(directory_, server_.name(), {560, 380, 400, 300}, "drag");
  ASSERT_TRUE(target.WaitUntilReady()) << "click_target.exe did not start";
  ASSERT_TRUE(WaitFor([&] { return !target.Clicks().empty(); }));
  int origin_x = 0, origin_y = 0;
  ASSERT_EQ(std::sscanf(target.Clicks().front().c_str(), "origin %d %d", &origin_x, &origin_y), 2);
  ASSERT_TRUE(StartLorvex());
  Point pointer{origin_x + 100, origin_y + 100};
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
  auto at = [&](const char* what, Point p) {
    return std::string(what) + " " + std::to_string(p.x - origin_x) + " " +
           std::to_string(p.y - origin_y);
  };
  std::vector<std::string> expected{at("down", pointer)};
  TapKeys(display(), {"d"});
  ASSERT_TRUE(WaitFor([&] { return target.Clicks().size() >= 2; })) << "no press";
  // As after a click: the tick after the pressed window came to the
  // foreground takes the keys back.
  ASSERT_TRUE(viewer().WaitForTicks(2));
  ASSERT_TRUE(WaitFor([&] { return HasFocus(display(), window_); }))
      << "the pressed window kept the keyboard focus";
  for (const char* key : {"Right", "Right", "Right", "Down", "Down"}) {
    const Point next{pointer.x + (key[0] == 'R' ? 1 : 0), pointer.y + (key[0] == 'D' ? 1 : 0)};
    TapKeys(display(), {key});
    ASSERT_TRUE(WaitFor([&] { return PointerPosition(display()) == next; }))
        << "the tap of " << key << " after the press did not move the pointer";
    expected.push_back(at("move", next));
    pointer = next;
  }
  TapKeys(display(), {"d"});
  expected.push_back(at("up", pointer));
  EXPECT_TRUE(WaitFor([&] {
    const auto clicks = target.Clicks();
    return !clicks.empty() && clicks.back().rfind("up", 0) == 0;
  }));
  // The same point reported twice in a row is one point.
  std::vector<std::string> seen;
  for (const std::string& line : target.Clicks()) {
    if (line.rfind("origin", 0) == 0) continue;
    if (seen.empty() || seen.back() != line) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
}

// Esc during a drag lets go of the button before the program ends.
TEST_F(WineOnly, EscDuringADragLetsGoOfTheButtonFirst) {
  ASSERT_TRUE(server_.ok());
  ClickTarget target(directory_, server_.name(), {560, 380, 400, 300}, "drag");
  ASSERT_TRUE(target.WaitUntilReady()) << "click_target.exe did not start";
  ASSERT_TRUE(StartLorvex());
  ASSERT_TRUE(viewer().MovePointerAndSettle({700, 500}));
  TapKeys(display(), {"d"});
  ASSERT_TRUE(WaitFor([&] { return target.Clicks().size() >= 2; })) << "no press";
  ASSERT_TRUE(viewer().WaitForTicks(2));
  ASSERT_TRUE(WaitFor([&] { return HasFocus(display(), window_); }))
      << "the pressed window kept the keyboard focus";
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  EXPECT_TRUE(WaitFor([&] { return target.Clicks().back().rfind("up", 0) == 0; }))
      << "the button was not let go: " << target.Clicks().back();
}

// Clicks into an ordinary Windows window, which each click brings to the
// foreground: every click lands at the pointer's pixel, and the next tap of a
// move key moves the pointer, because the form takes the foreground back.
// Sixty clicks, so that one in twenty failing would fail the test.
TEST_F(WineOnly, EveryClickIntoAnotherWindowLeavesTheKeysWorking) {
  ASSERT_TRUE(server_.ok());
  ClickTarget target(directory_, server_.name(), {560, 380, 400, 300}, "activate");
  ASSERT_TRUE(target.WaitUntilReady()) << "click_target.exe did not start";
  ASSERT_TRUE(StartLorvex());
  ClickLoop loop{display(), window_, kLayout, {}, {}};
  loop.press = [&](std::size_t index) -> std::optional<std::string> {
    std::vector<std::string> downs;
    for (const std::string& line : target.Clicks()) {
      if (line.find(" down") != std::string::npos) downs.push_back(line);
    }
    if (downs.size() <= index) return std::nullopt;
    return downs[index];
  };
  loop.expected = [](int button, Point at) {
    const char* const names[] = {"", "left", "middle", "right"};
    return std::string(names[button]) + " down " + std::to_string(at.x) + " " +
           std::to_string(at.y);
  };
  ExpectEveryClickLeavesTheKeysWorking(loop, {700, 550}, 60);
}

// A right click that opens a TrackPopupMenu menu: the form leaves the
// foreground to the menu while it is open (the menu ends by its own timer,
// not cancelled), and takes the keys back once it has closed. (Under Wine
// the menu itself gets no keys: the X focus stays on the form's window, since
// Wine moves it for managed windows only when the window manager does.)
TEST_F(WineOnly, AMenuTheClickOpenedIsLeftOpenAndTheKeysComeBackAfterIt) {
  ASSERT_TRUE(server_.ok());
  ClickTarget target(directory_, server_.name(), {560, 380, 400, 300}, "menu");
  ASSERT_TRUE(target.WaitUntilReady()) << "click_target.exe did not start";
  ASSERT_TRUE(StartLorvex());
  Point pointer{700, 550};
  ASSERT_TRUE(viewer().MovePointerAndSettle(pointer));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("menu " + std::to_string(i + 1));
    TapKeys(display(), {"Alt_L"});
    std::vector<std::string> lines;
    ASSERT_TRUE(WaitFor([&] {
      lines = target.Clicks();
      return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
               return line.substr(0, 5) == "chose";
             }) == i + 1;
    })) << "the menu did not close";
    // right down, (right up,) menu timeout, chose 0: the menu ran its time.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "menu timeout") << Lines(lines, "\n");
    EXPECT_EQ(lines.back(), "chose 0");
    ASSERT_TRUE(viewer().WaitForTicks(2));
    ASSERT_TRUE(WaitFor([&] { return HasFocus(display(), window_); }));
    TapKeys(display(), {"Right"});
    const Point next{pointer.x + 1, pointer.y};
    ASSERT_TRUE(WaitFor([&] { return PointerPosition(display()) == next; }))
        << "the tap of Right did not move the pointer";
    pointer = next;
  }
}

void SetKey(Display* display, const char* keysym, bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysym)), down, CurrentTime);
  XSync(display, False);
}

// Keys belong to the window: one already down when it gets the focus is up
// for it. (Wine also learns the keys held at that moment from the X server,
// without key messages, and puts them in the thread's key state.)
TEST_F(WineOnly, AKeyHeldBeforeTheWindowHadTheFocusDoesNotCount) {
  ASSERT_TRUE(server_.ok());
  // Without repeats: a repeat is a new press, which the window would rightly see.
  XKeyboardControl no_repeat{};
  no_repeat.auto_repeat_mode = AutoRepeatModeOff;
  XChangeKeyboardControl(display(), KBAutoRepeatMode, &no_repeat);
  SetKey(display(), "Escape", true);
  ASSERT_TRUE(StartLorvex());
  ASSERT_TRUE(viewer().WaitForTicks(5));
  EXPECT_TRUE(lorvex_->running()) << "an Escape held since before the start ended the program";
  SetKey(display(), "Escape", false);
  ASSERT_TRUE(viewer().MovePointerAndSettle({700, 500}));
  TapKeys(display(), {"Right"});
  EXPECT_TRUE(WaitFor([&] { return PointerPosition(display()) == Point{701, 500}; }));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
}

// A key held when the focus leaves is up from then on, though its release
// goes to another window.
TEST_F(WineOnly, LosingTheFocusLetsGoOfHeldKeys) {
  ASSERT_TRUE(server_.ok());
  ASSERT_TRUE(StartLorvex());
  ASSERT_TRUE(viewer().MovePointerAndSettle({300, 400}));
  SetKey(display(), "Right", true);
  EXPECT_TRUE(WaitFor([&] { return PointerPosition(display()).x >= 303; }));

  const Window other = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 700, 100, 200,
                                           200, 0, 0, 0x808080);
  XStoreName(display(), other, "other window");
  XMapWindow(display(), other);
  XSync(display(), False);
  ASSERT_NE(WaitForWindow(display(), "other window"), 0u);
  ASSERT_TRUE(WaitForFocus(display(), other));
  ASSERT_TRUE(viewer().WaitForTicks(2));
  const Point stopped = PointerPosition(display());
  ASSERT_TRUE(viewer().WaitForTicks(5));
  EXPECT_EQ(PointerPosition(display()), stopped) << "the key still counts as held";
  SetKey(display(), "Right", false);
}

// The icon as the build generates it from assets/icon: 32x32 then 16x16 ARGB.
const unsigned long kIconSource[] = {
#include "lorvex-icon-argb.inc"
};

// What the window class and style make of the window, as Wine hands them to
// the window manager: the icon from the resources, no minimize or maximize.
TEST_F(WineOnly, WindowHasTheIconFromItsResourcesAndNoMinimizeOrMaximize) {
  ASSERT_TRUE(server_.ok());
  ASSERT_TRUE(StartLorvex());

  const std::vector<unsigned long> motif = Property32(display(), window_, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[1] & (8 | 16), 0u) << "no minimize or maximize function";
  EXPECT_NE(motif[1] & 2, 0u) << "a sizable frame";
  EXPECT_NE(motif[1] & 32, 0u) << "close";
  EXPECT_EQ(motif[2] & (32 | 64), 0u) << "no minimize or maximize button";

  // Wine lists every image of the icon; the 32x32 and the 16x16 one must be
  // the source's, pixel for pixel (transparent pixels by their alpha alone).
  const std::vector<unsigned long> icon = Property32(display(), window_, "_NET_WM_ICON");
  std::size_t source = 0;
  for (const unsigned long side : {32ul, 16ul}) {
    SCOPED_TRACE(std::to_string(side) + "x" + std::to_string(side));
    ASSERT_EQ(kIconSource[source], side);
    const unsigned long* expected = kIconSource + source + 2;
    source += 2 + side * side;
    std::size_t at = 0;
    while (at + 2 <= icon.size() && !(icon[at] == side && icon[at + 1] == side)) {
      at += 2 + icon[at] * icon[at + 1];
    }
    ASSERT_LE(at + 2 + side * side, icon.size()) << "no such image in _NET_WM_ICON";
    int differences = 0;
    for (std::size_t i = 0; i < side * side; ++i) {
      const unsigned long want = expected[i] & 0xFFFFFFFF;
      const unsigned long got = icon[at + 2 + i] & 0xFFFFFFFF;
      const bool clear = (want >> 24) == 0;
      differences += clear ? ((got >> 24) != 0) : (got != want);
    }
    EXPECT_EQ(differences, 0);
  }
}

// In the root directory of a drive, the settings file is that root's
// Lorvex.ini, with one backslash between: the report names its full path.
TEST_F(WineOnly, AtTheRootOfADriveTheSettingsFileIsBesideTheExecutable) {
  ASSERT_TRUE(server_.ok());
  // Drive L: is the test's directory for Wine while the test runs.
  struct Drive {
    std::filesystem::path link = WinePrefix() / "dosdevices" / "l:";
    explicit Drive(const std::filesystem::path& to) {
      std::filesystem::remove(link);
      std::filesystem::create_directory_symlink(to, link);
    }
    ~Drive() { std::filesystem::remove(link); }
  } drive(directory_.app());
  WriteFile(directory_.app() / "Lorvex.ini", Lines({"[System]", "ViewSize=abc"}, "\r\n"));
  ProgramUnderTest at_root = WineProgram();
  at_root.command = {"wine", "L:\\lorvex.exe"};
  RunningProgram running(at_root, directory_, server_.name());
  const Window dialog = WaitForWindow(display(), "Lorvex!");
  ASSERT_NE(dialog, 0u) << running.Stderr();
  EXPECT_TRUE(WaitForFocus(display(), dialog));
  TapKeys(display(), {"Return"});
  EXPECT_EQ(running.WaitForExit(), 1);
  EXPECT_NE(running.Stderr().find("L:\\Lorvex.ini: [System] ViewSize"), std::string::npos)
      << running.Stderr();
}

// lorvex.exe reads the same command line as the Linux program; with its
// standard handles redirected (as Wine gives them from a Unix shell) the
// texts go there instead of into a message box.
TEST_F(WineOnly, HelpVersionAndUsageErrors) {
  struct Case {
    std::string argument;
    int status;
    std::string output_starts, error_starts;
  };
  const Case cases[] = {
      {"--version", 0, "lorvex ", ""},
      {"--help", 0, "Usage: lorvex [--help | --version]\n", ""},
      {"--bogus", 2, "", "lorvex: unrecognized option '--bogus'\n"},
  };
  for (const Case& c : cases) {
    ProgramUnderTest program = WineProgram();
    program.command.push_back(c.argument);
    TestDirectory directory;
    RunningProgram running(program, directory, server_.name());
    EXPECT_EQ(running.WaitForExit(), c.status) << c.argument;
    const std::string output = ReadFile(directory.log() / "stdout.txt");
    EXPECT_EQ(output.rfind(c.output_starts, 0), 0u) << output;
    EXPECT_EQ(running.Stderr().rfind(c.error_starts, 0), 0u) << running.Stderr();
    EXPECT_FALSE(std::filesystem::exists(directory.app() / "Lorvex.ini")) << "nothing written";
  }
}

}  // namespace
}  // namespace lorvex::e2e
