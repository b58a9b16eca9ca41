// Reading the picture and the outline from real pixels.
#include "picture.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace lorvex::e2e {
// Only the low 24 bits are printed, so a high byte is dropped: 0xFF123456 gives "#123456". Eight
// chars hold '#', six digits and the terminator.
std::string Hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
  return text;
}

bool WaitForClientSize(Display* display, Window window, Layout layout) {
  // The client area must be square: VIEW's inner area, plus its 2-pixel border on each side (4),
  // plus a 7-pixel margin on each side (14). With zoom 8 and view_size 16, inner() is 31 * 8 =
  // 248, so side is 266.
  const int side = layout.inner() + 4 + 14;
  return WaitFor([&] {
    const Rect r = WindowRect(display, window);
    return r.width == side && r.height == side;
  });
}

std::vector<std::uint32_t> Viewer::GrabPicture() const {
  // The picture is read from kPictureOrigin on both axes, inner() pixels square. Every caller
  // checks that the size is inner * inner before indexing it row by row.
  return Grab(display_, window_, kPictureOrigin, kPictureOrigin, layout_.inner(), layout_.inner());
}

std::uint32_t GridLineOver(std::uint32_t colour) {
  // Luminance is weighted 299/587/114 and kept scaled by 1000, so it stays an integer. The
  // threshold 128000 is therefore luminance 128. For example, 0x808080 gives 128000, which is
  // black, while 0x7F7F7F gives 127000, which is white.
  const std::uint32_t luminance_1000 =
      299 * (colour >> 16) + 587 * (colour >> 8 & 0xFF) + 114 * (colour & 0xFF);
  return luminance_1000 >= 128000 ? 0x000000 : 0xFFFFFF;
}

std::optional<std::uint32_t> MarkLineAt(const Layout& layout, Point pointer, Point mark, int x,
                                        int y) {
  const int zoom = layout.zoom, half = layout.half();
  const int block_x = x / zoom, block_y = y / zoom;
  // The pointer's block always sits at (half, half) of the view.
  if (block_x == half && block_y == half) return std::nullopt;
  auto on_frame = [&](int left, int top, int right, int bottom) {
    // A frame lies one pixel outside the blocks it encloses. With zoom 8 and the single block 15,
    // x0 = 119 and x1 = 128.
    const int x0 = left * zoom - 1, y0 = top * zoom - 1;
    const int x1 = (right + 1) * zoom, y1 = (bottom + 1) * zoom;
    return ((x == x0 || x == x1) && y >= y0 && y <= y1) ||
           ((y == y0 || y == y1) && x >= x0 && x <= x1);
  };
  // This is the mark's block in view coordinates. With the pointer at (100,100), the mark at
  // (103,98) and half 15, it is block (18,13). It may fall outside the view, in which case only
  // the visible part of the dashed rectangle can match.
  const int mark_x = mark.x - pointer.x + half, mark_y = mark.y - pointer.y + half;
  const bool mark_in_view =
      mark_x >= 0 && mark_y >= 0 && mark_x < layout.side() && mark_y < layout.side();
  // The dotted frame is tested first, so it wins wherever it overlaps the dashes.
  if (mark_in_view && on_frame(mark_x, mark_y, mark_x, mark_y)) {
    return (x + y) % 2 == 0 ? 0x000000u : 0xFFFFFFu;
  }
  // The rectangle spans the pointer's block and the mark's block, whichever corner the mark is at.
  if (on_frame(std::min(mark_x, half), std::min(mark_y, half), std::max(mark_x, half),
               std::max(mark_y, half))) {
    return (x + y) / 4 % 2 == 0 ? 0x000000u : 0xFFFFFFu;
  }
  return std::nullopt;
}

std::string PictureDifference(const Layout& layout, Point pointer, int width, int height,
                              const std::function<std::uint32_t(int, int)>& at, bool grid,
                              std::optional<Point> mark) {
  const int inner = layout.inner();
  int differences = 0;
  std::string first;
  // Every non-outline pixel is mapped to its desktop block so that pixel x / zoom lands at pointer
  // - half. With the pointer at 100, zoom 8 and half 15, x = 0 maps to desktop 85, and x =
  // 120..127 map to 100.
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      if (layout.OnOutline(x, y)) continue;
      const int desktop_x = pointer.x - layout.half() + x / layout.zoom;
      const int desktop_y = pointer.y - layout.half() + y / layout.zoom;
      const bool on_screen =
          desktop_x >= 0 && desktop_y >= 0 && desktop_x < width && desktop_y < height;
      const std::uint32_t block = on_screen ? PatternAt(desktop_x, desktop_y) : 0;
      const bool on_line =
          grid && (x % layout.zoom == layout.zoom - 1 || y % layout.zoom == layout.zoom - 1);
      std::uint32_t expected = on_line ? GridLineOver(block) : block;
      // The mark's lines override both the block and the grid line wherever MarkLineAt gives a
      // colour.
      if (mark) expected = MarkLineAt(layout, pointer, *mark, x, y).value_or(expected);
      const std::uint32_t actual = at(x, y);
      if (actual == expected) continue;
      // Every mismatch is counted, but only the first one is described.
      if (differences++ == 0) {
        first = "picture pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                Hex(actual) + ", the desktop at " + std::to_string(desktop_x) + "," +
                std::to_string(desktop_y) + " is " + Hex(expected);
      }
    }
  }
  if (differences == 0) return {};
  return std::to_string(differences) + " pixels differ; first: " + first;
}

