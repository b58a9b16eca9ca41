// The end-to-end harness: a real X server (Xvfb, with openbox when the window
// manager matters), the built program started from a fresh directory, and
// the means to look at it and drive it the way a user does: real key and
// pointer events (XTest) and real pixels (GetImage).
//
// The same test cases run against every build of the program on an X
// server. What differs between builds is gathered in a ProgramUnderTest: how
// to launch it, where its settings file lives, its line end, its window
// titles, how its error dialog is dismissed. Add a build by writing one more
// description and naming it as its suite's LORVEX_E2E_PROGRAM (see
// x11/x_desktop.cpp and x11/lorvex_on_x_test.cpp). The processes, files and
// waits here serve every desktop's harness.
#pragma once

// clang-format off
// GoogleTest before the X headers, whose macros (None, Bool) it trips on.
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry.h"
#include "process.h"

namespace lorvex::e2e {

// Every wait polls for a condition until this deadline: generous, since a
// loaded machine is slow, and never part of what a test asserts.
inline constexpr std::chrono::seconds kDeadline{20};

// Waits until `condition` holds or the deadline passes; returns the last result.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = kDeadline);

class XServer;
class TestDirectory;

struct ProgramUnderTest {
  std::string name;  // for test names: letters and digits only
  // The built program, copied (not linked: the program finds its settings
  // beside its own resolved path) into each test's fresh directory.
  std::filesystem::path executable;
  // Programs it starts from its own folder, copied beside it.
  std::vector<std::filesystem::path> companions;
  // Started where it is instead (an installed program, with its settings in
  // the user's settings folder, XDG_CONFIG_HOME being the test's own).
  bool in_place = false;
  // The command line; "{exe}" stands for the copy's full path.
  std::vector<std::string> command{"{exe}"};
  // Extra environment for the program, NAME=value.
  std::vector<std::string> environment;
  std::string settings_file = "Lorvex.ini";  // beside the executable
  std::string line_end = "\n";               // of a settings file it creates
  std::string window_title = "Lorvex!";
  std::string error_dialog_title = "Lorvex";
  std::string dismiss_key = "Return";  // keysym name that dismisses the error dialog
  bool reports_on_stderr = true;       // the error report also goes to standard error
  // Whether rewriting the settings file keeps its blank lines (Windows' profile
  // functions do; Wine's rewrite the file without them).
  bool keeps_blank_lines = true;
  // Whether it saves pictures in the folder the user's dirs file names
  // (XDG_PICTURES_DIR); the Windows build has its own Pictures folder.
  bool reads_user_dirs = true;
  // Makes the program see the screen at `dpi` from its next start on
  // `server`. What it returns sets that back when destroyed, for what
  // outlives the test's server (a Wine prefix).
  std::function<std::shared_ptr<void>(const XServer& server, int dpi)> use_dpi;
  // Makes the program see every RandR monitor of `server` as a monitor of its
  // own from its next start; empty where it does so already (X11: the root
  // window spans them all).
  std::function<std::shared_ptr<void>(const XServer& server)> use_monitors;
  // The clipboard as another program of the build's own system pastes it,
  // on `display_name`: with `type` "text" the text, with "image/png" the
  // bytes of the PNG file.
  std::function<std::string(const std::string& display_name, const TestDirectory& directory,
                            const std::string& type)>
      paste;
  // The file a caption names, written as the program writes paths, as a
  // path here.
  std::function<std::filesystem::path(const std::string& shown)> local_path;
};

// The Linux build, from the build tree.
const ProgramUnderTest& X11Program();

// The window manager an XServer runs: openbox stacks windows, i3 tiles them.
enum class WindowManager { kNone, kOpenbox, kI3 };

// An Xvfb server of 1024x768x24 (or `screen`) on a free display, optionally
// with a window manager (openbox unless said). The constructor fails the test
// (with what to install) if a tool is missing.
class XServer {
 public:
  // `server_options` go to Xvfb as they are, e.g. {"-extension", "MIT-SHM"}
  // for a server without shared memory.
  explicit XServer(bool with_window_manager = true, std::vector<std::string> server_options = {},
                   const std::string& screen = "1024x768x24");
  // i3 runs with a configuration of its own (no bar, no programs started),
  // written into a folder of the server's that goes with it.
  explicit XServer(WindowManager window_manager, std::vector<std::string> server_options = {},
                   const std::string& screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }
  Display* display() const { return display_; }  // the test's own connection
  int width() const { return width_; }
  int height() const { return height_; }
  // Gives the screen a new size with RandR (xrandr --fb), as plugging in or
  // removing a monitor does, within the size the server started with, and
  // makes the test's connection know it. False, with a failure, if it cannot.
  bool Resize(int width, int height);
  // Ends the server (to test a lost connection).
  void Kill();
  // A new window manager in place of the running one, which forgets every
  // window it was framing.
  void RestartWindowManager();

 private:
  bool StartXvfb(const std::vector<std::string>& server_options, const std::string& screen);
  void StartWindowManager();

