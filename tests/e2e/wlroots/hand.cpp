// The user's hand and eye on a wlroots desktop, for the route's end-to-end
// check: a virtual keyboard and pointer that press and move as a person
// would, and the desktop's own answers about where the pointer is and what a
// pixel shows. Commands on standard input, one answer line each:
//   move X Y          the pointer to desktop pixel (X, Y)       -> ok
//   button CODE 0|1   an evdev button up or down                -> ok
//   key CODE          an evdev key pressed and let go           -> ok
//   down CODE | up CODE                                         -> ok
//   pos               where the pointer is                      -> pos X Y | pos none
//   pixels X Y W H    the desktop's pixels, row by row, RRGGBB  -> pixels HEX...
//   layout            the outputs                               -> output X Y W H ... end
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

struct Out {
  std::uint32_t name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  bool told = false;
  int pointer_x = 0, pointer_y = 0;
  unsigned long told_at = 0;
};

wl_display* display;
wl_seat* seat;
wl_shm* shm;
std::uint32_t seat_caps;
zxdg_output_manager_v1* xdg_outputs;
zwlr_screencopy_manager_v1* screencopy;
zwlr_virtual_pointer_manager_v1* pointers;
zwp_virtual_keyboard_manager_v1* keyboards;
ext_image_copy_capture_manager_v1* captures;
ext_output_image_capture_source_manager_v1* sources;
std::vector<std::unique_ptr<Out>> outs;
unsigned long positions = 0;
std::uint32_t mods = 0;
wl_pointer* seat_pointer = nullptr;  // once the seat has one

void Fail(const char* what) {
  std::fprintf(stderr, "wl_hand: %s\n", what);
  std::exit(1);
}

const zxdg_output_v1_listener kXdg = {[](void* d, zxdg_output_v1*, int x, int y) {
                                        static_cast<Out*>(d)->x = x;
                                        static_cast<Out*>(d)->y = y;
                                      },
                                      [](void* d, zxdg_output_v1*, int w, int h) {
                                        static_cast<Out*>(d)->width = w;
                                        static_cast<Out*>(d)->height = h;
                                      },
                                      [](void*, zxdg_output_v1*) {},
                                      [](void*, zxdg_output_v1*, const char*) {},
                                      [](void*, zxdg_output_v1*, const char*) {}};

const ext_image_copy_capture_cursor_session_v1_listener kCursor = {
    [](void*, ext_image_copy_capture_cursor_session_v1*) {},
    [](void* d, ext_image_copy_capture_cursor_session_v1*) { static_cast<Out*>(d)->told = false; },
    [](void* d, ext_image_copy_capture_cursor_session_v1*, int x, int y) {
      auto* o = static_cast<Out*>(d);
      o->told = true;
      o->pointer_x = x;
      o->pointer_y = y;
      o->told_at = ++positions;
    },
    [](void*, ext_image_copy_capture_cursor_session_v1*, int, int) {}};

void Follow(Out& o);

const wl_seat_listener kSeat = {[](void*, wl_seat*, std::uint32_t caps) { seat_caps = caps; },
                                [](void*, wl_seat*, const char*) {}};

void Global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t v) {
  const std::string which = interface;
  auto bind = [&](const wl_interface* i, std::uint32_t most) {
    return wl_registry_bind(r, name, i, v < most ? v : most);
  };
  if (which == "wl_seat" && seat == nullptr) {
    seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(seat, &kSeat, nullptr);
  } else if (which == "wl_shm") {
    shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (which == "wl_output") {
    auto out = std::make_unique<Out>();
    out->name = name;
    out->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    if (seat_pointer != nullptr) Follow(*out);  // plugged in later
    outs.push_back(std::move(out));
  } else if (which == zxdg_output_manager_v1_interface.name) {
    xdg_outputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
  } else if (which == zwlr_screencopy_manager_v1_interface.name) {
    screencopy =
        static_cast<zwlr_screencopy_manager_v1*>(bind(&zwlr_screencopy_manager_v1_interface, 3));
  } else if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
    pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        bind(&zwlr_virtual_pointer_manager_v1_interface, 2));
  } else if (which == zwp_virtual_keyboard_manager_v1_interface.name) {
    keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (which == ext_image_copy_capture_manager_v1_interface.name) {
    captures = static_cast<ext_image_copy_capture_manager_v1*>(
        bind(&ext_image_copy_capture_manager_v1_interface, 1));
  } else if (which == ext_output_image_capture_source_manager_v1_interface.name) {
    sources = static_cast<ext_output_image_capture_source_manager_v1*>(
        bind(&ext_output_image_capture_source_manager_v1_interface, 1));
  }
}
const wl_registry_listener kRegistry = {
    Global, [](void*, wl_registry*, std::uint32_t name) {
      std::erase_if(outs, [name](const auto& o) { return o->name == name; });
    }};

