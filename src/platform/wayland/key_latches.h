// The window's own key table, fed by its wl_keyboard: what GetKeyboardState,
// SetKeyboardState and GetKeyState read and write. A tap between two ticks
// counts once in the next tick; a held key is down in every tick; a key
// written back as up stays up until the keyboard presses (or repeats) it
// again; losing the focus lifts every key.
#pragma once

#include <cstdint>

#include "platform/api.h"
#include "platform/wayland/key_map.h"

namespace lorvex::wayland {

class KeyLatches {
 public:
  // A press (or a repeat) and a release of the evdev key `code`.
  void Pressed(std::uint32_t code, VirtualKeys keys);
  void Released(std::uint32_t code);
  void Clear();
  void TickStarts();
  void TickEnded();
  // The state as the core sees it: down, or pressed since the last tick.
  std::uint8_t Seen(int key) const;
  void Write(const std::uint8_t* state);  // kKeyboardStateSize entries

 private:
  static constexpr int kCodes = 768;
  std::uint8_t keys_[api::kKeyboardStateSize] = {};
  // The event count at which the key was last pressed, 0 when none.
  unsigned long latched_at_[api::kKeyboardStateSize] = {};
  unsigned long event_count_ = 0;
  unsigned long tick_started_at_ = 0;
  // The keys each code pressed, so its release lifts the same ones.
  VirtualKeys pressed_[kCodes] = {};

  void Press(int key);
  void Release(int key);
};

KeyLatches& Keys();

}  // namespace lorvex::wayland
