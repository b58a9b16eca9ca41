// The desktop of the X11 and Wine suites: an Xvfb server with openbox, the
// pattern as the root window's background, the user's pointer and keys from
// XTest, the screen read with GetImage. Which build runs on it is the
// suite's ProgramUnderTest (LORVEX_E2E_PROGRAM: the Wine suite names its own).
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <memory>

#include "../desktop.h"
#include "../harness.h"
#include "../picture.h"

#ifndef LORVEX_E2E_PROGRAM
// Adapts one X server to the suite's Desktop interface. The constructor asks for a screen 1024
// pixels wide for each monitor and, for more than one monitor, splits it into monitors side by
// side. Start and StartRefused launch the program under test against that server and find its
// window or error dialog by title, and Stop ends the program and waits for the window to go. Keys
// and pointer moves go through XTest on the one shared display connection. Reads of the picture go
// through a Viewer built from the window found by the last Start.
#define LORVEX_E2E_PROGRAM X11Program
#endif

namespace lorvex::e2e {
namespace {

class XDesktop : public Desktop {
 public:
  XDesktop(const ProgramUnderTest& program, const DesktopOptions& options)
      : program_(program), server_(true, {}, std::to_string(1024 * options.monitors) + "x768x24") {
    // One monitor needs no splitting, so ok_ stays true.
    if (options.monitors > 1 && server_.ok()) {
      std::vector<Rect> monitors;
      for (int i = 0; i < options.monitors; ++i) monitors.push_back({1024 * i, 0, 1024, 768});
      ok_ = SetMonitors(server_, monitors);
      // What use_monitors returns is held in monitors_ until the desktop is destroyed.
      if (ok_ && program_.use_monitors) monitors_ = program_.use_monitors(server_);
    }
  }

  // False also when the monitors could not be set.
  bool ok() const override { return server_.ok() && ok_; }
  int width() const override { return server_.width(); }
  int height() const override { return server_.height(); }
  std::filesystem::path SettingsPath() const override {
    return directory_.app() / program_.settings_file;
  }
  std::string line_end() const override { return program_.line_end; }

  bool Start(Layout layout) override {
    // Stopping first waits for the old window to vanish, so the WaitForWindow below cannot find
    // the previous run's window.
    Stop();
    layout_ = layout;
    running_ = std::make_unique<RunningProgram>(program_, directory_, server_.name());
    window_ = WaitForWindow(display(), program_.window_title);
    EXPECT_NE(window_, 0u) << "no window titled \"" << program_.window_title << "\" ("
                           << (running_->running() ? "running" : "ended") << "); windows:\n"
                           << DescribeWindows(display()) << "standard error:\n"
                           << running_->Stderr();
    // With no window found, this returns false without waiting for focus.
    if (window_ == 0) return false;
    const bool focused = WaitForFocus(display(), window_);
    EXPECT_TRUE(focused) << "the window did not get the keyboard focus";
    return focused;
  }

  int StartRefused() override {
    Stop();
    // Unlike Start, this leaves layout_ as it was.
    running_ = std::make_unique<RunningProgram>(program_, directory_, server_.name());
    const Window dialog = WaitForWindow(display(), program_.error_dialog_title);
    EXPECT_NE(dialog, 0u) << "no error dialog; standard error:\n" << running_->Stderr();
    if (dialog == 0) return -1;
    // The focus is set on the dialog so that the dismiss key reaches it.
    XSetInputFocus(display(), dialog, RevertToParent, CurrentTime);
    XSync(display(), False);
    EXPECT_TRUE(WaitForFocus(display(), dialog));
    TapKeys({program_.dismiss_key});
    const std::optional<int> status = running_->WaitForExit();
    EXPECT_EQ(WaitForWindow(display(), program_.window_title, {}), 0u)
        << "the window showed although the start failed";
    // Gives -1 when WaitForExit yields no status.
    return status.value_or(-1);
  }
  bool ReportsOnStderr() const override { return program_.reports_on_stderr; }
  std::optional<int> WaitForExit() override {
    return running_ ? running_->WaitForExit() : std::nullopt;
  }
  std::string Stderr() const override { return running_ ? running_->Stderr() : std::string(); }
  void Stop() override {
    if (!running_) return;
    // running_ is cleared before the wait, and window_ is cleared only after the window has gone.
    running_.reset();
    EXPECT_TRUE(WaitFor([&] { return WaitForWindow(display(), program_.window_title, {}) == 0; }))
        << "the window stayed after the program ended";
    window_ = 0;
  }

