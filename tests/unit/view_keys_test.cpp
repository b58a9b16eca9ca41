// The zoom, view size, grid and snapshot keys against the fake: each key and
// its bounds, the layout after a change, the settings written back (at most
// once a second, at the end, never when nothing changed), the grid's pixels,
// and the snapshot's file, name rule and clipboard picture.
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "form_fixture.h"
#include "platform/api.h"
#include "platform/backend.h"
#include "platform/background.h"
#include "platform/places.h"
#include "platform/report_text.h"
#include "small_disk.h"

namespace lorvex::testing {
namespace {

using namespace lorvex::api;
using Keys = std::vector<std::int32_t>;

// Fixture for the view-key tests; Settings() returns the whole settings file as text, so the
// write-back tests can compare it byte for byte or search it for single lines.
class ViewKeysTest : public LoadedFormTest {
 protected:
  std::string Settings() const { return ReadFile(SettingsFile()); }
};

// One bounds case: settings go after a [System] header, frame_height is put on the fake before
// loading, each entry of ticks is one tick's keys, and the last two fields are the values expected
// once every tick has run.
struct BoundCase {
  const char* name;
  const char* settings;  // [System] lines
  std::int32_t frame_height;
  std::vector<Keys> ticks;
  std::int16_t zoom_rate, view_size;
};

// The fake's monitor is 1024 x 768: the client area is (2 ViewSize - 1)
// ZoomRate + 18 pixels a side.
const BoundCase kBoundCases[] = {
    {"PlusZoomsIn", "", 0, {{VK_OEM_PLUS}}, 9, 16},
    {"ShiftPlusZoomsIn", "", 0, {{VK_SHIFT, VK_OEM_PLUS}}, 9, 16},
    {"KeypadPlusZoomsIn", "", 0, {{VK_ADD}}, 9, 16},
    {"MinusZoomsOut", "", 0, {{VK_OEM_MINUS}}, 7, 16},
    {"KeypadMinusZoomsOut", "", 0, {{VK_SUBTRACT}}, 7, 16},
    {"RightBracketWidens", "", 0, {{VK_OEM_6}}, 8, 17},
    {"LeftBracketNarrows", "", 0, {{VK_OEM_4}}, 8, 15},
    {"AltOrCtrlChangeNothing", "", 0, {{VK_MENU, VK_OEM_PLUS}, {VK_CONTROL, VK_OEM_6}}, 9, 17},
    {"HeldWithoutRepeatActsOnce", "", 0, {{VK_OEM_PLUS}, {}, {}}, 9, 16},
    {"RepeatsActAgain", "", 0, {{VK_OEM_PLUS}, {VK_OEM_PLUS}, {VK_OEM_PLUS}}, 11, 16},
    {"ZoomStopsAtOne", "ZoomRate=2\n", 0, {{VK_OEM_MINUS}, {VK_OEM_MINUS}, {VK_OEM_MINUS}}, 1, 16},
    {"ViewStopsAtOne", "ViewSize=2\n", 0, {{VK_OEM_4}, {VK_OEM_4}}, 8, 1},
    {"ZoomStopsWhereTheMonitorEnds", "ZoomRate=23\n", 0, {{VK_ADD}, {VK_ADD}, {VK_ADD}}, 24, 16},
    {"ViewStopsWhereTheMonitorEnds", "ViewSize=46\n", 0, {{VK_OEM_6}, {VK_OEM_6}}, 8, 47},
    {"TheFrameCounts", "ZoomRate=23\n", 30, {{VK_ADD}}, 23, 16},
    {"AboveTheBoundStillShrinks", "ZoomRate=30\n", 0, {{VK_OEM_MINUS}}, 29, 16},
};

class ViewKeyBounds : public ViewKeysTest, public ::testing::WithParamInterface<BoundCase> {};

// The cases with no settings imply a start of zoom 8 and view 16. With zoom 23 the side is 31 * 23
// + 18 = 731. Zoom 24 gives 762, still within 768, while 25 would give 793, so the zoom stops at
// 24. A 30-pixel frame turns 762 into 792 and holds it at 23. Zoom 30 is already 948, yet minus
// still shrinks it to 29.
TEST_P(ViewKeyBounds, KeysChangeTheLayoutWithinTheMonitor) {
  const BoundCase& c = GetParam();
  // Set before Load so the frame counts from the first layout on.
  fake::state().frame_height = c.frame_height;
  Load(std::string("[System]\n") + c.settings);
  // Runs one Tick per entry, passing that entry's keys.
  for (const Keys& keys : c.ticks) Tick(keys);
  EXPECT_EQ(form_.ZoomRate, c.zoom_rate);
  EXPECT_EQ(form_.ViewSize, c.view_size);
  // Laid out as at start, BOX on the pointer's block.
  const float side = static_cast<float>((2 * c.view_size - 1) * c.zoom_rate);
  // The control is four pixels wider than its scale, and the client area adds 18 on each axis: a
  // side of 279 gives a VIEW 283 wide and a 297 x 297 client area.
  EXPECT_EQ(form_.VIEW.Width(), side + 4);
  EXPECT_EQ(form_.VIEW.ScaleWidth(), side);
  // The centre block starts at (view - 1) * zoom. BOX begins one pixel earlier and is two wider,
  // so it rings that block: for 16 and 9 it spans 134 to 144 around the block's 135 to 143.
  EXPECT_EQ(form_.BOX.Left(), static_cast<float>((c.view_size - 1) * c.zoom_rate - 1));
  EXPECT_EQ(form_.BOX.Width(), static_cast<float>(c.zoom_rate + 2));
  EXPECT_EQ(form_.ClientWidth(), side + 18);
  EXPECT_EQ(form_.ClientHeight(), side + 18);
  // No click came with them.
  EXPECT_TRUE(fake::CallsNamed("mouse_event").empty());
  // The picture is the new square, block for block.
  const std::int32_t half = c.view_size - 1;
  const fake::Image& view = fake::state().view;
  ASSERT_EQ(view.width, static_cast<std::int32_t>(side));
  // b takes 0, and then view_size only while that is below 2 * view_size - 1. So this checks the
  // first block and the one past the centre; with view 1 only block 0 is checked.
  for (std::int32_t b = 0; b < 2 * c.view_size - 1; b += c.view_size) {
    // Compares the top-left pixel of each checked block with the fake's pattern at the mapped
    // point; for view 16, block 16 must show pattern pixel (301, 201).
    EXPECT_EQ(view.at(b * c.zoom_rate, b * c.zoom_rate),
              fake::PatternPixel(300 - half + b, 200 - half + b));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewKeyBounds, ::testing::ValuesIn(kBoundCases), CaseName());

TEST_F(ViewKeysTest, TheCaptionTellsTheNewValuesForAboutOneAndAHalfSeconds) {
  Load();  // IntervalTime 100: 15 ticks
  Tick({VK_OEM_PLUS});
  EXPECT_EQ(form_.Caption(), "Lorvex! zoom 9, 31 x 31 pixels");
  // The key's own tick and the 14 after it keep the values, 15 ticks of 100 ms; the 16th clears
  // them. 31 x 31 is 2 * 16 - 1.
  for (int i = 0; i < 14; ++i) Tick({});
  EXPECT_EQ(form_.Caption(), "Lorvex! zoom 9, 31 x 31 pixels");
  Tick({});
  EXPECT_EQ(form_.Caption(), "Lorvex!");
  Tick({VK_G});
  EXPECT_EQ(form_.Caption(), "Lorvex! grid on");
}

TEST_F(ViewKeysTest, ChangesAreWrittenBackAtMostOnceASecondAndAtTheEnd) {
  // A comment line, another section and trailing blanks come before [System]; the prefix check
  // below proves the write-back keeps them byte for byte.
  const std::string others = "; mine\n[Other]\nkey = kept  \n";
  WriteFile(SettingsFile(), others + "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  Load();
  const std::string at_start = Settings();
  // Two seconds of ticks and an unload with nothing changed must leave the file as loaded.
  for (int i = 0; i < 20; ++i) Tick({});
  form_.Form_Unload();
  EXPECT_EQ(Settings(), at_start) << "nothing changed, nothing written";

  // The first change after a quiet second is written in its own tick.
  Tick({VK_OEM_PLUS});
  EXPECT_NE(Settings().find("ZoomRate=9\n"), std::string::npos) << Settings();
  EXPECT_EQ(Settings().rfind(others, 0), 0u) << "the rest of the file is kept";
  Tick({VK_OEM_6});
  EXPECT_NE(Settings().find("ViewSize=16\n"), std::string::npos) << "within the second";
  for (int i = 0; i < 8; ++i) Tick({});
  EXPECT_NE(Settings().find("ViewSize=16\n"), std::string::npos);
  // The tenth tick after the plus, one second at 100 ms, writes the ] change that was held back.
  Tick({});
  EXPECT_NE(Settings().find("ViewSize=17\n"), std::string::npos) << "a second after the last";

  // [ undoes ] in memory, and Form_Unload writes it at once without waiting out the second.
  Tick({VK_OEM_4});
  form_.Form_Unload();
  EXPECT_NE(Settings().find("ViewSize=16\n"), std::string::npos) << "at the end";
  EXPECT_EQ(Settings().find("Grid"), std::string::npos) << "no G, no Grid";
}

TEST_F(ViewKeysTest, GridIsWrittenOnlyOnceGHasBeenPressed) {
  // Grid=1 read from the file is not a change, so neither the quiet ticks nor the unload write a
  // Grid line.
  Load("[System]\nGrid=1\n");
  for (int i = 0; i < 3; ++i) Tick({});
  form_.Form_Unload();
  EXPECT_EQ(Settings().find("Grid=0"), std::string::npos);
  // G turns the grid off, and the write replaces the Grid=1 line rather than adding Grid=0 beside
  // it.
  Tick({VK_G});
  EXPECT_NE(Settings().find("Grid=0\n"), std::string::npos) << Settings();
  EXPECT_EQ(Settings().find("Grid=1"), std::string::npos);
}

// While Lorvex runs the user edits a value the keys did not change: the
// write-back keeps it, writing only what the keys changed.
TEST_F(ViewKeysTest, OnlyTheChangedValuesAreWrittenBack) {
  Load("[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  // The file is edited behind the form after Load; memory still holds ZoomRate 8.
  WriteFile(SettingsFile(), "[System]\nIntervalTime=100\nZoomRate=20\nViewSize=16\n");
  Tick({VK_G});
  // G writes only Grid, appended after the section's lines, and keeps the edited ZoomRate=20.
  EXPECT_EQ(Settings(), "[System]\nIntervalTime=100\nZoomRate=20\nViewSize=16\nGrid=1\n");
  WriteFile(SettingsFile(), "[System]\nIntervalTime=100\nZoomRate=20\nViewSize=30\nGrid=1\n");
  // Plus moves the in-memory 8 to 9, not the file's 20 to 21. It falls within a second of the G
  // write, so the unload writes it and keeps the edited ViewSize=30.
  Tick({VK_OEM_PLUS});
  form_.Form_Unload();
  EXPECT_EQ(Settings(), "[System]\nIntervalTime=100\nZoomRate=9\nViewSize=30\nGrid=1\n");
}

// A write-back the file refuses: said once (standard error and caption,
// with the file and the reason), the changes kept unsaved and written by the
// next second's try or the end's once the file takes them.
enum class Fault { kReadOnly, kFullDisk };

// at_end picks whether the lifted fault is met by a later tick's retry or only by Form_Unload;
// reason is the text expected in parentheses after the file's path.
struct RefusedCase {
  const char* name;
  Fault fault;
  bool at_end;  // the file takes the changes only at the end
  const char* reason;
};

// The read-only reason is the program's own wording; the full-disk one is the system's error text
// for ENOSPC.
const RefusedCase kRefusedCases[] = {
    {"ReadOnlyThenTheNextSecond", Fault::kReadOnly, false,
     "it is read-only (no write permission bit)"},
    {"ReadOnlyThenTheEnd", Fault::kReadOnly, true, "it is read-only (no write permission bit)"},
    {"FullDiskThenTheNextSecond", Fault::kFullDisk, false, "No space left on device"},
};

class WriteBackRefused : public ViewKeysTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(WriteBackRefused, ToldOnceAndWrittenWhenTheFileTakesIt) {
  const RefusedCase& c = GetParam();
  std::optional<SmallDisk> disk;
  // For the full disk the app path moves onto a SmallDisk, so Lorvex.ini and the filler sit on it.
  if (c.fault == Fault::kFullDisk) {
    disk.emplace("size=64k");
    ASSERT_TRUE(disk->ok());
    fake::state().app_path = disk->path().string();
  }
  // Built from app_path after it may have moved, so both faults act on the file the form loads.
  const std::filesystem::path file = std::filesystem::path(fake::state().app_path) / "Lorvex.ini";
  const std::filesystem::path filler = file.parent_path() / "filler";
  WriteFile(file, "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  Load();
  // Taken after Load, so any rewrite at start is already in the baseline.
  const std::string before = ReadFile(file);
  namespace fs = std::filesystem;
  if (c.fault == Fault::kReadOnly) {
    // Drops every write bit, leaving read for owner, group and others.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  } else {
    // Asks the SmallDisk to leave zero bytes free using the filler file; removing the filler later
    // gives the room back.
    ASSERT_TRUE(disk->LeaveFree(filler, 0));
  }
  ::testing::internal::CaptureStderr();
  // The first plus makes zoom 9, and its write fails in this tick, which the caption tells.
  Tick({VK_OEM_PLUS});
  const std::string told = file.string() + " (" + c.reason + ")";
  EXPECT_EQ(form_.Caption(), "Lorvex! settings not saved to " + told);
  // Twelve idle ticks pass a second, so a retry runs and fails. The second plus makes zoom 10 and
  // more ticks retry again, yet the message must appear only once.
  for (int i = 0; i < 12; ++i) Tick({});
  Tick({VK_OEM_PLUS});
  for (int i = 0; i < 12; ++i) Tick({});
  // In the at_end case the end's write also fails while the fault holds.
  if (c.at_end) form_.Form_Unload();
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string line = "Lorvex: the settings could not be written to " + told;
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // The first and last match sitting at the same position means the line occurs exactly once.
  EXPECT_EQ(err.find(line), err.rfind(line)) << "told more than once:\n" << err;
  // Every failed write left the file exactly as it was.
  EXPECT_EQ(ReadFile(file), before);

  if (c.fault == Fault::kReadOnly) {
    // Gives the owner write back; the other bits stay as set above.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  } else {
    fs::remove(filler);
  }
  if (c.at_end) {
    form_.Form_Unload();
  } else {
    // Eleven ticks pass a second, so a retry falls after the fault is lifted.
    for (int i = 0; i < 11; ++i) Tick({});
  }
  // Both pluses reach the file in one write: 8 + 2 = 10.
  EXPECT_EQ(ReadFile(file), "[System]\nIntervalTime=100\nZoomRate=10\nViewSize=16\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteBackRefused, ::testing::ValuesIn(kRefusedCases), CaseName());

// Grid and Readout are whole numbers as the other settings are: blanks and
// leading zeros are fine, 1 turns each on and any other number leaves it off.
struct SwitchCase {
  // lines go after a [System] header; readout and grid are the expected switch states.
  const char* name;
  const char* lines;
  bool readout, grid;
};

// "\t+1" shows that leading blanks and a plus sign are accepted; 2 and -1 read as numbers but are
// not 1.
const SwitchCase kSwitchCases[] = {
    {"Absent", "", false, false},
    {"One", "Readout=1\nGrid=1\n", true, true},
    {"LeadingZeros", "Readout=001\nGrid=01\n", true, true},
    {"Blanks", "Readout= 1 \nGrid=\t+1\n", true, true},
    {"Zero", "Readout=0\nGrid=000\n", false, false},
    {"OtherNumbers", "Readout=2\nGrid=-1\n", false, false},
};

class SwitchSettings : public ViewKeysTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchSettings, ReadAtStart) {
  const SwitchCase& c = GetParam();
  Load(std::string("[System]\n") + c.lines);
  EXPECT_EQ(form_.Precision.readout, c.readout);
  EXPECT_EQ(form_.View.grid, c.grid);
}

INSTANTIATE_TEST_SUITE_P(Values, SwitchSettings, ::testing::ValuesIn(kSwitchCases), CaseName());

struct GridCase {
  const char* name;
  std::uint32_t colour;  // every desktop pixel
  std::int16_t zoom_rate;
  std::uint32_t line;  // the grid's colour; the block's own where no grid is drawn
};

// The greys at 128 and 127 pin the threshold: luminance 128 or more gets a black grid, anything
// lower gets white. Zoom 3 draws no grid, so line equals the colour there.
const GridCase kGridCases[] = {
    {"LightGetsBlack", 0xFFFFFF, 4, 0x000000},
    {"Luminance128GetsBlack", 0x808080, 8, 0x000000},
    {"Luminance127GetsWhite", 0x7F7F7F, 8, 0xFFFFFF},
    {"DarkGetsWhite", 0x000000, 5, 0xFFFFFF},
    {"GreenWeighsMost", 0x00DC00, 4, 0x000000},  // 0.587 * 220 = 129
    {"BelowFourNoGrid", 0xFFFFFF, 3, 0xFFFFFF},
};

class GridPixels : public ViewKeysTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridPixels, LastRowAndColumnOfEveryBlock) {
  const GridCase& c = GetParam();
  fake::Image& desktop = fake::state().desktop;
  // Every desktop pixel gets one colour, so any pixel off a grid line must show exactly that
  // colour.
  desktop.pixels.assign(desktop.pixels.size(), c.colour);
  Load("[System]\nViewSize=3\nZoomRate=" + std::to_string(c.zoom_rate) + "\nGrid=1\n");
  const fake::Image& view = fake::state().view;
  // ViewSize 3 shows 5 blocks, so zoom 4 gives a view 20 pixels wide.
  ASSERT_EQ(view.width, 5 * c.zoom_rate);
  for (std::int32_t y = 0; y < view.height; ++y) {
    for (std::int32_t x = 0; x < view.width; ++x) {
      // The last column and row of each block: with zoom 4 that is x or y equal to 3, 7, 11, 15 or
      // 19.
      const bool line = x % c.zoom_rate == c.zoom_rate - 1 || y % c.zoom_rate == c.zoom_rate - 1;
      ASSERT_EQ(view.at(x, y), line ? c.line : c.colour) << x << ", " << y;
    }
  }
  // G takes it off from the next picture.
  Tick({VK_G});
  // (zoom - 1, 0) was a line pixel; view refers into the fake's state, so it sees the picture this
  // tick drew.
  EXPECT_EQ(view.at(c.zoom_rate - 1, 0), c.colour);
}

INSTANTIATE_TEST_SUITE_P(Colours, GridPixels, ::testing::ValuesIn(kGridCases), CaseName());

// Packed RGB, three bytes a pixel, rows top to bottom with no padding; at() returns 0xRRGGBB to
// compare with the fake's pixels.
struct Decoded {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(std::int32_t x, std::int32_t y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          3;
    return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 |
           rgb[i + 2];
  }
};

// Uses libpng's simplified read API. Any failure gives a Decoded of width 0, so the callers' size
// asserts fail before any pixel is read.
Decoded DecodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded out;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return out;
  image.format = PNG_FORMAT_RGB;
  // Sized for rows packed at width * 3 bytes, matching the stride of 0 passed below and the
  // indexing in at().
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // Returns a fresh Decoded so a half-filled buffer is not kept.
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) return Decoded{};
  out.width = static_cast<std::int32_t>(image.width);
  out.height = static_cast<std::int32_t>(image.height);
  return out;
}

// The snapshot name for a time, in local time and without extension; at 22 characters it fits the
// buffer. Used to take names before a snapshot.
std::string NameAt(std::time_t when) {
  char name[64];
  std::strftime(name, sizeof name, "lorvex-%Y%m%d-%H%M%S", std::localtime(&when));
  return name;
}

class SnapshotTest : public ViewKeysTest {
 protected:
  // Creates Pictures under the temporary HOME so the snapshots land there and not in the home
  // itself.
  void SetUp() override {
    ViewKeysTest::SetUp();
    std::filesystem::create_directory(home_.path() / "Pictures");
  }
  std::filesystem::path Pictures() const { return home_.path() / "Pictures"; }
  std::vector<std::filesystem::path> Files() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Pictures())) {
      files.push_back(entry.path());
    }
    return files;
  }
  // The view as the window shows it: the picture with BOX's outline.
  std::uint32_t Shown(std::int32_t x, std::int32_t y) const {
    const auto left = static_cast<std::int32_t>(form_.BOX.Left());
    const auto right = left + static_cast<std::int32_t>(form_.BOX.Width()) - 1;
    // Left serves both axes, since BOX is square and sits on the diagonal; the outline is the
    // one-pixel ring from left to right inclusive.
    const bool outline = (x == left || x == right) && y >= left && y <= right;
    const bool outline_row = (y == left || y == right) && x >= left && x <= right;
    if (outline || outline_row) {
      const auto c = static_cast<std::uint32_t>(form_.BOX.BorderColor());
      // BorderColor keeps red in its low byte; swapping the first and third bytes gives the
      // 0xRRGGBB order of the view's pixels.
      return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    return fake::state().view.at(x, y);
  }

  // The save is done off the tick: ticks until the tick has told of it.
  void TickUntilSaved() {
    // The deadline ends the loop if the save never finishes, and the assert below then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (background::Pending() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Ticks are needed, not just waiting, because the tick is what reports the finished save.
      Tick({});
    }
    ASSERT_FALSE(background::Pending()) << "the snapshot was never saved";
  }

