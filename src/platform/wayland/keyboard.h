// The window's own keyboard: wl_keyboard events, read through xkbcommon
// into the key table (key_latches.h). The compositor sends no repeats; a held
// key's repeats are made here, at the rate the compositor asks, so that a
// key written back as up comes down again as it does on the other platforms.
#pragma once

#include <wayland-client.h>

#include <cstdint>

namespace lorvex::wayland {

// Listens to the seat; asks for its keyboard only once the seat says it has
// one (asking earlier crashes some compositors).
void WatchSeat(wl_seat* seat);
// The repeat timer, for the event loop, and its expiry.
int KeyRepeatFd();
void KeyRepeatExpired();
// Whether our window has the keyboard focus.
bool KeyboardFocused();
// The serial of the last key press in our window, 0 before any.
std::uint32_t LastKeyPressSerial();

}  // namespace lorvex::wayland
