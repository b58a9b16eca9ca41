// The end-to-end harness: servers, processes, windows, pixels and input.
// GoogleTest before the X headers, whose macros (None, Bool) it would trip on.
#include <gtest/gtest.h>

#include "harness.h"
#include "selection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "harness.h"

#ifndef LORVEX_X11_EXECUTABLE
#error "the build passes the path of the built lorvex as LORVEX_X11_EXECUTABLE"
#endif

namespace lorvex::e2e {
namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// Checks the condition before looking at the clock, so a zero deadline still tries it once; that
// is what lets running() ask with a deadline of 0. Between tries it sleeps 20 ms, so a condition
// that holds is seen within about 20 ms of becoming true.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Built once, on the first call, and shared by every later caller for the rest of the test
// process.
const ProgramUnderTest& X11Program() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    p.name = "X11";
    p.executable = LORVEX_X11_EXECUTABLE;
    // Writes Xft.dpi on the root window of the test's own server, so there is nothing to restore
    // afterwards and the returned holder is empty.
    p.use_dpi = [](const XServer& server, int dpi) {
      SetXftDpi(server.display(), dpi);
      return std::shared_ptr<void>();  // the server is the test's own
    };
    // "text" is asked for as UTF8_STRING; any other type is asked for by its own name. When the
    // owner refuses, the returned text names the type, so it never equals the bytes a case
    // expects.
    p.paste = [](const std::string& display_name, const TestDirectory&, const std::string& type) {
      const auto value =
          ReadSelection(display_name, "CLIPBOARD", type == "text" ? "UTF8_STRING" : type);
      return value ? value->bytes : "(" + type + " refused)";
    };
    p.local_path = [](const std::string& shown) { return fs::path(shown); };
    return p;
  }();
  return program;
}

// ---- Processes ---------------------------------------------------------------

namespace {

// A pid of 0 or less is skipped: passed to kill, 0 would signal the test's own process group and
// -1 every process it may signal. SIGTERM goes to the process group and to the process itself;
// SIGKILL follows only if it has not ended within 3 s. Setting pid to -1 makes a second call do
// nothing.
void Stop(int& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  int status = 0;
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; },
               std::chrono::milliseconds(3000))) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

// Creates the atom when the server does not have it yet, so the result is never None.
Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// True once the root window carries _NET_SUPPORTING_WM_CHECK holding exactly one window. The
// property alone does not show that the window manager handles map requests yet.
bool WindowManagerRunning(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display),
                         Intern(display, "_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

// Returning 0 keeps Xlib's default handler, which ends the process, from running on errors such as
// a window that vanished while it was being read.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window manager is ready once it takes a window in (reparents it into
// a frame). openbox sets its check property before it handles map requests
// and drops those that come in between, so the probe is made anew until one
// is taken.
bool WindowManagerManages(Display* display) {
  const Window root = DefaultRootWindow(display);
  return WaitFor([&] {
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    // Each probe gets at most 500 ms to be reparented, and it is destroyed either way, so a
    // dropped map request leaves no stray window behind.
    const bool managed =
        WaitFor([&] { return ParentOf(display, probe) != root; }, std::chrono::milliseconds(500));
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
  });
}

}  // namespace

// 0 when the query fails, as it does for a window that no longer exists; callers comparing with
// the root therefore read a vanished window as not taken in.
Window ParentOf(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  if (children != nullptr) XFree(children);
  return parent;
}

// true starts openbox and false starts no window manager; i3 is reachable only through the other
// constructor.
XServer::XServer(bool with_window_manager, std::vector<std::string> server_options,
                 const std::string& screen)
    : XServer(with_window_manager ? WindowManager::kOpenbox : WindowManager::kNone,
              std::move(server_options), screen) {}