  // home_ is declared first, so it exists before env_home_ reads its path, and HOME is restored
  // before the directory goes.
  TemporaryDirectory home_;
  ScopedEnvironment env_home_{"HOME", home_.path().string()};
};

TEST_F(SnapshotTest, TheFileAndTheClipboardHoldTheViewPixelForPixel) {
  // View 4 at zoom 5 is 7 blocks of 5, a 35-pixel square, with BOX spanning 14 to 20.
  Load("[System]\nViewSize=4\nZoomRate=5\nGrid=1\n");
  Tick({VK_S});
  // The view as it was shown in the tick of S: BOX's colour changes with
  // the ticks after it.
  std::vector<std::uint32_t> shown;
  for (std::int32_t y = 0; y < 35; ++y) {
    for (std::int32_t x = 0; x < 35; ++x) shown.push_back(Shown(x, y));
  }
  auto shown_at = [&](std::int32_t x, std::int32_t y) {
    return shown[static_cast<std::size_t>(y) * 35 + static_cast<std::size_t>(x)];
  };
  TickUntilSaved();
  // A single file also means no temporary file was left beside it.
  const std::vector<std::filesystem::path> files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("lorvex-", 0), 0u);
  // The plain pattern's length rules out a numbered suffix.
  EXPECT_EQ(name.size(), std::string("lorvex-YYYYMMDD-HHMMSS.png").size()) << name;
  EXPECT_EQ(form_.Caption(), "Lorvex! saved " + files[0].string());
  const Decoded file = DecodePng(ReadFile(files[0]));
  ASSERT_EQ(file.width, 35);
  ASSERT_EQ(file.height, 35);
  for (std::int32_t y = 0; y < 35; ++y) {
    for (std::int32_t x = 0; x < 35; ++x)
      ASSERT_EQ(file.at(x, y), shown_at(x, y)) << x << ", " << y;
  }
  // The clipboard PNG is byte for byte the saved file.
  EXPECT_EQ(fake::state().clipboard_png, ReadFile(files[0]));
  // The packed DIB: 40-byte header, then the rows from the bottom, BGRX.
  const std::string& dib = fake::state().clipboard_dib;
  // 35 rows of 35 four-byte pixels after the header: 40 + 4900 = 4940 bytes. A row of 140 bytes
  // needs no padding.
  ASSERT_EQ(dib.size(), 40u + 35u * 35u * 4u);
  auto dib_at = [&](std::int32_t x, std::int32_t y) {
    const std::size_t i =
        40 + (static_cast<std::size_t>(34 - y) * 35 + static_cast<std::size_t>(x)) * 4;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(dib[i + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(dib[i + 1])) << 8 |
           static_cast<unsigned char>(dib[i]);
  };
  // A corner, a point inside BOX's outline and the opposite corner.
  EXPECT_EQ(dib_at(0, 0), shown_at(0, 0));
  EXPECT_EQ(dib_at(17, 16), shown_at(17, 16));
  EXPECT_EQ(dib_at(34, 34), shown_at(34, 34));
}

TEST_F(SnapshotTest, ATakenNameGetsTheNextNumberAndIsNeverOverwritten) {
  Load();
  // Every name the next seconds could give is taken.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 5; ++t) {
    WriteFile(Pictures() / (NameAt(t) + ".png"), "theirs");
  }
  Tick({VK_S});
  TickUntilSaved();
  std::size_t ours = 0;
  for (const auto& file : Files()) {
    const std::string name = file.filename().string();
    if (ReadFile(file) == "theirs") continue;
    ++ours;
    // The first taken name gets 2, not 1.
    EXPECT_EQ(name.substr(name.size() - 6), "-2.png") << name;
  }
  EXPECT_EQ(ours, 1u);
  // Five of theirs plus ours; anything more would be a leftover.
  EXPECT_EQ(Files().size(), 6u) << "no temporary file left";
}

