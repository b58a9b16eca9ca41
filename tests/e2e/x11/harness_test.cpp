// The harness's own window manager, where cases kill programs with windows.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "../harness.h"

namespace lorvex::e2e {
namespace {

// A program that maps a window and is killed at a random moment while the
// window manager takes it in.
void MapAndDie(const std::string& display_name, std::mt19937& random) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) _exit(1);
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 78, 78, 0, 0, 0);
    XMapWindow(display, window);
    XFlush(display);
    const char byte = 0;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  ASSERT_GT(child, 0);
  close(ready[1]);
  char byte = 0;
  const bool mapped = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(mapped);
}

// Once openbox has framed a window mapped after them, it has handled every
// earlier window's end: a window it still lists and that no longer exists
// is one it keeps for good.
Window KeptDeadWindow(Display* display) {
  const Window probe =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display, probe);
  XSync(display, False);
  const bool framed =
      WaitFor([&] { return ParentOf(display, probe) != DefaultRootWindow(display); });
  XDestroyWindow(display, probe);
  XSync(display, False);
  EXPECT_TRUE(framed) << "openbox framed no window";
  for (Window window : Property32(display, DefaultRootWindow(display), "_NET_CLIENT_LIST")) {
    XWindowAttributes attributes{};
    if (window != probe && !XGetWindowAttributes(display, window, &attributes)) return window;
  }
  return 0;
}

// openbox keeps framing a window whose program was killed while openbox
// took it in, and takes a later window with the same id (the next program
// in that connection slot makes it first) for that one: never framed, never
// shown. A restarted openbox frames it.
TEST(Harness, ARestartedWindowManagerShowsAWindowWithTheIdOfAKilledOne) {
  XServer server;
  ASSERT_TRUE(server.ok());
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  Window kept = 0;
  for (int batch = 0; batch < 40 && kept == 0; ++batch) {
    for (int i = 0; i < 50; ++i) ASSERT_NO_FATAL_FAILURE(MapAndDie(server.name(), random));
    kept = KeptDeadWindow(server.display());
  }
  ASSERT_NE(kept, 0u) << "openbox kept no killed window in 2000 tries";

  server.RestartWindowManager();
  Display* display = XOpenDisplay(server.name().c_str());
  ASSERT_NE(display, nullptr);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 78, 78, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  EXPECT_EQ(window, kept) << "the new window should have the killed one's id";
  EXPECT_TRUE(WaitFor([&] {
    XWindowAttributes attributes{};
    return ParentOf(display, window) != DefaultRootWindow(display) &&
           XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }));
  XCloseDisplay(display);
}

}  // namespace
}  // namespace lorvex::e2e
