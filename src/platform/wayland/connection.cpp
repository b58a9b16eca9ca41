// The globals the window needs, bound once at start-up, and the outputs,
// which come and go.
#include "platform/wayland/connection.h"

#include <libdecor.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/wayland/clipboard.h"
#include "platform/wayland/desktop.h"
#include "platform/wayland/keyboard.h"
#include "xdg-activation-v1-client-protocol.h"

namespace lorvex::wayland {
namespace {

Connection connection;
std::exception_ptr kept;

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void OutputMode(void*, wl_output* output, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  for (Output& o : connection.outputs) {
    if (o.output != output) continue;
    o.mode_width = width;
    o.mode_height = height;
  }
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output* output, std::int32_t factor) {
  for (Output& o : connection.outputs) {
    if (o.output == output) o.scale = std::max(1, factor);
  }
}
void OutputText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputText, OutputText};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  const std::string which(interface);
  connection.globals.push_back({which, name, version});
  if (which == wl_compositor_interface.name) {
    connection.compositor =
        Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
  } else if (which == wl_shm_interface.name) {
    connection.shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
  } else if (which == wl_seat_interface.name && connection.seat == nullptr) {
    connection.seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
    WatchSeat(connection.seat);
  } else if (which == wl_output_interface.name && version >= 2) {
    Output output{Bind<wl_output>(registry, name, wl_output_interface, version, 2), name, 1};
    wl_output_add_listener(output.output, &kOutputListener, nullptr);
    connection.outputs.push_back(output);
    DesktopOutputAdded(output.output);
  } else if (which == xdg_activation_v1_interface.name) {
    connection.activation =
        Bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, version, 1);
  } else {
    BindClipboardGlobal(registry, name, interface, version);
  }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t name) {
  std::erase_if(connection.globals, [name](const OfferedGlobal& g) { return g.name == name; });
  auto& outputs = connection.outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if (it->name != name) continue;
    DesktopOutputRemoved(it->output);
    wl_output_destroy(it->output);
    outputs.erase(it);
    return;
  }
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void DecorError(libdecor*, libdecor_error, const char* message) {
  std::fprintf(stderr, "Lorvex: the window frame failed: %s\n", message);
  std::_Exit(1);
}

libdecor_interface decor_interface = {DecorError, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

}  // namespace

Connection& W() { return connection; }

bool OpenConnection() {
  connection.display = wl_display_connect(nullptr);
  if (connection.display == nullptr) return false;
  connection.registry = wl_display_get_registry(connection.display);
  wl_registry_add_listener(connection.registry, &kRegistryListener, nullptr);
  // The globals, then the outputs' scales and the seat's capabilities.
  bool answered = true;
  for (int round = 0; round < 2 && answered; ++round) {
    answered = wl_display_roundtrip(connection.display) >= 0;
  }
  if (!answered || connection.compositor == nullptr || connection.shm == nullptr) {
    wl_display_disconnect(connection.display);
    connection = Connection{};
    return false;
  }
  connection.decor = libdecor_new(connection.display, &decor_interface);
  // libdecor makes a toplevel only once it has read the globals itself: a
  // round trip, so that the window exists (hidden) before the first event.
  return connection.decor != nullptr && wl_display_roundtrip(connection.display) >= 0;
}

std::int32_t LargestScale(const std::vector<wl_output*>& on) {
  std::int32_t scale = 1;
  for (const Output& o : connection.outputs) {
    if (on.empty() || std::find(on.begin(), on.end(), o.output) != on.end()) {
      scale = std::max(scale, o.scale);
    }
  }
  return scale;
}

void KeepForLater(std::exception_ptr error) {
  if (!kept) kept = std::move(error);
}

void RaiseKept() {
  if (!kept) return;
  std::exception_ptr error = kept;
  kept = nullptr;
  std::rethrow_exception(error);
}

void DispatchPending() {
  if (wl_display_dispatch_pending(connection.display) < 0) {
    const int error = wl_display_get_error(connection.display);
    std::fprintf(stderr,
                 "Lorvex: the connection to the Wayland compositor was lost (%s); ending.\n",
                 std::strerror(error != 0 ? error : EPIPE));
    std::_Exit(1);
  }
  RaiseKept();
}

int ReadEvents(std::vector<pollfd>& descriptors, int timeout_ms,
               void (*add_others)(std::vector<pollfd>&)) {
  wl_display* display = connection.display;
  while (wl_display_prepare_read(display) != 0) DispatchPending();
  wl_display_flush(display);
  descriptors.assign(1, {wl_display_get_fd(display), POLLIN, 0});
  if (add_others != nullptr) add_others(descriptors);
  const int ready = poll(descriptors.data(), descriptors.size(), timeout_ms);
  if (ready > 0 && (descriptors[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  if (ready <= 0) {
    for (pollfd& d : descriptors) d.revents = 0;
  }
  return ready;
}

}  // namespace lorvex::wayland