TEST_F(SnapshotTest, AFolderThatCannotBeWrittenCostsOnlyTheFile) {
  // /proc/self takes no new file, even from root.
  ScopedEnvironment home("HOME", "/proc/self");
  Load();
  ::testing::internal::CaptureStderr();
  Tick({VK_S});
  TickUntilSaved();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Lorvex: the snapshot could not be saved: /proc/self/lorvex-"),
            std::string::npos)
      << err;
  EXPECT_EQ(form_.Caption().rfind("Lorvex! snapshot not saved (/proc/self/lorvex-", 0), 0u)
      << form_.Caption();
  // The copy still reaches the clipboard though the file failed.
  EXPECT_FALSE(fake::state().clipboard_png.empty()) << "the clipboard still gets it";
  Tick({});
  // A failed save leaves the program running on the next tick.
  EXPECT_FALSE(fake::state().unloaded);
}

TEST_F(SnapshotTest, AClipboardHeldElsewhereCostsOnlyTheCopy) {
  Load();
  // Set after Load, so only the snapshot's copy meets the busy clipboard.
  fake::state().clipboard_busy = true;
  ::testing::internal::CaptureStderr();
  Tick({VK_S});
  TickUntilSaved();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("could not be put on the clipboard"), std::string::npos) << err;
  ASSERT_EQ(Files().size(), 1u);
  // The file is still saved; the caption only adds ", not copied".
  EXPECT_EQ(form_.Caption(), "Lorvex! saved " + Files()[0].string() + ", not copied");
}

