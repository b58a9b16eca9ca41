// PipeWire video streams of the portal session. Each stream holds on to its
// newest buffer with pixels instead of copying it: the buffer stays ours
// until a newer one arrives, and the view's square is cropped straight out
// of it. Cursor-only buffers (no pixels, only metadata) are returned at once.
#include "platform/wayland/screen_cast.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/runtime.h"
#include "platform/wayland/portal_request.h"

// PipeWire's loop and core calls are macros built on GNU statement
// expressions, which -Wpedantic flags under clang wherever they are used.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

namespace lorvex::wayland {
namespace {

// Room for the cursor's bitmap in the metadata. The compositor offers a size
// for a large bitmap; a range that cannot hold it is never negotiated, and
// then no cursor position arrives at all.
constexpr std::int32_t CursorMetaSize(std::int32_t side) {
  return static_cast<std::int32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) +
         side * side * 4;
}

struct Stream {
  std::uint32_t node = 0;
  DesktopRect rect;  // position from the portal, size from the negotiated format
  pw_stream* stream = nullptr;
  spa_hook listener{};
  spa_video_format format = SPA_VIDEO_FORMAT_UNKNOWN;
  bool running = true;
  bool pictured = false;      // a frame with pixels has arrived
  bool streaming = false;     // linked and negotiated: frames come with the next change
  pw_buffer* held = nullptr;  // newest buffer with pixels, not yet given back
  const std::uint8_t* pixels = nullptr;
  std::int32_t stride = 0;
  bool cursor_on = false;  // the newest metadata puts the pointer on this stream
  std::int32_t cursor_x = 0, cursor_y = 0;
  std::uint64_t cursor_serial = 0;
};

struct Casts {
  pw_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  spa_hook core_listener{};
  bool entered = false;
  std::vector<std::unique_ptr<Stream>> streams;
  std::string ended;
  std::uint64_t serial = 0;
  std::uint64_t frames = 0;
} casts;

void GiveBack(Stream& s) {
  if (s.held != nullptr) pw_stream_queue_buffer(s.stream, s.held);
  s.held = nullptr;
  s.pixels = nullptr;
}

// The parameter objects are built with the builder's functions, not its
// macros: those use C compound literals and statement expressions.
struct PodBuilder {
  std::uint8_t storage[1024];
  spa_pod_builder b{};
  PodBuilder() { spa_pod_builder_init(&b, storage, sizeof storage); }
  void Begin(spa_pod_frame& frame, std::uint32_t type, std::uint32_t id) {
    spa_pod_builder_push_object(&b, &frame, type, id);
  }
  const spa_pod* End(spa_pod_frame& frame) {
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &frame));
  }
  void Key(std::uint32_t key) { spa_pod_builder_prop(&b, key, 0); }
  // A choice: its default first, then the bounds or the alternatives.
  template <typename Add>
  void Choice(std::uint32_t kind, Add add) {
    spa_pod_frame frame{};
    spa_pod_builder_push_choice(&b, &frame, kind, 0);
    add();
    spa_pod_builder_pop(&b, &frame);
  }
  void IntRange(std::int32_t preferred, std::int32_t low, std::int32_t high) {
    Choice(SPA_CHOICE_Range, [&] {
      for (const std::int32_t v : {preferred, low, high}) spa_pod_builder_int(&b, v);
    });
  }
};

