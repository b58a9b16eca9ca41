// The clipboard on X: the CLIPBOARD and PRIMARY selections, owned by a
// window of their own (it outlives the form), served as UTF8_STRING, STRING
// and TEXT (or a picture as image/png), with TARGETS, TIMESTAMP and
// MULTIPLE; a value larger than the server's largest request goes by INCR.
#pragma once

#include <X11/Xlib.h>

namespace lorvex::x11 {

// From the event dispatch: events for the selection window.
void SelectionRequested(const XSelectionRequestEvent& event);
void SelectionCleared(const XSelectionClearEvent& event);
// PropertyNotify and DestroyNotify: a requestor took a piece of a value sent
// by INCR (the next one goes), or its window went (its transfers end).
void TransferEvent(const XEvent& event);
// At the program's end: a clipboard manager running (the freedesktop
// convention, SAVE_TARGETS) is asked to keep the copied text; the selection
// is served until it has, or has given up.
void HandClipboardOver();

}  // namespace lorvex::x11
