// Which parts of the screen have changed since the last capture, from the
// DAMAGE extension, so that a tick in which nothing under the source square
// changed need not read it again. Without the extension every part counts
// as changed.
#pragma once

#include <cstdint>

namespace lorvex::x11 {

// Starts watching the whole screen. Returns false when the server has no DAMAGE.
bool WatchScreenChanges();
// True when the rectangle may show something new since the last capture.
bool ScreenChangedWithin(std::int64_t left, std::int64_t top, std::int64_t width,
                         std::int64_t height);
// Called just before the screen is read. Watched: changes so far are in
// that read, and later ones are reported. Not watched: no report is asked
// for, and every part counts as changed until a watched read.
void ScreenCaptured(bool watch);

}  // namespace lorvex::x11
