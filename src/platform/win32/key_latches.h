// The window's own view of the keys. A key counts as held only once the
// window has seen it go down while it had the focus (a key already down when
// the focus came, or down in another window, is up here). And a key pressed
// and released between two ticks must still count as down in the next tick,
// once: the message loop latches every key-down it takes from the queue; a
// tick sees the latches made before it began, and they are spent when it
// ends. Losing the focus drops everything.
#pragma once

#include <array>
#include <cstdint>

namespace lorvex::win32 {

class KeyLatches {
 public:
  void Pressed(std::uint32_t key);
  void Released(std::uint32_t key);
  void TickStarts();  // the latches made so far become the tick's
  void TickEnded();   // the tick has used them
  void Clear();       // the focus left the window
  // A key written back as up (after a click) stays up until it is pressed again.
  void WrittenUp(std::uint32_t key);
  bool Held(std::uint32_t key) const;  // went down while focused, not up since
  bool Seen(std::uint32_t key) const;  // latched for the running tick

 private:
  std::array<bool, 256> held_{};
  std::array<bool, 256> pending_{};
  std::array<bool, 256> seen_{};
};

KeyLatches& Keys();

}  // namespace lorvex::win32
