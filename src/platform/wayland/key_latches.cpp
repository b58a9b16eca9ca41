#include "platform/wayland/key_latches.h"

namespace lorvex::wayland {
namespace {

constexpr std::uint8_t kDown = api::kKeyDown;
constexpr std::uint8_t kToggled = 0x01;

}  // namespace

KeyLatches& Keys() {
  static KeyLatches latches;
  return latches;
}

void KeyLatches::Press(int key) {
  if ((keys_[key] & kDown) == 0) keys_[key] ^= kToggled;
  keys_[key] |= kDown;
  latched_at_[key] = event_count_;
}

void KeyLatches::Release(int key) { keys_[key] &= static_cast<std::uint8_t>(~kDown); }

void KeyLatches::Pressed(std::uint32_t code, VirtualKeys keys) {
  ++event_count_;
  if (keys.specific == 0 || code >= kCodes) return;
  pressed_[code] = keys;
  Press(keys.specific);
  if (keys.generic != 0) Press(keys.generic);
}

void KeyLatches::Released(std::uint32_t code) {
  ++event_count_;
  if (code >= kCodes) return;
  const VirtualKeys keys = pressed_[code];
  if (keys.specific == 0) return;
  pressed_[code] = {};
  Release(keys.specific);
  const int other = OtherSide(keys.specific);
  // The generic key of a pair is down while either side is.
  if (keys.generic != 0 && (other == 0 || (keys_[other] & kDown) == 0)) Release(keys.generic);
}

void KeyLatches::Clear() {
  for (int key = 0; key < api::kKeyboardStateSize; ++key) {
    keys_[key] &= kToggled;
    latched_at_[key] = 0;
  }
  for (VirtualKeys& keys : pressed_) keys = {};
}

void KeyLatches::TickStarts() { tick_started_at_ = event_count_; }

void KeyLatches::TickEnded() {
  // Latches the tick has seen are used up; a press during the tick (its
  // DoEvents) still counts for the next one.
  for (unsigned long& at : latched_at_) {
    if (at != 0 && at <= tick_started_at_) at = 0;
  }
}

std::uint8_t KeyLatches::Seen(int key) const {
  if (key < 0 || key >= api::kKeyboardStateSize) return 0;
  return latched_at_[key] != 0 ? static_cast<std::uint8_t>(keys_[key] | kDown) : keys_[key];
}

void KeyLatches::Write(const std::uint8_t* state) {
  for (int key = 0; key < api::kKeyboardStateSize; ++key) {
    const std::uint8_t written = state[key];
    if ((written & kDown) == 0) {
      // Written up: up until the keyboard reports the key again, latch too.
      keys_[key] = written;
      latched_at_[key] = 0;
    } else if ((Seen(key) & kDown) == 0) {
      keys_[key] = written;  // written down while up: down, as asked
    } else {
      // Down or latched already: a latched key read back as down must not
      // turn into a held one.
      keys_[key] = static_cast<std::uint8_t>((keys_[key] & kDown) | (written & ~kDown));
    }
  }
}

}  // namespace lorvex::wayland