const spa_pod* MetaParam(PodBuilder& pod, std::uint32_t type, std::int32_t preferred,
                         std::int32_t low, std::int32_t high) {
  spa_pod_frame frame{};
  pod.Begin(frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
  pod.Key(SPA_PARAM_META_type);
  spa_pod_builder_id(&pod.b, type);
  pod.Key(SPA_PARAM_META_size);
  pod.IntRange(preferred, low, high);
  return pod.End(frame);
}

void AskBuffersAndMeta(Stream& s) {
  PodBuilder pod;
  const spa_pod* params[3];
  spa_pod_frame frame{};
  pod.Begin(frame, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
  pod.Key(SPA_PARAM_BUFFERS_buffers);
  pod.IntRange(8, 3, 16);  // one is held as the newest frame
  pod.Key(SPA_PARAM_BUFFERS_dataType);
  spa_pod_builder_int(&pod.b, (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
  params[0] = pod.End(frame);
  constexpr auto kHeader = static_cast<std::int32_t>(sizeof(spa_meta_header));
  params[1] = MetaParam(pod, SPA_META_Header, kHeader, kHeader, kHeader);
  params[2] =
      MetaParam(pod, SPA_META_Cursor, CursorMetaSize(64), CursorMetaSize(1), CursorMetaSize(1024));
  pw_stream_update_params(s.stream, params, 3);
}

void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  auto& s = *static_cast<Stream*>(data);
  if (id != SPA_PARAM_Format || param == nullptr) return;
  std::uint32_t media_type = 0, media_subtype = 0;
  if (spa_format_parse(param, &media_type, &media_subtype) < 0 ||
      media_type != SPA_MEDIA_TYPE_video || media_subtype != SPA_MEDIA_SUBTYPE_raw) {
    return;
  }
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  GiveBack(s);  // its pixels have the old layout
  s.format = info.format;
  s.rect.width = static_cast<std::int32_t>(info.size.width);
  s.rect.height = static_cast<std::int32_t>(info.size.height);
  AskBuffersAndMeta(s);
}

void ReadCursor(Stream& s, spa_buffer* buffer) {
  auto* cursor = static_cast<spa_meta_cursor*>(
      spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  if (cursor == nullptr) return;
  // The position is the pointer's own (the hotspot only places the bitmap),
  // relative to the stream; id 0 says the pointer is on no part of it.
  s.cursor_on = spa_meta_cursor_is_valid(cursor);
  s.cursor_x = cursor->position.x;
  s.cursor_y = cursor->position.y;
  s.cursor_serial = ++casts.serial;
}

bool HasPixels(const Stream& s, spa_buffer* buffer) {
  auto* header = static_cast<spa_meta_header*>(
      spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
  if (header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0) return false;
  if (buffer->n_datas < 1 || s.rect.width <= 0 || s.rect.height <= 0) return false;
  const spa_data& d = buffer->datas[0];
  if (d.data == nullptr || d.chunk == nullptr || d.chunk->size == 0) return false;
  if ((static_cast<std::uint32_t>(d.chunk->flags) & SPA_CHUNK_FLAG_CORRUPTED) != 0) return false;
  const std::int64_t stride =
      d.chunk->stride != 0 ? d.chunk->stride : std::int64_t{s.rect.width} * 4;
  const std::int64_t need =
      std::int64_t{d.chunk->offset} + stride * (s.rect.height - 1) + std::int64_t{s.rect.width} * 4;
  return stride >= std::int64_t{s.rect.width} * 4 && need <= std::int64_t{d.maxsize};
}

void OnProcess(void* data) {
  auto& s = *static_cast<Stream*>(data);
  while (pw_buffer* b = pw_stream_dequeue_buffer(s.stream)) {
    ReadCursor(s, b->buffer);
    if (!HasPixels(s, b->buffer)) {
      pw_stream_queue_buffer(s.stream, b);
      continue;
    }
    GiveBack(s);
    const spa_data& d = b->buffer->datas[0];
    s.held = b;
    s.pixels = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
    s.stride = d.chunk->stride != 0 ? d.chunk->stride : s.rect.width * 4;
    s.pictured = true;
    ++casts.frames;
  }
}

void OnRemoveBuffer(void* data, pw_buffer* buffer) {
  auto& s = *static_cast<Stream*>(data);
  if (s.held == buffer) {
    s.held = nullptr;
    s.pixels = nullptr;
  }
}

void OnStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error) {
  auto& s = *static_cast<Stream*>(data);
  if (state == PW_STREAM_STATE_STREAMING) s.streaming = true;
  if (state == PW_STREAM_STATE_ERROR ||
      (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED)) {
    GiveBack(s);
    s.running = false;
    s.cursor_on = false;
    if (error != nullptr && casts.ended.empty()) {
      casts.ended = std::string("a screen-cast stream failed: ") + error;
    }
  }
}

const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = OnStateChanged;
  events.param_changed = OnParamChanged;
  events.remove_buffer = OnRemoveBuffer;
  events.process = OnProcess;
  return events;
}();

void OnCoreError(void*, std::uint32_t id, int, int res, const char* message) {
  if (id == PW_ID_CORE && casts.ended.empty()) {
    casts.ended = std::string("the connection to PipeWire was lost (") +
                  (message != nullptr ? message : std::strerror(-res)) + ")";
  }
}

const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = OnCoreError;
  return events;
}();

// Raw video of any size in the 32-bit layouts the compositor may offer.
const spa_pod* EnumFormat(PodBuilder& pod) {
  spa_pod_frame frame{};
  pod.Begin(frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  pod.Key(SPA_FORMAT_mediaType);
  spa_pod_builder_id(&pod.b, SPA_MEDIA_TYPE_video);
  pod.Key(SPA_FORMAT_mediaSubtype);
  spa_pod_builder_id(&pod.b, SPA_MEDIA_SUBTYPE_raw);
  pod.Key(SPA_FORMAT_VIDEO_format);
  pod.Choice(SPA_CHOICE_Enum, [&] {
    for (const spa_video_format f :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
          SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
          SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR}) {
      spa_pod_builder_id(&pod.b, f);
    }
  });
  pod.Key(SPA_FORMAT_VIDEO_size);
  pod.Choice(SPA_CHOICE_Range, [&] {
    spa_pod_builder_rectangle(&pod.b, 1024, 768);
    spa_pod_builder_rectangle(&pod.b, 1, 1);
    spa_pod_builder_rectangle(&pod.b, 16384, 16384);
  });
  pod.Key(SPA_FORMAT_VIDEO_framerate);
  pod.Choice(SPA_CHOICE_Range, [&] {
    spa_pod_builder_fraction(&pod.b, 60, 1);
    spa_pod_builder_fraction(&pod.b, 0, 1);
    spa_pod_builder_fraction(&pod.b, 1000, 1);
  });
  return pod.End(frame);
}

void OpenStream(const StreamPlace& place) {
  auto s = std::make_unique<Stream>();
  s->node = place.node;
  s->rect = place.rect;
  s->stream = pw_stream_new(casts.core, "lorvex-desktop",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  if (s->stream == nullptr) {
    RaisePortalError(kDeviceUnavailable, "PipeWire refused to open a screen-cast stream");
  }
  pw_stream_add_listener(s->stream, &s->listener, &kStreamEvents, s.get());
  PodBuilder pod;
  const spa_pod* format = EnumFormat(pod);
  const auto flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
  if (pw_stream_connect(s->stream, PW_DIRECTION_INPUT, place.node, flags, &format, 1) < 0) {
    RaisePortalError(
        kDeviceUnavailable,
        "PipeWire refused to connect the screen-cast stream of node " + NumberToText(place.node));
  }
  casts.streams.push_back(std::move(s));
}

// 0x00RRGGBB from one pixel of the stream's format.
std::uint32_t ToRgb(std::uint32_t v, spa_video_format format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB:
      return (((v >> 8) & 0xFFu) << 16) | (((v >> 16) & 0xFFu) << 8) | (v >> 24);
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR:
      return v >> 8;
    default:  // BGRx, BGRA: bytes B, G, R, x read little-endian
      return v & 0xFFFFFFu;
  }
}

void CopyRow(const std::uint8_t* from, std::int64_t count, spa_video_format format,
             std::uint32_t* to) {
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint32_t v;
    std::memcpy(&v, from + i * 4, sizeof v);
    to[i] = ToRgb(v, format);
  }
}

constexpr int kFirstFrameSeconds = 10;
constexpr int kStillMonitorSeconds = 2;

// The compositor sends every stream's picture as soon as it starts; none
// within the limit means the streams were never linked (no session manager
// runs) or carry nothing. Better said at once than a black view that seems
// to work. A stream that is linked and negotiated but whose first picture
// went by before it was (a still monitor sends the next only when it
// changes) is waited for a little, then the start goes on: that monitor
// shows black until its next change.
void WaitForFirstFrames() {
  const auto waiting = [](bool count_streaming) {
    return std::any_of(casts.streams.begin(), casts.streams.end(), [&](const auto& s) {
      return s->running && !s->pictured && !(count_streaming && s->streaming);
    });
  };
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(kFirstFrameSeconds);
  const auto still = start + std::chrono::seconds(kStillMonitorSeconds);
  while (waiting(std::chrono::steady_clock::now() >= still) && casts.ended.empty() &&
         std::chrono::steady_clock::now() < deadline) {
    pw_loop_iterate(casts.loop, 100);
  }
  if (!casts.ended.empty() || !waiting(true)) return;
  DisconnectScreenCast();
  RaisePortalError(kDeviceUnavailable,
                   "The shared screen sent no picture within " + NumberToText(kFirstFrameSeconds) +
                       " seconds; check that PipeWire and its session manager (WirePlumber) "
                       "run in this session (systemctl --user status pipewire wireplumber)");
}

}  // namespace

