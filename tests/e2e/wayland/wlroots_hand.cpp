#include "wlroots_hand.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace lorvex::e2e::wayland {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough for a loaded machine; a wait ends as soon as its answer comes.
constexpr milliseconds kAnswer{5000};

// The US layout of every test's keys; the compositor tracks the modifiers
// from the keys held, as it does for a real keyboard.
constexpr char kKeymap[] =
    "xkb_keymap {\n"
    "xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
    "xkb_types { include \"complete\" };\n"
    "xkb_compat { include \"complete\" };\n"
    "xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
    "};\n";

// The keymap's modifier bit a key holds down (xkb's real modifiers come
// first, in the core order: Shift, Lock, Control, Mod1 (Alt) ... Mod4 (Super)).
std::uint32_t ModifierOf(std::uint32_t key) {
  switch (key) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
      return 1u << 0;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
      return 1u << 2;
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
      return 1u << 3;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
      return 1u << 6;
    default:
      return 0;
  }
}

std::uint32_t Millis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

struct OutputState {
  std::uint32_t global = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  ext_image_capture_source_v1* source = nullptr;
  ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
  Output box;
  bool cursor_in = false;
  std::optional<Point> cursor_at;  // on this output, from its session
};

struct WlrootsHand::Globals {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seat_caps = 0;
  wl_pointer* pointer = nullptr;  // the seat's, for the cursor sessions
  zxdg_output_manager_v1* xdg_outputs = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  ext_image_copy_capture_manager_v1* capture = nullptr;
  ext_output_image_capture_source_manager_v1* sources = nullptr;
  zwlr_virtual_pointer_v1* hand = nullptr;
  zwp_virtual_keyboard_v1* keys = nullptr;
  std::uint32_t modifiers = 0;  // held down on the virtual keyboard
  std::vector<std::unique_ptr<OutputState>> outputs;

  void Follow(OutputState& state);
};

namespace {

const zxdg_output_v1_listener kXdgOutput = {
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
      auto* state = static_cast<OutputState*>(data);
      state->box.x = x;
      state->box.y = y;
    },
    [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
      auto* state = static_cast<OutputState*>(data);
      state->box.width = width;
      state->box.height = height;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) {
      static_cast<OutputState*>(data)->box.name = name;
    },
    [](void*, zxdg_output_v1*, const char*) {},
};

// `position` is already the pointer's pixel (the hotspot's place): adding
// `hotspot`, its place in the cursor image, would be off.
const ext_image_copy_capture_cursor_session_v1_listener kCursor = {
    [](void* data, ext_image_copy_capture_cursor_session_v1*) {
      static_cast<OutputState*>(data)->cursor_in = true;
    },
    [](void* data, ext_image_copy_capture_cursor_session_v1*) {
      static_cast<OutputState*>(data)->cursor_in = false;
    },
    [](void* data, ext_image_copy_capture_cursor_session_v1*, std::int32_t x, std::int32_t y) {
      static_cast<OutputState*>(data)->cursor_at = Point{x, y};
    },
    [](void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t, std::int32_t) {},
};

