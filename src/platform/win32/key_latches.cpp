#include "platform/win32/key_latches.h"

namespace lorvex::win32 {

void KeyLatches::Pressed(std::uint32_t key) {
  if (key < held_.size()) held_[key] = pending_[key] = true;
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
