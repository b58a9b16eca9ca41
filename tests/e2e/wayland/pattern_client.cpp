// Another program's window for the Wayland tests: a plain xdg-shell toplevel,
// fullscreen on one monitor, showing the desktop test pattern (each pixel
// names its own desktop coordinates), that writes on standard output, one
// line each, what the compositor delivers to it, in desktop coordinates:
//   READY width height | ENTER x y | MOTION x y | LEAVE | BUTTON code state x y
//   FOCUS_IN | FOCUS_OUT   (the keyboard focus) | KEY code state (evdev code)
//   MODIFIERS depressed    (the keymap's mask of the modifiers held)
// Usage: wl_pattern_client X Y [--animate]   (the monitor's top-left on the
// desktop; --animate moves the pattern a pixel every frame, for benchmarks)
// SIGUSR1 commits the same pattern again, damaged: the compositor repaints and
// sends screen casts a new frame of a screen that otherwise stands still.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The same colours as the X11 suite's root window pattern.
std::uint32_t PatternAt(int x, int y) {
  const auto red = static_cast<std::uint32_t>(x & 0xFF);
  const auto green = static_cast<std::uint32_t>(y & 0xFF);
  const auto blue = 0x40u | static_cast<std::uint32_t>(((x >> 8) << 3) | (y >> 8));
  return (red << 16) | (green << 8) | blue;
}

struct Client {
  int origin_x = 0, origin_y = 0;  // the monitor's place on the desktop
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_output* output = nullptr;  // the one at origin
  int at_origin = 0;            // outputs whose wl_output geometry says origin
  std::vector<wl_output*> outputs;
  zxdg_output_manager_v1* xdg_outputs = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0, painted_width = 0, painted_height = 0;
  bool animate = false;  // a changing desktop: the pattern moves a pixel each frame
  int shift = 0;
  double x = 0, y = 0;
};

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::fflush(stdout);
}

void Pointer(Client* c, wl_fixed_t sx, wl_fixed_t sy) {
  c->x = wl_fixed_to_double(sx) + c->origin_x;
  c->y = wl_fixed_to_double(sy) + c->origin_y;
}

const wl_pointer_listener kPointer = {
    [](void* d, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t sx, wl_fixed_t sy) {
      auto* c = static_cast<Client*>(d);
      Pointer(c, sx, sy);
      Say("ENTER %.2f %.2f", c->x, c->y);
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) { Say("LEAVE"); },
    [](void* d, wl_pointer*, std::uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
      auto* c = static_cast<Client*>(d);
      Pointer(c, sx, sy);
      Say("MOTION %.2f %.2f", c->x, c->y);
    },
    [](void* d, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
       std::uint32_t state) {
      auto* c = static_cast<Client*>(d);
      Say("BUTTON %u %u %.2f %.2f", button, state, c->x, c->y);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    nullptr,  // axis_value120: not at the version bound
};

// Whether this window has the keyboard focus (a click into it may take it),
// and the keys it is given.
const wl_keyboard_listener kKeyboard = {
    [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { Say("FOCUS_IN"); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) { Say("FOCUS_OUT"); },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
      Say("KEY %u %u", key, state);
    },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t, std::uint32_t,
       std::uint32_t) { Say("MODIFIERS %u", depressed); },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// The keyboard only once the seat has one: asking before crashes mutter 43.
const wl_seat_listener kSeat = {
    [](void* d, wl_seat* seat, std::uint32_t caps) {
      auto* c = static_cast<Client*>(d);
      if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && c->pointer == nullptr) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &kPointer, c);
      }
      if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && c->keyboard == nullptr) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboard, c);
      }
    },
    [](void*, wl_seat*, const char*) {},
};

const wl_output_listener kOutput = {
    [](void* d, wl_output* output, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
       std::int32_t, const char*, const char*, std::int32_t) {
      auto* c = static_cast<Client*>(d);
      if (x == c->origin_x && y == c->origin_y) {
        c->output = output;
        ++c->at_origin;
      }
    },
    [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](void*, wl_output*) {},
    [](void*, wl_output*, std::int32_t) {},
    nullptr,  // name, description: not at the version bound
    nullptr,
};

// wlroots desktops give every output's place as 0,0 in wl_output's
// geometry; xdg-output has the real one. Asked only where the geometry
// cannot tell (on mutter, asking it kept the consent dialog from showing
// above the pattern).
struct XdgPlace {
  Client* client;
  wl_output* output;
};
const zxdg_output_v1_listener kXdgOutput = {
    [](void* d, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
      auto* place = static_cast<XdgPlace*>(d);
      Client* c = place->client;
      if (x == c->origin_x && y == c->origin_y) c->output = place->output;
    },
    [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};

const xdg_wm_base_listener kWm = {
    [](void*, xdg_wm_base* wm, std::uint32_t serial) { xdg_wm_base_pong(wm, serial); }};

void Global(void* d, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto* c = static_cast<Client*>(d);
  auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
    return wl_registry_bind(registry, name, type, version < wanted ? version : wanted);
  };
  if (std::strcmp(interface, "wl_compositor") == 0) {
    c->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, "wl_shm") == 0) {
    c->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, "xdg_wm_base") == 0) {
    c->wm = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(c->wm, &kWm, c);
  } else if (std::strcmp(interface, "wl_seat") == 0 && c->seat == nullptr) {
    c->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(c->seat, &kSeat, c);
  } else if (std::strcmp(interface, "wl_output") == 0) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    wl_output_add_listener(output, &kOutput, c);
    c->outputs.push_back(output);
  } else if (std::strcmp(interface, "zxdg_output_manager_v1") == 0) {
    c->xdg_outputs =
        static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
  }
}

