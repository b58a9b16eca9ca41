/*
 * Implements the shared-case desktop on a headless wlroots compositor: the constructor adds
 * outputs up to the requested monitor count, starts one pattern client per output and waits until
 * each output's corners and middle show the pattern. Start launches Lorvex with the desktop's
 * environment plus its own, then Locate searches a whole-desktop shot for the top-left block of
 * Lorvex's picture and records origin_ and window_. WaitForDesktop, OutlineColour and WaitForTicks
 * all read through origin_, so they give nothing or fail while located_ is false. Stop drops the
 * program and waits until nothing covers the pattern.
 */
#include "wlroots_e2e_desktop.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include "../process.h"
#include "program.h"

#ifndef LORVEX_WL_PATTERN_CLIENT
#error "the build passes the path of wl_pattern_client as LORVEX_WL_PATTERN_CLIENT"
#endif

namespace lorvex::e2e::wayland {
namespace {

// What the test desktop changes of the compositor's defaults. sway: the
// keyboard stays where it is when the pointer crosses a window, so that the
// user's moves over the pattern (and Lorvex's own) leave the keys with
// Lorvex, as on the other desktops; the pattern windows, fullscreen, would
// hide a floating window, so they tile, borderless, each filling its
// output.
WlrootsOptions Configured(Compositor compositor) {
  // Options start with no extra lines, so labwc keeps only what WlrootsDesktop itself sets.
  WlrootsOptions options{compositor, {}};
  if (compositor == Compositor::kSway) {
    options.config = {"focus_follows_mouse no", "default_border none",
                      "for_window [app_id=\"pattern\"] fullscreen disable"};
  }
  return options;
}

// The keys the shared cases type, by keysym name, as evdev codes of the
// hand's US keymap (Num Lock off: the keypad's arrows).
const std::map<std::string, std::uint32_t>& Keys() {
  // Built once, on the first call, and shared by every later lookup.
  static const std::map<std::string, std::uint32_t> keys{
      {"Right", KEY_RIGHT},
      {"Left", KEY_LEFT},
      {"Up", KEY_UP},
      {"Down", KEY_DOWN},
      {"KP_Up", KEY_KP8},
      {"KP_Down", KEY_KP2},
      {"KP_Left", KEY_KP4},
      {"KP_Right", KEY_KP6},
      {"Shift_L", KEY_LEFTSHIFT},
      {"Shift_R", KEY_RIGHTSHIFT},
      {"Control_L", KEY_LEFTCTRL},
      {"Control_R", KEY_RIGHTCTRL},
      {"Escape", KEY_ESC},
      {"space", KEY_SPACE},
      {"Return", KEY_ENTER},
      {"KP_Enter", KEY_KPENTER},
      {"Tab", KEY_TAB},
      {"m", KEY_M},
      {"w", KEY_W},
      {"s", KEY_S},
      {"c", KEY_C},
      {"g", KEY_G},
      {"z", KEY_Z},
      {"x", KEY_X},
      {"plus", KEY_EQUAL},
      {"minus", KEY_MINUS},
      {"KP_Add", KEY_KPPLUS},
      {"KP_Subtract", KEY_KPMINUS},
      {"Page_Up", KEY_PAGEUP},
      {"Page_Down", KEY_PAGEDOWN},
      {"F1", KEY_F1},
  };
  return keys;
}

}  // namespace

WlrootsE2eDesktop::WlrootsE2eDesktop(Compositor compositor, const DesktopOptions& options)
    : desktop_(Configured(compositor)) {
  // The titles Lorvex gives show in its protocol log.
  environment_.push_back("WAYLAND_DEBUG=client");
  // A compositor that did not come up leaves patterns_shown_ false, so ok() stays false.
  if (!desktop_.ok()) return;
  // Starts at 1 because the desktop already has one output; a monitor count of 1 or less adds
  // none.
  for (int i = 1; i < options.monitors; ++i) {
    if (!desktop_.AddOutput()) {
      ADD_FAILURE() << "no output added to " << Name(compositor) << "\n"
                    << desktop_.CompositorLog();
      return;
    }
  }
  SpawnOptions spawn;
  spawn.environment = desktop_.Environment();
  spawn.group = -1;  // in this process's group: the destructor kills them
  for (const Output& output : desktop_.Outputs()) {
    // One pattern window per output, told that output's origin so its colours match PatternAt in
    // desktop coordinates.
    pattern_pids_.push_back(Spawn(
        {LORVEX_WL_PATTERN_CLIENT, std::to_string(output.x), std::to_string(output.y)}, spawn));
  }
  // Shown once every output's corners and middle are the pattern's.
  std::string last;
  // The result is kept in patterns_shown_, which ok() requires.
  patterns_shown_ = WaitFor([&] {
    for (const Output& o : desktop_.Outputs()) {
      // For a 1280x720 output at (0,0) these are (0,0), (1279,719) and (640,360).
      for (const Point p : {Point{o.x, o.y}, Point{o.x + o.width - 1, o.y + o.height - 1},
                            Point{o.x + o.width / 2, o.y + o.height / 2}}) {
        const std::optional<Image> pixel = desktop_.hand().Read(p.x, p.y, 1, 1);
        if (!pixel || pixel->at(0, 0) != PatternAt(p.x, p.y)) {
          // Keeps the first place that failed, so the failure message names it.
          last = o.name + " at " + Text(p);
          return false;
        }
      }
    }
    return true;
  });
  EXPECT_TRUE(patterns_shown_) << "the pattern is not on every output: " << last << "\n"
                               << desktop_.CompositorLog();
}

WlrootsE2eDesktop::~WlrootsE2eDesktop() {
  // Drops the running program first; then each pattern client with a positive pid is killed and
  // reaped.
  running_.reset();
  for (const int pid : pattern_pids_) {
    if (pid <= 0) continue;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// The rightmost edge over all outputs, not a sum: outputs spanning 0..1280 and 1280..2304 give
// 2304.
int WlrootsE2eDesktop::width() const {
  int right = 0;
  for (const Output& o : desktop_.Outputs()) {
    right = std::max(right, o.x + o.width);
  }
  return right;
}

int WlrootsE2eDesktop::height() const {
  int bottom = 0;
  for (const Output& o : desktop_.Outputs()) {
    bottom = std::max(bottom, o.y + o.height);
  }
  return bottom;
}

std::filesystem::path WlrootsE2eDesktop::SettingsPath() const { return SettingsFile(directory_); }

std::vector<std::string> WlrootsE2eDesktop::ProgramEnvironment() const {
  std::vector<std::string> environment = desktop_.Environment();
  // State goes in a sibling of the test's config directory.
  environment.push_back("XDG_STATE_HOME=" + (directory_.config().parent_path() / "state").string());
  if (LauncherProgram().in_place) {
    environment.push_back("XDG_CONFIG_HOME=" + directory_.config().string());
  }
  // The test's own entries (WAYLAND_DEBUG, HOME once set) come after the desktop's.
  environment.insert(environment.end(), environment_.begin(), environment_.end());
  return environment;
}

bool WlrootsE2eDesktop::Start(Layout layout) {
  // Ends any earlier run and waits for its window to go before a new one starts.
  Stop();
  layout_ = layout;
  if (!ok()) return false;
  running_ =
      std::make_unique<RunningProgram>(LauncherProgram(), directory_, "", ProgramEnvironment());
  return Locate({700, 600});
}

Image WlrootsE2eDesktop::Shot() {
  // A failed copy yields an empty image; callers test pixels.empty().
  return desktop_.hand().Read(0, 0, width(), height()).value_or(Image{});
}

bool WlrootsE2eDesktop::Locate(Point pointer) {
  located_ = false;
  if (!MovePointer(pointer)) return false;
  // With half() of 10 and the pointer at (700,600), the corner is (690,590) and its colour is
  // PatternAt(690,590).
  const int corner_x = pointer.x - layout_.half(), corner_y = pointer.y - layout_.half();
  const std::uint32_t colour = PatternAt(corner_x, corner_y);
  Image image;
  const bool found = WaitFor([&] {
    image = Shot();
    if (image.pixels.empty()) return false;
    window_ = OverPattern(image);
    // The top-left block: its colour, with another colour left of it and above it.
    for (int y = window_.y + 1; y < window_.y + window_.height; ++y) {
      for (int x = window_.x + 1; x < window_.x + window_.width; ++x) {
        // A candidate is a pixel of that colour whose left and upper neighbours differ, i.e. the
        // first pixel of a block; starting at window_ + 1 keeps x - 1 and y - 1 inside the window.
        if (image.at(x, y) != colour || image.at(x - 1, y) == colour ||
            image.at(x, y - 1) == colour) {
          continue;
        }
        origin_ = {x, y};
        located_ = true;
        // The first candidate whose whole picture matches wins; others are passed over.
        if (DifferenceIn(image, pointer, {}).empty()) return true;
      }
    }
    // No candidate matched in this shot, so the next attempt starts unlocated.
    located_ = false;
    return false;
  });
  if (!found) {
    if (!image.pixels.empty()) image.Save(FailureShot("view"));
    ADD_FAILURE() << "no picture of the desktop around " << Text(pointer) << " ("
                  << FailureShot("view") << "); what covers the pattern is " << window_.width << "x"
                  << window_.height << " at " << window_.x << "," << window_.y
                  << "\nstandard error:\n"
                  << Stderr().substr(0, 4000);
  }
  return found;
}

std::string WlrootsE2eDesktop::DifferenceIn(const Image& image, Point pointer,
                                            std::optional<Point> mark) const {
  const int inner = layout_.inner();
  // Keeps every image.at read inside the shot.
  if (origin_.x + inner > image.width || origin_.y + inner > image.height) {
    return "the picture is not wholly on the screen";
  }
  return PictureDifference(
      layout_, pointer, width(), height(),
      [&](int x, int y) { return image.at(origin_.x + x, origin_.y + y); }, false, mark);
}

int WlrootsE2eDesktop::StartRefused() {
  Stop();
  running_ =
      std::make_unique<RunningProgram>(LauncherProgram(), directory_, "", ProgramEnvironment());
  // -1 when WaitForExit gives no exit status.
  return running_->WaitForExit().value_or(-1);
}

std::optional<int> WlrootsE2eDesktop::WaitForExit() {
  return running_ ? running_->WaitForExit() : std::nullopt;
}

std::string WlrootsE2eDesktop::Stderr() const {
  return running_ ? running_->Stderr() : std::string();
}

void WlrootsE2eDesktop::Stop() {
  if (!running_) return;
  running_.reset();
  located_ = false;
  Image last;
  const bool gone = WaitFor([&] {
    last = Shot();
    // Gone only once a real shot shows nothing over the pattern.
    return !last.pixels.empty() && OverPattern(last).width == 0;
  });
  if (!gone && !last.pixels.empty()) last.Save(FailureShot("stayed"));
  EXPECT_TRUE(gone) << "the window stayed after the program ended (" << FailureShot("stayed")
                    << ")";
}

std::uint32_t WlrootsE2eDesktop::Evdev(const std::string& keysym) const {
  const auto key = Keys().find(keysym);
  EXPECT_NE(key, Keys().end()) << "no key for " << keysym << " in the wlroots desktop's table";
  // An unknown keysym fails the case and sends key code 0.
  return key == Keys().end() ? 0 : key->second;
}

void WlrootsE2eDesktop::Key(const std::string& keysym, bool down) {
  desktop_.hand().Key(Evdev(keysym), down);
}

void WlrootsE2eDesktop::TapKeys(const std::vector<std::string>& keysyms) {
  for (const std::string& name : keysyms) Key(name, true);
  // Releases in reverse order: {"Control_L","c"} presses Ctrl then c, releases c then Ctrl.
  for (auto name = keysyms.rbegin(); name != keysyms.rend(); ++name) Key(*name, false);
}

bool WlrootsE2eDesktop::MovePointer(Point to) {
  desktop_.hand().MovePointer(to.x, to.y);
  const bool there = WaitFor([&] { return Pointer() == to; });
  EXPECT_TRUE(there) << "the pointer went to " << Text(Pointer()) << ", not " << Text(to);
  return there;
}

bool WlrootsE2eDesktop::PutPointer(Point to) {
  if (!MovePointer(to)) return false;
  // Unlocated, the move alone suffices; located, it also waits two outline ticks with the pointer
  // still in place, moving it again if it has drifted.
  return !located_ || WaitFor([&] {
    if (Pointer() != to && !MovePointer(to)) return false;
    return WaitForTicks(2) && Pointer() == to;
  });
}

std::string WlrootsE2eDesktop::WaitForDesktop(Point pointer, std::optional<Point> mark) {
  if (!located_) return "no picture found";
  std::string difference = "no screenshot";
  WaitFor([&] {
    const Image image = Shot();
    if (image.pixels.empty()) return false;
    difference = DifferenceIn(image, pointer, mark);
    return difference.empty();
  });
  return difference;
}

std::optional<std::uint32_t> WlrootsE2eDesktop::OutlineColour() {
  if (!located_) return std::nullopt;
  // With half() of 10 and zoom of 4, low is 39 and high 44: a 6x6 box at origin_ + 39 whose border
  // must be one colour.
  const int low = layout_.half() * layout_.zoom - 1;
  const int high = low + layout_.zoom + 1;
  const std::optional<Image> box =
      desktop_.hand().Read(origin_.x + low, origin_.y + low, high - low + 1, high - low + 1);
  if (!box) return std::nullopt;
  const std::uint32_t colour = box->at(0, 0);
  const int last = high - low;
  for (int i = 0; i <= last; ++i) {
    for (const auto& [x, y] :
         {std::pair{i, 0}, std::pair{i, last}, std::pair{0, i}, std::pair{last, i}}) {
      if (box->at(x, y) != colour) return std::nullopt;
    }
  }
  return colour;
}

bool WlrootsE2eDesktop::WaitForTicks(int ticks) {
  if (!located_) return false;
  std::optional<std::uint32_t> last;
  // Starts at -1 so the first colour seen only sets the baseline; ticks of 2 needs that colour and
  // two changes after it.
  int changes = -1;
  return WaitFor([&] {
    const std::optional<std::uint32_t> colour = OutlineColour();
    if (colour && colour != last) {
      ++changes;
      last = colour;
    }
    return changes >= ticks;
  });
}

Point WlrootsE2eDesktop::AwayFromWindow() {
  const Area w = located_ ? window_ : Area{};
  // Picks the quarter opposite the window's centre: width 1920 with the centre at x 500 gives x
  // 1440.
  const int x = w.x + w.width / 2 < width() / 2 ? width() * 3 / 4 : width() / 4;
  const int y = w.y + w.height / 2 < height() / 2 ? height() * 3 / 4 : height() / 4;
  return {x, y};
}

std::vector<std::uint32_t> WlrootsE2eDesktop::ScreenPixels(Rect area) {
  const std::optional<Image> image = desktop_.hand().Read(area.x, area.y, area.width, area.height);
  // Empty when the copy fails.
  return image ? image->pixels : std::vector<std::uint32_t>{};
}

std::string WlrootsE2eDesktop::Paste(const std::string& type) {
  // "text" is asked for as an empty type; a failed paste returns "(type refused)".
  return WlPaste(false, type == "text" ? std::string() : type, directory_.log(), "",
                 desktop_.Environment())
      .value_or("(" + type + " refused)");
}

// The pictures folder is HOME's (the desktop sets no user folders).
std::optional<std::filesystem::path> WlrootsE2eDesktop::UsePicturesFolder() {
  // Only runs started afterwards see the new HOME, since ProgramEnvironment reads environment_ at
  // Start.
  const std::filesystem::path pictures = directory_.config().parent_path() / "home" / "Pictures";
  std::filesystem::create_directories(pictures);
  environment_.push_back("HOME=" + pictures.parent_path().string());
  return pictures;
}

}  // namespace lorvex::e2e::wayland