void ConnectScreenCast(int pipewire_fd, const std::vector<StreamPlace>& places) {
  pw_init(nullptr, nullptr);
  casts.loop = pw_loop_new(nullptr);
  if (casts.loop != nullptr) casts.context = pw_context_new(casts.loop, nullptr, 0);
  if (casts.context != nullptr) {
    casts.core = pw_context_connect_fd(casts.context, pipewire_fd, nullptr, 0);
  } else {
    close(pipewire_fd);
  }
  if (casts.core == nullptr) {
    DisconnectScreenCast();
    RaisePortalError(kDeviceUnavailable,
                     "Lorvex could not connect to PipeWire through the desktop portal; check "
                     "that PipeWire runs in this session (systemctl --user status pipewire)");
  }
  pw_core_add_listener(casts.core, &casts.core_listener, &kCoreEvents, nullptr);
  pw_loop_enter(casts.loop);
  casts.entered = true;
  for (const StreamPlace& place : places) OpenStream(place);
  WaitForFirstFrames();
}

int ScreenCastFd() { return casts.loop != nullptr ? pw_loop_get_fd(casts.loop) : -1; }

std::string DispatchScreenCast() {
  if (casts.loop == nullptr) return {};
  // Bounded, so a flood of events cannot starve the window.
  for (int round = 0; round < 64 && pw_loop_iterate(casts.loop, 0) > 0; ++round) {
  }
  if (!casts.ended.empty()) return casts.ended;
  const bool any = std::any_of(casts.streams.begin(), casts.streams.end(),
                               [](const auto& s) { return s->running; });
  return any ? std::string() : std::string("every screen-cast stream ended");
}

