/*
 * Watches the session's monitors through PipeWire, with one thread loop and connection (Loop) and
 * one Stream per monitor, connected to the node mutter announced for it. The stream callbacks run
 * on PipeWire's thread: they negotiate BGRx pixels and cursor metadata, then copy each buffer into
 * the stream's frame and note the cursor's place and time. The test side reads that state only
 * under the thread loop's lock. Shot pastes each frame at its monitor's place on the desktop, and
 * Pointer takes the most recently reported cursor that lies inside its monitor.
 */
#include "screen.h"

#include <gtest/gtest.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "../harness.h"

namespace lorvex::e2e::wayland {
using Clock = std::chrono::steady_clock;

void Image::Save(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  // A file that cannot be opened is skipped without any error.
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  for (std::uint32_t p : pixels) {
    // Each 0xRRGGBB pixel becomes three bytes in that order: 0x336699 is written as 0x33, 0x66,
    // 0x99.
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                  static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
}

struct Screen::Loop {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  ~Loop() {
    // The thread is stopped first so that no callback runs while the core and context go, and the
    // loop goes last because the context was made on it.
    if (loop != nullptr) pw_thread_loop_stop(loop);
    if (core != nullptr) pw_core_disconnect(core);
    if (context != nullptr) pw_context_destroy(context);
    if (loop != nullptr) pw_thread_loop_destroy(loop);
  }
};

// One monitor's stream. Its callbacks run on the PipeWire thread, under the
// thread loop's lock, which the test's side takes too.
struct Screen::Stream {
  Monitor monitor;
  pw_stream* stream = nullptr;
  spa_hook hook{};
  spa_video_info_raw format{};
  // Set once a Format parameter is parsed; until then Take keeps no pixels, because it would not
  // know the size.
  bool have_format = false;
  std::vector<std::uint32_t> frame;  // 0xRRGGBB, monitor.width x monitor.height
  // Counts buffers that carried pixels; Shot compares these counts before and after its call.
  int frames = 0;
  pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
  std::string error;
  bool cursor_valid = false;
  Point cursor;
  // Lets Pointer prefer the monitor whose cursor was reported most recently.
  Clock::time_point cursor_time;

  ~Stream() {
    if (stream != nullptr) pw_stream_destroy(stream);
  }

  static void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto* self = static_cast<Stream*>(data);
    // Only a new Format matters here; a null param (format cleared) leaves the earlier state.
    if (param == nullptr || id != SPA_PARAM_Format) return;
    if (spa_format_video_raw_parse(param, &self->format) < 0) return;
    self->have_format = true;
    // Big enough for both objects built below.
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // Cursor metadata as large as mutter offers, or it is not negotiated.
    const int small = CursorMetaSize(1, 1), usual = CursorMetaSize(64, 64),
              large = CursorMetaSize(1024, 1024);
    // Buffers must be memfd or plain memory, which MAP_BUFFERS maps for Take to read directly.
    const spa_pod* params[2] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(usual, small, large)))};
    pw_stream_update_params(self->stream, params, 2);
  }

  static void OnStateChanged(void* data, pw_stream_state, pw_stream_state state,
                             const char* error) {
    auto* self = static_cast<Stream*>(data);
    self->state = state;
    // The state is replaced each time, but the last error stays, for Describe.
    if (error != nullptr) self->error = error;
  }

  static int CursorMetaSize(int width, int height) {
    // The cursor header, the bitmap header and four bytes per pixel: for 64x64 that is both
    // headers plus 16384.
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + width * height * 4;
  }

  // Every buffer waiting, oldest first: one wake-up can stand for several
  // frames, and a frame left in the queue stays there on a still screen
  // (the harness then saw a window's closing fade for ever).
  static void OnProcess(void* data) {
    auto* self = static_cast<Stream*>(data);
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream)) Take(self, buffer);
  }

  static void Take(Stream* self, pw_buffer* buffer) {
    spa_buffer* spa = buffer->buffer;
    auto* cursor = static_cast<spa_meta_cursor*>(
        spa_buffer_find_meta_data(spa, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    // Missing or invalid cursor metadata leaves the last known position unchanged.
    if (cursor != nullptr && spa_meta_cursor_is_valid(cursor)) {
      self->cursor = {cursor->position.x, cursor->position.y};
      self->cursor_valid = true;
      self->cursor_time = Clock::now();
    }
    const spa_data& d = spa->datas[0];
    // A buffer without pixels still updates the cursor above but keeps the previous frame.
    if (d.data != nullptr && d.chunk != nullptr && d.chunk->size > 0 && self->have_format) {
      const int width = static_cast<int>(self->format.size.width);
      const int height = static_cast<int>(self->format.size.height);
      // A stride of 0 means tightly packed rows: 1024 pixels wide gives 4096 bytes per row.
      const int stride = d.chunk->stride != 0 ? d.chunk->stride : width * 4;
      const auto* base = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
      // Sized by the negotiated format, which may differ from the monitor size set at
      // construction.
      self->frame.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            base + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
        for (int x = 0; x < width; ++x) {
          // A BGRx pixel read as a 32-bit word on a little-endian machine is 0xXXRRGGBB, and the
          // mask drops the X (or alpha) byte.
          self->frame[static_cast<std::size_t>(y * width + x)] = row[x] & 0xFFFFFFu;  // BGRx
        }
      }
      // Kept equal to the frame's size, since Shot copies monitor.width by monitor.height pixels
      // out of the frame.
      self->monitor.width = width;
      self->monitor.height = height;
      ++self->frames;
    }
    // Every buffer goes back to the stream, even one that was not used, so the pool never runs
    // dry.
    pw_stream_queue_buffer(self->stream, buffer);
  }
};

