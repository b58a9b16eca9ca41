// The wlroots desktop layer on the real compositors: what the hand does is
// what the desktop and its windows see, to the pixel, on every output.
// Run in the Debian testing root, which has sway and labwc.
#include "wlroots_desktop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../process.h"

namespace lorvex::e2e::wayland {
namespace {

using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The colours wl_pattern_client paints: each pixel names its own place.
std::uint32_t PatternAt(int x, int y) {
  const auto red = static_cast<std::uint32_t>(x & 0xFF);
  const auto green = static_cast<std::uint32_t>(y & 0xFF);
  const auto blue = 0x40u | static_cast<std::uint32_t>(((x >> 8) << 3) | (y >> 8));
  return (red << 16) | (green << 8) | blue;
}

// Another program's window, fullscreen on one output, and the lines it
// writes about what it receives.
class PatternWindow {
 public:
  PatternWindow(const WlrootsDesktop& desktop, const Output& output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    SpawnOptions spawn;
    spawn.environment = desktop.Environment();
    spawn.out_fd = out[1];
    spawn.err = "";  // its complaints in the case's output
    pid_ = Spawn({LORVEX_WL_PATTERN_CLIENT, std::to_string(output.x), std::to_string(output.y)},
                 spawn);
    close(out[1]);
    fd_ = out[0];
  }
  ~PatternWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  PatternWindow(const PatternWindow&) = delete;
  PatternWindow& operator=(const PatternWindow&) = delete;

  // Waits for a line that starts with `prefix`; every line read is kept.
  bool WaitForLine(const std::string& prefix) {
    return WaitUntil([&] {
      Read();
      for (std::size_t i = seen_; i < lines_.size(); ++i) {
        if (lines_[i].rfind(prefix, 0) == 0) {
          seen_ = i + 1;
          return true;
        }
      }
      return false;
    });
  }
  // Whether the window has the keyboard, as its last focus line says.
  bool Focused() {
    Read();
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
      if (*line == "FOCUS_IN") return true;
      if (*line == "FOCUS_OUT") return false;
    }
    return false;
  }
  // Until it shows its pattern over the whole output (a tiling desktop
  // may first give it another size).
  bool WaitUntilFullscreen(const Output& output) {
    return WaitForLine("READY " + std::to_string(output.width) + " " +
                       std::to_string(output.height));
  }
  std::string Log() const {
    std::string log;
    for (const std::string& line : lines_) log += line + "\n";
    return log;
  }

 private:
  void Read() {
    pollfd ready{fd_, POLLIN, 0};
    while (fd_ >= 0 && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      pending_.append(buffer, static_cast<std::size_t>(got));
      for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
      }
    }
  }

  int pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
  std::size_t seen_ = 0;
};

std::string Describe(const std::vector<Output>& outputs) {
  std::ostringstream text;
  for (const Output& o : outputs) {
    text << o.name << " " << o.width << "x" << o.height << "+" << o.x << "+" << o.y << "; ";
  }
  return text.str();
}

// Where the image differs from `expected(x, y)` (desktop coordinates), at
// most a few places; empty when it does not.
std::string Differences(const Image& image, int left, int top,
                        const std::function<std::uint32_t(int, int)>& expected) {
  std::ostringstream text;
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t want = expected(left + x, top + y);
      if (image.at(x, y) == want) continue;
      if (++count <= 5) {
        char line[96];
        std::snprintf(line, sizeof line, "(%d,%d) is #%06x, not #%06x; ", left + x, top + y,
                      image.at(x, y), want);
        text << line;
      }
    }
  }
  if (count > 5) text << count << " pixels differ";
  return text.str();
}

class WlrootsDesktopTest : public ::testing::TestWithParam<Compositor> {};

// Puts the pointer on corners, neighbours of the corners and middles of
// every output, and reads each back.
void ExpectPointerExactOnEveryOutput(WlrootsDesktop& desktop) {
  const std::vector<Output> outputs = desktop.Outputs();
  for (const Output& o : outputs) {
    const int right = o.x + o.width - 1, bottom = o.y + o.height - 1;
    for (const Point& place : std::vector<Point>{{o.x, o.y},
                                                 {o.x + 1, o.y},
                                                 {o.x, o.y + 1},
                                                 {right, o.y},
                                                 {right - 1, bottom},
                                                 {right, bottom},
                                                 {o.x, bottom},
                                                 {o.x + o.width / 2, o.y + o.height / 2}}) {
      desktop.hand().MovePointer(place.x, place.y);
      std::optional<Point> seen;
      const bool there = WaitUntil([&] {
        seen = desktop.hand().Pointer();
        return seen == place;
      });
      EXPECT_TRUE(there) << "put at (" << place.x << "," << place.y << ") on " << o.name
                         << ", read "
                         << (seen ? std::to_string(seen->x) + "," + std::to_string(seen->y)
                                  : std::string("nothing"))
                         << "; outputs " << Describe(outputs);
    }
  }
}

