// The wlroots route (wlroots_desktop.h). Everything goes over the one
// Wayland connection. Cursor sessions and xdg-output report on the default
// queue, which the event loop dispatches; the screen copies of a tick report
// on a queue of their own, so that waiting for them dispatches nothing else
// in the middle of the tick.
#include "platform/wayland/wlroots_desktop.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "platform/runtime.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/desktop_layout.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace lorvex::wayland {
namespace {

using Clock = std::chrono::steady_clock;

// A copy takes a frame (17 ms at 60 Hz) at most on a busy monitor; one
// that has not come in this long has gone with its monitor.
constexpr std::chrono::milliseconds kCaptureWait{1000};
// The first position came about 230 ms after the session was made.
constexpr std::chrono::milliseconds kFirstPositionWait{1000};
// The seat gains its pointer once the virtual pointer exists.
constexpr std::chrono::milliseconds kSeatPointerWait{2000};

// A shared-memory buffer a copy lands in, kept while its size and format do.
class CaptureBuffer {
 public:
  CaptureBuffer() = default;
  CaptureBuffer(const CaptureBuffer&) = delete;
  CaptureBuffer& operator=(const CaptureBuffer&) = delete;
  ~CaptureBuffer() { Release(); }

  bool Fit(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    if (buffer_ != nullptr && format == format_ && width == width_ && height == height_ &&
        stride == stride_) {
      return true;
    }
    Release();
    const std::size_t bytes = std::size_t{stride} * height;
    if (bytes == 0 || stride < std::size_t{width} * 4) return false;
    const int fd = memfd_create("lorvex-capture", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      close(fd);
      return false;
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(W().shm, fd, static_cast<std::int32_t>(bytes));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width),
                                        static_cast<std::int32_t>(height),
                                        static_cast<std::int32_t>(stride), format);
    wl_shm_pool_destroy(pool);
    close(fd);
    bytes_ = static_cast<std::uint8_t*>(mapped);
    size_ = bytes;
    format_ = format;
    width_ = width;
    height_ = height;
    stride_ = stride;
    return true;
  }

  wl_buffer* buffer() const { return buffer_; }
  // The pixel at a column and row as 0x00RRGGBB.
  std::uint32_t Pixel(std::uint32_t column, std::uint32_t row) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_ + std::size_t{row} * stride_ + std::size_t{column} * 4,
                sizeof value);
    if (format_ == WL_SHM_FORMAT_XBGR8888 || format_ == WL_SHM_FORMAT_ABGR8888) {
      return (value & 0xFFu) << 16 | (value & 0xFF00u) | (value >> 16 & 0xFFu);
    }
    return value & 0xFFFFFFu;
  }

 private:
  void Release() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    if (bytes_ != nullptr) munmap(bytes_, size_);
    buffer_ = nullptr;
    bytes_ = nullptr;
    size_ = 0;
  }

  wl_buffer* buffer_ = nullptr;
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::uint32_t format_ = 0, width_ = 0, height_ = 0, stride_ = 0;
};

bool Readable(std::uint32_t format) {
  return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
         format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

enum class Copy { kNone, kWaiting, kReady, kFailed };

// One monitor.
struct Screen {
  wl_output* output = nullptr;
  zxdg_output_v1* xdg_output = nullptr;
  ext_image_capture_source_v1* source = nullptr;
  ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
  // Its place on the desktop, from xdg-output; no size until told.
  DesktopRect box;
  // The pointer as the cursor session last told, in the monitor's own
  // pixels; `told_at` is the route's count of positions when it was.
  bool pointer_inside = false, pointer_told = false;
  std::int32_t pointer_x = 0, pointer_y = 0;
  std::uint64_t told_at = 0;
  // This tick's copy of the desktop rectangle `asked`.
  zwlr_screencopy_frame_v1* frame = nullptr;
  DesktopRect asked;
  Copy copy = Copy::kNone;
  bool shm_offered = false;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;
  CaptureBuffer buffer;
};

struct Route {
  bool started = false, stopped = false;
  zxdg_output_manager_v1* xdg_outputs = nullptr;
  ext_output_image_capture_source_manager_v1* sources = nullptr;
  ext_image_copy_capture_manager_v1* captures = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  zwlr_screencopy_manager_v1* screencopy_on_queue = nullptr;  // its wrapper on `copies`
  wl_event_queue* copies = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;
  wl_pointer* seat_pointer = nullptr;
  std::vector<std::unique_ptr<Screen>> screens;
  std::uint64_t positions = 0;  // position events so far
  std::vector<std::int32_t> pressed;
  Clock::time_point began = Clock::now();
} route;

// Lorvex's own last move: the pointer is where it was sent until the
// compositor has answered a sync sent after it and told a position since
// (whatever it told before the answer may be older than the move).
struct SentMove {
  bool pending = false;
  std::int32_t x = 0, y = 0;
  std::uint64_t positions = 0;  // the count when it was sent
  wl_callback* sync = nullptr;
  bool answered = false;
} sent;

std::uint32_t Milliseconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - route.began).count());
}