XServer::XServer(WindowManager window_manager, std::vector<std::string> server_options,
                 const std::string& screen)
    : window_manager_(window_manager) {
  // Each missing tool is reported and the constructor returns early, leaving display_ null and no
  // process started.
  if (!OnPath("Xvfb")) {
    ADD_FAILURE() << "Xvfb is missing: install the Debian package xvfb (scripts/install-deps test)";
    return;
  }
  if (window_manager == WindowManager::kOpenbox && !OnPath("openbox")) {
    ADD_FAILURE() << "openbox is missing: install the Debian package openbox "
                     "(scripts/install-deps test)";
    return;
  }
  if (window_manager == WindowManager::kI3 && !OnPath("i3")) {
    ADD_FAILURE() << "i3 is missing: install the Debian package i3-wm (scripts/install-deps test)";
    return;
  }
  if (!StartXvfb(server_options, screen)) {
    ADD_FAILURE() << "Xvfb did not start on any free display";
    return;
  }
  // Installed before anything else talks to the server, so windows that vanish while they are
  // queried report nothing instead of ending the tests.
  XSetErrorHandler(IgnoreErrors);
  width_ = DisplayWidth(display_, DefaultScreen(display_));
  height_ = DisplayHeight(display_, DefaultScreen(display_));
  // i3 gets a private temporary folder for its configuration, its socket and its log; the
  // destructor removes it.
  if (window_manager == WindowManager::kI3) {
    std::string folder = (fs::temp_directory_path() / "lorvex-e2e-i3-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
      ADD_FAILURE() << "no folder for i3's configuration: " << std::strerror(errno);
      return;
    }
    window_manager_folder_ = folder;
    // Only the window manager: no bar, no programs of its own. The X
    // server's own font for the titles: i3 reports a configuration without
    // one as an error.
    WriteFile(window_manager_folder_ / "config", "# i3 config file (v4)\nfont fixed\n");
  }
  if (window_manager != WindowManager::kNone) StartWindowManager();
}

void XServer::StartWindowManager() {
  const bool i3 = window_manager_ == WindowManager::kI3;
  const std::string tool = i3 ? "i3" : "openbox";
  // openbox's log is named after the display number: name_ is ":N", so substr(1) drops the colon.
  const fs::path log =
      i3 ? window_manager_folder_ / "i3.log"
         : fs::temp_directory_path() / ("lorvex-e2e-openbox" + name_.substr(1) + ".log");
  const std::vector<std::string> command =
      i3 ? std::vector<std::string>{"i3", "-c", (window_manager_folder_ / "config").string()}
         : std::vector<std::string>{"openbox", "--sm-disable"};
  // i3's socket and error log go into its folder, not the user's runtime folder.
  std::vector<std::string> environment{"DISPLAY=" + name_};
  if (i3) environment.push_back("XDG_RUNTIME_DIR=" + window_manager_folder_.string());
  SpawnOptions options;
  options.environment = environment;
  options.out = options.err = log;
  window_manager_pid_ = Spawn(command, options);
  // Both steps must pass: first the check property, then a probe window actually taken into a
  // frame. On failure the log and the window tree go into the report.
  if (!WaitFor([&] { return WindowManagerRunning(display_); }) || !WindowManagerManages(display_)) {
    ADD_FAILURE() << tool << " did not start on " << name_ << ":\n"
                  << ReadFile(log) << DescribeWindows(display_);
  }
}

void XServer::RestartWindowManager() {
  // Only a window manager this server started is restarted; with none running it stays without
  // one.
  if (window_manager_pid_ <= 0) return;
  Stop(window_manager_pid_);
  StartWindowManager();
}

