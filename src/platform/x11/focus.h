// The keyboard focus after the program's own click: back to the window before
// the next tick reads the keys, by the means the window manager honours, and
// never at another time. A menu the click opened (a client holding the
// keyboard grab) keeps the keys until it closes.
#pragma once

#include <X11/Xlib.h>

namespace lorvex::x11 {

// After a click: the focus to `window` (VIEW) and its top-level `top`.
void ReturnFocusAfterClick(Window top, Window window);
// A focus event of one of the program's windows, from the event dispatch.
void FocusChanged(const XFocusChangeEvent& event);
// Before a tick reads the keys: a return held back by an open menu is made
// once the menu has let go of the keyboard.
void FocusBeforeKeys();

}  // namespace lorvex::x11