template <typename T>
T* BindOffered(const wl_interface& interface, std::uint32_t wanted) {
  for (const OfferedGlobal& global : W().globals) {
    if (global.interface != interface.name) continue;
    return static_cast<T*>(
        wl_registry_bind(W().registry, global.name, &interface, std::min(global.version, wanted)));
  }
  return nullptr;
}

// Floor division: a position left of or above a monitor stays off it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The pointer's desktop pixel from a monitor's own: its pixels over its
// place's size (the same at scale 1; the mode's sides swap when it is
// turned a quarter).
void ToDesktop(const Screen& screen, std::int32_t& x, std::int32_t& y) {
  std::int64_t across = 0, down = 0;
  for (const Output& o : W().outputs) {
    if (o.output != screen.output) continue;
    across = o.mode_width;
    down = o.mode_height;
  }
  const DesktopRect& box = screen.box;
  if (across > 0 && down > 0 && box.width != box.height &&
      (box.width > box.height) != (across > down)) {
    std::swap(across, down);
  }
  if (across <= 0 || down <= 0) across = box.width, down = box.height;
  x = static_cast<std::int32_t>(box.x +
                                FloorDiv(std::int64_t{screen.pointer_x} * box.width, across));
  y = static_cast<std::int32_t>(box.y +
                                FloorDiv(std::int64_t{screen.pointer_y} * box.height, down));
}

Screen* ScreenOf(const wl_output* output) {
  for (const auto& screen : route.screens) {
    if (screen->output == output) return screen.get();
  }
  return nullptr;
}

// xdg-output: where the monitor lies, told again whenever the layout changes.
void LogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* screen = static_cast<Screen*>(data);
  screen->box.x = x;
  screen->box.y = y;
}
void LogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* screen = static_cast<Screen*>(data);
  screen->box.width = width;
  screen->box.height = height;
}
void XdgOutputDone(void*, zxdg_output_v1*) {}
void XdgOutputText(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgOutputDone,
                                                    XdgOutputText, XdgOutputText};

// The cursor session: `position` is the pointer's own pixel already (the
// hotspot's place); `hotspot` only places it in the cursor's image.
void CursorEnter(void* data, ext_image_copy_capture_cursor_session_v1*) {
  static_cast<Screen*>(data)->pointer_inside = true;
}
void CursorLeave(void* data, ext_image_copy_capture_cursor_session_v1*) {
  auto* screen = static_cast<Screen*>(data);
  screen->pointer_inside = false;
  screen->pointer_told = false;
}
void CursorPosition(void* data, ext_image_copy_capture_cursor_session_v1*, std::int32_t x,
                    std::int32_t y) {
  auto* screen = static_cast<Screen*>(data);
  screen->pointer_inside = true;
  screen->pointer_told = true;
  screen->pointer_x = x;
  screen->pointer_y = y;
  screen->told_at = ++route.positions;
}
void CursorHotspot(void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t, std::int32_t) {}
const ext_image_copy_capture_cursor_session_v1_listener kCursorListener = {
    CursorEnter, CursorLeave, CursorPosition, CursorHotspot};

void StartCursorSession(Screen& screen) {
  if (route.seat_pointer == nullptr || screen.cursor != nullptr) return;
  screen.cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(
      route.captures, screen.source, route.seat_pointer);
  ext_image_copy_capture_cursor_session_v1_add_listener(screen.cursor, &kCursorListener, &screen);
}