// The pointer is where the newest metadata that shows it puts it. A frame of
// another monitor says only that the pointer is not there: such frames come
// every tick once the window is on that monitor, and are not "the pointer is
// nowhere", which would leave the keys without effect on the other monitor.
bool ScreenCastPointer(std::int32_t& x, std::int32_t& y) {
  const Stream* newest = nullptr;
  for (const auto& s : casts.streams) {
    if (s->running && s->cursor_on &&
        (newest == nullptr || s->cursor_serial > newest->cursor_serial)) {
      newest = s.get();
    }
  }
  if (newest == nullptr) return false;
  x = newest->rect.x + newest->cursor_x;
  y = newest->rect.y + newest->cursor_y;
  return true;
}

bool StreamAt(std::int32_t x, std::int32_t y, std::uint32_t& node, std::int32_t& stream_x,
              std::int32_t& stream_y) {
  for (const auto& s : casts.streams) {
    const DesktopRect& r = s->rect;
    if (!s->running || x < r.x || y < r.y || std::int64_t{x} >= std::int64_t{r.x} + r.width ||
        std::int64_t{y} >= std::int64_t{r.y} + r.height) {
      continue;
    }
    node = s->node;
    stream_x = x - r.x;
    stream_y = y - r.y;
    return true;
  }
  return false;
}

