// The fixture of the cases only a Wayland desktop has: its GNOME desktop,
// with the parts those cases drive directly under their own names.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../harness.h"
#include "gnome_desktop.h"
#include "program.h"

namespace lorvex::e2e::wayland {

class LorvexOnWayland : public ::testing::Test {
 protected:
  explicit LorvexOnWayland(SessionOptions options = {}) : desktop_(std::move(options)) {}

  void SetUp() override {
    RecordProperty("session_start_ms", static_cast<int>(session_.start_seconds() * 1000));
  }
  bool SessionUp() const { return desktop_.ok(); }
  std::filesystem::path SettingsPath() const { return desktop_.SettingsPath(); }
  void WriteSettings(const std::vector<std::string>& lines) {
    WriteFile(SettingsPath(), Lines(lines, "\n"));
  }

  // Starts lorvex (the settings as they are), answers the desktop's dialog
  // and finds the picture; false, with a failure, if any step fails.
  bool Start(Layout layout = Layout{}, Answer answer = Answer::kShare,
             const std::vector<std::string>& extra_environment = {}) {
    return desktop_.Start(layout, answer, extra_environment);
  }
  // With a short interval, so ticks come quickly.
  bool StartWith(Layout layout = Layout{}, int interval = 20,
                 const std::vector<std::string>& extra_environment = {}) {
    WriteSettings({"[System]", "IntervalTime=" + std::to_string(interval),
                   "ZoomRate=" + std::to_string(layout.zoom),
                   "ViewSize=" + std::to_string(layout.view_size)});
    return Start(layout, Answer::kShare, extra_environment);
  }
  bool Locate() { return desktop_.Locate(); }
  // Moves the pointer as a person would (the harness, not Lorvex) and waits
  // until the desktop has it there.
  bool PutPointer(Point to) { return desktop_.MovePointer(to); }
  Point AwayFromWindow() { return desktop_.AwayFromWindow(); }
  int screen_width() const { return desktop_.width(); }
  int screen_height() const { return desktop_.height(); }
  // Whether the program has given the compositor this title since it started.
  bool TitleGiven(const std::string& title) const {
    return running_->Stderr().find(".set_title(\"" + title + "\")") != std::string::npos;
  }
  std::optional<std::string> Paste(bool primary, const std::string& type = {}) const {
    return desktop_.PasteFrom(primary, type);
  }

  GnomeDesktop desktop_;
  Session& session_ = desktop_.session();
  Screen& screen_ = desktop_.screen();
  PatternWindows& windows_ = desktop_.windows();
  const TestDirectory& directory_ = desktop_.directory();
  std::unique_ptr<RunningProgram>& running_ = desktop_.running_program();
  std::unique_ptr<View>& view_ = desktop_.view_in_use();
};

}  // namespace lorvex::e2e::wayland