void Repaint(Client* c) {
  if (c->buffer == nullptr) return;
  wl_surface_attach(c->surface, c->buffer, 0, 0);
  wl_surface_damage(c->surface, 0, 0, c->painted_width, c->painted_height);
  wl_surface_commit(c->surface);
}

const wl_registry_listener kRegistry = {Global, [](void*, wl_registry*, std::uint32_t) {}};

void Paint(Client* c) {
  const int width = c->width > 0 ? c->width : 640, height = c->height > 0 ? c->height : 480;
  if (width == c->painted_width && height == c->painted_height && !c->animate) {
    wl_surface_commit(c->surface);
    return;
  }
  const int stride = width * 4;
  const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const int fd = memfd_create("pattern", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) std::exit(1);
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) std::exit(1);
  auto* pixels = static_cast<std::uint32_t*>(data);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[y * width + x] = 0xFF000000u | PatternAt(x + c->origin_x + c->shift, y + c->origin_y);
    }
  }
  wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, static_cast<std::int32_t>(size));
  if (c->buffer != nullptr) wl_buffer_destroy(c->buffer);
  c->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  munmap(data, size);
  wl_surface_attach(c->surface, c->buffer, 0, 0);
  wl_surface_damage(c->surface, 0, 0, width, height);
  static const wl_callback_listener kDone = {[](void* d, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    auto* client = static_cast<Client*>(d);
    if (client->shift == 0) Say("READY %d %d", client->painted_width, client->painted_height);
    if (client->animate) {
      ++client->shift;
      Paint(client);
    }
  }};
  wl_callback_add_listener(wl_surface_frame(c->surface), &kDone, c);
  c->painted_width = width;
  c->painted_height = height;
  wl_surface_commit(c->surface);
}

const xdg_surface_listener kXdgSurface = {[](void* d, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  Paint(static_cast<Client*>(d));
}};

const xdg_toplevel_listener kToplevel = {
    [](void* d, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
      auto* c = static_cast<Client*>(d);
      if (width > 0 && height > 0) {
        c->width = width;
        c->height = height;
      }
    },
    [](void*, xdg_toplevel*) { std::exit(0); },
    nullptr,  // configure_bounds, wm_capabilities: not at the version bound
    nullptr,
};

}  // namespace

int main(int argc, char** argv) {
  Client c;
  // Read from a descriptor beside the display's: libwayland's own wait
  // retries through a signal, so a handler alone would not wake it.
  sigset_t repaint_signal;
  sigemptyset(&repaint_signal);
  sigaddset(&repaint_signal, SIGUSR1);
  sigprocmask(SIG_BLOCK, &repaint_signal, nullptr);
  const int repaint_fd = signalfd(-1, &repaint_signal, SFD_CLOEXEC);
  if (argc > 2) {
    c.origin_x = std::atoi(argv[1]);
    c.origin_y = std::atoi(argv[2]);
  }
  c.animate = argc > 3 && std::strcmp(argv[3], "--animate") == 0;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wl_pattern_client: cannot connect to the Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &c);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  std::vector<XdgPlace> places;
  places.reserve(c.outputs.size());
  if (c.xdg_outputs != nullptr && c.at_origin != 1) {
    c.output = nullptr;
    for (wl_output* output : c.outputs) {
      places.push_back({&c, output});
      zxdg_output_v1_add_listener(zxdg_output_manager_v1_get_xdg_output(c.xdg_outputs, output),
                                  &kXdgOutput, &places.back());
    }
    wl_display_roundtrip(display);
  }
  if (c.compositor == nullptr || c.shm == nullptr || c.wm == nullptr || c.output == nullptr) {
    std::fprintf(stderr, "wl_pattern_client: no compositor, shm, xdg_wm_base or output at %d,%d\n",
                 c.origin_x, c.origin_y);
    return 1;
  }
  c.surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(c.wm, c.surface);
  xdg_surface_add_listener(surface, &kXdgSurface, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
  xdg_toplevel_set_title(toplevel, "pattern");
  xdg_toplevel_set_app_id(toplevel, "pattern");
  xdg_toplevel_set_fullscreen(toplevel, c.output);
  wl_surface_commit(c.surface);
  for (;;) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    wl_display_flush(display);
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {repaint_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(display);
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) break;
    if ((fds[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (read(repaint_fd, &info, sizeof info) > 0) Repaint(&c);
    }
  }
  return 0;
}
