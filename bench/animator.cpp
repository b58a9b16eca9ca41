// The changing desktop for bench/peer: an override-redirect window that is
// repainted in a new colour every 10 ms, so the pixels under a magnifier's
// source square change every frame.
//   lorvex_animator X Y WIDTH HEIGHT
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void Advance(timespec& when, long nanoseconds) {
  when.tv_nsec += nanoseconds;
  while (when.tv_nsec >= 1000000000L) {
    when.tv_nsec -= 1000000000L;
    ++when.tv_sec;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "animator: no X display\n");
    return 1;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const auto width = static_cast<unsigned>(std::atoi(argv[3]));
  const auto height = static_cast<unsigned>(std::atoi(argv[4]));
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (unsigned long frame = 0;; ++frame) {
    // A colour that differs from the last one in every channel.
    XSetForeground(display, gc, (frame * 0x3B5D1Fu) & 0xFFFFFFu);
    XFillRectangle(display, window, gc, 0, 0, width, height);
    XFlush(display);
    Advance(next, 10000000L);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
