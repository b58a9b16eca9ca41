// Counts a program's refreshes from the outside, for bench/peer: the DAMAGE
// extension reports every drawing on the screen; drawings inside the given
// rectangle (the program's window) that follow a quiet gap of 3 ms or more
// are one refresh. Prints "<realtime ns> <refreshes so far>" at each one.
//   lorvex_refresh_counter X Y WIDTH HEIGHT
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event_base = 0, error_base = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "refresh counter: no X display with DAMAGE\n");
    return 1;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  Time last = 0;
  unsigned long refreshes = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != event_base + XDamageNotify) continue;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    const XRectangle& a = damage.area;
    if (a.x >= x + width || a.y >= y + height || a.x + a.width <= x || a.y + a.height <= y) {
      continue;
    }
    if (last != 0 && damage.timestamp - last < 3) {
      last = damage.timestamp;
      continue;
    }
    last = damage.timestamp;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("%lld %lu\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                ++refreshes);
    std::fflush(stdout);
  }
}
