// The process's one connection to the Wayland compositor and the globals it
// offers: compositor, shm, seat, outputs (their scales), activation; and
// libdecor, which makes the xdg-shell toplevel and its frame.
#pragma once

#include "platform/api.h"  // before the system headers, as everywhere

#include <poll.h>
#include <wayland-client.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

struct libdecor;
struct xdg_activation_v1;

namespace lorvex::wayland {

struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  std::int32_t scale = 1;
  // The current mode, in the output's pixels; 0 until it is told.
  std::int32_t mode_width = 0, mode_height = 0;
};

// A global as the registry announced it: the desktop's route is chosen from
// these and binds its own from them.
struct OfferedGlobal {
  std::string interface;
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

struct Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_activation_v1* activation = nullptr;
  libdecor* decor = nullptr;
  std::vector<Output> outputs;
  std::vector<OfferedGlobal> globals;
  std::uint32_t seat_capabilities = 0;
};

// Connects to $WAYLAND_DISPLAY and reads the globals. Returns false (and
// leaves the connection empty) when there is no compositor or it lacks what
// the window needs.
bool OpenConnection();
Connection& W();
// The largest scale of the outputs given (all outputs when none is given).
std::int32_t LargestScale(const std::vector<wl_output*>& on);

// Wayland calls C++ back from C: nothing may be thrown through it. A
// callback keeps what it raised here, and the loop raises it after the
// dispatch.
void KeepForLater(std::exception_ptr error);
void RaiseKept();
// Dispatches what has been read; a lost connection ends the program.
void DispatchPending();
// Reads what the compositor has sent, waiting at most `timeout_ms` (-1:
// until something comes) for it or for any other descriptor: the pending
// events are dispatched first, then `add_others` (when given) appends the
// other descriptors after the connection's, descriptors[0]. Dispatches
// nothing it read; returns poll's count, and clears every answer when it is
// not positive.
int ReadEvents(std::vector<pollfd>& descriptors, int timeout_ms,
               void (*add_others)(std::vector<pollfd>&) = nullptr);

}  // namespace lorvex::wayland
