// The latches behind the Linux backends' keyboard state.
#include "platform/posix/key_latches.h"

namespace lorvex::posix {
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
  // Shift held at a press goes with it into the tick that sees the press,
  // even when let go before that tick: a quick Shift+arrow is sixteen.
  if (keys.generic != api::VK_SHIFT) {
    for (const int shift : {api::VK_SHIFT, api::VK_LSHIFT, api::VK_RSHIFT}) {
      if ((keys_[shift] & kDown) != 0) latched_at_[shift] = event_count_;
    }
  }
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

std::int16_t KeyLatches::KeyState(int key) const {
  const std::uint8_t state = Seen(key);
  const int value = ((state & kDown) != 0 ? 0xFF80 : 0) | (state & kToggled);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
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

int OtherSide(int specific) {
  switch (specific) {
    case api::VK_LSHIFT:
      return api::VK_RSHIFT;
    case api::VK_RSHIFT:
      return api::VK_LSHIFT;
    case api::VK_LCONTROL:
      return api::VK_RCONTROL;
    case api::VK_RCONTROL:
      return api::VK_LCONTROL;
    case api::VK_LMENU:
      return api::VK_RMENU;
    case api::VK_RMENU:
      return api::VK_LMENU;
    default:
      return 0;
  }
}

}  // namespace lorvex::posix
