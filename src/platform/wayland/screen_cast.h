// The PipeWire side of the portal session: one video stream per monitor, the
// newest frame of each held (frames come only when the screen changes, so a
// still desktop costs nothing), and the newest cursor metadata. Runs on a
// plain pw_loop driven by the caller's event loop: one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/remote_desktop.h"

namespace lorvex::wayland {

// A stream as the portal's Start results describe it: its PipeWire node and
// its place on the desktop.
struct StreamPlace {
  std::uint32_t node = 0;
  DesktopRect rect;
};

// Connects to PipeWire through the portal's descriptor (taken over) and opens
// one stream per place. Throws lorvex::RuntimeError when PipeWire refuses.
void ConnectScreenCast(int pipewire_fd, const std::vector<StreamPlace>& places);
// The loop's descriptor to poll; -1 when not connected.
int ScreenCastFd();
// Dispatches whatever is ready, without blocking. Returns an empty text while
// the casts run, else what ended them (every stream gone, PipeWire lost).
std::string DispatchScreenCast();
// The pointer from the newest cursor metadata, in desktop pixels.
bool ScreenCastPointer(std::int32_t& x, std::int32_t& y);
// The stream holding the desktop point, and the point in its coordinates.
bool StreamAt(std::int32_t x, std::int32_t y, std::uint32_t& node, std::int32_t& stream_x,
              std::int32_t& stream_y);
// The bounding rectangle of the running streams; all zero when none runs.
DesktopRect ScreenCastBounds();
// Counts the cursor metadata received: a change says the desktop told
// something of the pointer since.
std::uint64_t ScreenCastCursorSerial();
// The point of the running streams nearest to (x, y); false when none runs.
bool NearestStreamPoint(std::int32_t x, std::int32_t y, std::int32_t& nearest_x,
                        std::int32_t& nearest_y);
void ReadScreenCastSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint32_t* pixels);
// How many frames have arrived with new pixels, over all streams (for benches).
std::uint64_t ScreenCastFrames();
void DisconnectScreenCast();

}  // namespace lorvex::wayland