// The places where an output's offset or the hotspot would show as a pixel
// off: on two outputs side by side, and (sway) on two of different sizes
// one below the other, the layout's box no longer filled.
TEST_P(WlrootsDesktopTest, PointerIsReadBackExactlyWhereItWasPutOnEitherOutput) {
  WlrootsDesktop desktop({GetParam(), {}});
  ASSERT_TRUE(desktop.ok());
  const std::optional<Output> added = desktop.AddOutput();
  ASSERT_TRUE(added) << desktop.CompositorLog();
  const std::vector<Output> outputs = desktop.Outputs();
  ASSERT_EQ(outputs.size(), 2u) << Describe(outputs);
  ExpectPointerExactOnEveryOutput(desktop);
  if (GetParam() != Compositor::kSway) return;
  const Output first = outputs[0].name == added->name ? outputs[1] : outputs[0];
  ASSERT_TRUE(desktop.PlaceOutput(added->name, first.x + 100, first.y + first.height))
      << Describe(desktop.Outputs());
  ASSERT_NE(desktop.Outputs()[0].width, desktop.Outputs()[1].width) << Describe(desktop.Outputs());
  ExpectPointerExactOnEveryOutput(desktop);
}

// A window's pixels exactly, in a square as the picture's source is and
// in a strip across an output's edge: the window's on it, black beyond
// the desktop; and after an output is unplugged, black where it was.
TEST_P(WlrootsDesktopTest, ScreenIsReadPixelForPixelAndBlackBeyondTheDesktop) {
  WlrootsDesktop desktop({GetParam(), {}});
  ASSERT_TRUE(desktop.ok());
  const std::optional<Output> added = desktop.AddOutput();
  ASSERT_TRUE(added) << desktop.CompositorLog();
  std::vector<Output> outputs = desktop.Outputs();
  ASSERT_EQ(outputs.size(), 2u) << Describe(outputs);
  const Output first = outputs[0];
  ASSERT_NE(first.name, added->name) << "the new output was laid out first: " << Describe(outputs);
  PatternWindow window(desktop, first);
  ASSERT_TRUE(window.WaitUntilFullscreen(first)) << window.Log();
  const auto pattern_or_background = [&](int x, int y) {
    return first.Holds(x, y) ? PatternAt(x, y) : kBackground;
  };
  const int middle_x = first.x + first.width / 2, middle_y = first.y + first.height / 2;
  std::optional<Image> square;
  // Until the window's first frame is on the output.
  WaitUntil([&] {
    square = desktop.hand().Read(middle_x - 15, middle_y - 15, 31, 31);
    return square &&
           Differences(*square, middle_x - 15, middle_y - 15, pattern_or_background).empty();
  });
  ASSERT_TRUE(square) << "the copy failed";
  EXPECT_EQ(Differences(*square, middle_x - 15, middle_y - 15, pattern_or_background), "");

  // A strip across the first output's right edge onto the second's
  // background, and one across its bottom edge, beyond the desktop.
  const int edge = first.x + first.width;
  const std::optional<Image> across = desktop.hand().Read(edge - 8, middle_y, 16, 4);
  ASSERT_TRUE(across);
  EXPECT_EQ(Differences(*across, edge - 8, middle_y,
                        [&](int x, int y) {
                          if (first.Holds(x, y)) return PatternAt(x, y);
                          return added->Holds(x, y) ? kBackground : 0u;
                        }),
            "")
      << Describe(outputs);
  const int bottom = first.y + first.height;
  ASSERT_FALSE(added->Holds(first.x + 10, bottom)) << Describe(outputs);
  const std::optional<Image> below = desktop.hand().Read(first.x + 10, bottom - 3, 6, 6);
  ASSERT_TRUE(below);
  EXPECT_EQ(Differences(*below, first.x + 10, bottom - 3,
                        [&](int x, int y) { return y < bottom ? PatternAt(x, y) : 0u; }),
            "")
      << Describe(outputs);

  ASSERT_TRUE(desktop.RemoveOutput(added->name)) << Describe(desktop.Outputs());
  outputs = desktop.Outputs();
  ASSERT_EQ(outputs.size(), 1u) << Describe(outputs);
  const std::optional<Image> gone = desktop.hand().Read(added->x, added->y, 8, 8);
  ASSERT_TRUE(gone);
  EXPECT_EQ(Differences(*gone, added->x, added->y,
                        [&](int x, int y) { return outputs[0].Holds(x, y) ? kBackground : 0u; }),
            "")
      << Describe(outputs);
}

