// The GDI calls on X11. StretchBlt from the desktop into VIEW's image: the
// on-screen part of the source square is read in one request (MIT-SHM, or
// GetImage without it), the rest is black, and the enlargement is done here,
// nearest neighbour. BitBlt from the desktop reads a rectangle one to one.
// GetPixel, SetPixel and GetDIBits on VIEW's device context: pixels of VIEW's
// image, which holds the screen's pixels as read, so the screen's visual
// tells their colour.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/api.h"
#include "platform/dib_rows.h"
#include "platform/stretch.h"
#include "platform/system_colours.h"
#include "platform/x11/ahead.h"
#include "platform/x11/native_form.h"
#include "platform/x11/screen_changes.h"

namespace lorvex::x11 {
namespace {

struct Capture {
  Image image;  // sized for the largest on-screen part asked so far
  AxisMap columns, rows;
};

Capture capture;

struct Rect {
  std::int64_t left, top, width, height;
};

// Reads the part of the screen `on_screen` into the capture image, rows
// packed from its top-left corner. Returns the row pitch in bytes, 0 when
// the read failed.
long ReadScreen(const Rect& on_screen) {
  Connection& c = X();
  const int width = static_cast<int>(on_screen.width);
  const int height = static_cast<int>(on_screen.height);
  if (capture.image.empty() || capture.image.width() < width || capture.image.height() < height) {
    if (!capture.image.Create(std::max(width, capture.image.width()),
                              std::max(height, capture.image.height()))) {
      return 0;
    }
  }
  XImage* image = capture.image.get();
  const int x = static_cast<int>(on_screen.left);
  const int y = static_cast<int>(on_screen.top);
  // The screen may have shrunk since its size was last heard of (a monitor
  // removed just now): the server then refuses the read, as expected, and
  // the next tick reads within the new size.
  ExpectErrors();
  bool read = false;
  if (capture.image.shared()) {
    // The server writes rows of the requested width, packed.
    image->width = width;
    image->height = height;
    image->bytes_per_line = (width * image->bits_per_pixel + 31) / 32 * 4;
    read = XShmGetImage(c.display, c.root, image, x, y, AllPlanes) != 0;
  } else {
    read = XGetSubImage(c.display, c.root, x, y, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), AllPlanes, ZPixmap, image, 0, 0) != nullptr;
  }
  EndExpectAnswered();  // both reads wait for their reply
  return read ? image->bytes_per_line : 0;
}

// Each target row is built once per source row and copied to the rows that
// show the same source row.
void CopyStretched(const Rect& source, const Rect& on_screen, long pitch) {
  Image& picture = Native().picture;
  XImage* from = capture.image.get();
  XImage* to = picture.get();
  const bool direct = picture.direct() && from != nullptr && from->bits_per_pixel == 32;
  const int first = capture.columns.first(), last = capture.columns.last();
  for (int row = capture.rows.first(); row < capture.rows.last(); ++row) {
    if (direct && row > capture.rows.first() &&
        capture.rows.SourceOffset(row) == capture.rows.SourceOffset(row - 1)) {
      std::copy(picture.Row(row - 1) + first, picture.Row(row - 1) + last,
                picture.Row(row) + first);
      continue;
    }
    const std::int64_t y = source.top + capture.rows.SourceOffset(row) - on_screen.top;
    const bool row_on_screen = pitch > 0 && y >= 0 && y < on_screen.height;
    const auto* source_row =
        row_on_screen ? reinterpret_cast<const std::uint32_t*>(from->data + y * pitch) : nullptr;
    std::uint32_t* target_row = direct ? picture.Row(row) : nullptr;
    for (int column = first; column < last; ++column) {
      const std::int64_t x = source.left + capture.columns.SourceOffset(column) - on_screen.left;
      unsigned long pixel = 0;  // black off the screen
      if (row_on_screen && x >= 0 && x < on_screen.width) {
        pixel = direct ? source_row[x] : XGetPixel(from, static_cast<int>(x), static_cast<int>(y));
      }
      if (direct) {
        target_row[column] = static_cast<std::uint32_t>(pixel);
      } else {
        XPutPixel(to, column, row, pixel);
      }
    }
  }
}

// Cls's clear, on the part of the image the stretch does not cover.
void ClearUncovered() {
  Image& picture = Native().picture;
  const unsigned long grey = PixelOf(kButtonFace);
  const int left = capture.columns.first(), right = capture.columns.last();
  const int top = capture.rows.first(), bottom = capture.rows.last();
  const int width = picture.width(), height = picture.height();
  if (right <= left || bottom <= top) {
    picture.Fill(grey);
    return;
  }
  picture.FillRect(0, 0, width, top, grey);
  picture.FillRect(0, bottom, width, height - bottom, grey);
  picture.FillRect(0, top, left, bottom - top, grey);
  picture.FillRect(right, top, width - right, bottom - top, grey);
}

// Everything a stretch's result depends on besides the screen's pixels,
// the screen's size among them: a square that stays where it was may show
// more of the screen, or less, after a monitor came or went.
struct StretchKey {
  std::int64_t values[13];
  bool operator==(const StretchKey&) const = default;
};

StretchKey last_stretch{};

// DAMAGE is relied on only once the square has read the same twice in a
// row: while the desktop under it keeps changing, every tick reads it anyway,
// and the reports would only wake the loop. A read equal to the last one of
// the same square leaves the image as it is (only the outline is put).
struct Reads {
  int same = 0;                    // reads in a row equal to the one before
  std::vector<std::uint8_t> last;  // the last read; grows only with the square
  long bytes = 0;
  long pitch = 0;  // the capture image's, as last read; 0: it holds no read
};

Reads reads;

// Keeps the read just made; returns whether it equals the one before.
bool SameAsLastRead(long pitch, std::int64_t height, bool same_square) {
  const auto bytes = static_cast<std::size_t>(pitch * height);
  const auto* data = reinterpret_cast<const std::uint8_t*>(capture.image.get()->data);
  const bool same = same_square && reads.bytes == static_cast<long>(bytes) &&
                    std::equal(data, data + bytes, reads.last.begin());
  if (reads.last.size() < bytes) reads.last.resize(bytes);
  std::copy(data, data + bytes, reads.last.begin());
  reads.bytes = static_cast<long>(bytes);
  reads.pitch = pitch;
  reads.same = same ? reads.same + 1 : 0;
  return same;
}

// While the desktop under the square keeps changing, the next tick's read
// is asked at the end of a tick, with its drawing, and taken when the next
// tick stretches the same square: no tick waits for the server then. A
// tick that shows another square drops it.
struct ReadAhead {
  unsigned long sequence = 0;  // 0: none asked
  StretchKey key{};            // the stretch it was asked for
};

ReadAhead read_ahead;
bool changing = false;  // the tick's stretch read the square, which has changed lately
Rect last_on_screen{};

// The pitch of the read asked ahead for `key`, once it is in; 0 when none
// was asked for it (or the server refused it), which then lets go of it.
long TakeReadAhead(const StretchKey& key) {
  if (read_ahead.sequence == 0) return 0;
  const unsigned long sequence = read_ahead.sequence;
  read_ahead.sequence = 0;
  if (!(read_ahead.key == key)) {
    DropReply(sequence);
    return 0;
  }
  void* reply = TakeReply(sequence);
  if (reply == nullptr) return 0;
  std::free(reply);
  return capture.image.get()->bytes_per_line;
}

// One channel of a pixel, scaled to 0 to 255.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

void ReadScreenAhead() {
  const Rect& on = last_on_screen;
  if (!changing || read_ahead.sequence != 0 || !capture.image.shared()) return;
  ScreenCaptured(false);  // the desktop changes: every tick reads it
  const unsigned long sequence =
      capture.image.AskRead(X().root, static_cast<int>(on.left), static_cast<int>(on.top),
                            static_cast<int>(on.width), static_cast<int>(on.height));
  if (sequence == 0) return;
  // The screen may shrink before the server reads: that tick reads anew.
  RefusalExpected(sequence);
  read_ahead = {sequence, last_stretch};
}

void FreeImages() {
  read_ahead.sequence = 0;
  changing = false;
  capture.image.Destroy();
  reads.pitch = 0;
  Native().picture.Destroy();
}

}  // namespace lorvex::x11

