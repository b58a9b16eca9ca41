// A wlroots desktop (sway or labwc) for the cases every desktop shares: the
// compositor headless (WlrootsDesktop), the pattern shown by another
// program's window on each output, the user's pointer and keys through the
// hand's virtual devices, the screen read with screen copies, and Lorvex
// started as a user of that desktop starts it: no D-Bus, no portal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../desktop.h"
#include "../harness.h"
#include "view.h"
#include "wayland_desktop.h"
#include "wlroots_desktop.h"

namespace lorvex::e2e::wayland {

class WlrootsE2eDesktop : public WaylandDesktop {
 public:
  WlrootsE2eDesktop(Compositor compositor, const DesktopOptions& options);
  ~WlrootsE2eDesktop() override;

  bool ok() const override { return desktop_.ok() && patterns_shown_; }
  int width() const override;
  int height() const override;
  std::filesystem::path SettingsPath() const override;

  bool Start(Layout layout) override;
  int StartRefused() override;
  std::optional<int> WaitForExit() override;
  std::string Stderr() const override;
  void Stop() override;

  void Key(const std::string& keysym, bool down) override;
  void TapKeys(const std::vector<std::string>& keysyms) override;
  bool MovePointer(Point to) override;
  bool PutPointer(Point to) override;
  std::optional<Point> Pointer() override { return desktop_.hand().Pointer(); }

  void ShowPattern() override {}  // the pattern windows show it from the start
  std::string WaitForDesktop(Point pointer, std::optional<Point> mark = {}) override;
  std::optional<std::uint32_t> OutlineColour() override;
  bool WaitForTicks(int ticks) override;
  Point AwayFromWindow() override;
  std::vector<std::uint32_t> ScreenPixels(Rect area) override;

  std::string Paste(const std::string& type) override;
  std::optional<std::filesystem::path> UsePicturesFolder() override;

 private:
  // The whole desktop as the outputs show it; empty when a copy fails.
  Image Shot();
  // Lorvex's picture: its inner area's top-left pixel on the desktop.
  bool Locate(Point pointer);
  // Empty when `image` (the whole desktop) shows the picture of the desktop
  // around `pointer`; else what differs.
  std::string DifferenceIn(const Image& image, Point pointer, std::optional<Point> mark) const;
  std::vector<std::string> ProgramEnvironment() const;
  std::uint32_t Evdev(const std::string& keysym) const;

  mutable WlrootsDesktop desktop_;  // the layout is read back each time
  std::vector<int> pattern_pids_;
  bool patterns_shown_ = false;
  TestDirectory directory_;
  std::vector<std::string> environment_;  // for Lorvex, beyond the desktop's
  Layout layout_;
  std::unique_ptr<RunningProgram> running_;
  bool located_ = false;
  Area window_;   // what covers the pattern once located
  Point origin_;  // of the inner area on the desktop
};

}  // namespace lorvex::e2e::wayland