// Xvfb on a display number nobody uses, in a high range other tools leave
// alone. A named display gets a lock file, which other programs that pick
// displays respect (-displayfd would make none).
bool XServer::StartXvfb(const std::vector<std::string>& server_options, const std::string& screen) {
  // Up to 20 random display numbers from 100 to 899. A number whose lock file or socket already
  // exists is skipped without starting anything.
  std::random_device random;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int number = 100 + static_cast<int>(random() % 800);
    const std::string name = ":" + std::to_string(number);
    if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
        fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
      continue;
    }
    // -nolisten tcp keeps the server local; -noreset stops it from resetting when its last client
    // disconnects.
    std::vector<std::string> command = {"Xvfb", name,        "-screen", "0",
                                        screen, "-nolisten", "tcp",     "-noreset"};
    command.insert(command.end(), server_options.begin(), server_options.end());
    server_pid_ = Spawn(command);
    int status = 0;
    bool ended = false;
    // Ends early when Xvfb exits (the number was taken after the check, say), which sets ended;
    // otherwise it waits until a connection opens.
    WaitFor([&] {
      if (waitpid(server_pid_, &status, WNOHANG) == server_pid_) return ended = true;
      return (display_ = XOpenDisplay(name.c_str())) != nullptr;
    });
    if (display_ != nullptr) {
      name_ = name;
      return true;
    }
    // An Xvfb that neither exited nor accepted a connection is stopped before the next number is
    // tried.
    if (!ended) Stop(server_pid_);
    server_pid_ = -1;
  }
  return false;
}

XServer::~XServer() {
  // The connection is closed before the server is stopped.
  if (display_ != nullptr) XCloseDisplay(display_);
  Stop(window_manager_pid_);
  Stop(server_pid_);
  std::error_code ignored;
  if (!window_manager_folder_.empty()) fs::remove_all(window_manager_folder_, ignored);
}

void XServer::Kill() {
  // The test's own connection goes first: Xlib ends a process whose server vanishes.
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  Stop(window_manager_pid_);
  Stop(server_pid_);
}

// Xvfb's one RandR output shows the whole screen at the size it started
// with, and no other mode: it is turned off first, so the screen's size is
// free within that size.
bool XServer::Resize(int width, int height) {
  if (!OnPath("xrandr")) {
    ADD_FAILURE() << "xrandr is missing: install the Debian package x11-xserver-utils "
                     "(scripts/install-deps test)";
    return false;
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> command{"xrandr", "--fb", size};
  // Only the first resize turns the output off; output_off_ remembers it, and later calls change
  // just the framebuffer.
  if (!output_off_) command.insert(command.begin() + 1, {"--output", "screen", "--off"});
  const int status = RunTool(command, name_);
  if (status != 0) {
    ADD_FAILURE() << "xrandr --fb " << size << " ended with " << status;
    return false;
  }
  output_off_ = true;
  Window root = 0;
  int x = 0, y = 0;
  unsigned root_width = 0, root_height = 0, border = 0, depth = 0;
  // The root window's geometry is read back from the server, so a size xrandr quietly did not
  // apply is caught here.
  XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &root_width, &root_height,
               &border, &depth);
  if (root_width != static_cast<unsigned>(width) || root_height != static_cast<unsigned>(height)) {
    ADD_FAILURE() << "after xrandr --fb " << size << " the root window is " << root_width << "x"
                  << root_height;
    return false;
  }
  // What RRScreenChangeNotify and XRRUpdateConfiguration would tell the test's
  // connection; xrandr has ended, so the server has the new size.
  Screen* screen = ScreenOfDisplay(display_, DefaultScreen(display_));
  // Writes the new size into Xlib's cached Screen, so DisplayWidth and DisplayHeight on this
  // connection, and width_ and height_, report it.
  screen->width = width_ = width;
  screen->height = height_ = height;
  return true;
}