namespace lorvex::api {

using x11::Native;
using x11::X;

std::int32_t StretchBlt(Handle hdc, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                        std::int32_t nHeight, Handle hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                        std::int32_t nSrcWidth, std::int32_t nSrcHeight, std::int32_t dwRop) {
  x11::NativeForm& native = Native();
  // The one copy the system makes: from the whole screen into VIEW's image.
  if (dwRop != SRCCOPY || hdc != static_cast<Handle>(native.view) ||
      hSrcDC != static_cast<Handle>(X().root) || native.picture.empty()) {
    return 0;
  }
  if (nWidth == 0 || nHeight == 0 || nSrcWidth == 0 || nSrcHeight == 0) return 0;
  using x11::Rect;
  const Rect source{std::min<std::int64_t>(xSrc, std::int64_t{xSrc} + nSrcWidth),
                    std::min<std::int64_t>(ySrc, std::int64_t{ySrc} + nSrcHeight),
                    std::llabs(nSrcWidth), std::llabs(nSrcHeight)};
  const std::int64_t left = std::max<std::int64_t>(source.left, 0);
  const std::int64_t top = std::max<std::int64_t>(source.top, 0);
  const Rect on_screen{
      left, top,
      std::max<std::int64_t>(0,
                             std::min<std::int64_t>(source.left + source.width, X().width) - left),
      std::max<std::int64_t>(0,
                             std::min<std::int64_t>(source.top + source.height, X().height) - top)};
  const x11::StretchKey key{{x, y, nWidth, nHeight, source.left, source.top, source.width,
                             source.height, static_cast<std::int64_t>(native.picture.generation()),
                             native.picture.width(), native.clear_pending ? 1 : 0, X().width,
                             X().height}};
  x11::changing = false;
  const long ahead_pitch = x11::TakeReadAhead(key);
  // The image holds this very stretch and nothing under the source changed:
  // it is left as it is, and only the outline is put.
  if (ahead_pitch == 0 && native.holds_stretch && key == x11::last_stretch &&
      !x11::ScreenChangedWithin(on_screen.left, on_screen.top, on_screen.width, on_screen.height)) {
    native.clear_pending = false;
    native.outline_only = true;
    return 1;
  }
  const bool same_square = key == x11::last_stretch;
  const bool held = native.holds_stretch && same_square;
  native.holds_stretch = false;
  long pitch = 0;
  bool unchanged = false;
  const bool on_the_screen = on_screen.width > 0 && on_screen.height > 0;
  // The grid or the mark's outlines were drawn over the stretch, and nothing
  // under the square changed: it is stretched again from the last read, which
  // the capture image still holds, without asking the server.
  if (ahead_pitch == 0 && on_the_screen && same_square && x11::reads.pitch > 0 &&
      !x11::ScreenChangedWithin(on_screen.left, on_screen.top, on_screen.width, on_screen.height)) {
    pitch = x11::reads.pitch;
  } else if (on_the_screen) {
    pitch = ahead_pitch;
    if (pitch == 0) {
      x11::ScreenCaptured(same_square && x11::reads.same > 0);
      x11::reads.pitch = 0;
      pitch = x11::ReadScreen(on_screen);
      if (pitch == 0) return 0;  // VIEW keeps its cleared image this tick
    }
    unchanged = x11::SameAsLastRead(pitch, on_screen.height, same_square) && held;
    // A read asked ahead just after a read of the same tick often finds the
    // same pixels: the desktop counts as still after two such reads.
    x11::changing = x11::reads.same < 2;
    x11::last_on_screen = on_screen;
  }
  if (unchanged) {
    native.clear_pending = false;
    native.outline_only = true;
    native.holds_stretch = true;
    return 1;
  }
  x11::capture.columns.Update(x, nWidth, nSrcWidth, native.picture.width());
  x11::capture.rows.Update(y, nHeight, nSrcHeight, native.picture.height());
  x11::TakeOutlineOff();
  if (native.clear_pending) x11::ClearUncovered();
  native.clear_pending = false;
  x11::CopyStretched(source, on_screen, pitch);
  native.holds_stretch = true;
  x11::last_stretch = key;
  return 1;
}

std::int32_t BitBlt(std::uint32_t* lpBits, std::int32_t nWidth, std::int32_t nHeight, Handle hSrcDC,
                    std::int32_t xSrc, std::int32_t ySrc, std::int32_t dwRop) {
  // From the root window only, which spans every monitor: a rectangle over
  // two of them is one read.
  if (dwRop != SRCCOPY || hSrcDC != static_cast<Handle>(X().root) || lpBits == nullptr ||
      nWidth <= 0 || nHeight <= 0) {
    return 0;
  }
  x11::Connection& c = X();
  // The screen may have shrunk since the caller asked its size: the server
  // then refuses the read.
  x11::ExpectErrors();
  XImage* image = XGetImage(c.display, c.root, xSrc, ySrc, static_cast<unsigned>(nWidth),
                            static_cast<unsigned>(nHeight), AllPlanes, ZPixmap);
  x11::EndExpectAnswered();
  if (image == nullptr) return 0;
  const Visual* v = c.visual;
  for (std::int32_t y = 0; y < nHeight; ++y) {
    std::uint32_t* row = lpBits + static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth);
    for (std::int32_t x = 0; x < nWidth; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      row[x] = x11::Channel(pixel, v->red_mask) << 16 | x11::Channel(pixel, v->green_mask) << 8 |
               x11::Channel(pixel, v->blue_mask);
    }
  }
  XDestroyImage(image);
  return 1;
}

COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y) {
  x11::NativeForm& n = x11::Native();
  const x11::Image& picture = n.picture;
  if (hdc != static_cast<Handle>(n.view) || picture.empty() || x < 0 || y < 0 ||
      x >= picture.width() || y >= picture.height()) {
    return CLR_INVALID;
  }
  // The picture's own pixel, not BOX's outline over it.
  x11::TakeOutlineOff();
  const unsigned long pixel = XGetPixel(picture.get(), x, y);
  const Visual* v = x11::X().visual;
  return x11::Channel(pixel, v->red_mask) | x11::Channel(pixel, v->green_mask) << 8 |
         x11::Channel(pixel, v->blue_mask) << 16;
}

COLORREF SetPixel(Handle hdc, std::int32_t x, std::int32_t y, COLORREF color) {
  x11::NativeForm& n = x11::Native();
  x11::Image& picture = n.picture;
  if (hdc != static_cast<Handle>(n.view) || picture.empty() || x < 0 || y < 0 ||
      x >= picture.width() || y >= picture.height()) {
    return CLR_INVALID;
  }
  // The image changes under the outline's saved pixels and the picture shown,
  // and no longer holds the stretch alone: the next stretch writes it whole,
  // so that a line drawn now is gone when it is no longer drawn.
  x11::TakeOutlineOff();
  picture.WaitUntilRead();
  n.outline_only = false;
  n.holds_stretch = false;
  XPutPixel(picture.get(), x, y, x11::PixelOf(static_cast<std::int32_t>(color)));
  return color;
}

