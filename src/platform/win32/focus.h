// The keyboard focus after the program's own click (focus.cpp).
#pragma once

#include "platform/win32/native_form.h"

namespace lorvex::win32 {

// After a click: VIEW gets the focus; returns the window that has it.
HWND ReturnFocusAfterClick(HWND view);
// Before a tick reads the keys: a foreground window the click made is
// undone, or a menu it opened is waited out.
void FocusBeforeKeys();

}  // namespace lorvex::win32