std::uint64_t ScreenCastCursorSerial() { return casts.serial; }

bool NearestStreamPoint(std::int32_t x, std::int32_t y, std::int32_t& nearest_x,
                        std::int32_t& nearest_y) {
  std::int64_t best = -1;
  for (const auto& s : casts.streams) {
    const DesktopRect& r = s->rect;
    if (!s->running || r.width <= 0 || r.height <= 0) continue;
    const std::int32_t cx = std::clamp(x, r.x, r.x + r.width - 1);
    const std::int32_t cy = std::clamp(y, r.y, r.y + r.height - 1);
    const std::int64_t dx = std::int64_t{cx} - x, dy = std::int64_t{cy} - y;
    const std::int64_t distance = dx * dx + dy * dy;
    if (best >= 0 && distance >= best) continue;
    best = distance;
    nearest_x = cx;
    nearest_y = cy;
  }
  return best >= 0;
}

DesktopRect ScreenCastBounds() {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (const auto& s : casts.streams) {
    const DesktopRect& r = s->rect;
    if (!s->running || r.width <= 0 || r.height <= 0) continue;
    const std::int64_t r_right = std::int64_t{r.x} + r.width,
                       r_bottom = std::int64_t{r.y} + r.height;
    left = any ? std::min<std::int64_t>(left, r.x) : r.x;
    top = any ? std::min<std::int64_t>(top, r.y) : r.y;
    right = any ? std::max(right, r_right) : r_right;
    bottom = any ? std::max(bottom, r_bottom) : r_bottom;
    any = true;
  }
  return DesktopRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                     static_cast<std::int32_t>(right - left),
                     static_cast<std::int32_t>(bottom - top)};
}

void ReadScreenCastSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint32_t* pixels) {
  if (width <= 0 || height <= 0) return;
  std::fill(pixels, pixels + std::int64_t{width} * height, 0u);
  for (const auto& s : casts.streams) {
    if (!s->running || s->pixels == nullptr) continue;
    const DesktopRect& r = s->rect;
    const std::int64_t left = std::max<std::int64_t>(x, r.x);
    const std::int64_t right = std::min(std::int64_t{x} + width, std::int64_t{r.x} + r.width);
    const std::int64_t top = std::max<std::int64_t>(y, r.y);
    const std::int64_t bottom = std::min(std::int64_t{y} + height, std::int64_t{r.y} + r.height);
    for (std::int64_t row = top; row < bottom; ++row) {
      CopyRow(s->pixels + (row - r.y) * s->stride + (left - r.x) * 4, right - left, s->format,
              pixels + (row - y) * width + (left - x));
    }
  }
}

std::uint64_t ScreenCastFrames() { return casts.frames; }

void DisconnectScreenCast() {
  for (auto& s : casts.streams) {
    GiveBack(*s);
    pw_stream_destroy(s->stream);
  }
  casts.streams.clear();
  if (casts.core != nullptr) pw_core_disconnect(casts.core);
  if (casts.context != nullptr) pw_context_destroy(casts.context);
  if (casts.entered) pw_loop_leave(casts.loop);
  if (casts.loop != nullptr) pw_loop_destroy(casts.loop);
  casts = Casts{};
}

}  // namespace lorvex::wayland
