// Two shared-memory buffers of one size for the window's surface: while the
// compositor reads one, the other is drawn. Made when the size changes,
// never per frame.
#pragma once

#include <wayland-client.h>

#include <cstdint>

namespace lorvex::wayland {

class ShmBuffers {
 public:
  ShmBuffers() = default;
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;
  ~ShmBuffers() { Destroy(); }

  // Remakes both buffers for this size in pixels; false when the memory
  // cannot be had.
  bool Resize(wl_shm* shm, int width, int height);
  void Destroy();
  // A buffer the compositor does not hold, its pixels (stride = width), or
  // null when both are held. Attach it, then the compositor holds it.
  std::uint32_t* Free(wl_buffer*& buffer);
  void Attached(const wl_buffer* buffer);
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_ == nullptr; }
  // The compositor let go of a buffer (its listener).
  static void Released(void* slot, wl_buffer* buffer);

 private:
  struct Slot {
    wl_buffer* buffer = nullptr;
    bool busy = false;
  };
  Slot slots_[2];
  std::uint32_t* pixels_ = nullptr;  // both buffers, one after the other
  std::size_t bytes_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace lorvex::wayland
