// The window's key events into the shared key table (posix/key_latches.h),
// which GetKeyboardState, SetKeyboardState and GetKeyState read and write.
#pragma once

#include <X11/Xlib.h>

namespace lorvex::x11 {

void KeyEvent(const XKeyEvent& event);
// The next release and press of this key are the program's own (a modifier
// lifted for a click and put back): they change nothing in the key table.
void IgnoreOwnKeyEvents(unsigned keycode);
// The window lost the keyboard focus: every key is up.
void ClearKeys();

}  // namespace lorvex::x11
