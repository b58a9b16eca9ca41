// A trial of the two ways to show the magnified square, for the choice
// recorded in bench/README.md: both query the pointer, then either
//   shm:    read the 31 x 31 square through MIT-SHM, magnify it here, and put
//           the 248 x 248 picture through MIT-SHM (what Lorvex does), or
//   render: copy the square into a server pixmap and composite it onto the
//           window with a nearest-neighbour transform (RENDER): no pixels
//           cross the connection,
//   floor:  only the pointer query and a 10 x 10 fill: the least a tick
//           that shows anything can cost,
//   fill:   only the fill, no query: one wake-up of the client and one of
//           the server, the least any tick can cost,
// every 10 ms into a 248 x 248 window at the top left, until killed.
//   lorvex_render_trial shm|render|floor|fill
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kSide = 31, kZoom = 8, kView = kSide * kZoom;

XImage* SharedImage(Display* d, XShmSegmentInfo& segment, int width, int height) {
  XImage* image = XShmCreateImage(d, DefaultVisual(d, 0), static_cast<unsigned>(DefaultDepth(d, 0)),
                                  ZPixmap, nullptr, &segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line * height), IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(d, &segment);
  XSync(d, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  return image;
}

void Wait(timespec& next) {
  next.tv_nsec += 10000000L;
  if (next.tv_nsec >= 1000000000L) {
    next.tv_nsec -= 1000000000L;
    ++next.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool render = argc > 1 && std::strcmp(argv[1], "render") == 0;
  const bool fill = argc > 1 && std::strcmp(argv[1], "fill") == 0;
  const bool floor = fill || (argc > 1 && std::strcmp(argv[1], "floor") == 0);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window = XCreateWindow(d, root, 0, 0, kView, kView, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(d, window);
  XGCValues values{};
  values.subwindow_mode = IncludeInferiors;
  const GC gc = XCreateGC(d, window, GCSubwindowMode, &values);
  XShmSegmentInfo in{}, out{};
  XImage* square = render || floor ? nullptr : SharedImage(d, in, kSide, kSide);
  XImage* picture = render || floor ? nullptr : SharedImage(d, out, kView, kView);
  Pixmap pixmap = 0;
  Picture source = 0, target = 0;
  if (render) {
    XRenderPictFormat* format = XRenderFindVisualFormat(d, DefaultVisual(d, 0));
    pixmap = XCreatePixmap(d, window, kSide, kSide, static_cast<unsigned>(DefaultDepth(d, 0)));
    source = XRenderCreatePicture(d, pixmap, format, 0, nullptr);
    target = XRenderCreatePicture(d, window, format, 0, nullptr);
    // Destination to source: an affine scale by 1/8, exact in 16.16.
    XTransform scale{{{XDoubleToFixed(1.0 / kZoom), 0, 0},
                      {0, XDoubleToFixed(1.0 / kZoom), 0},
                      {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(d, source, &scale);
    XRenderSetPictureFilter(d, source, FilterNearest, nullptr, 0);
  }
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    Window r = 0, c = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!fill) XQueryPointer(d, root, &r, &c, &x, &y, &wx, &wy, &mask);
    const int left = std::clamp(x - kSide / 2, 0, DisplayWidth(d, 0) - kSide);
    const int top = std::clamp(y - kSide / 2, 0, DisplayHeight(d, 0) - kSide);
    if (floor) {
      XFillRectangle(d, window, gc, 119, 119, 10, 10);
    } else if (render) {
      XCopyArea(d, root, pixmap, gc, left, top, kSide, kSide, 0, 0);
      XRenderComposite(d, PictOpSrc, source, None, target, 0, 0, 0, 0, 0, 0, kView, kView);
    } else {
      XShmGetImage(d, root, square, left, top, AllPlanes);
      for (int row = 0; row < kView; ++row) {
        auto* to = reinterpret_cast<std::uint32_t*>(picture->data + row * picture->bytes_per_line);
        if (row % kZoom != 0) {
          std::memcpy(to, to - picture->bytes_per_line / 4, kView * 4);
          continue;
        }
        const auto* from = reinterpret_cast<const std::uint32_t*>(
            square->data + row / kZoom * square->bytes_per_line);
        for (int column = 0; column < kView; ++column) to[column] = from[column / kZoom];
      }
      XShmPutImage(d, window, gc, picture, 0, 0, 0, 0, kView, kView, False);
    }
    XFlush(d);
    Wait(next);
  }
}
