// The surface's two shared-memory buffers: made, sized, held and released.
#include "platform/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <limits>

namespace lorvex::wayland {
namespace {

const wl_buffer_listener kBufferListener = {&ShmBuffers::Released};

}  // namespace

void ShmBuffers::Released(void* slot, wl_buffer*) { *static_cast<bool*>(slot) = false; }

void ShmBuffers::Destroy() {
  for (Slot& slot : slots_) {
    if (slot.buffer != nullptr) wl_buffer_destroy(slot.buffer);
    slot = Slot{};
  }
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
  pixels_ = nullptr;
  bytes_ = 0;
  width_ = height_ = 0;
}

bool ShmBuffers::Resize(wl_shm* shm, int width, int height) {
  if (!empty() && width == width_ && height == height_) return true;
  Destroy();
  if (width <= 0 || height <= 0) return false;
  const auto stride = static_cast<std::size_t>(width) * 4;
  const std::size_t one = stride * static_cast<std::size_t>(height);
  if (one / stride != static_cast<std::size_t>(height) ||
      one > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2) {
    return false;
  }
  const int fd = memfd_create("lorvex-window", MFD_CLOEXEC);
  if (fd < 0) return false;
  bytes_ = 2 * one;
  void* memory = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes_)) == 0) {
    memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (memory == MAP_FAILED) {
    close(fd);
    bytes_ = 0;
    return false;
  }
  pixels_ = static_cast<std::uint32_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes_));
  for (int i = 0; i < 2; ++i) {
    slots_[i].buffer =
        wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one) * i, width, height,
                                  static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(slots_[i].buffer, &kBufferListener, &slots_[i].busy);
  }
  wl_shm_pool_destroy(pool);
  close(fd);
  width_ = width;
  height_ = height;
  return true;
}

std::uint32_t* ShmBuffers::Free(wl_buffer*& buffer) {
  for (int i = 0; i < 2; ++i) {
    if (slots_[i].buffer == nullptr || slots_[i].busy) continue;
    buffer = slots_[i].buffer;
    return pixels_ + static_cast<std::size_t>(i) * static_cast<std::size_t>(width_) *
                         static_cast<std::size_t>(height_);
  }
  buffer = nullptr;
  return nullptr;
}

void ShmBuffers::Attached(const wl_buffer* buffer) {
  for (Slot& slot : slots_) {
    if (slot.buffer == buffer) slot.busy = true;
  }
}

}  // namespace lorvex::wayland
