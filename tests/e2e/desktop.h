// A desktop under test: what a user at it does to and sees of Lorvex, the
// same on every desktop. The cases every desktop shares (every_desktop_test.cpp)
// are written against this alone; a desktop joins them by implementing it
// (how its session starts, how the user's pointer and keys reach it, how
// its screen is read) and naming itself in OpenDesktop of its suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry.h"
#include "picture.h"

namespace lorvex::e2e {

struct DesktopOptions {
  // Monitors of 1024 x 768 side by side, the first one primary.
  int monitors = 1;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Whether the session came up; when not, a failure already says why.
  virtual bool ok() const = 0;
  // The desktop's size (every monitor).
  virtual int width() const = 0;
  virtual int height() const = 0;

  // ---- Lorvex's settings and its start and end ----------------------------------
  // Where Lorvex reads its settings, and the line end of a file it writes.
  virtual std::filesystem::path SettingsPath() const = 0;
  virtual std::string line_end() const { return "\n"; }
  // Starts Lorvex with the settings file as it is, gives it the keys, and
  // waits until its picture of `layout` is found; false, with a failure, if
  // not. What the desktop asks at a start is answered as a user would.
  virtual bool Start(Layout layout) = 0;
  // Starts Lorvex where it refuses to run (a bad setting), dismisses its
  // report as a user would and returns its exit status; -1 when it did not
  // end. The report's text, where the build writes it, is in Stderr().
  virtual int StartRefused() = 0;
  // Whether the report of a refused start is also on standard error.
  virtual bool ReportsOnStderr() const { return true; }
  // The exit status of the running Lorvex once it ends; -1 after a signal.
  virtual std::optional<int> WaitForExit() = 0;
  virtual std::string Stderr() const = 0;
  // Kills the running Lorvex and waits until its window has gone.
  virtual void Stop() = 0;

  // ---- The user's keys and pointer ----------------------------------------------
  // Keys by their keysym names ("Right", "Shift_L", "space").
  virtual void Key(const std::string& keysym, bool down) = 0;
  // Presses the keys in order and releases them in reverse, all at once.
  virtual void TapKeys(const std::vector<std::string>& keysyms) = 0;
  // Moves the pointer as the user does (not through Lorvex) and waits until
  // the desktop has it there.
  virtual bool MovePointer(Point to) = 0;
  // The same, and then until Lorvex's ticks leave it there (a tick that
  // read the pointer just before the move would put it back).
  virtual bool PutPointer(Point to) = 0;
  // Where the desktop has the pointer now.
  virtual std::optional<Point> Pointer() = 0;
  // Empty when the windows of other programs under the pointer saw it at
  // `at`, where the desktop tells them; else what they saw.
  virtual std::string OthersSawPointerAt(Point) { return {}; }

  // ---- What the screen shows ----------------------------------------------------
  // The test pattern (PatternAt) on the whole desktop under Lorvex.
  virtual void ShowPattern() = 0;
  // Empty once Lorvex's picture shows the desktop around `pointer` block for
  // block (with the mark's outlines, given a `mark`); else, after the
  // deadline, the last difference.
  virtual std::string WaitForDesktop(Point pointer, std::optional<Point> mark = {}) = 0;
  // The outline's colour when all its pixels have one colour.
  virtual std::optional<std::uint32_t> OutlineColour() = 0;
  // Waits until the outline has changed colour `ticks` times.
  virtual bool WaitForTicks(int ticks) = 0;
  // A point well away from Lorvex's window, so its picture never shows itself.
  virtual Point AwayFromWindow() = 0;
  // The screen's pixels in `area`, as 0xRRGGBB row by row.
  virtual std::vector<std::uint32_t> ScreenPixels(Rect area) = 0;
  // The caption Lorvex gave its window last.
  virtual std::string Caption() = 0;

  // ---- The clipboard and the user's folders -------------------------------------
  // What another program of the desktop pastes: with `type` "text" the
  // text, with "image/png" the bytes of the PNG file.
  virtual std::string Paste(const std::string& type) = 0;
  // Makes the user's pictures folder one of the test's own, for saved
  // files; that folder, or nothing where the build keeps a folder of its own.
  virtual std::optional<std::filesystem::path> UsePicturesFolder() = 0;
  // The file a caption names, as a path here.
  virtual std::filesystem::path LocalPath(const std::string& shown) const { return shown; }
};

// The desktop this suite runs on, new for each case; its name for the names
// of the cases.
std::unique_ptr<Desktop> OpenDesktop(const DesktopOptions& options);
std::string DesktopName();

}  // namespace lorvex::e2e
