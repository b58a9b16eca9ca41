// The readout and copy keys of the Wayland build on a GNOME session: the
// caption as the program gives it to the compositor (its protocol log), and
// the clipboard as another Wayland program pastes it (wl-paste).
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "../harness.h"
#include "consent.h"
#include "pattern_window.h"
#include "program.h"
#include "screen.h"
#include "session.h"
#include "view.h"

namespace lorvex::e2e::wayland {
namespace {

std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

class PrecisionOnWayland : public ::testing::Test {
 protected:
  PrecisionOnWayland() : screen_(session_), windows_(session_) {
    screen_.SetRepaint([this] { windows_.Repaint(); });
  }

  // Starts lorvex with its protocol log on standard error, agrees in the
  // dialog and finds the picture.
  bool Start(const std::vector<std::string>& extra_environment = {}) {
    if (!session_.ok() || !screen_.ok() || !windows_.ok()) return false;
    WriteFile(SettingsFile(directory_),
              Lines({"[System]", "IntervalTime=20", "ZoomRate=8", "ViewSize=16"}, "\n"));
    std::vector<std::string> environment = ProgramEnvironment(session_, directory_);
    environment.push_back("WAYLAND_DEBUG=client");
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    ForgetRestoreToken(directory_);  // a first start: the dialog comes
    running_ = std::make_unique<RunningProgram>(LauncherProgram(), directory_, "", environment);
    const std::string answered =
        AnswerConsentDialog(session_, screen_, Answer::kShare, FailureShot("consent"));
    EXPECT_EQ(answered, "");
    if (!answered.empty()) return false;
    view_ = std::make_unique<View>(screen_, Layout{});
    const Point first{700, 600};
    if (!PutPointer(first)) return false;
    std::string why;
    const bool found = view_->Locate(first, why, FailureShot("view"));
    EXPECT_TRUE(found) << why;
    return found;
  }

  bool PutPointer(Point to) {
    EXPECT_TRUE(session_.MovePointer(to.x, to.y));
    return WaitFor([&] { return screen_.Pointer() == to; });
  }

  // Whether the program has given the compositor this title since it started.
  bool TitleGiven(const std::string& title) const {
    return running_->Stderr().find(".set_title(\"" + title + "\")") != std::string::npos;
  }

  // What another program of the session pastes: the selection, or with
  // `primary` the primary selection, as text; nothing when the paste fails.
  std::optional<std::string> Paste(bool primary) const {
    const std::filesystem::path out = directory_.log() / "paste";
    std::filesystem::remove(out);
    const std::string command = std::string("exec wl-paste --no-newline") +
                                (primary ? " --primary" : "") + " > '" + out.string() + "'";
    if (RunTool({"timeout", "20", "sh", "-c", command}, session_.x_display(),
                session_.Environment()) != 0) {
      return std::nullopt;
    }
    return ReadFile(out);
  }

