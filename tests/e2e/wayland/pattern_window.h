// The test pattern on every monitor, shown by native Wayland windows of
// another program (wl_pattern_client), and what they received: the pointer's
// moves and the buttons pressed over them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen.h"
#include "session.h"

namespace lorvex::e2e::wayland {

struct ButtonEvent {
  int code = 0;  // evdev: 272 left, 273 right, 274 middle
  bool pressed = false;
  double x = 0, y = 0;  // on the desktop
};

class PatternWindows {
 public:
  // One fullscreen pattern window per monitor; waits until each has shown
  // its first frame.
  // `animate`: the pattern moves every frame (a changing desktop).
  explicit PatternWindows(const Session& session, bool animate = false);
  ~PatternWindows();
  PatternWindows(const PatternWindows&) = delete;
  PatternWindows& operator=(const PatternWindows&) = delete;

  bool ok() const { return ok_; }
  // Reads what the windows have written since the last call.
  void Update();
  const std::vector<ButtonEvent>& buttons() const { return buttons_; }
  // Where the windows last saw the pointer (over one of them).
  std::optional<Point> pointer() const;
  // Has each window that has shown its pattern commit it again, so that the
  // desktop repaints and screen casts get a frame of the screen as it is.
  void Repaint() const;
  // Whether one of them has the keyboard focus.
  bool focused() const { return focused_; }
  std::string Log() const { return log_; }

 private:
  struct Child {
    int pid = -1;
    int fd = -1;
    std::string pending;
    bool ready = false;
    std::optional<Point> pointer;  // while over this window
  };
  void Parse(Child& child, const std::string& line);

  std::vector<Child> children_;
  std::vector<ButtonEvent> buttons_;
  std::string log_;
  bool focused_ = false;
  bool ok_ = false;
};

// An empty string when the image shows the pattern over every pixel of the
// rectangle; else where it differs and how.
std::string DifferenceFromPattern(const Image& image, int x, int y, int width, int height);

}  // namespace lorvex::e2e::wayland
