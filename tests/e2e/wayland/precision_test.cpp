// The readout and copy keys of the Wayland build on a GNOME session: the
// caption as the program gives it to the compositor (its protocol log), and
// the clipboard as another Wayland program pastes it (wl-paste).
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <regex>
#include <set>

#include "../harness.h"
#include "../snapshot_file.h"
#include "lorvex_on_wayland.h"

namespace lorvex::e2e::wayland {
namespace {

// The titles the program gave and what it wrote itself, without the rest of
// its protocol log.
std::string Said(const std::string& log) {
  std::string said;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find(".set_title(") != std::string::npos || line.rfind("Lorvex", 0) == 0) {
      said += line + "\n";
    }
    start = end + 1;
  }
  return said;
}

// R shows the pointer's position and its pixel's colour in the caption; C
// puts that colour, P that position, on the clipboard and the primary
// selection, where another program pastes exactly it. Points near the screen's edges and away from
// Lorvex's window, so the picture never shows the window itself.
TEST_F(LorvexOnWayland, ReadoutInTheCaptionAndTheColourPastedElsewhere) {
  ASSERT_TRUE(OnPath("wl-paste")) << "wl-paste is missing: install the Debian package "
                                     "wl-clipboard (scripts/install-deps test)";
  ASSERT_TRUE(StartWith()) << running_->Stderr().substr(0, 4000);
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
TEST_F(LorvexOnWayland, CopiedColourOutlivesTheProgram) {
  ASSERT_TRUE(OnPath("wl-paste")) << "wl-paste is missing: install the Debian package "
                                     "wl-clipboard (scripts/install-deps test)";
  int primary_kept = 0;
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ASSERT_TRUE(StartWith()) << running_->Stderr().substr(0, 4000);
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
TEST_F(LorvexOnWayland, ZoomViewSizeGridAndSnapshotKeys) {
  ASSERT_TRUE(OnPath("wl-paste")) << "wl-paste is missing: install the Debian package "
                                     "wl-clipboard (scripts/install-deps test)";
  const std::filesystem::path home = directory_.config().parent_path() / "home";
  std::filesystem::create_directories(home / "Pictures");
  ASSERT_TRUE(StartWith(Layout{}, 20, {"HOME=" + home.string()}))
      << running_->Stderr().substr(0, 4000);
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
  // Around y 500 the pattern has light blocks, and dark ones from y 512:
  // the grid is seen in both of its colours.
  std::set<std::uint32_t> line_colours;
  for (int y = p.y - 14; y <= p.y + 14; ++y) line_colours.insert(GridLineOver(PatternAt(p.x, y)));
  ASSERT_EQ(line_colours.size(), 2u) << "the view has no light or no dark block";
  std::string grid = "no screenshot";
  EXPECT_TRUE(WaitFor([&] {
    const Image shot = screen_.Shot();
    if (shot.pixels.empty()) return false;
    const Point o = view_->origin();
    grid = PictureDifference(
        Layout{7, 15}, {p.x, p.y}, shot.width, shot.height,
        [&](int x, int y) { return shot.at(o.x + x, o.y + y); }, true);
    return grid.empty();
  })) << grid;
  session_.TapKeys({XKB_KEY_s});
  const std::filesystem::path pictures = home / "Pictures";
  const std::string saved = "Lorvex! saved " + pictures.string() + "/lorvex-";
  ASSERT_TRUE(WaitFor([&] { return running_->Stderr().find(saved) != std::string::npos; }))
      << "no title starting \"" << saved << "\"";
  auto files = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
      found.push_back(entry.path());
    }
    return found;
  };
  ASSERT_EQ(files().size(), 1u);
  const std::filesystem::path first = files()[0];
  const std::string png = ReadFile(first);
  // The file is the view as the screen shows it, grid included.
  const Layout layout{7, 15};
  const Image image = screen_.Shot();
  const Point origin = view_->origin();
  const Decoded decoded = DecodePng(png);
  EXPECT_EQ(SnapshotDifference(layout, decoded,
                               [&](int x, int y) { return image.at(origin.x + x, origin.y + y); }),
            "");
  EXPECT_GT(GridLinePixels(layout, decoded), layout.inner()) << "no grid in the picture";
  EXPECT_EQ(Paste(false, "image/png"), png) << "the pasted image is not the file";

  // Every name the next seconds could give is taken: the next gets -2, and
  // neither the first file nor the others' is written over.
  TakeTheNextNames(pictures);
  const std::size_t before = files().size();
  session_.TapKeys({XKB_KEY_s});
  auto ours = [&] {
    std::vector<std::string> names;
    for (const auto& path : files()) {
      if (path != first && ReadFile(path) != "theirs") names.push_back(path.filename());
    }
    return names;
  };
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> names = ours();
    return names.size() == 1 && names[0].size() > 6 &&
           names[0].compare(names[0].size() - 6, 6, "-2.png") == 0;
  })) << (ours().empty() ? std::string("no new file") : ours()[0]);
  EXPECT_EQ(files().size(), before + 1);
  EXPECT_EQ(ReadFile(first), png) << "the first file was written over";
  session_.TapKeys({XKB_KEY_Escape});
  ASSERT_EQ(running_->WaitForExit(), 0);
  const std::string settings = ReadFile(SettingsFile(directory_));
  EXPECT_NE(settings.find("ZoomRate=7\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("ViewSize=15\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Grid=1\n"), std::string::npos) << settings;
}

// A key at its bound (the window would no longer fit on the monitor) does
// nothing and writes nothing; S where the pictures folder takes no file
// costs only the file: the caption and standard error say so, and the
// clipboard still gets the image.
TEST_F(LorvexOnWayland, AKeyAtItsBoundAndASnapshotWithNoFolderChangeNothingElse) {
  ASSERT_TRUE(OnPath("wl-paste")) << "wl-paste is missing: install the Debian package "
                                     "wl-clipboard (scripts/install-deps test)";
  // 31 x 24 + 18 = 762 pixels fit in the monitor's 768; 31 x 25 + 18 do not.
  // /proc/self takes no new file, even from root.
  WriteSettings({"[System]", "IntervalTime=20", "ZoomRate=24", "ViewSize=16"});
  ASSERT_TRUE(desktop_.Start(Layout{24, 16}, Answer::kShare, {"HOME=/proc/self"}, false))
      << running_->Stderr().substr(0, 4000);
  const std::string written = ReadFile(SettingsFile(directory_));
  // The picture is not looked for (the window is nearly the screen's
  // height): the keys go once the window has the keyboard.
  ASSERT_TRUE(WaitFor([&] {
    return std::regex_search(running_->Stderr(), std::regex(R"(wl_keyboard[@#]\d+\.enter\()"));
  })) << "the window never got the keyboard";
  session_.TapKeys({XKB_KEY_equal});
  session_.TapKeys({XKB_KEY_s});
  const std::string not_saved = ".set_title(\"Lorvex! snapshot not saved (/proc/self/lorvex-";
  ASSERT_TRUE(WaitFor([&] { return running_->Stderr().find(not_saved) != std::string::npos; }))
      << "no title starting \"" << not_saved.substr(12) << "\"; what it said:\n"
      << Said(running_->Stderr());
  EXPECT_NE(running_->Stderr().find("Lorvex: the snapshot could not be saved: /proc/self/lorvex-"),
            std::string::npos);
  // The key before the snapshot, at its bound, told nothing.
  EXPECT_EQ(running_->Stderr().find(".set_title(\"Lorvex! zoom"), std::string::npos)
      << "a key at its bound told a change";
  const std::optional<std::string> pasted = Paste(false, "image/png");
  ASSERT_TRUE(pasted.has_value()) << "wl-paste got no image/png";
  EXPECT_EQ(DecodePng(*pasted).width, (Layout{24, 16}.inner()));
  session_.TapKeys({XKB_KEY_Escape});
  ASSERT_EQ(running_->WaitForExit(), 0) << "the failed save ended the program";
  EXPECT_EQ(ReadFile(SettingsFile(directory_)), written)
      << "nothing changed, yet the file was written";
}

}  // namespace
}  // namespace lorvex::e2e::wayland