namespace {
// One table serves every stream; each stream's own data comes in through the listener's data
// pointer.
const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = &Screen::Stream::OnStateChanged;
  events.param_changed = &Screen::Stream::OnParamChanged;
  events.process = &Screen::Stream::OnProcess;
  return events;
}();
}  // namespace

Screen::Screen(const Session& session) : Screen(session, session.monitors()) {}

Screen::Screen(const Session& session, const std::vector<Monitor>& monitors)
    : loop_(std::make_unique<Loop>()) {
  // Without a session ok_ stays false and every Loop member stays null, so the destructor does
  // nothing.
  if (!session.ok()) return;
  pw_init(nullptr, nullptr);
  loop_->loop = pw_thread_loop_new("harness-screen", nullptr);
  loop_->context = pw_context_new(pw_thread_loop_get_loop(loop_->loop), nullptr, 0);
  // The session's PipeWire, whatever the test process's own environment says.
  pw_properties* remote = pw_properties_new(
      PW_KEY_REMOTE_NAME, (session.runtime_dir() / "pipewire-0").c_str(), nullptr);
  // Locking before start keeps every callback out until all streams are set up; the lock is
  // released at the end.
  pw_thread_loop_lock(loop_->loop);
  pw_thread_loop_start(loop_->loop);
  loop_->core = pw_context_connect(loop_->context, remote, 0);
  if (loop_->core == nullptr) {
    // Released on this early return as well; ok_ stays false.
    pw_thread_loop_unlock(loop_->loop);
    ADD_FAILURE() << "cannot connect to the session's PipeWire";
    return;
  }
  for (const Monitor& monitor : monitors) {
    auto s = std::make_unique<Stream>();
    s->monitor = monitor;
    s->stream = pw_stream_new(
        loop_->core, "harness-screen",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", nullptr));
    // The hook lives in the Stream, which destroys its pw_stream first, so no event arrives after
    // the hook is gone.
    pw_stream_add_listener(s->stream, &s->hook, &kStreamEvents, s.get());
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // 1024x768 at 60 frames per second is the preferred size and rate; the ranges accept whatever
    // mutter offers.
    spa_rectangle size = SPA_RECTANGLE(1024, 768), min_size = SPA_RECTANGLE(1, 1),
                  max_size = SPA_RECTANGLE(8192, 8192);
    spa_fraction rate = SPA_FRACTION(60, 1), min_rate = SPA_FRACTION(0, 1),
                 max_rate = SPA_FRACTION(1000, 1);
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &min_size, &max_size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &min_rate, &max_rate)))};
    pw_stream_connect(
        s->stream, PW_DIRECTION_INPUT, monitor.node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    streams_.push_back(std::move(s));
  }
  pw_thread_loop_unlock(loop_->loop);
  ok_ = true;
}

Screen::~Screen() {
  if (loop_->loop != nullptr) pw_thread_loop_lock(loop_->loop);
  // Streams are destroyed under the lock so that no callback touches a freed Stream; Loop then
  // stops the thread.
  streams_.clear();
  if (loop_->loop != nullptr) pw_thread_loop_unlock(loop_->loop);
  loop_.reset();
}