// VIEW's image is its own bitmap: the device context stands for both.
Handle GetCurrentObject(Handle hdc, std::uint32_t type) {
  const x11::NativeForm& n = x11::Native();
  return type == OBJ_BITMAP && hdc == static_cast<Handle>(n.view) && !n.picture.empty() ? hdc : 0;
}

std::int32_t GetDIBits(Handle hdc, Handle hbm, std::uint32_t uStartScan, std::uint32_t cLines,
                       void* lpvBits, BITMAPINFO& lpbmi, std::uint32_t uUsage) {
  x11::NativeForm& n = x11::Native();
  const x11::Image& picture = n.picture;
  if (hdc != static_cast<Handle>(n.view) || hbm != hdc || uUsage != DIB_RGB_COLORS ||
      picture.empty()) {
    return 0;
  }
  // The picture's own pixels, not BOX's outline over them.
  x11::TakeOutlineOff();
  const Visual* v = x11::X().visual;
  // The usual visual's pixels are 0x00RRGGBB already: whole rows are copied.
  const bool as_is = picture.direct() && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
                     v->blue_mask == 0xFF;
  return CopyDibRows(lpbmi, picture.width(), picture.height(), uStartScan, cLines, lpvBits,
                     [&](std::int32_t row, std::uint32_t* out) {
                       if (as_is) {
                         const std::uint32_t* from = picture.Row(row);
                         for (int x = 0; x < picture.width(); ++x) out[x] = from[x] & 0xFFFFFF;
                         return;
                       }
                       for (int x = 0; x < picture.width(); ++x) {
                         const unsigned long pixel = XGetPixel(picture.get(), x, row);
                         out[x] = x11::Channel(pixel, v->red_mask) << 16 |
                                  x11::Channel(pixel, v->green_mask) << 8 |
                                  x11::Channel(pixel, v->blue_mask);
                       }
                     });
}

}  // namespace lorvex::api
