// A recording backend for the unit tests: it serves a scripted pointer,
// keys, screen and desktop image, and records every call the core makes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api.h"

namespace lorvex {
class Form;
}

namespace lorvex::fake {

// Handles the fake hands out.
inline constexpr api::Handle kDesktopWindow = 0x10010;
inline constexpr api::Handle kDesktopDC = 0xDC01;
inline constexpr api::Handle kFormWindow = 0x20001;
inline constexpr api::Handle kViewWindow = 0x20002;
inline constexpr api::Handle kViewDC = 0xDC02;
inline constexpr api::Handle kMonitor = 0x30001;
inline constexpr std::uint32_t kPngFormat = 0xC123;  // what "PNG" registers as
inline constexpr std::uint32_t kButtonFace = 0xF0F0F0;
inline constexpr std::uint32_t kBlack = 0x000000;

struct Call {
  std::string name;
  std::vector<std::int64_t> args;
  bool operator==(const Call&) const = default;
};

// Pixels as 0xRRGGBB, row by row.
struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Thrown by the fake's error report and end of program instead of exiting.
struct ProgramEnded {
  int status;
  std::string report;
};

struct State {
  // Scripted.
  std::int32_t screen_width = 1024;  // pixels, the primary monitor
  std::int32_t screen_height = 768;
  // The virtual screen over every monitor (GetSystemMetrics); the primary
  // monitor alone unless a test adds others.
  std::int32_t virtual_left = 0, virtual_top = 0;
  std::int32_t virtual_width = 1024, virtual_height = 768;
  // The window's top-left corner and its frame's width and height beyond the
  // client area; the monitor that holds it is the primary one, or unknown.
  std::int32_t window_left = 0, window_top = 0;
  std::int32_t frame_width = 0, frame_height = 0;
  bool monitor_known = true;
  float twips_per_pixel_x = 15;
  float twips_per_pixel_y = 15;
  api::POINTAPI cursor;                  // what GetCursorPos gives
  bool cursor_readable = true;           // false: GetCursorPos fails (another screen)
  std::array<std::uint8_t, 256> keys{};  // what GetKeyboardState gives
  Image desktop;                         // the screen's pixels
  std::string app_path;                  // App::Path
  int ticks_in_message_loop = 0;         // RunMessageLoop runs this many ticks
  // Keys seen down in the message loop's ticks, one list a tick, when given.
  std::vector<std::vector<std::int32_t>> keys_in_ticks;
  bool message_pump_raises_timer = false;         // DoEvents dispatches a timer event
  bool record_calls = true;                       // off: calls are not recorded
  bool clipboard_busy = false;                    // true: another program holds the clipboard
  long long picture_bytes = 512LL * 1024 * 1024;  // the largest picture VIEW takes

  // Recorded.
  std::vector<Call> calls;
  std::vector<std::array<std::uint8_t, 256>> written_keyboard_states;  // SetKeyboardState
  Image view;  // VIEW's off-screen image, sized at Cls
  bool form_created = false;
  bool unloaded = false;
  int timer_changes = 0;
  Form* form = nullptr;               // the form being built, for DoEvents
  std::vector<std::string> captions;  // every caption shown after the first
  std::u16string clipboard;           // the clipboard's Unicode text
  std::string clipboard_dib;          // a snapshot's picture as a packed DIB
  std::string clipboard_png;          // and as PNG
  bool clipboard_open = false;
  int buttons_down = 0;  // left presses less left releases made by mouse_event
};

State& state();
// A fresh state: default screen, no keys, pointer at (0, 0), no calls, the
// desktop painted with PatternPixel, the generator at its fixed start.
void Reset();
// A desktop pattern in which every pixel differs from its neighbours.
std::uint32_t PatternPixel(std::int32_t x, std::int32_t y);
void PaintDesktopPattern();
// The calls recorded under `name`, in order.
std::vector<Call> CallsNamed(const std::string& name);
std::vector<std::string> CallNames();

}  // namespace lorvex::fake
