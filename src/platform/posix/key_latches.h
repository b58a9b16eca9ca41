// The window's own key table for both Linux backends, fed by their key
// events: what GetKeyboardState, SetKeyboardState and GetKeyState read and
// write. A tap between two ticks counts once in the next tick; a held key is
// down in every tick; a key written back as up stays up until the keyboard
// presses (or repeats) it again; losing the focus lifts every key.
#pragma once

#include <cstdint>

#include "platform/api.h"
#include "platform/posix/keysym_keys.h"

namespace lorvex::posix {

using keysyms::VirtualKeys;

class KeyLatches {
 public:
  // A press (or a repeat) and a release of the key `code` (the backend's own
  // key number, below kCodes).
  void Pressed(std::uint32_t code, VirtualKeys keys);
  void Released(std::uint32_t code);
  void Clear();
  // Marks the start and the end of a tick: a key pressed and released
  // between two ticks counts as down in the next tick, once.
  void TickStarts();
  void TickEnded();
  // The state as the core sees it: down, or pressed since the last tick.
  std::uint8_t Seen(int key) const;
  // As GetKeyState gives it: a down key reads 0xFF80, bit 0 the toggle.
  std::int16_t KeyState(int key) const;
  void Write(const std::uint8_t* state);  // kKeyboardStateSize entries

  static constexpr std::uint32_t kCodes = 768;

 private:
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

// The backend's one table.
KeyLatches& Keys();

// For a left/right key, the other side's code; 0 for any other key.
int OtherSide(int specific);

}  // namespace lorvex::posix
