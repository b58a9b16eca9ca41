// The keyboard focus after the program's own click. Wayland lets a window
// take the focus only with an activation token the compositor issued for a
// recent input event of its own: the token is asked for with the last key
// press before the click, and used after it. Whether the compositor honours
// it is its choice.
#pragma once

#include <cstdint>

namespace lorvex::wayland {

// Before the first button press of a click.
void ClickStarts();
// After the click: activate with the token once the compositor has sent it
// and the click has taken the focus away. The click reaches the compositor
// through the portal, later than our own requests: an activation sent at
// once would come before the focus change and be undone by it.
void ReturnFocusAfterClick();
// The keyboard focus left our window.
void FocusLeft();
// The keyboard focus came to our window, with the serial of its arrival.
void FocusCame(std::uint32_t serial);
// The program moved the pointer: a desktop whose focus follows the mouse
// (sway's default) may give the keys to the window under it, which the
// program then asks back with a token it was given while it had them.
void PointerMoved();
// While the keys have gone to another window after our own click (the
// compositor may refuse the activation), the caption says how to bring them
// back; the hint goes when the focus comes back (caption.cpp).
void ShowKeysHint(bool shown);

}  // namespace lorvex::wayland
