// A client-side image in the screen's pixel format: in a MIT-SHM segment when
// the server offers one (no copy through the socket), else in plain memory.
// Made when sizes change, never per tick.
#pragma once

#include "platform/x11/connection.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

namespace lorvex::x11 {

class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { Destroy(); }

  // Makes an image of width x height pixels (both > 0). Returns false when
  // neither the server nor this process can hold it.
  bool Create(int width, int height);
  void Destroy();

  bool empty() const { return image_ == nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  XImage* get() const { return image_; }
  bool shared() const { return shared_; }
  // 32-bit pixels can be written straight into the rows.
  bool direct() const { return image_ != nullptr && image_->bits_per_pixel == 32; }
  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(image_->data +
                                            static_cast<long>(y) * image_->bytes_per_line);
  }
  void Fill(unsigned long pixel);
  // Fills the rectangle (x, y, w, h), which lies on the image.
  void FillRect(int x, int y, int w, int h, unsigned long pixel);
  // Counts the images made, so a change of image is seen even at one address.
  unsigned long generation() const { return generation_; }

  // Shows the rectangle (x, y, w, h) of the image at (dx, dy) of a window.
  // A shared image is read by the server later: call WaitUntilRead before
  // writing into it again.
  void Put(Drawable target, GC gc, int x, int y, int dx, int dy, int w, int h);
  void WaitUntilRead();
  // Asks the server to read the rectangle (x, y, w, h) of `source` into the
  // shared image, rows packed from its top-left corner, without waiting:
  // the request's number, for TakeReply (ahead.h); its reply means the
  // pixels are in. 0 when the image is not shared.
  unsigned long AskRead(Drawable source, int x, int y, int w, int h);

 private:
  bool CreateShared(int width, int height);
  bool CreatePlain(int width, int height);

  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  int width_ = 0, height_ = 0;
  unsigned long generation_ = 0;
  unsigned long last_put_ = 0;  // request number of the last shared put, 0: none
};

// The bytes an image of width x height takes, or -1 when that is beyond
// what Lorvex will ask of memory and the server.
long long ImageBytesOrRefuse(long long width, long long height);

}  // namespace lorvex::x11
