// The GNOME desktop of the Wayland suite: a headless session of the case's
// own (session.h), the pattern shown by another program's windows, the
// user's pointer and keys through mutter's remote desktop, the screen read
// from its screen casts, Lorvex started as a user starts it and the
// desktop's consent dialog answered. The Wayland cases that only GNOME has
// use its parts directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../desktop.h"
#include "../harness.h"
#include "consent.h"
#include "pattern_window.h"
#include "screen.h"
#include "session.h"
#include "view.h"
#include "wayland_desktop.h"

namespace lorvex::e2e::wayland {

class GnomeDesktop : public WaylandDesktop {
 public:
  explicit GnomeDesktop(SessionOptions options = {});
  explicit GnomeDesktop(const DesktopOptions& options);

  bool ok() const override { return session_.ok() && screen_.ok() && windows_.ok(); }
  int width() const override;
  int height() const override;
  std::filesystem::path SettingsPath() const override;

  bool Start(Layout layout) override { return Start(layout, Answer::kShare); }
  // Starts Lorvex (the settings as they are) with `extra_environment`,
  // answers the desktop's dialog, and unless cancelled finds the picture.
  // Without `find_picture`, once the dialog is answered.
  bool Start(Layout layout, Answer answer, const std::vector<std::string>& extra_environment = {},
             bool find_picture = true);
  // Finds the picture of Lorvex started already, the pointer put away from it.
  bool Locate();
  int StartRefused() override;
  std::optional<int> WaitForExit() override;
  std::string Stderr() const override;
  void Stop() override;

  void Key(const std::string& keysym, bool down) override;
  void TapKeys(const std::vector<std::string>& keysyms) override;
  bool MovePointer(Point to) override;
  bool PutPointer(Point to) override;
  std::optional<Point> Pointer() override { return screen_.Pointer(); }
  std::string OthersSawPointerAt(Point at) override;

  void ShowPattern() override {}  // the pattern windows show it from the start
  std::string WaitForDesktop(Point pointer, std::optional<Point> mark = {}) override;
  std::optional<std::uint32_t> OutlineColour() override;
  bool WaitForTicks(int ticks) override;
  Point AwayFromWindow() override;
  std::vector<std::uint32_t> ScreenPixels(Rect area) override;

  std::string Paste(const std::string& type) override;
  // What another program of the session pastes: the selection, or with
  // `primary` the primary selection, as text, or as `type`; nothing when
  // the paste fails.
  std::optional<std::string> PasteFrom(bool primary, const std::string& type = {}) const;
  std::optional<std::filesystem::path> UsePicturesFolder() override;
  // The user's pictures folder once UsePicturesFolder made it.
  std::filesystem::path pictures() const;

  Session& session() { return session_; }
  Screen& screen() { return screen_; }
  PatternWindows& windows() { return windows_; }
  std::unique_ptr<View>& view_in_use() { return view_; }
  const TestDirectory& directory() const { return directory_; }
  std::unique_ptr<RunningProgram>& running_program() { return running_; }
  std::vector<std::string> ProgramEnvironment() const;

 private:
  Session session_;
  Screen screen_;
  PatternWindows windows_;
  TestDirectory directory_;
  std::vector<std::string> environment_;  // for Lorvex, beyond the session's
  Layout layout_;
  std::unique_ptr<RunningProgram> running_;
  std::unique_ptr<View> view_;
};

}  // namespace lorvex::e2e::wayland