void AddScreen(wl_output* output) {
  if (ScreenOf(output) != nullptr) return;
  auto screen = std::make_unique<Screen>();
  screen->output = output;
  screen->xdg_output = zxdg_output_manager_v1_get_xdg_output(route.xdg_outputs, output);
  zxdg_output_v1_add_listener(screen->xdg_output, &kXdgOutputListener, screen.get());
  screen->source = ext_output_image_capture_source_manager_v1_create_source(route.sources, output);
  StartCursorSession(*screen);
  route.screens.push_back(std::move(screen));
}

void RemoveScreen(wl_output* output) {
  auto& screens = route.screens;
  for (auto it = screens.begin(); it != screens.end(); ++it) {
    Screen& screen = **it;
    if (screen.output != output) continue;
    if (screen.frame != nullptr) zwlr_screencopy_frame_v1_destroy(screen.frame);
    if (screen.cursor != nullptr) ext_image_copy_capture_cursor_session_v1_destroy(screen.cursor);
    ext_image_capture_source_v1_destroy(screen.source);
    zxdg_output_v1_destroy(screen.xdg_output);
    screens.erase(it);
    return;
  }
}

// The screen copy's frame events, on the copies' queue.
void CopyTo(Screen& screen) {
  if (screen.copy != Copy::kWaiting || screen.frame == nullptr) return;
  if (!screen.shm_offered ||
      !screen.buffer.Fit(screen.format, screen.width, screen.height, screen.stride)) {
    screen.copy = Copy::kFailed;
    return;
  }
  zwlr_screencopy_frame_v1_copy(screen.frame, screen.buffer.buffer());
}
void FrameBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
                 std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
  auto* screen = static_cast<Screen*>(data);
  if (!Readable(format)) return;
  screen->shm_offered = true;
  screen->format = format;
  screen->width = width;
  screen->height = height;
  screen->stride = stride;
  // Before version 3 no buffer_done follows: the one offer is the last.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(frame)) < 3) CopyTo(*screen);
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<Screen*>(data)->flags = flags;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                std::uint32_t) {
  static_cast<Screen*>(data)->copy = Copy::kReady;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<Screen*>(data)->copy = Copy::kFailed;
}
void FrameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void FrameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void FrameBufferDone(void* data, zwlr_screencopy_frame_v1*) { CopyTo(*static_cast<Screen*>(data)); }
const zwlr_screencopy_frame_v1_listener kFrameListener = {
    FrameBuffer, FrameFlags, FrameReady, FrameFailed, FrameDamage, FrameDmabuf, FrameBufferDone};

bool CopiesAnswered() {
  return std::none_of(route.screens.begin(), route.screens.end(),
                      [](const auto& screen) { return screen->copy == Copy::kWaiting; });
}

// Dispatches the copies' queue alone until every copy is answered or the
// wait is over; what comes for the default queue waits there for the loop.
void WaitForCopies() {
  wl_display* display = W().display;
  const auto end = Clock::now() + kCaptureWait;
  for (;;) {
    if (wl_display_prepare_read_queue(display, route.copies) != 0) {
      if (wl_display_dispatch_queue_pending(display, route.copies) < 0) DispatchPending();
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (CopiesAnswered() || left.count() <= 0) {
      wl_display_cancel_read(display);
      return;
    }
    wl_display_flush(display);
    pollfd descriptor{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(left.count()) + 1) > 0) {
      if (wl_display_read_events(display) < 0) DispatchPending();  // the connection is lost
    } else {
      wl_display_cancel_read(display);
    }
  }
}