  std::string name_;
  Display* display_ = nullptr;
  int server_pid_ = -1;
  WindowManager window_manager_ = WindowManager::kNone;
  std::filesystem::path window_manager_folder_;  // i3's configuration, log and sockets
  int window_manager_pid_ = -1;
  int width_ = 0, height_ = 0;
  bool output_off_ = false;  // Xvfb's one output no longer pins the size
};

// Runs a tool to its end with DISPLAY set to `display_name` and the
// environment changes given; its exit status, or -1. Output is thrown away.
int RunTool(const std::vector<std::string>& argv, const std::string& display_name,
            const std::vector<std::string>& environment = {});

// The server's scale for X programs that read it, as a desktop sets it:
// Xft.dpi in the resource database (RESOURCE_MANAGER), read at connection.
void SetXftDpi(Display* display, int dpi);

// A fresh directory: app/ holds the program's copy and its settings file,
// log/ its standard output and error, config/ is its XDG_CONFIG_HOME (so a
// run never touches the real user's settings). Removed at the end.
class TestDirectory {
 public:
  TestDirectory();
  ~TestDirectory();
  const std::filesystem::path& app() const { return app_; }
  const std::filesystem::path& log() const { return log_; }
  const std::filesystem::path& config() const { return config_; }

 private:
  std::filesystem::path root_, app_, log_, config_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
// Lines joined with the given line end, one after the last line too.
std::string Lines(const std::vector<std::string>& lines, const std::string& line_end);

// A settings file with one bad value: the line (in [System]) and what the
// report must name. Each ends the start with the report, the file untouched.
struct BadSetting {
  std::string line;
  std::string reported;
};
const std::vector<BadSetting>& BadSettings();
// The settings a first start writes, with `bad`'s line in place of its key's
// (or added, for an optional key).
std::vector<std::string> SettingsWith(const BadSetting& bad);

// The program started from its copy in a TestDirectory on an XServer.
class RunningProgram {
 public:
  RunningProgram(const ProgramUnderTest& program, const TestDirectory& directory,
                 const std::string& display_name,
                 const std::vector<std::string>& extra_environment = {});
  ~RunningProgram();  // kills the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The exit status once it has ended before the deadline; -1 after a
  // signal; nothing while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline = kDeadline);
  bool running();
  // Ends it at once with SIGKILL, as a crash or a power cut would.
  void Kill();
  // Stops it (SIGSTOP) and lets it go on (SIGCONT): what happens meanwhile
  // waits for it, all together.
  void Pause();
  void Resume();
  std::string Stderr() const;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path stderr_path_;
};

// ---- Looking at windows ----------------------------------------------------

// The first window (depth first) whose title (_NET_WM_NAME or WM_NAME) is
// `title`, waiting for it until the deadline; 0 when there is none.
Window WaitForWindow(Display* display, const std::string& title,
                     std::chrono::milliseconds deadline = kDeadline);
std::string WindowTitle(Display* display, Window window);
// The first window whose title starts with `prefix`, waiting for it; 0 when none.
Window WaitForWindowTitled(Display* display, const std::string& prefix,
                           std::chrono::milliseconds deadline = kDeadline);
// Every window with its title, geometry and map state, for failure messages.
std::string DescribeWindows(Display* display);
Rect WindowRect(Display* display, Window window);  // the client area
// Splits the screen into RandR monitors (xrandr --setmonitor), the first one
// primary. False, with a failure saying what to install, if it cannot.
bool SetMonitors(const XServer& server, const std::vector<Rect>& monitors);
bool HasNetWmState(Display* display, Window window, const char* state);
// A property of 32-bit items, as longs (Xlib's form); empty when absent.
std::vector<unsigned long> Property32(Display* display, Window window, const char* name);
// The windows inside `window`, as X windows (a build may draw its controls
// itself instead).
std::vector<Window> Children(Display* display, Window window);
// The window's parent; 0 if it is gone.
Window ParentOf(Display* display, Window window);
// Whether the keyboard focus is on `window` or inside it.
bool HasFocus(Display* display, Window window);
// Waits for the focus, asking the window manager to activate it if needed.
bool WaitForFocus(Display* display, Window window);

// The pixels of a rectangle of a window, as 0xRRGGBB, row by row.
std::vector<std::uint32_t> Grab(Display* display, Window window, int x, int y, int width,
                                int height);

// ---- The desktop's test pattern ----------------------------------------------

// A colour for every screen pixel, each different from the others and from
// black: red the low byte of x, green that of y, blue the high bits.
std::uint32_t PatternAt(int x, int y);
// Makes the pattern the root window's background.
void PaintRootPattern(Display* display);
// Makes the colours `colour_at` gives (0xRRGGBB) the root window's background.
void PaintRoot(Display* display, const std::function<std::uint32_t(int, int)>& colour_at);
// Makes pixels of a fixed pseudo-random sequence the root window's
// background: a picture of them takes a PNG encoder seconds.
void PaintRootNoise(Display* display);

// ---- Driving the pointer and the keyboard -----------------------------------

Point PointerPosition(Display* display);
void MovePointer(Display* display, Point to);
// Presses the keys in order, then releases them in reverse (a chord), all
// at once, so the program sees them between two of its ticks.
void TapKeys(Display* display, const std::vector<std::string>& keysym_names);

// A window of the test that counts the mouse buttons pressed in it. It is
// override-redirect, so a click in it does not move the keyboard focus.
class ClickRecorder {
 public:
  ClickRecorder(Display* display, Rect where);
  ~ClickRecorder();
  ClickRecorder(const ClickRecorder&) = delete;
  ClickRecorder& operator=(const ClickRecorder&) = delete;
  // Reads the events that have arrived; presses[b] and releases[b] count
  // button b (1 left, 2 middle, 3 right).
  void Update();
  int presses(int button) const { return presses_[button]; }
  int releases(int button) const { return releases_[button]; }

 private:
  Display* display_;
  Window window_ = 0;
  int presses_[8] = {};
  int releases_[8] = {};
};

}  // namespace lorvex::e2e
