// The clipboard calls both Linux backends take from the core
// (posix/api_clipboard.cpp): Windows' open, empty, set, close over one
// copied value, text or a PNG picture. Each backend serves the value by its
// own protocol, in its clipboard.cpp, through these three.
#pragma once

#include <cstddef>

#include "platform/api.h"

namespace lorvex::posix {

// Whether there is a display to serve a clipboard on.
bool ClipboardReachable();
// The copied text (NUL-terminated UTF-16) or picture (PNG bytes) replaces
// what was served and is served from now on; 0 when the display refused it.
api::Handle ServeText(const char16_t* text);
api::Handle ServePicture(const void* png, std::size_t size);

}  // namespace lorvex::posix