// The part of the square on one monitor, from its copy.
void Paste(const Screen& screen, const DesktopRect& square, std::uint32_t* pixels) {
  const DesktopRect& asked = screen.asked;
  const bool inverted = (screen.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
  for (std::int32_t row = 0; row < asked.height; ++row) {
    auto from_row = static_cast<std::uint32_t>(std::int64_t{row} * screen.height / asked.height);
    if (inverted) from_row = screen.height - 1 - from_row;
    std::uint32_t* to = pixels + (std::int64_t{asked.y} - square.y + row) * square.width +
                        (std::int64_t{asked.x} - square.x);
    for (std::int32_t column = 0; column < asked.width; ++column) {
      const auto from_column =
          static_cast<std::uint32_t>(std::int64_t{column} * screen.width / asked.width);
      to[column] = screen.buffer.Pixel(from_column, from_row);
    }
  }
}

void SyncDone(void*, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  if (callback != sent.sync) return;
  sent.sync = nullptr;
  sent.answered = true;
}
const wl_callback_listener kSyncListener = {SyncDone};

class WlrootsDesktop final : public Desktop {
 public:
  std::vector<int> Fds() override { return {}; }
  void Dispatch() override {}

  bool PointerPosition(std::int32_t& x, std::int32_t& y) override {
    if (!route.started || route.stopped) return false;
    if (sent.pending) {
      if (!sent.answered || route.positions == sent.positions) {
        x = sent.x;
        y = sent.y;
        return true;
      }
      sent.pending = false;
    }
    // The monitor whose box holds the position it tells: near an edge the
    // cursor's image touches two, and the other tells a place off itself.
    // Where none does (held against an outer edge, the compositor may tell
    // the edge itself, a pixel beyond), the newest told, brought onto its monitor.
    const Screen* holding = nullptr;
    const Screen* newest = nullptr;
    for (const auto& screen : route.screens) {
      if (!screen->pointer_inside || !screen->pointer_told) continue;
      if (newest == nullptr || screen->told_at > newest->told_at) newest = screen.get();
      std::int32_t at_x = 0, at_y = 0;
      ToDesktop(*screen, at_x, at_y);
      if (BoxHolding({screen->box}, at_x, at_y) != 0) continue;
      if (holding == nullptr || screen->told_at > holding->told_at) {
        holding = screen.get();
        x = at_x;
        y = at_y;
      }
    }
    if (holding != nullptr) return true;
    if (newest == nullptr) return false;
    ToDesktop(*newest, x, y);
    return NearestPixel({newest->box}, x, y);
  }

  bool MovePointer(std::int32_t x, std::int32_t y) override {
    if (!route.started || route.stopped) return false;
    // Onto a monitor, as Windows keeps it: monitors of different sizes
    // leave gaps in the extents.
    std::vector<DesktopRect> boxes;
    for (const auto& screen : route.screens) boxes.push_back(screen->box);
    if (!NearestPixel(boxes, x, y)) return false;
    AbsoluteMotion motion;
    if (!MotionTo(Extents(boxes), x, y, motion)) return false;
    zwlr_virtual_pointer_v1_motion_absolute(route.pointer, Milliseconds(), motion.x, motion.y,
                                            motion.x_extent, motion.y_extent);
    zwlr_virtual_pointer_v1_frame(route.pointer);
    sent.pending = true;
    sent.x = x;
    sent.y = y;
    sent.positions = route.positions;
    sent.answered = false;
    sent.sync = wl_display_sync(W().display);
    wl_callback_add_listener(sent.sync, &kSyncListener, nullptr);
    wl_display_flush(W().display);
    return true;
  }

  void PointerButton(std::int32_t button, bool pressed) override {
    if (!route.started || route.stopped) return;
    const auto held = std::find(route.pressed.begin(), route.pressed.end(), button);
    if (pressed && held == route.pressed.end()) route.pressed.push_back(button);
    if (!pressed && held != route.pressed.end()) route.pressed.erase(held);
    zwlr_virtual_pointer_v1_button(
        route.pointer, Milliseconds(), static_cast<std::uint32_t>(button),
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(route.pointer);
    wl_display_flush(W().display);
  }

  DesktopRect VirtualScreen() override {
    std::vector<DesktopRect> boxes;
    for (const auto& screen : route.screens) boxes.push_back(screen->box);
    return Extents(boxes);
  }

  // One copy per monitor the square touches, all asked for at once.
  void ReadSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::uint32_t* pixels) override {
    const DesktopRect square{x, y, width, height};
    std::fill(pixels, pixels + std::int64_t{width} * height, 0u);
    if (!route.started || route.stopped || width <= 0 || height <= 0) return;
    for (const auto& screen : route.screens) {
      screen->asked = Overlap(square, screen->box);
      screen->copy = Copy::kNone;
      if (screen->asked.width <= 0) continue;
      screen->copy = Copy::kWaiting;
      screen->shm_offered = false;
      screen->flags = 0;
      // The cursor stays out: the view shows what lies under it.
      screen->frame = zwlr_screencopy_manager_v1_capture_output_region(
          route.screencopy_on_queue, 0, screen->output, screen->asked.x - screen->box.x,
          screen->asked.y - screen->box.y, screen->asked.width, screen->asked.height);
      zwlr_screencopy_frame_v1_add_listener(screen->frame, &kFrameListener, screen.get());
    }
    WaitForCopies();
    for (const auto& screen : route.screens) {
      if (screen->frame == nullptr) continue;
      if (screen->copy == Copy::kReady && screen->width > 0 && screen->height > 0) {
        Paste(*screen, square, pixels);
      }
      zwlr_screencopy_frame_v1_destroy(screen->frame);
      screen->frame = nullptr;
      screen->copy = Copy::kNone;
    }
  }

  void Stop() override {
    if (!route.started || route.stopped) return;
    for (const std::int32_t button : std::vector<std::int32_t>(route.pressed)) {
      PointerButton(button, false);
    }
    route.stopped = true;
    zwlr_virtual_pointer_v1_destroy(route.pointer);
    route.pointer = nullptr;
    wl_display_flush(W().display);
  }
};

// Reads and dispatches the default queue until `done` or the wait is over.
template <typename Done>
void DispatchUntil(Done done, std::chrono::milliseconds wait) {
  std::vector<pollfd> descriptors;
  const auto end = Clock::now() + wait;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return;
    ReadEvents(descriptors, static_cast<int>(left.count()));
    DispatchPending();
  }
}

}  // namespace