std::string Viewer::DifferenceFromDesktop(Point pointer, std::optional<Point> mark) const {
  const std::vector<std::uint32_t> pixels = GrabPicture();
  const int inner = layout_.inner();
  if (pixels.size() != static_cast<std::size_t>(inner) * static_cast<std::size_t>(inner)) {
    return "could not read the picture";
  }
  // The default screen's size bounds the desktop, and the grid is never expected here. The lambda
  // reads `pixels` by reference, which works because PictureDifference calls it before returning.
  return PictureDifference(
      layout_, pointer, DisplayWidth(display_, DefaultScreen(display_)),
      DisplayHeight(display_, DefaultScreen(display_)),
      [&](int x, int y) { return pixels[static_cast<std::size_t>(y * inner + x)]; }, false, mark);
}

bool Viewer::ShowsOnly(std::uint32_t colour) const {
  const std::vector<std::uint32_t> pixels = GrabPicture();
  const int inner = layout_.inner();
  if (pixels.size() != static_cast<std::size_t>(inner) * static_cast<std::size_t>(inner)) {
    // An unreadable picture counts as not showing the colour.
    return false;
  }
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      if (!layout_.OnOutline(x, y) && pixels[static_cast<std::size_t>(y * inner + x)] != colour) {
        return false;
      }
    }
  }
  return true;
}

std::optional<std::uint32_t> Viewer::OutlineColour() const {
  const std::vector<std::uint32_t> pixels = GrabPicture();
  const int inner = layout_.inner();
  if (pixels.size() != static_cast<std::size_t>(inner) * static_cast<std::size_t>(inner)) {
    return std::nullopt;
  }
  std::optional<std::uint32_t> colour;
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      if (!layout_.OnOutline(x, y)) continue;
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * inner + x)];
      // Outline pixels that disagree, for example while the outline is being redrawn, give no
      // colour at all rather than a mixed one.
      if (colour && *colour != pixel) return std::nullopt;
      colour = pixel;
    }
  }
  return colour;
}

std::string Viewer::WaitForDesktop(Point pointer, std::optional<Point> mark) const {
  std::string difference;
  // `difference` is kept outside the predicate, so the text of the last attempt is what gets
  // returned.
  WaitFor([&] {
    difference = DifferenceFromDesktop(pointer, mark);
    return difference.empty();
  });
  return difference;
}

bool Viewer::WaitForTicks(int ticks) const {
  // The baseline is read before waiting. After that, a change counts only when a reading gives a
  // colour different from the last colour kept, and readings that give nothing leave `last` alone.
  std::optional<std::uint32_t> last = OutlineColour();
  int changes = 0;
  return WaitFor([&] {
    const std::optional<std::uint32_t> now = OutlineColour();
    if (now && now != last) {
      ++changes;
      last = now;
    }
    return changes >= ticks;
  });
}

bool WaitForOutlineTicks(Display* display, Window window, Layout layout, int ticks) {
  // The box covers just the outline's square, from low to low + zoom + 1 inclusive. With zoom 8,
  // that runs from 119 to 128, a 10 x 10 grab.
  const int low = layout.half() * layout.zoom - 1;
  const int side = layout.zoom + 2;
  auto colour = [&]() -> std::optional<std::uint32_t> {
    const std::vector<std::uint32_t> box =
        Grab(display, window, kPictureOrigin + low, kPictureOrigin + low, side, side);
    if (box.size() != static_cast<std::size_t>(side * side)) return std::nullopt;
    std::optional<std::uint32_t> one;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // OnOutline takes inner-area coordinates, so box coordinates are offset by `low`. Only the
        // box's border pixels pass.
        if (!layout.OnOutline(low + x, low + y)) continue;
        const std::uint32_t pixel = box[static_cast<std::size_t>(y * side + x)];
        if (one && *one != pixel) return std::nullopt;
        one = pixel;
      }
    }
    return one;
  };
  std::optional<std::uint32_t> last = colour();
  int changes = 0;
  return WaitFor([&] {
    const std::optional<std::uint32_t> now = colour();
    if (!now) return false;
    // A change counts only when both this reading and the one kept before are colours. A reading
    // that gives nothing returns early, so `last` is not replaced by it.
    if (last && now != last) ++changes;
    last = now;
    return changes >= ticks;
  });
}

bool Viewer::MovePointerAndSettle(Point to) const {
  return WaitFor([&] {
    // The move is made inside the predicate, so each retry moves the pointer again. Success needs
    // the pointer to still be at `to` once the ticks have passed.
    MovePointer(display_, to);
    // Eight ticks (160 ms at the tests' 20 ms): under Wine, GetCursorPos
    // trusts the program's own last move for 100 ms, and sees a move made
    // by another X client only after that.
    return WaitForTicks(8) && PointerPosition(display_) == to;
  });
}

void CloseWindow(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // The event goes to `window` with no event mask, so only the client that created the window
  // receives it. XSync returns once the server has processed the send.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

void SetNumLock(Display* display, bool on) {
  // The mask is whatever modifier bits Num_Lock is bound to. If it is not bound, the mask is 0 and
  // the lock call changes nothing.
  const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
  XSync(display, False);
}

}  // namespace lorvex::e2e