// -1 when the tool could not be spawned, could not be waited for, or ended by a signal; otherwise
// its exit status. DISPLAY goes after the given environment.
int RunTool(const std::vector<std::string>& argv, const std::string& display_name,
            const std::vector<std::string>& environment) {
  std::vector<std::string> with_display = environment;
  with_display.push_back("DISPLAY=" + display_name);
  SpawnOptions options;
  options.environment = with_display;
  const int pid = Spawn(argv, options);
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SetXftDpi(Display* display, int dpi) {
  // PropModeReplace replaces the whole RESOURCE_MANAGER property, so any other resources on the
  // root are dropped.
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  // Synced, so a program started after this call already sees the value.
  XSync(display, False);
}

bool SetMonitors(const XServer& server, const std::vector<Rect>& monitors) {
  if (!OnPath("xrandr")) {
    ADD_FAILURE() << "xrandr is missing: install the Debian package x11-xserver-utils "
                     "(scripts/install-deps test)";
    return false;
  }
  // Those of an earlier call go first (there may be none).
  for (int i = 0; i < 8; ++i) {
    RunTool({"xrandr", "--delmonitor", "monitor" + std::to_string(i)}, server.name());
  }
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    // Sizes in millimetres as well (96 DPI); the first monitor takes the
    // server's only output and is primary, the others take none.
    const std::string geometry =
        std::to_string(m.width) + "/" + std::to_string(m.width * 254 / 960) + "x" +
        std::to_string(m.height) + "/" + std::to_string(m.height * 254 / 960) + "+" +
        std::to_string(m.x) + "+" + std::to_string(m.y);
    // The leading "*" is xrandr's mark for the primary monitor, given to the first only.
    const std::string name = (i == 0 ? "*monitor" : "monitor") + std::to_string(i);
    const int status = RunTool(
        {"xrandr", "--setmonitor", name, geometry, i == 0 ? "screen" : "none"}, server.name());
    if (status != 0) {
      ADD_FAILURE() << "xrandr --setmonitor " << name << " " << geometry << " ended with "
                    << status;
      return false;
    }
  }
  return true;
}

TestDirectory::TestDirectory() {
  std::string pattern = (fs::temp_directory_path() / "lorvex-e2e-XXXXXX").string();
  // A failure here throws rather than adding a test failure, since no case can go on without its
  // folders.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  // app and log are created now; config is only a path, left for the program to create.
  app_ = root_ / "app";
  log_ = root_ / "log";
  config_ = root_ / "config";
  fs::create_directories(app_);
  fs::create_directories(log_);
}