void Screen::PlaceMonitor(int x, int y) {
  if (!ok_) return;
  pw_thread_loop_lock(loop_->loop);
  // Every stream gets the same place, which is meaningful only for a one-monitor screen.
  for (const auto& s : streams_) {
    s->monitor.x = x;
    s->monitor.y = y;
  }
  pw_thread_loop_unlock(loop_->loop);
}

int Screen::frames() {
  if (!ok_) return 0;
  pw_thread_loop_lock(loop_->loop);
  int total = 0;
  for (const auto& s : streams_) total += s->frames;
  pw_thread_loop_unlock(loop_->loop);
  return total;
}

Image Screen::Shot() {
  if (!ok_) return {};
  std::vector<int> before;
  pw_thread_loop_lock(loop_->loop);
  for (const auto& s : streams_) before.push_back(s->frames);
  pw_thread_loop_unlock(loop_->loop);
  // Asks for a repaint before waiting, so that even a still desktop sends a new frame.
  if (repaint_) repaint_();
  // Mutter sends a frame only when something changed: a frame newer than
  // the call, or the newest one once no new frame comes for a while.
  auto fresh = [&] {
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (streams_[i]->frames <= before[i]) return false;
    }
    return true;
  };
  auto any = [&] {
    for (const auto& s : streams_) {
      if (s->frames == 0) return false;
    }
    return true;
  };
  // The result is ignored: after 300 ms without a newer frame, the newest frame already received
  // is used.
  WaitFor(
      [&] {
        pw_thread_loop_lock(loop_->loop);
        const bool ready = fresh();
        pw_thread_loop_unlock(loop_->loop);
        return ready;
      },
      std::chrono::milliseconds(300));
  // Fails only when some monitor has never sent a frame within the usual deadline.
  if (!WaitFor([&] {
        pw_thread_loop_lock(loop_->loop);
        const bool ready = any();
        pw_thread_loop_unlock(loop_->loop);
        return ready;
      })) {
    return {};
  }
  Image image;
  pw_thread_loop_lock(loop_->loop);
  for (const auto& s : streams_) {
    // The image reaches from 0,0 to the farthest monitor edge: 1024x768 monitors at 0,0 and 1024,0
    // give 2048x768, and anything not covered stays 0 (black).
    image.width = std::max(image.width, s->monitor.x + s->monitor.width);
    image.height = std::max(image.height, s->monitor.y + s->monitor.height);
  }
  image.pixels.assign(
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
  for (const auto& s : streams_) {
    const Monitor& m = s->monitor;
    for (int y = 0; y < m.height; ++y) {
      // One row at a time, because the frame's rows are m.width long while the image's rows are
      // image.width long.
      std::memcpy(&image.pixels[static_cast<std::size_t>((m.y + y) * image.width + m.x)],
                  &s->frame[static_cast<std::size_t>(y * m.width)],
                  static_cast<std::size_t>(m.width) * 4);
    }
  }
  pw_thread_loop_unlock(loop_->loop);
  return image;
}

std::string Screen::Describe() {
  if (!ok_) return "not connected to PipeWire";
  std::string text;
  pw_thread_loop_lock(loop_->loop);
  for (const auto& s : streams_) {
    text += "stream of node " + std::to_string(s->monitor.node) + ": " +
            pw_stream_state_as_string(s->state) + (s->error.empty() ? "" : " (" + s->error + ")") +
            ", " + std::to_string(s->frames) + " frames; ";
  }
  pw_thread_loop_unlock(loop_->loop);
  return text;
}

std::optional<Point> Screen::Pointer() {
  if (!ok_) return std::nullopt;
  std::optional<Point> result;
  Clock::time_point newest;
  pw_thread_loop_lock(loop_->loop);
  for (const auto& s : streams_) {
    const Monitor& m = s->monitor;
    // A cursor outside its monitor's frame, such as x = -1 or x = width, belongs to another
    // monitor and is skipped.
    if (!s->cursor_valid || s->cursor.x < 0 || s->cursor.y < 0 || s->cursor.x >= m.width ||
        s->cursor.y >= m.height) {
      continue;
    }
    // The newest report wins, so a pointer moved onto a second monitor is found there even while
    // the first still holds an older position inside its bounds.
    if (!result || s->cursor_time > newest) {
      result = Point{m.x + s->cursor.x, m.y + s->cursor.y};
      newest = s->cursor_time;
    }
  }
  pw_thread_loop_unlock(loop_->loop);
  return result;
}

}  // namespace lorvex::e2e::wayland