// An output's place and the pointer's position on it.
void Follow(Out& o) {
  o.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs, o.output);
  zxdg_output_v1_add_listener(o.xdg, &kXdg, &o);
  auto* source = ext_output_image_capture_source_manager_v1_create_source(sources, o.output);
  o.cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(captures, source,
                                                                             seat_pointer);
  ext_image_copy_capture_cursor_session_v1_add_listener(o.cursor, &kCursor, &o);
}

void Roundtrip() {
  if (wl_display_roundtrip(display) < 0) Fail("the compositor went away");
}

Out* Holding(int x, int y) {
  for (auto& o : outs) {
    if (x >= o->x && y >= o->y && x < o->x + o->width && y < o->y + o->height) return o.get();
  }
  return nullptr;
}

void Extents(int& left, int& top, int& width, int& height) {
  int right = 0, bottom = 0;
  left = top = 1 << 30;
  right = bottom = -(1 << 30);
  for (auto& o : outs) {
    left = std::min(left, o->x);
    top = std::min(top, o->y);
    right = std::max(right, o->x + o->width);
    bottom = std::max(bottom, o->y + o->height);
  }
  width = right - left;
  height = bottom - top;
}

struct Frame {
  std::uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;
  bool offered = false, done = false, ready = false, failed = false;
};
const zwlr_screencopy_frame_v1_listener kFrame = {
    [](void* d, zwlr_screencopy_frame_v1*, std::uint32_t f, std::uint32_t w, std::uint32_t h,
       std::uint32_t s) {
      auto* fr = static_cast<Frame*>(d);
      *fr = Frame{f, w, h, s, 0, true};
    },
    [](void* d, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
      static_cast<Frame*>(d)->flags = flags;
    },
    [](void* d, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
      static_cast<Frame*>(d)->ready = true;
    },
    [](void* d, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(d)->failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
       std::uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* d, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(d)->done = true; }};

// One output's part of a rectangle, into `pixels` (stride w, origin x y).
bool Copy(Out& o, int x, int y, int w, int h, std::vector<std::uint32_t>& pixels) {
  const int left = std::max(x, o.x), top = std::max(y, o.y);
  const int right = std::min(x + w, o.x + o.width), bottom = std::min(y + h, o.y + o.height);
  if (right <= left || bottom <= top) return true;
  Frame fr;
  auto* frame = zwlr_screencopy_manager_v1_capture_output_region(
      screencopy, 0, o.output, left - o.x, top - o.y, right - left, bottom - top);
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrame, &fr);
  while (!fr.done && !fr.failed) Roundtrip();
  if (!fr.offered) return false;
  const std::size_t bytes = std::size_t{fr.stride} * fr.height;
  const int fd = memfd_create("wl_hand", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) Fail("no shared memory");
  auto* data =
      static_cast<std::uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<int>(fr.width), static_cast<int>(fr.height),
                                static_cast<int>(fr.stride), fr.format);
  wl_shm_pool_destroy(pool);
  close(fd);
  zwlr_screencopy_frame_v1_copy(frame, buffer);
  while (!fr.ready && !fr.failed) Roundtrip();
  const bool bgr = fr.format == WL_SHM_FORMAT_XBGR8888 || fr.format == WL_SHM_FORMAT_ABGR8888;
  // Scale 1 only: the region's pixels are the buffer's.
  const bool fits = fr.ready && static_cast<int>(fr.width) == right - left &&
                    static_cast<int>(fr.height) == bottom - top;
  for (int row = 0; fits && row < bottom - top; ++row) {
    const int from = (fr.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT)
                         ? static_cast<int>(fr.height) - 1 - row
                         : row;
    for (int column = 0; column < right - left; ++column) {
      std::uint32_t v = 0;
      std::memcpy(&v, data + std::size_t(from) * fr.stride + std::size_t(column) * 4, 4);
      if (bgr) v = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
      pixels[std::size_t(top - y + row) * std::size_t(w) + std::size_t(left - x + column)] =
          v & 0xFFFFFF;
    }
  }
  wl_buffer_destroy(buffer);
  munmap(data, bytes);
  zwlr_screencopy_frame_v1_destroy(frame);
  return fits;
}