// Each button where the pointer is, and keys, modifiers among them, to
// the window that has the keyboard.
TEST_P(WlrootsDesktopTest, ButtonsAndKeysReachTheWindowUnderThePointer) {
  WlrootsDesktop desktop({GetParam(), {}});
  ASSERT_TRUE(desktop.ok());
  const Output output = desktop.Outputs().at(0);
  PatternWindow window(desktop, output);
  ASSERT_TRUE(window.WaitUntilFullscreen(output)) << window.Log();
  struct Case {
    int button;
    Point at;
  };
  for (const Case& c : std::vector<Case>{{BTN_LEFT, {output.x + 200, output.y + 150}},
                                         {BTN_RIGHT, {output.x + 201, output.y + 151}},
                                         {BTN_MIDDLE, {output.x + output.width - 1, output.y}}}) {
    desktop.hand().MovePointer(c.at.x, c.at.y);
    ASSERT_TRUE(WaitUntil([&] { return desktop.hand().Pointer() == c.at; }));
    desktop.hand().PointerButton(c.button, true);
    desktop.hand().PointerButton(c.button, false);
    char pressed[64], released[64];
    std::snprintf(pressed, sizeof pressed, "BUTTON %d 1 %d.00 %d.00", c.button, c.at.x, c.at.y);
    std::snprintf(released, sizeof released, "BUTTON %d 0 %d.00 %d.00", c.button, c.at.x, c.at.y);
    EXPECT_TRUE(window.WaitForLine(pressed)) << window.Log();
    EXPECT_TRUE(window.WaitForLine(released)) << window.Log();
  }
  ASSERT_TRUE(WaitUntil([&] { return window.Focused(); })) << window.Log();
  desktop.hand().Key(KEY_LEFTSHIFT, true);
  desktop.hand().Key(KEY_RIGHT, true);
  desktop.hand().Key(KEY_RIGHT, false);
  desktop.hand().Key(KEY_LEFTSHIFT, false);
  // Shift held is Shift to the window (its keymap's first modifier).
  for (const char* line :
       {"KEY 42 1", "MODIFIERS 1", "KEY 106 1", "KEY 106 0", "KEY 42 0", "MODIFIERS 0"}) {
    EXPECT_TRUE(window.WaitForLine(line)) << line << " not seen:\n" << window.Log();
  }
}

// A click on the bare desktop leaves it bare: no menu that would take
// every key and button until closed (labwc's root menu is switched off).
TEST_P(WlrootsDesktopTest, AClickOnTheBareDesktopOpensNothing) {
  WlrootsDesktop desktop({GetParam(), {}});
  ASSERT_TRUE(desktop.ok());
  const Output output = desktop.Outputs().at(0);
  const Point at{output.x + 100, output.y + 100};
  for (const int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
    desktop.hand().MovePointer(at.x, at.y);
    ASSERT_TRUE(WaitUntil([&] { return desktop.hand().Pointer() == at; }));
    desktop.hand().PointerButton(button, true);
    desktop.hand().PointerButton(button, false);
    // The press is handled once the hand's round trip is done, and a copy
    // is of a frame drawn after it: a menu would be in it.
    const std::optional<Image> around = desktop.hand().Read(at.x - 50, at.y - 50, 200, 200);
    ASSERT_TRUE(around) << "the copy failed";
    EXPECT_EQ(Differences(*around, at.x - 50, at.y - 50, [](int, int) { return kBackground; }), "")
        << "after button " << button;
    desktop.hand().Key(KEY_ESC, true);  // closes a menu, if one opened
    desktop.hand().Key(KEY_ESC, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Sway, WlrootsDesktopTest, ::testing::Values(Compositor::kSway));
INSTANTIATE_TEST_SUITE_P(Labwc, WlrootsDesktopTest, ::testing::Values(Compositor::kLabwc));

}  // namespace
}  // namespace lorvex::e2e::wayland
