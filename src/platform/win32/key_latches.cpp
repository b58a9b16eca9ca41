#include "platform/win32/key_latches.h"

namespace lorvex::win32 {

void KeyLatches::Press(std::uint32_t key) {
  if (key < pending_.size()) pending_[key] = true;
}

void KeyLatches::BeginTick() {
  for (std::size_t key = 0; key < seen_.size(); ++key) {
    seen_[key] = seen_[key] || pending_[key];
    pending_[key] = false;
  }
}

void KeyLatches::EndTick() { seen_.fill(false); }

void KeyLatches::Clear() {
  pending_.fill(false);
  seen_.fill(false);
}

void KeyLatches::Release(std::uint32_t key) {
  if (key < pending_.size()) pending_[key] = seen_[key] = false;
}

bool KeyLatches::Seen(std::uint32_t key) const { return key < seen_.size() && seen_[key]; }

KeyLatches& key_latches() {
  static KeyLatches latches;
  return latches;
}

}  // namespace lorvex::win32
