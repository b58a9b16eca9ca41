// The Linux build under a tiling window manager (i3), which would stretch an
// ordinary window over the screen it is meant to magnify.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../harness.h"
#include "../picture.h"

namespace lorvex::e2e {
namespace {

// The window's ancestor among the root's children: what the window manager stacks.
Window TopLevel(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  for (Window parent = ParentOf(display, window); parent != 0 && parent != root;
       parent = ParentOf(display, window)) {
    window = parent;
  }
  return window;
}

// Whether `upper` is stacked above `lower` (the root lists its children
// bottom to top).
bool StackedAbove(Display* display, Window upper, Window lower) {
  const std::vector<Window> order = Children(display, DefaultRootWindow(display));
  const auto place = [&](Window window) {
    return std::find(order.begin(), order.end(), TopLevel(display, window)) - order.begin();
  };
  return place(upper) > place(lower);
}

// What the screen shows of the client area around VIEW's picture: its
// margins and VIEW's border, which no tick changes.
std::vector<std::uint32_t> AroundThePicture(Display* display, Window window, const Layout& layout) {
  const Rect client = WindowRect(display, window);
  const std::vector<std::uint32_t> pixels =
      Grab(display, DefaultRootWindow(display), client.x, client.y, client.width, client.height);
  std::vector<std::uint32_t> around;
  for (int y = 0; y < client.height; ++y) {
    for (int x = 0; x < client.width; ++x) {
      const bool in_picture = x >= kPictureOrigin && x < kPictureOrigin + layout.inner() &&
                              y >= kPictureOrigin && y < kPictureOrigin + layout.inner();
      if (!in_picture && !pixels.empty())
        around.push_back(pixels[static_cast<std::size_t>(y * client.width + x)]);
    }
  }
  return around;
}

// The window floats at exactly its client size (VIEW and its margins), also
// after the view size and zoom keys, with the picture block for block; a
// tiled window, focused, stays below it.
TEST(X11Only, UnderATilingWindowManagerTheWindowFloatsAtItsOwnSizeAboveTheOthers) {
  XServer server(WindowManager::kI3);
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  PaintRootPattern(display);
  TestDirectory directory;
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=20", "ZoomRate=8", "ViewSize=16"}, "\n"));
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  ASSERT_TRUE(WaitForFocus(display, window));

  Layout layout{8, 16};
  ASSERT_TRUE(WaitForClientSize(display, window, layout)) << "tiled instead of floating:\n"
                                                          << DescribeWindows(display);
  // Clear of the window, which i3 places in the middle of the screen.
  const Point pointer{server.width() / 8, server.height() / 8};
  ASSERT_TRUE(Viewer(display, window, layout).MovePointerAndSettle(pointer));
  EXPECT_EQ(Viewer(display, window, layout).WaitForDesktop(pointer), "");
  const struct {
    const char* key;
    Layout layout;
  } steps[] = {{"bracketright", {8, 17}}, {"equal", {9, 17}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    TapKeys(display, {step.key});
    ASSERT_TRUE(WaitForClientSize(display, window, step.layout))
        << "client area " << WindowRect(display, window).width << " x "
        << WindowRect(display, window).height;
    layout = step.layout;
    EXPECT_EQ(Viewer(display, window, layout).WaitForDesktop(pointer), "");
  }

  const std::vector<std::uint32_t> shown = AroundThePicture(display, window, layout);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x00C000;
  const Window tiled =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel, &attributes);
  XStoreName(display, tiled, "tiled");
  XMapWindow(display, tiled);
  XSync(display, False);
  ASSERT_NE(WaitForWindow(display, "tiled"), 0u);
  ASSERT_TRUE(WaitFor([&] { return WindowRect(display, tiled).width > server.width() / 2; }))
      << "i3 did not tile the other window:\n"
      << DescribeWindows(display);
  ASSERT_TRUE(WaitForFocus(display, tiled));
  EXPECT_TRUE(WaitFor([&] { return StackedAbove(display, window, tiled); }))
      << DescribeWindows(display);
  EXPECT_TRUE(WaitFor([&] { return AroundThePicture(display, window, layout) == shown; }))
      << "the tiled window covers the margins";
  EXPECT_TRUE(WaitForClientSize(display, window, layout));
}

// i3 tells no frame extents; its frame (a title bar and borders) still
// counts where a key would take the window beyond the monitor.
TEST(X11Only, UnderATilingWindowManagerTheZoomStopsWhereTheWindowAndItsFrameWouldLeaveTheMonitor) {
  XServer server(WindowManager::kI3);
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  TestDirectory directory;
  // 31 x 23 + 18 = 731 pixels and the frame fit in 768; 31 x 24 + 18 = 762 do
  // not, with a title bar.
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=20", "ZoomRate=23", "ViewSize=16"}, "\n"));
  RunningProgram running(X11Program(), directory, server.name());
  const Window window = WaitForWindow(display, "Lorvex!");
  ASSERT_NE(window, 0u) << running.Stderr();
  ASSERT_TRUE(WaitForFocus(display, window));
  const Layout layout{23, 16};
  ASSERT_TRUE(WaitForClientSize(display, window, layout));
  const Rect client = WindowRect(display, window);
  const Window frame = TopLevel(display, window);
  ASSERT_NE(frame, window) << "i3 put no frame around the window";
  const Rect outer = WindowRect(display, frame);
  ASSERT_GT(outer.height, client.height);
  ASSERT_LE(outer.height, server.height());
  ASSERT_GT(layout.inner() + 18 + layout.side() + outer.height - client.height, server.height())
      << "the next zoom would fit: the case shows nothing";
  TapKeys(display, {"equal"});
  EXPECT_TRUE(Viewer(display, window, layout).WaitForTicks(5)) << "the outline moved";
  EXPECT_TRUE(WaitForClientSize(display, window, layout))
      << "client area " << WindowRect(display, window).height << " in a frame "
      << WindowRect(display, frame).height << " high, on a screen " << server.height() << " high";
  TapKeys(display, {"minus"});
  EXPECT_TRUE(WaitForClientSize(display, window, Layout{22, 16}));
}

}  // namespace
}  // namespace lorvex::e2e