// A long pictures folder whose name is not UTF-8: the caption keeps the
// file's name whole, shortens the folder in the middle, and is valid text.
TEST_F(SnapshotTest, TheCaptionKeepsTheFileNameAndIsValidText) {
  // 170 letters make the folder long enough to be shortened, and the bytes 0xFF and 0xFE are not
  // valid UTF-8.
  const std::filesystem::path home = home_.path() / (std::string(170, 'p') + "-Bilder-\xFF\xFE");
  std::filesystem::create_directories(home / "Pictures");
  ScopedEnvironment env_home("HOME", home.string());
  Load();
  Tick({VK_S});
  TickUntilSaved();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Pictures")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const std::string caption = form_.Caption();
  const std::string tail =
      "-Bilder-\xEF\xBF\xBD\xEF\xBF\xBD/Pictures/" + files[0].filename().string();
  EXPECT_EQ(caption.rfind("Lorvex! saved /", 0), 0u) << caption;
  ASSERT_GE(caption.size(), tail.size());
  EXPECT_EQ(caption.substr(caption.size() - tail.size()), tail) << caption;
  EXPECT_NE(caption.find("..."), std::string::npos) << caption;
  // The caption must come back unchanged from ValidUtf8.
  EXPECT_EQ(ValidUtf8(caption), caption);
}

// Fresh HOME and XDG_CONFIG_HOME, so no real user-dirs file is read.
TEST(PicturesFolder, UserDirsThenPicturesThenHome) {
  TemporaryDirectory home, config;
  ScopedEnvironment env_home("HOME", home.path().string());
  ScopedEnvironment env_config("XDG_CONFIG_HOME", config.path().string());
  EXPECT_EQ(places::PicturesFolder(), home.path().string()) << "no Pictures: home";
  std::filesystem::create_directory(home.path() / "Pictures");
  EXPECT_EQ(places::PicturesFolder(), (home.path() / "Pictures").string());
  std::filesystem::create_directory(home.path() / "Bilder");
  // $HOME inside the entry expands to the HOME set above.
  WriteFile(config.path() / "user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(places::PicturesFolder(), (home.path() / "Bilder").string());
  // An entry naming a folder that does not exist is passed over for ~/Pictures, not for the home.
  WriteFile(config.path() / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n");
  EXPECT_EQ(places::PicturesFolder(), (home.path() / "Pictures").string()) << "missing: ~/Pictures";
}

}  // namespace
}  // namespace lorvex::testing
