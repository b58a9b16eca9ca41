#include "platform/win32/key_latches.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace lorvex::win32 {

void KeyLatches::Pressed(std::uint32_t key) {
  if (key >= held_.size()) return;
  held_[key] = pending_[key] = true;
  // Shift held at a press goes with it into the tick that sees the press,
  // even when let go before that tick: a quick Shift+arrow is sixteen.
  const std::uint32_t shifts[] = {VK_SHIFT, VK_LSHIFT, VK_RSHIFT};
  if (std::find(std::begin(shifts), std::end(shifts), key) != std::end(shifts)) return;
  for (const std::uint32_t shift : shifts) {
    if (held_[shift]) pending_[shift] = true;
  }
}

void KeyLatches::Released(std::uint32_t key) {
  if (key < held_.size()) held_[key] = false;
}

void KeyLatches::TickStarts() {
  for (std::size_t key = 0; key < seen_.size(); ++key) {
    seen_[key] = seen_[key] || pending_[key];
    pending_[key] = false;
  }
}

void KeyLatches::TickEnded() { seen_.fill(false); }

void KeyLatches::Clear() {
  held_.fill(false);
  pending_.fill(false);
  seen_.fill(false);
}

void KeyLatches::WrittenUp(std::uint32_t key) {
  if (key < seen_.size()) pending_[key] = seen_[key] = false;
}

bool KeyLatches::Held(std::uint32_t key) const { return key < held_.size() && held_[key]; }

bool KeyLatches::Seen(std::uint32_t key) const { return key < seen_.size() && seen_[key]; }

KeyLatches& Keys() {
  static KeyLatches latches;
  return latches;
}

}  // namespace lorvex::win32