// The rectangle's pixels, black beyond every output.
std::string Pixels(int x, int y, int w, int h) {
  std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0);
  for (auto& o : outs) {
    if (!Copy(*o, x, y, w, h, pixels)) return "pixels failed";
  }
  std::string text = "pixels";
  for (const std::uint32_t v : pixels) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", v);
    text += ' ';
    text += hex;
  }
  return text;
}

}  // namespace

int main() {
  display = wl_display_connect(nullptr);
  if (display == nullptr) Fail("no compositor at $WAYLAND_DISPLAY");
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
  Roundtrip();
  if (!seat || !shm || !xdg_outputs || !screencopy || !pointers || !keyboards || !captures ||
      !sources) {
    Fail("the compositor lacks a protocol the hand needs (a wlroots desktop from wlroots 0.19)");
  }
  auto* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
  auto* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
  static const char kKeymap[] =
      "xkb_keymap { xkb_keycodes { include \"evdev+aliases(qwerty)\" };"
      " xkb_types { include \"complete\" }; xkb_compat { include \"complete\" };"
      " xkb_symbols { include \"pc+us+inet(evdev)\" }; };";
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (write(fd, kKeymap, sizeof kKeymap) != static_cast<ssize_t>(sizeof kKeymap)) Fail("keymap");
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
  close(fd);
  Roundtrip();
  Roundtrip();
  if ((seat_caps & WL_SEAT_CAPABILITY_POINTER) == 0) Fail("the seat has no pointer");
  seat_pointer = wl_seat_get_pointer(seat);
  for (auto& o : outs) Follow(*o);
  Roundtrip();
  std::uint32_t time = 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string answer = "ok";
    if (command == "move") {
      int x = 0, y = 0, left = 0, top = 0, width = 0, height = 0;
      in >> x >> y;
      // The layout as it is now: a new output, then its place.
      Roundtrip();
      Roundtrip();
      Extents(left, top, width, height);
      // A quarter pixel inside the pixel: rounding and truncating agree.
      zwlr_virtual_pointer_v1_motion_absolute(
          pointer, time++, static_cast<std::uint32_t>((x - left) * 4 + 1),
          static_cast<std::uint32_t>((y - top) * 4 + 1), static_cast<std::uint32_t>(width * 4),
          static_cast<std::uint32_t>(height * 4));
      zwlr_virtual_pointer_v1_frame(pointer);
      Roundtrip();
    } else if (command == "button") {
      std::uint32_t code = 0, state = 0;
      in >> code >> state;
      zwlr_virtual_pointer_v1_button(pointer, time++, code, state);
      zwlr_virtual_pointer_v1_frame(pointer);
      Roundtrip();
    } else if (command == "key" || command == "down" || command == "up") {
      std::uint32_t code = 0;
      in >> code;
      const bool shift = code == KEY_LEFTSHIFT || code == KEY_RIGHTSHIFT;
      if (command != "up") {
        zwp_virtual_keyboard_v1_key(keyboard, time++, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        if (shift) zwp_virtual_keyboard_v1_modifiers(keyboard, mods = 1, 0, 0, 0);
        Roundtrip();
      }
      if (command != "down") {
        zwp_virtual_keyboard_v1_key(keyboard, time++, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (shift) zwp_virtual_keyboard_v1_modifiers(keyboard, mods = 0, 0, 0, 0);
        Roundtrip();
      }
    } else if (command == "pos") {
      Roundtrip();
      const Out* newest = nullptr;
      int px = 0, py = 0;
      for (auto& o : outs) {
        const int x = o->x + o->pointer_x, y = o->y + o->pointer_y;
        if (!o->told || Holding(x, y) != o.get()) continue;
        if (newest == nullptr || o->told_at > newest->told_at) newest = o.get(), px = x, py = y;
      }
      answer = newest ? "pos " + std::to_string(px) + " " + std::to_string(py) : "pos none";
    } else if (command == "pixels") {
      int x = 0, y = 0, w = 0, h = 0;
      in >> x >> y >> w >> h;
      Roundtrip();
      answer = Pixels(x, y, w, h);
    } else if (command == "layout") {
      Roundtrip();
      answer.clear();
      for (auto& o : outs) {
        answer += "output " + std::to_string(o->x) + " " + std::to_string(o->y) + " " +
                  std::to_string(o->width) + " " + std::to_string(o->height) + "\n";
      }
      answer += "end";
    } else {
      answer = "unknown";
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