const wl_seat_listener kSeat = {
    [](void* data, wl_seat*, std::uint32_t caps) {
      static_cast<WlrootsHand::Globals*>(data)->seat_caps = caps;
    },
    [](void*, wl_seat*, const char*) {},
};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* type, std::uint32_t offered,
        std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, type, std::min(offered, wanted)));
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto* g = static_cast<WlrootsHand::Globals*>(data);
  const std::string type = interface;
  if (type == wl_shm_interface.name) {
    g->shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (type == wl_seat_interface.name && g->seat == nullptr) {
    g->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(g->seat, &kSeat, g);
  } else if (type == wl_output_interface.name) {
    auto state = std::make_unique<OutputState>();
    state->global = name;
    state->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 3);
    g->Follow(*state);
    g->outputs.push_back(std::move(state));
  } else if (type == zxdg_output_manager_v1_interface.name) {
    g->xdg_outputs =
        Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
  } else if (type == zwlr_virtual_pointer_manager_v1_interface.name) {
    g->pointers = Bind<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 2);
  } else if (type == zwp_virtual_keyboard_manager_v1_interface.name) {
    g->keyboards = Bind<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (type == zwlr_screencopy_manager_v1_interface.name) {
    g->screencopy = Bind<zwlr_screencopy_manager_v1>(
        registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
  } else if (type == ext_image_copy_capture_manager_v1_interface.name) {
    g->capture = Bind<ext_image_copy_capture_manager_v1>(
        registry, name, &ext_image_copy_capture_manager_v1_interface, version, 1);
  } else if (type == ext_output_image_capture_source_manager_v1_interface.name) {
    g->sources = Bind<ext_output_image_capture_source_manager_v1>(
        registry, name, &ext_output_image_capture_source_manager_v1_interface, version, 1);
  }
}

void GlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
  auto* g = static_cast<WlrootsHand::Globals*>(data);
  auto& outputs = g->outputs;
  const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                 [&](const auto& state) { return state->global == name; });
  if (gone == outputs.end()) return;
  OutputState& state = **gone;
  if (state.cursor != nullptr) ext_image_copy_capture_cursor_session_v1_destroy(state.cursor);
  if (state.source != nullptr) ext_image_capture_source_v1_destroy(state.source);
  if (state.xdg != nullptr) zxdg_output_v1_destroy(state.xdg);
  wl_output_release(state.output);
  outputs.erase(gone);
}

const wl_registry_listener kRegistry = {Global, GlobalRemoved};

// One screencopy frame's offer and outcome.
struct Copy {
  std::uint32_t format = 0, width = 0, height = 0, stride = 0;
  bool offered = false, offers_done = false, y_invert = false, ready = false, failed = false;
};

const zwlr_screencopy_frame_v1_listener kCopy = {
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
       std::uint32_t height, std::uint32_t stride) {
      auto* copy = static_cast<Copy*>(data);
      copy->format = format;
      copy->width = width;
      copy->height = height;
      copy->stride = stride;
      copy->offered = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
      static_cast<Copy*>(data)->y_invert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
      static_cast<Copy*>(data)->ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
       std::uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->offers_done = true; },
};

// 0xRRGGBB from a pixel of the 32-bit formats a compositor offers for shm.
std::uint32_t Rgb(std::uint32_t pixel, std::uint32_t format) {
  if (format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
  }
  return pixel & 0xFFFFFFu;
}

}  // namespace

// A new output's place on the desktop, and a cursor session on it once the
// seat has a pointer.
void WlrootsHand::Globals::Follow(OutputState& state) {
  if (state.xdg == nullptr && xdg_outputs != nullptr) {
    state.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs, state.output);
    zxdg_output_v1_add_listener(state.xdg, &kXdgOutput, &state);
  }
  if (state.cursor == nullptr && pointer != nullptr && capture != nullptr && sources != nullptr) {
    state.source = ext_output_image_capture_source_manager_v1_create_source(sources, state.output);
    state.cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(
        capture, state.source, pointer);
    ext_image_copy_capture_cursor_session_v1_add_listener(state.cursor, &kCursor, &state);
  }
}

WlrootsHand::WlrootsHand(const std::string& socket) : globals_(std::make_unique<Globals>()) {
  Globals& g = *globals_;
  g.display = wl_display_connect(socket.c_str());
  if (g.display == nullptr) {
    error_ = "cannot connect to " + socket;
    return;
  }
  g.registry = wl_display_get_registry(g.display);
  wl_registry_add_listener(g.registry, &kRegistry, &g);
  if (!Roundtrip()) return;
  std::string missing;
  for (const auto& [present, name] : std::vector<std::pair<bool, const char*>>{
           {g.shm != nullptr, "wl_shm"},
           {g.seat != nullptr, "wl_seat"},
           {g.xdg_outputs != nullptr, "zxdg_output_manager_v1"},
           {g.pointers != nullptr, "zwlr_virtual_pointer_manager_v1"},
           {g.keyboards != nullptr, "zwp_virtual_keyboard_manager_v1"},
           {g.screencopy != nullptr, "zwlr_screencopy_manager_v1"},
           {g.capture != nullptr, "ext_image_copy_capture_manager_v1"},
           {g.sources != nullptr, "ext_output_image_capture_source_manager_v1"}}) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  if (!missing.empty()) {
    error_ = "the compositor offers no " + missing;
    return;
  }
  // A headless seat has no pointer until a virtual one joins it; the cursor
  // sessions need the seat's pointer.
  g.hand = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  g.keys = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
  const int keymap = memfd_create("lorvex-e2e-keymap", MFD_CLOEXEC);
  if (keymap < 0 ||
      write(keymap, kKeymap, sizeof kKeymap) != static_cast<ssize_t>(sizeof kKeymap)) {
    error_ = "cannot write the keymap";
    if (keymap >= 0) close(keymap);
    return;
  }
  zwp_virtual_keyboard_v1_keymap(g.keys, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap, sizeof kKeymap);
  close(keymap);
  const auto deadline = Clock::now() + kAnswer;
  while ((g.seat_caps & WL_SEAT_CAPABILITY_POINTER) == 0 && Clock::now() < deadline) {
    if (!Dispatch(milliseconds(50))) return;
  }
  if ((g.seat_caps & WL_SEAT_CAPABILITY_POINTER) == 0) {
    error_ = "the seat got no pointer from the virtual pointer";
    return;
  }
  g.pointer = wl_seat_get_pointer(g.seat);
  for (auto& state : g.outputs) g.Follow(*state);
  Roundtrip();
}