  void Key(const std::string& keysym, bool down) override {
    // The keysym name is turned into this display's keycode before the fake event.
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XStringToKeysym(keysym.c_str())), down,
                      CurrentTime);
    XSync(display(), False);
  }
  void TapKeys(const std::vector<std::string>& keysyms) override {
    e2e::TapKeys(display(), keysyms);
  }
  bool MovePointer(Point to) override {
    e2e::MovePointer(display(), to);
    // Succeeds only if the pointer reads back at the target.
    return PointerPosition(display()) == to;
  }
  bool PutPointer(Point to) override { return viewer().MovePointerAndSettle(to); }
  std::optional<Point> Pointer() override { return PointerPosition(display()); }

  void ShowPattern() override { PaintRootPattern(display()); }
  std::string WaitForDesktop(Point pointer, std::optional<Point> mark) override {
    return viewer().WaitForDesktop(pointer, mark);
  }
  std::optional<std::uint32_t> OutlineColour() override { return viewer().OutlineColour(); }
  bool WaitForTicks(int ticks) override { return viewer().WaitForTicks(ticks); }
  Point AwayFromWindow() override {
    // Picks, on each axis, the quarter of the screen opposite the window's centre. A window
    // centred at x=200 on a 1024-wide screen gives 200 < 512, so x = 768. A window centred at
    // y=500 on a 768-high screen gives 500 >= 384, so y = 192.
    const Rect r = WindowRect(display(), window_);
    const int x = r.x + r.width / 2 < width() / 2 ? width() * 3 / 4 : width() / 4;
    const int y = r.y + r.height / 2 < height() / 2 ? height() * 3 / 4 : height() / 4;
    return {x, y};
  }
  std::vector<std::uint32_t> ScreenPixels(Rect area) override {
    // Reads the root window, so every window on screen is included, not only the program's.
    return Grab(display(), DefaultRootWindow(display()), area.x, area.y, area.width, area.height);
  }
  std::string Caption() override { return WindowTitle(display(), window_); }

  std::string Paste(const std::string& type) override {
    return program_.paste(server_.name(), directory_, type);
  }
  // The pictures folder the user's dirs file names.
  std::optional<std::filesystem::path> UsePicturesFolder() override {
    // The pictures folder sits beside the settings folder, under the same parent.
    const std::filesystem::path pictures = directory_.config().parent_path() / "pictures";
    std::filesystem::create_directories(pictures);
    // The settings folder is made only by a program that keeps its settings there.
    std::filesystem::create_directories(directory_.config());
    WriteFile(directory_.config() / "user-dirs.dirs",
              "XDG_PICTURES_DIR=\"" + pictures.string() + "\"\n");
    // The dirs file is written for every program, but the folder is returned only to a program
    // that reads it.
    if (!program_.reads_user_dirs) return std::nullopt;
    return pictures;
  }
  std::filesystem::path LocalPath(const std::string& shown) const override {
    return program_.local_path(shown);
  }

 private:
  Display* display() const { return server_.display(); }
  // Built anew on each call from the current window_ and layout_, so it follows a restart.
  Viewer viewer() const { return Viewer(display(), window_, layout_); }

  const ProgramUnderTest& program_;
  XServer server_;
  TestDirectory directory_;
  std::shared_ptr<void> monitors_;
  bool ok_ = true;
  Layout layout_;
  std::unique_ptr<RunningProgram> running_;
  Window window_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> OpenDesktop(const DesktopOptions& options) {
  return std::make_unique<XDesktop>(LORVEX_E2E_PROGRAM(), options);
}

std::string DesktopName() { return LORVEX_E2E_PROGRAM().name; }

}  // namespace lorvex::e2e
