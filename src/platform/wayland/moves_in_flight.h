// Lorvex's own pointer moves on the portal route until the screen cast shows
// them. The cast's cursor metadata comes a frame or more after a move is
// sent, and what it tells meanwhile is where the pointer was: read as the
// truth, a tap would start from the old place and end where the pointer
// already is. Pure, so the tests read it without a desktop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lorvex::wayland {

struct PointerPlace {
  std::int32_t x = 0, y = 0;
  friend bool operator==(PointerPlace a, PointerPlace b) { return a.x == b.x && a.y == b.y; }
};

class MovesInFlight {
 public:
  // Lorvex sent the pointer to `to`; `was` is where it was then (the place
  // last read, and the cast's newest). While a move is in flight, that move
  // is where it was.
  void Sent(PointerPlace to, std::span<const PointerPlace> was);
  // The cast told the pointer at `at`: every cursor metadata on a stream, in
  // the order the cast sent them.
  void Told(PointerPlace at);
  // Where the newest move sent put the pointer, while the cast has not yet
  // shown it; false when the cast's newest place is the truth.
  bool Pending(PointerPlace& at) const;
  // Nothing in flight any more (the streams changed or the session ended).
  void Forget();

 private:
  bool pending_ = false;
  PointerPlace to_;
  // Places the cast may still tell from before the move, oldest first: where
  // the pointer was, and earlier moves of Lorvex the cast has not shown
  // either. A fixed room: the tick allocates nothing.
  std::array<PointerPlace, 64> before_{};
  std::size_t count_ = 0;
};

}  // namespace lorvex::wayland