TestDirectory::~TestDirectory() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string ReadFile(const fs::path& path) {
  // A missing or unreadable file reads as empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  // Binary mode writes the line ends exactly as given, so a "\r\n" file stays "\r\n".
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

const std::vector<BadSetting>& BadSettings() {
  // Each entry pairs a settings line with text the refusal report must contain.
  static const std::vector<BadSetting> settings = {
      {"ViewSize=abc", "ViewSize"},
      {"ZoomRate=", "ZoomRate"},
      {"ViewSize=40000", "ViewSize"},
      {"IntervalTime=12x", "IntervalTime"},
      // These pass the conversion and the layout or the timer refuses them:
      // nothing is written, not even the plain form of a value.
      {"ZoomRate=-3", "BOX.Width"},
      {"ZoomRate=01057", "ZoomRate = \"01057\" and ViewSize = \"16\" give a window"},
      {"ZoomRate=1056", "Out of memory"},
      {"ViewSize=2000", "ViewSize = \"2000\" give a window that cannot be laid out"},
      {"IntervalTime=00", "IntervalTime = \"00\" is refused"},
      // An on-off setting is a whole number as well.
      {"Grid=yes please", "Grid = \"yes please\" is not a whole number (1 for on, 0 for off)"},
  };
  return settings;
}

std::vector<std::string> SettingsWith(const BadSetting& bad) {
  std::vector<std::string> lines{"[System]", "IntervalTime=100", "ZoomRate=8", "ViewSize=16"};
  // The key is the text before '=', so "ZoomRate=-3" replaces "ZoomRate=8". "[System]" has no '='
  // and compares whole, so it never matches a key.
  const std::string key = bad.line.substr(0, bad.line.find('='));
  bool replaced = false;
  for (std::string& line : lines) {
    if (line.substr(0, line.find('=')) != key) continue;
    line = bad.line;
    replaced = true;
  }
  // An optional setting the three lines lack is added.
  if (!replaced) lines.push_back(bad.line);
  return lines;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  // Every line, the last included, ends with line_end.
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

RunningProgram::RunningProgram(const ProgramUnderTest& program, const TestDirectory& directory,
                               const std::string& display_name,
                               const std::vector<std::string>& extra_environment) {
  // Unless the program runs in place, the executable and its companions are copied into the
  // directory's app folder, with owner permissions added to the copy.
  const fs::path copy =
      program.in_place ? program.executable : directory.app() / program.executable.filename();
  if (!program.in_place) {
    fs::copy_file(program.executable, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
    for (const fs::path& companion : program.companions) {
      fs::copy_file(companion, directory.app() / companion.filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  std::vector<std::string> argv;
  for (std::string arg : program.command) {
    const auto at = arg.find("{exe}");
    // Only the first "{exe}" in each argument is replaced by the copy's path.
    if (at != std::string::npos) arg.replace(at, 5, copy.string());
    argv.push_back(arg);
  }
  std::vector<std::string> environment = program.environment;
  // XDG_CONFIG_HOME points at the directory's own config path, so the user's real configuration is
  // never read or written.
  environment.push_back("XDG_CONFIG_HOME=" + directory.config().string());
  // With no display name, the entry is the bare word DISPLAY, with no value.
  environment.push_back(display_name.empty() ? "DISPLAY" : "DISPLAY=" + display_name);
  // The extra entries come last of all.
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  stderr_path_ = directory.log() / "stderr.txt";
  // Started from the log directory: the program must find its settings
  // through its own path, not the working directory.
  SpawnOptions options;
  options.environment = environment;
  options.working_directory = directory.log();
  options.out = directory.log() / "stdout.txt";
  options.err = stderr_path_;
  pid_ = Spawn(argv, options);
}

RunningProgram::~RunningProgram() {
  // A program whose exit status is already known is not signalled again.
  if (!status_) Stop(pid_);
}

// The status, once known, is kept and returned from then on without waiting. An exit by signal is
// recorded as -1.
std::optional<int> RunningProgram::WaitForExit(std::chrono::milliseconds deadline) {
  if (status_) return status_;
  int status = 0;
  if (WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, deadline)) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // What the program started (Wine's helpers) goes with it.
    kill(-pid_, SIGKILL);
  }
  return status_;
}

void RunningProgram::Pause() {
  // SIGSTOP reaches the program's process only, not its group; Resume sends SIGCONT the same way.
  if (!status_) kill(pid_, SIGSTOP);
}

void RunningProgram::Resume() {
  if (!status_) kill(pid_, SIGCONT);
}

void RunningProgram::Kill() {
  if (status_) return;
  // Signals the group and the process, then blocks until the process is reaped; the status comes
  // from that wait.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A deadline of 0 still checks once, so this never blocks; when the program has ended it also
// records the status.
bool RunningProgram::running() { return !WaitForExit(std::chrono::milliseconds(0)).has_value(); }

std::string RunningProgram::Stderr() const { return ReadFile(stderr_path_); }

// ---- Windows -------------------------------------------------------------------

std::string WindowTitle(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // Prefers _NET_WM_NAME in UTF-8, up to 1024 32-bit units; with format 8, count is the title's
  // length in bytes.
  if (XGetWindowProperty(display, window, Intern(display, "_NET_WM_NAME"), 0, 1024, False,
                         Intern(display, "UTF8_STRING"), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count > 0) {
    title.assign(reinterpret_cast<char*>(data), count);
  } else {
    // Falls back to WM_NAME when there is no UTF-8 title.
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
  }
  if (data != nullptr) XFree(data);
  return title;
}

// Empty when the query fails or the window has no children.
std::vector<Window> Children(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children != nullptr) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

namespace {

// Depth first, in the order XQueryTree lists the children, and it goes into every child, so a
// client window inside a window manager's frame is found too. Only a viewable window matches; 0
// when none does.
Window FindByTitle(Display* display, Window window, const std::string& title, bool prefix = false) {
  for (Window child : Children(display, window)) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, child, &attributes)) continue;
    const std::string name = WindowTitle(display, child);
    const bool matches = prefix ? name.rfind(title, 0) == 0 : name == title;
    if (attributes.map_state == IsViewable && matches) return child;
    if (Window found = FindByTitle(display, child, title, prefix)) return found;
  }
  return 0;
}

void Describe(Display* display, Window window, int depth, std::string& text) {
  for (Window child : Children(display, window)) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, child, &a)) continue;
    // One line per window, indented two spaces per level: id, title, size, position, map state,
    // and "override" for override-redirect windows.
    text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(child) + " \"" +
            WindowTitle(display, child) + "\" " + std::to_string(a.width) + "x" +
            std::to_string(a.height) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y) +
            (a.map_state == IsViewable   ? " viewable"
             : a.map_state == IsUnmapped ? " unmapped"
                                         : " unviewable") +
            (a.override_redirect ? " override" : "") + "\n";
    Describe(display, child, depth + 1, text);
  }
}

}  // namespace