  Session session_;
  Screen screen_;
  PatternWindows windows_;
  TestDirectory directory_;
  std::unique_ptr<RunningProgram> running_;
  std::unique_ptr<View> view_;
};

// R shows the pointer's position and its pixel's colour in the caption; C
// puts that colour, P that position, on the clipboard and the primary
// selection, where another program pastes exactly it. Points near the screen's edges and away from
// Lorvex's window, so the picture never shows the window itself.
TEST_F(PrecisionOnWayland, ReadoutInTheCaptionAndTheColourPastedElsewhere) {
  ASSERT_TRUE(HaveTool("wl-paste")) << "wl-paste is missing: install the Debian package "
                                       "wl-clipboard (scripts/install-deps test)";
  ASSERT_TRUE(Start()) << running_->Stderr().substr(0, 4000);
  const Area w = view_->window();
  const bool window_left = w.x + w.width / 2 < 512, window_top = w.y + w.height / 2 < 384;
  const int x_far = window_left ? 1023 : 0, y_far = window_top ? 767 : 0;
  const Point points[] = {
      {x_far, 300}, {600, y_far}, {x_far, y_far}, {window_left ? 801 : 222, 500}};
  bool readout_on = false;
  for (const Point p : points) {
    SCOPED_TRACE("at " + std::to_string(p.x) + "," + std::to_string(p.y));
    ASSERT_TRUE(PutPointer(p));
    ASSERT_EQ(view_->WaitForDesktop(p), "");
    if (!readout_on) session_.TapKeys({XKB_KEY_r});
    readout_on = true;
    const std::string colour = Hex(PatternAt(p.x, p.y));
    const std::string readout =
        "Lorvex! " + std::to_string(p.x) + ", " + std::to_string(p.y) + " " + colour;
    EXPECT_TRUE(WaitFor([&] { return TitleGiven(readout); })) << "no title \"" << readout << "\"";
    session_.TapKeys({XKB_KEY_c});
    EXPECT_TRUE(WaitFor([&] { return TitleGiven("Lorvex! copied " + colour); }));
    EXPECT_EQ(Paste(false), colour);
    EXPECT_EQ(Paste(true), colour);
    // P: the position, as the readout writes it.
    const std::string position = std::to_string(p.x) + ", " + std::to_string(p.y);
    session_.TapKeys({XKB_KEY_p});
    EXPECT_TRUE(WaitFor([&] { return TitleGiven("Lorvex! copied " + position); }));
    EXPECT_EQ(Paste(false), position);
    EXPECT_EQ(Paste(true), position);
  }
  session_.TapKeys({XKB_KEY_r});
  EXPECT_TRUE(WaitFor([&] {
    const std::string log = running_->Stderr();
    return log.rfind(".set_title(\"Lorvex!\")") > log.rfind(".set_title(\"Lorvex! ");
  })) << "the caption did not go back to \"Lorvex!\"";
}

// GNOME keeps a copied text after the program that copied it has ended: C,
// then Esc at once, and the colour still pastes (three starts, each its own
// colour). Whether the primary selection is kept too is recorded.
TEST_F(PrecisionOnWayland, CopiedColourOutlivesTheProgram) {
  ASSERT_TRUE(HaveTool("wl-paste")) << "wl-paste is missing: install the Debian package "
                                       "wl-clipboard (scripts/install-deps test)";
  int primary_kept = 0;
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ASSERT_TRUE(Start()) << running_->Stderr().substr(0, 4000);
    const Point p{view_->window().x < 512 ? 801 + start : 222 + start, 500};
    ASSERT_TRUE(PutPointer(p));
    ASSERT_EQ(view_->WaitForDesktop(p), "");
    session_.TapKeys({XKB_KEY_c});
    // Esc as soon as the copy shows: a tick may end the program right after.
    ASSERT_TRUE(WaitFor([&] { return running_->Stderr().find("copied #") != std::string::npos; }));
    session_.TapKeys({XKB_KEY_Escape});
    ASSERT_EQ(running_->WaitForExit(), 0);
    const std::optional<std::string> after = Paste(false);
    primary_kept += Paste(true) == Hex(PatternAt(p.x, p.y)) ? 1 : 0;
    EXPECT_EQ(after, Hex(PatternAt(p.x, p.y)));
  }
  RecordProperty("primary_kept_after_exit_of_3", primary_kept);
}

// The zoom and view-size keys lay the window out again and the picture is the
// new square, block for block; G puts a grid in it; S saves the view as a
// PNG in the pictures folder and another program pastes the same PNG; the
// values are in the file after Esc.
TEST_F(PrecisionOnWayland, ZoomViewSizeGridAndSnapshotKeys) {
  ASSERT_TRUE(HaveTool("wl-paste")) << "wl-paste is missing: install the Debian package "
                                       "wl-clipboard (scripts/install-deps test)";
  const std::filesystem::path home = directory_.config().parent_path() / "home";
  std::filesystem::create_directories(home / "Pictures");
  ASSERT_TRUE(Start({"HOME=" + home.string()})) << running_->Stderr().substr(0, 4000);
  const Area w = view_->window();
  const Point p{w.x + w.width / 2 < 512 ? 800 : 200, 500};
  ASSERT_TRUE(PutPointer(p));
  const struct {
    std::uint32_t key;
    Layout layout;
  } steps[] = {{XKB_KEY_equal, {9, 16}},
               {XKB_KEY_KP_Subtract, {8, 16}},
               {XKB_KEY_bracketleft, {8, 15}},
               {XKB_KEY_minus, {7, 15}}};
  for (const auto& step : steps) {
    SCOPED_TRACE("ZoomRate " + std::to_string(step.layout.zoom) + ", ViewSize " +
                 std::to_string(step.layout.view_size));
    session_.TapKeys({step.key});
    const std::string title = "Lorvex! zoom " + std::to_string(step.layout.zoom) + ", " +
                              std::to_string(step.layout.side()) + " x " +
                              std::to_string(step.layout.side()) + " pixels";
    ASSERT_TRUE(WaitFor([&] { return TitleGiven(title); })) << "no title \"" << title << "\"";
    // The compositor places the resized window (a Wayland program cannot),
    // and may still move it after the first frame of its new size: the
    // picture is found again until it holds where it was found.
    std::string difference = "not found";
    for (int attempt = 0; attempt < 3 && !difference.empty(); ++attempt) {
      view_ = std::make_unique<View>(screen_, step.layout);
      std::string why;
      ASSERT_TRUE(view_->Locate(p, why, FailureShot("zoom"))) << why;
      difference = view_->WaitForDesktop(p);
    }
    EXPECT_EQ(difference, "");
  }
  session_.TapKeys({XKB_KEY_g});
  ASSERT_TRUE(WaitFor([&] { return TitleGiven("Lorvex! grid on"); }));
  session_.TapKeys({XKB_KEY_s});
  const std::string saved = "Lorvex! saved " + (home / "Pictures").string() + "/lorvex-";
  ASSERT_TRUE(WaitFor([&] { return running_->Stderr().find(saved) != std::string::npos; }))
      << "no title starting \"" << saved << "\"";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Pictures")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const std::string png = ReadFile(files[0]);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const std::filesystem::path out = directory_.log() / "pasted.png";
  ASSERT_EQ(RunTool({"timeout", "20", "sh", "-c",
                     "exec wl-paste --type image/png > '" + out.string() + "'"},
                    session_.x_display(), session_.Environment()),
            0);
  EXPECT_EQ(ReadFile(out), png) << "the pasted image is not the file";
  session_.TapKeys({XKB_KEY_Escape});
  ASSERT_EQ(running_->WaitForExit(), 0);
  const std::string settings = ReadFile(SettingsFile(directory_));
  EXPECT_NE(settings.find("ZoomRate=7\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("ViewSize=15\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Grid=1\n"), std::string::npos) << settings;
}

}  // namespace
}  // namespace lorvex::e2e::wayland
