// The clipboard on Wayland: the seat's selection (wl_data_device) and, where
// the compositor offers it, the primary selection, both holding the copied
// text as a source this program serves from its event loop.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <vector>

namespace lorvex::wayland {

// From the registry: binds the data-device managers; false for any other
// interface.
bool BindClipboardGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
// For the event loop: descriptors still being written to (poll for
// POLLOUT), and the writing, non-blocking, after each poll round.
std::vector<int> ClipboardWriteFds();
void WriteClipboard();
// At the program's end: the requests the compositor made for the copied
// text (GNOME's keeps a copy of a small one) are answered before it goes.
void HandClipboardOver();

}  // namespace lorvex::wayland