std::string DescribeWindows(Display* display) {
  std::string text;
  Describe(display, DefaultRootWindow(display), 0, text);
  return text;
}

// 0 when no viewable window with exactly this title appears before the deadline.
Window WaitForWindow(Display* display, const std::string& title,
                     std::chrono::milliseconds deadline) {
  Window found = 0;
  WaitFor([&] { return (found = FindByTitle(display, DefaultRootWindow(display), title)) != 0; },
          deadline);
  return found;
}

// The same search, matching the title's beginning only.
Window WaitForWindowTitled(Display* display, const std::string& prefix,
                           std::chrono::milliseconds deadline) {
  Window found = 0;
  WaitFor(
      [&] { return (found = FindByTitle(display, DefaultRootWindow(display), prefix, true)) != 0; },
      deadline);
  return found;
}

Rect WindowRect(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  // The size excludes the border. The position is translated to root coordinates, so a window
  // inside a frame gets its place on the desktop rather than within the frame.
  Rect rect{0, 0, attributes.width, attributes.height};
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rect.x, &rect.y,
                        &child);
  return rect;
}

bool HasNetWmState(Display* display, Window window, const char* state) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, window, Intern(display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Atom wanted = Intern(display, state);
    // Xlib hands back format-32 properties as an array of long, whatever long's size, hence
    // unsigned long.
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool HasFocus(Display* display, Window window) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // Walks from the focus window up through its parents, so focus on a child of `window` counts.
  // The walk stops at None or PointerRoot, and the root's parent is 0.
  for (Window w = focus; w != 0 && w != PointerRoot;) {
    if (w == window) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    w = parent;
  }
  return false;
}

bool WaitForFocus(Display* display, Window window) {
  // The window manager is asked only after 3 s without focus.
  if (WaitFor([&] { return HasFocus(display, window); }, std::chrono::milliseconds(3000))) {
    return true;
  }
  // Ask the window manager, as a pager would.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = Intern(display, "_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  return WaitFor([&] { return HasFocus(display, window); });
}

std::vector<std::uint32_t> Grab(Display* display, Window window, int x, int y, int width,
                                int height) {
  std::vector<std::uint32_t> pixels;
  // Empty when XGetImage fails, as it does for an area not inside the window.
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Only the low 24 bits are kept, read as 0xRRGGBB.
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return pixels;
}

// ---- The pattern ------------------------------------------------------------------

std::uint32_t PatternAt(int x, int y) {
  // Red is x's low byte, green y's low byte, and blue packs 0x40 with the 256-pixel block numbers:
  // x 300, y 600 gives red 0x2C, green 0x58 and blue 0x40 | 1 << 3 | 2 = 0x4A, so 0x2C584A. The
  // blocks' bits stay apart from 0x40 and from each other while x and y are below 2048, so every
  // pixel of such a desktop has its own colour.
  const auto red = static_cast<std::uint32_t>(x & 0xFF);
  const auto green = static_cast<std::uint32_t>(y & 0xFF);
  const auto blue = 0x40u | static_cast<std::uint32_t>(((x >> 8) << 3) | (y >> 8));
  return (red << 16) | (green << 8) | blue;
}

