// Where the pointer is, without waiting for the server in a tick in which
// nothing moved it. Its position is asked at the end of every tick and the
// answer read in the next one; XInput 2 raw motion on the root says when the
// mouse moved since, and then, or while a key is down (it may move the
// pointer, or act where it is), the position is asked and waited for. A warp
// by another client makes no raw motion: it shows a tick later.
#pragma once

#include <X11/Xlib.h>

namespace lorvex::x11 {

// Starts listening for raw motion. Returns false when the server has no
// XInput 2: every read then waits for the server.
bool WatchPointer();
// The event is XInput's (raw motion): it notes that the mouse moved.
bool PointerEvent(const XEvent& event);
// The pointer's position on this screen; false when it is on another one.
bool ReadPointer(bool keys_down, int& x, int& y);
// Asks where the pointer is, for the next tick's read (at the tick's end,
// so the question goes with the tick's drawing).
void AskPointerAhead();

}  // namespace lorvex::x11