std::unique_ptr<Desktop> StartWlrootsDesktop() {
  route.xdg_outputs = BindOffered<zxdg_output_manager_v1>(zxdg_output_manager_v1_interface, 3);
  route.sources = BindOffered<ext_output_image_capture_source_manager_v1>(
      ext_output_image_capture_source_manager_v1_interface, 1);
  route.captures = BindOffered<ext_image_copy_capture_manager_v1>(
      ext_image_copy_capture_manager_v1_interface, 1);
  route.screencopy =
      BindOffered<zwlr_screencopy_manager_v1>(zwlr_screencopy_manager_v1_interface, 3);
  route.pointers =
      BindOffered<zwlr_virtual_pointer_manager_v1>(zwlr_virtual_pointer_manager_v1_interface, 2);
  route.copies = wl_display_create_queue(W().display);
  route.screencopy_on_queue =
      static_cast<zwlr_screencopy_manager_v1*>(wl_proxy_create_wrapper(route.screencopy));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(route.screencopy_on_queue), route.copies);
  route.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(route.pointers, W().seat);
  for (const Output& output : W().outputs) AddScreen(output.output);
  // A seat without a mouse has a pointer once the virtual one is made.
  DispatchUntil([] { return (W().seat_capabilities & WL_SEAT_CAPABILITY_POINTER) != 0; },
                kSeatPointerWait);
  if ((W().seat_capabilities & WL_SEAT_CAPABILITY_POINTER) == 0) {
    throw RuntimeError(kDeviceUnavailable, "Device unavailable",
                       "The desktop's seat has no pointer, even with Lorvex's virtual one, so "
                       "Lorvex cannot follow it");
  }
  route.seat_pointer = wl_seat_get_pointer(W().seat);
  for (const auto& screen : route.screens) StartCursorSession(*screen);
  route.started = true;
  DispatchUntil([] { return route.positions > 0; }, kFirstPositionWait);
  return std::make_unique<WlrootsDesktop>();
}

// From the start's binding on: a monitor that comes while the route starts
// is followed too.
void WlrootsOutputAdded(wl_output* output) {
  if (route.xdg_outputs != nullptr && !route.stopped) AddScreen(output);
}

void WlrootsOutputRemoved(wl_output* output) {
  if (route.xdg_outputs != nullptr) RemoveScreen(output);
}

}  // namespace lorvex::wayland