void PaintRootPattern(Display* display) { PaintRoot(display, PatternAt); }

// colour_at is called once per pixel, row by row from the top, left to right in each row.
void PaintRoot(Display* display, const std::function<std::uint32_t(int, int)>& colour_at) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);
  XImage* image = XCreateImage(
      display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
      ZPixmap, 0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                               static_cast<std::size_t>(height)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) XPutPixel(image, x, y, colour_at(x, y));
  }
  const Pixmap pixmap =
      XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned>(DefaultDepth(display, screen)));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  // The root keeps the pixmap as its background, so it can be freed at once; XClearWindow repaints
  // the root with it.
  XSetWindowBackgroundPixmap(display, root, pixmap);
  XClearWindow(display, root);
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  // XDestroyImage frees the malloc'd pixel data as well.
  XDestroyImage(image);
  XSync(display, False);
}

void PaintRootNoise(Display* display) {
  // One sequence in the order PaintRoot asks for the pixels: row by row.
  std::uint32_t state = 12345;
  PaintRoot(display, [&](int, int) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  });
}

// ---- Input ----------------------------------------------------------------------------

Point PointerPosition(Display* display) {
  Window root = 0, child = 0;
  Point point;
  int window_x = 0, window_y = 0;
  unsigned mask = 0;
  // The position is in root coordinates, across every monitor.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &point.x, &point.y, &window_x,
                &window_y, &mask);
  return point;
}

void MovePointer(Display* display, Point to) {
  // An absolute move on the root; the sync means the server has done it when this returns.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to.x, to.y);
  XSync(display, False);
}

void TapKeys(Display* display, const std::vector<std::string>& keysym_names) {
  std::vector<KeyCode> codes;
  // Every name is looked up before any key is sent, so a chord goes out in one burst.
  for (const std::string& name : keysym_names) {
    const KeySym keysym = XStringToKeysym(name.c_str());
    const KeyCode code = XKeysymToKeycode(display, keysym);
    EXPECT_NE(code, 0) << "no key for " << name << " on the test server";
    codes.push_back(code);
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    XTestFakeKeyEvent(display, *code, False, CurrentTime);
  }
  XSync(display, False);
}

ClickRecorder::ClickRecorder(Display* display, Rect where) : display_(display) {
  XSetWindowAttributes attributes{};
  // Override-redirect keeps the window manager from framing or moving the window, so it stays
  // exactly at `where`; XMapRaised puts it above the others.
  attributes.override_redirect = True;
  attributes.background_pixel = 0x808080;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
  window_ = XCreateWindow(display, DefaultRootWindow(display), where.x, where.y,
                          static_cast<unsigned>(where.width), static_cast<unsigned>(where.height),
                          0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window_);
  XSync(display, False);
}

ClickRecorder::~ClickRecorder() {
  XDestroyWindow(display_, window_);
  XSync(display_, False);
}

void ClickRecorder::Update() {
  // The sync makes sure every event the server has queued for this connection has been read before
  // the queue is drained.
  XSync(display_, False);
  XEvent event;
  // Takes only this window's button events, leaving others on the queue; button numbers 8 and up
  // are skipped.
  while (XCheckWindowEvent(display_, window_, ButtonPressMask | ButtonReleaseMask, &event)) {
    const unsigned button = event.xbutton.button;
    if (button >= 8) continue;
    if (event.type == ButtonPress) ++presses_[button];
    if (event.type == ButtonRelease) ++releases_[button];
  }
}

std::vector<unsigned long> Property32(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // Accepts any property type, but only format 32 yields items; anything else gives an empty list.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    items.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

}  // namespace lorvex::e2e
