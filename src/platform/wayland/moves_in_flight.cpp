// Lorvex's own pointer moves on the portal route until the screen cast shows
// them. The cast tells the pointer's places in the order they were, so once
// it has shown a move, what it told before that move cannot come again but
// from another hand. Whatever it tells that Lorvex did not cause is another
// hand's (the mouse, or the desktop placing the pointer itself): the truth
// at once, so a move made with the mouse is never undone.
#include "platform/wayland/moves_in_flight.h"

#include <algorithm>

namespace lorvex::wayland {

void MovesInFlight::Sent(PointerPlace to, std::span<const PointerPlace> was) {
  // While a move is in flight the place it was read from is that move's, or
  // one the cast told since, which is in the list already.
  if (!pending_) count_ = 0;
  const std::span<const PointerPlace> added = pending_ ? std::span(&to_, 1) : was;
  // A cast that lags a great many moves behind keeps the oldest: it tells
  // them first. One it tells of the later ones is taken for the truth, and
  // the cast's next places correct it.
  for (const PointerPlace place : added) {
    if (count_ < before_.size()) before_[count_++] = place;
  }
  pending_ = true;
  to_ = to;
}

void MovesInFlight::Told(PointerPlace at) {
  if (!pending_) return;
  if (at == to_) {
    Forget();
    return;
  }
  // The newest told of the places before: the move that put it there has
  // shown, and whatever came before it is past.
  const auto end = before_.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto told = std::find(std::make_reverse_iterator(end), before_.rend(), at);
  if (told == before_.rend()) {
    Forget();
    return;
  }
  const auto first = told.base() - 1;
  count_ = static_cast<std::size_t>(std::copy(first, end, before_.begin()) - before_.begin());
}

bool MovesInFlight::Pending(PointerPlace& at) const {
  if (pending_) at = to_;
  return pending_;
}

void MovesInFlight::Forget() {
  pending_ = false;
  count_ = 0;
}

}  // namespace lorvex::wayland