WlrootsHand::~WlrootsHand() {
  Globals& g = *globals_;
  if (g.display != nullptr) wl_display_disconnect(g.display);
}

bool WlrootsHand::Dispatch(milliseconds wait) {
  wl_display* display = globals_->display;
  if (display == nullptr) return false;
  while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
  wl_display_flush(display);
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(wait.count())) > 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) {
    if (error_.empty()) error_ = "the connection to the compositor failed";
    return false;
  }
  return true;
}

bool WlrootsHand::Roundtrip() {
  Globals& g = *globals_;
  if (g.display == nullptr || wl_display_roundtrip(g.display) < 0) {
    if (error_.empty()) error_ = "the connection to the compositor failed";
    return false;
  }
  // A new output's xdg-output and cursor session answer only after the
  // round trip that announced the output.
  bool followed = false;
  for (auto& state : g.outputs) {
    if (state->xdg == nullptr || (state->cursor == nullptr && g.pointer != nullptr)) {
      g.Follow(*state);
      followed = true;
    }
  }
  return !followed || wl_display_roundtrip(g.display) >= 0;
}

std::vector<Output> WlrootsHand::Outputs() {
  Roundtrip();
  std::vector<Output> boxes;
  for (const auto& state : globals_->outputs) {
    if (state->box.width > 0) boxes.push_back(state->box);
  }
  std::sort(boxes.begin(), boxes.end(),
            [](const Output& a, const Output& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return boxes;
}

void WlrootsHand::MovePointer(int x, int y) {
  const std::vector<Output> boxes = Outputs();
  if (boxes.empty() || globals_->hand == nullptr) return;
  // The layout's extents: the compositor maps x / width onto them.
  int left = boxes[0].x, top = boxes[0].y, right = left, bottom = top;
  for (const Output& box : boxes) {
    left = std::min(left, box.x);
    top = std::min(top, box.y);
    right = std::max(right, box.x + box.width);
    bottom = std::max(bottom, box.y + box.height);
  }
  const auto clamp = [](int value, int low, int high) {
    return std::clamp(value, low, high) - low;
  };
  zwlr_virtual_pointer_v1_motion_absolute(
      globals_->hand, Millis(), static_cast<std::uint32_t>(clamp(x, left, right - 1)),
      static_cast<std::uint32_t>(clamp(y, top, bottom - 1)),
      static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top));
  zwlr_virtual_pointer_v1_frame(globals_->hand);
  Roundtrip();
}

void WlrootsHand::PointerButton(int button, bool pressed) {
  if (globals_->hand == nullptr) return;
  zwlr_virtual_pointer_v1_button(
      globals_->hand, Millis(), static_cast<std::uint32_t>(button),
      pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(globals_->hand);
  Roundtrip();
}

void WlrootsHand::Key(std::uint32_t key, bool pressed) {
  if (globals_->keys == nullptr) return;
  Globals& g = *globals_;
  zwp_virtual_keyboard_v1_key(
      g.keys, Millis(), key,
      pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  // The compositor takes a virtual keyboard's modifiers only from what it
  // is told: a held Shift is Shift only once said so.
  if (const std::uint32_t bit = ModifierOf(key); bit != 0) {
    g.modifiers = pressed ? (g.modifiers | bit) : (g.modifiers & ~bit);
    zwp_virtual_keyboard_v1_modifiers(g.keys, g.modifiers, 0, 0, 0);
  }
  Roundtrip();
}

std::optional<Point> WlrootsHand::Pointer() {
  Roundtrip();
  Dispatch(milliseconds(0));
  // Near an edge the cursor image touches two outputs and both say `enter`:
  // the pointer is on the one whose box holds its place.
  for (const auto& state : globals_->outputs) {
    if (!state->cursor_in || !state->cursor_at) continue;
    const Point at{state->box.x + state->cursor_at->x, state->box.y + state->cursor_at->y};
    if (state->box.Holds(at.x, at.y)) return at;
  }
  return std::nullopt;
}

std::optional<Image> WlrootsHand::Read(int x, int y, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  Outputs();
  for (std::size_t i = 0; i < globals_->outputs.size(); ++i) {
    const Output box = globals_->outputs[i]->box;
    const int left = std::max(x, box.x), top = std::max(y, box.y);
    const int right = std::min(x + width, box.x + box.width);
    const int bottom = std::min(y + height, box.y + box.height);
    if (left >= right || top >= bottom) continue;
    const std::optional<Image> part =
        CopyFromOutput(i, left - box.x, top - box.y, right - left, bottom - top);
    if (!part) return std::nullopt;
    for (int row = 0; row < part->height; ++row) {
      for (int column = 0; column < part->width; ++column) {
        image.pixels[static_cast<std::size_t>(top - y + row) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(left - x + column)] = part->at(column, row);
      }
    }
  }
  return image;
}

// One region of one output (output-local), into shared memory. The cursor
// is left out: it would hide the pixel under it.
std::optional<Image> WlrootsHand::CopyFromOutput(std::size_t index, int x, int y, int width,
                                                 int height) {
  Globals& g = *globals_;
  Copy copy;
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
      g.screencopy, 0, g.outputs[index]->output, x, y, width, height);
  zwlr_screencopy_frame_v1_add_listener(frame, &kCopy, &copy);
  const auto wait = [&](const bool& flag) {
    const auto deadline = Clock::now() + kAnswer;
    while (!flag && !copy.failed && Clock::now() < deadline) {
      if (!Dispatch(milliseconds(20))) return false;
    }
    return flag;
  };
  std::optional<Image> result;
  if (wait(copy.offers_done) && copy.offered && copy.stride >= copy.width * 4) {
    const std::size_t size = static_cast<std::size_t>(copy.stride) * copy.height;
    const int fd = memfd_create("lorvex-e2e-copy", MFD_CLOEXEC);
    void* memory = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0) {
      memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory != MAP_FAILED) {
      wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, static_cast<std::int32_t>(size));
      wl_buffer* buffer = wl_shm_pool_create_buffer(
          pool, 0, static_cast<std::int32_t>(copy.width), static_cast<std::int32_t>(copy.height),
          static_cast<std::int32_t>(copy.stride), copy.format);
      wl_shm_pool_destroy(pool);
      zwlr_screencopy_frame_v1_copy(frame, buffer);
      // Only a region of the asked size can be placed pixel for pixel (a
      // scaled output would give another).
      if (wait(copy.ready) && static_cast<int>(copy.width) == width &&
          static_cast<int>(copy.height) == height) {
        Image image;
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const auto* bytes = static_cast<const unsigned char*>(memory);
        for (int row = 0; row < height; ++row) {
          const int from = copy.y_invert ? height - 1 - row : row;
          for (int column = 0; column < width; ++column) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel,
                        bytes + static_cast<std::size_t>(from) * copy.stride +
                            static_cast<std::size_t>(column) * 4,
                        sizeof pixel);
            image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(column)] = Rgb(pixel, copy.format);
          }
        }
        result = std::move(image);
      }
      wl_buffer_destroy(buffer);
      munmap(memory, size);
    }
    if (fd >= 0) close(fd);
  }
  zwlr_screencopy_frame_v1_destroy(frame);
  return result;
}

}  // namespace lorvex::e2e::wayland
