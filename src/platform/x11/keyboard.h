// The window's own key table, fed by its key events: what GetKeyboardState,
// SetKeyboardState and GetKeyState read and write.
#pragma once

#include <X11/Xlib.h>

namespace lorvex::x11 {

void KeyEvent(const XKeyEvent& event);
// The next release and press of this key are the program's own (a modifier
// lifted for a click and put back): they change nothing in the key table.
void IgnoreOwnKeyEvents(unsigned keycode);
// The window lost the keyboard focus: every key is up.
void ClearKeys();
// Marks the start and the end of a tick: a key pressed and released between
// two ticks counts as down in the next tick, once.
void TickStarts();
void TickEnded();

}  // namespace lorvex::x11
