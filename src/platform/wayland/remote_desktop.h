// The desktop portal's remote-desktop session: where the compositor offers
// no protocols of its own for it (GNOME, KDE Plasma), the way a Wayland
// client may see other windows' pixels, learn where the pointer is and move it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wayland/desktop.h"
namespace lorvex::wayland {
// The portal session: the desktop's consent dialog, then one screen-cast stream per monitor with
// cursor metadata. Blocks until the user answers. A refusal, a cancel, a portal without these
// interfaces, a failure to connect: throws lorvex::RuntimeError whose description says what
// happened and what the user can do (the caller reports it and ends with status 1).
void StartRemoteDesktop();
// For the one event loop: descriptors to poll for input, and the non-blocking work to do after
// each poll round. A session that ended (closed by the desktop, the stream gone) throws
// lorvex::RuntimeError from DispatchRemoteDesktop.
std::vector<int> RemoteDesktopFds();
void DispatchRemoteDesktop();
// Newest cursor metadata mapped to virtual-screen pixels; false while unknown or off every stream.
bool PointerPosition(std::int32_t& x, std::int32_t& y);
// NotifyPointerMotionAbsolute on the stream under (x, y); false when no stream holds the point.
bool MovePointer(std::int32_t x, std::int32_t y);
// NotifyPointerButton; button is the evdev code (BTN_LEFT 0x110, BTN_RIGHT 0x111, BTN_MIDDLE
// 0x112).
void PointerButton(std::int32_t button, bool pressed);
// The bounding rectangle of every stream, in the same physical pixels as frames and cursor;
// all zero before the session started. Follows streams that change size or go away.
DesktopRect VirtualScreen();
// width*height pixels 0x00RRGGBB, row-major, stride = width, of the desktop square whose top-left
// is (x, y): from the newest frames, black outside every stream. No allocation.
void ReadDesktopSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::uint32_t* pixels);
// Releases any button this session holds pressed, then closes the session. Safe to call twice.
void StopRemoteDesktop();
}  // namespace lorvex::wayland
