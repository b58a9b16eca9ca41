// The screen's size as it is now: a monitor plugged in or removed, a mode
// or rotation changed, makes the root window (the virtual screen) another
// size while the program runs.
#pragma once

namespace lorvex::x11 {

// Asks RandR to report changes of the screen's size, which then update
// X().width and X().height as they come off the connection. Returns false
// when the server has no RandR (its screen then keeps its size).
bool FollowScreenSize();

}  // namespace lorvex::x11
