// Client-side images: MIT-SHM where the server has it, plain memory else.
#include "platform/x11/image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/picture_rule.h"
#include "platform/x11/ahead.h"
#include "platform/x11/wire_events.h"
// After Xlib's own protocol types, which it uses.
#include <X11/extensions/shmproto.h>

namespace lorvex::x11 {

long long ImageBytesOrRefuse(long long width, long long height) {
  if (!PictureFits(width, height, backend::PictureRoomOf())) return -1;
  return width * height * 4;
}

bool Image::Create(int width, int height) {
  Destroy();
  if (width <= 0 || height <= 0 || ImageBytesOrRefuse(width, height) < 0) return false;
  if (X().shm && CreateShared(width, height)) return true;
  return CreatePlain(width, height);
}

bool Image::CreateShared(int width, int height) {
  Connection& c = X();
  XImage* image =
      XShmCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, nullptr,
                      &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) return false;
  const auto size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (segment_.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  segment_.shmaddr = image->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  segment_.readOnly = False;
  bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1);
  if (attached) {
    // A remote server refuses the attach (BadAccess): fall back to plain.
    ExpectErrors();
    XShmAttach(c.display, &segment_);
    attached = EndExpect() == 0;
    if (!attached) shmdt(segment_.shmaddr);
  }
  // Marked for removal now, so the segment goes with the process however it ends.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  image_ = image;
  shared_ = true;
  width_ = width;
  height_ = height;
  ++generation_;
  last_put_ = 0;
  return true;
}

bool Image::CreatePlain(int width, int height) {
  Connection& c = X();
  XImage* image =
      XCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) return false;
  const auto size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  image->data = static_cast<char*>(std::calloc(size, 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  image_ = image;
  shared_ = false;
  width_ = width;
  height_ = height;
  ++generation_;
  return true;
}

void Image::Destroy() {
  if (image_ == nullptr) return;
  if (shared_) {
    XShmDetach(X().display, &segment_);
    XSync(X().display, False);  // the server lets go before the memory does
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);  // frees plain memory with the structure
  image_ = nullptr;
  shared_ = false;
  width_ = height_ = 0;
}

void Image::Fill(unsigned long pixel) { FillRect(0, 0, width_, height_, pixel); }

void Image::FillRect(int x, int y, int w, int h, unsigned long pixel) {
  if (image_ == nullptr) return;
  WaitUntilRead();
  if (direct()) {
    const auto value = static_cast<std::uint32_t>(pixel);
    for (int row = y; row < y + h; ++row) std::fill_n(Row(row) + x, w, value);
    return;
  }
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) XPutPixel(image_, column, row, pixel);
  }
}

void Image::Put(Drawable target, GC gc, int x, int y, int dx, int dy, int w, int h) {
  if (image_ == nullptr || w <= 0 || h <= 0) return;
  const auto uw = static_cast<unsigned>(w);
  const auto uh = static_cast<unsigned>(h);
  if (shared_) {
    last_put_ = NextRequest(X().display);
    XShmPutImage(X().display, target, gc, image_, x, y, dx, dy, uw, uh, False);
  } else {
    XPutImage(X().display, target, gc, image_, x, y, dx, dy, uw, uh);
  }
}

unsigned long Image::AskRead(Drawable source, int x, int y, int w, int h) {
  if (!shared_ || w <= 0 || h <= 0 || w > width_ || h > height_) return 0;
  // Xlib's request macros name the display `dpy`.
  Display* dpy = X().display;
  static int opcode = 0;
  if (opcode == 0) {
    int event = 0, error = 0;
    if (!XQueryExtension(dpy, "MIT-SHM", &opcode, &event, &error)) return 0;
  }
  image_->width = w;
  image_->height = h;
  image_->bytes_per_line = (w * image_->bits_per_pixel + 31) / 32 * 4;
  LockDisplay(dpy);
  xShmGetImageReq* request = nullptr;
  GetReq(ShmGetImage, request);
  request->reqType = static_cast<CARD8>(opcode);
  request->shmReqType = X_ShmGetImage;
  request->drawable = static_cast<CARD32>(source);
  request->x = static_cast<INT16>(x);
  request->y = static_cast<INT16>(y);
  request->width = static_cast<CARD16>(w);
  request->height = static_cast<CARD16>(h);
  request->planeMask = ~0u;
  request->format = ZPixmap;
  request->shmseg = static_cast<CARD32>(segment_.shmseg);
  request->offset = 0;
  const unsigned long sequence = dpy->request;
  UnlockDisplay(dpy);
  SyncHandle();
  return sequence;
}

// The server copies a shared image while it handles the put request, so
// once it has answered any later request, the put is done. The pointer's
// position, asked after the tick's put and read in the next tick, is such a
// request; only when nothing has been answered since is a round trip needed.
void Image::WaitUntilRead() {
  if (!shared_ || last_put_ == 0) return;
  const unsigned long answered =
      std::max<unsigned long>(LastKnownRequestProcessed(X().display), AnsweredUpTo());
  if (answered < last_put_) XSync(X().display, False);
  last_put_ = 0;
}

}  // namespace lorvex::x11
