// A key pressed and released between two ticks must still count as down in
// the next tick, once. The message loop latches every key-down it takes from
// the queue; a tick sees the latches made before it began, and they are
// spent when it ends. Losing the focus drops them all.
#pragma once

#include <array>
#include <cstdint>

namespace lorvex::win32 {

class KeyLatches {
 public:
  void Press(std::uint32_t key);
  void BeginTick();  // the latches made so far become the tick's
  void EndTick();    // the tick has used them
  void Clear();      // the focus left the window
  // A key written back as up (after a click) stays up until it is pressed again.
  void Release(std::uint32_t key);
  bool Seen(std::uint32_t key) const;

 private:
  std::array<bool, 256> pending_{};
  std::array<bool, 256> seen_{};
};

KeyLatches& key_latches();

}  // namespace lorvex::win32
