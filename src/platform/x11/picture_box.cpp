// VIEW: an off-screen image shown inside a 2-pixel sunken border, with BOX's
// outline drawn over it whenever it is shown.
#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/posix/memory.h"
#include "platform/system_colours.h"
#include "platform/x11/native_form.h"

namespace lorvex::x11 {
namespace {

constexpr int kBorder = 2;

struct Outline {
  int left, top, right, bottom;  // inclusive, in image pixels
};

Outline BoxOutline(const Shape& box) {
  const int left = static_cast<int>(std::lrint(box.Left()));
  const int top = static_cast<int>(std::lrint(box.Top()));
  return {left, top, left + static_cast<int>(std::lrint(box.Width())) - 1,
          top + static_cast<int>(std::lrint(box.Height())) - 1};
}

// Calls visit(x, y) once for every outline pixel that lies on the image.
template <typename Visit>
void ForEachOutlinePixel(const Outline& o, int width, int height, Visit&& visit) {
  if (o.right < o.left || o.bottom < o.top) return;
  auto on_image = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
  for (int x = std::max(o.left, 0); x <= std::min(o.right, width - 1); ++x) {
    if (on_image(x, o.top)) visit(x, o.top);
    if (o.bottom != o.top && on_image(x, o.bottom)) visit(x, o.bottom);
  }
  for (int y = std::max(o.top + 1, 0); y <= std::min(o.bottom - 1, height - 1); ++y) {
    if (on_image(o.left, y)) visit(o.left, y);
    if (o.right != o.left && on_image(o.right, y)) visit(o.right, y);
  }
}

void DrawBorder(int width, int height) {
  Display* d = X().display;
  NativeForm& n = Native();
  const int r = width - 1, b = height - 1;
  auto line = [&](std::int32_t color, int x1, int y1, int x2, int y2) {
    XSetForeground(d, n.gc, PixelOf(color));
    XDrawLine(d, n.view, n.gc, x1, y1, x2, y2);
  };
  line(kButtonShadow, 0, 0, r - 1, 0);
  line(kButtonShadow, 0, 0, 0, b - 1);
  line(kButtonHighlight, 0, b, r, b);
  line(kButtonHighlight, r, 0, r, b);
  line(kButtonDarkShadow, 1, 1, r - 2, 1);
  line(kButtonDarkShadow, 1, 1, 1, b - 2);
  line(kButtonLight, 1, b - 1, r - 1, b - 1);
  line(kButtonLight, r - 1, 1, r - 1, b - 1);
}

bool SameBox(const Outline& o, const int (&shown)[4]) {
  return o.left == shown[0] && o.top == shown[1] && o.right == shown[2] && o.bottom == shown[3];
}

// The outline's bounding rectangle on the image, as (x, y, w, h); w or h is
// 0 or less when none of it lies on the image.
void OutlineArea(const Outline& o, int width, int height, int (&area)[4]) {
  area[0] = std::max(o.left, 0);
  area[1] = std::max(o.top, 0);
  area[2] = std::min(o.right, width - 1) - area[0] + 1;
  area[3] = std::min(o.bottom, height - 1) - area[1] + 1;
}

}  // namespace

void TakeOutlineOff() {
  NativeForm& n = Native();
  if (!n.outline_in_image) return;
  n.picture.WaitUntilRead();
  XImage* image = n.picture.get();
  std::size_t restored = 0;
  ForEachOutlinePixel(BoxOutline(n.form->box()), n.picture.width(), n.picture.height(),
                      [&](int x, int y) {
                        if (restored < n.saved_under_box) {
                          XPutPixel(image, x, y, n.under_box[restored++]);
                        }
                      });
  n.outline_in_image = false;
}

// The picture and its outline go in one put, so they always show together.
// The outline stays in the image until something else writes there; a tick
// whose picture VIEW already shows puts only the outline's rectangle.
void PaintView() {
  NativeForm& n = Native();
  if (!n.mapped || n.unloaded || n.picture.empty()) return;
  TakeOutlineOff();
  if (n.clear_pending) {
    n.picture.Fill(PixelOf(kButtonFace));
    n.clear_pending = false;
    n.holds_stretch = false;
    n.outline_only = false;
  }
  XImage* image = n.picture.get();
  const Outline outline = BoxOutline(n.form->box());
  const unsigned long color = PixelOf(n.form->box().BorderColor());
  std::size_t saved = 0;
  ForEachOutlinePixel(outline, n.picture.width(), n.picture.height(), [&](int x, int y) {
    if (saved < n.under_box.size()) n.under_box[saved++] = XGetPixel(image, x, y);
    XPutPixel(image, x, y, color);
  });
  n.saved_under_box = saved;
  n.outline_in_image = true;
  if (n.outline_only && n.picture_shown && SameBox(outline, n.shown_box)) {
    int area[4];
    OutlineArea(outline, n.picture.width(), n.picture.height(), area);
    n.picture.Put(n.view, n.gc, area[0], area[1], kBorder + area[0], kBorder + area[1], area[2],
                  area[3]);
  } else {
    n.picture.Put(n.view, n.gc, 0, 0, kBorder, kBorder, n.picture.width(), n.picture.height());
  }
  n.outline_only = false;
  n.picture_shown = true;
  n.shown_box[0] = outline.left;
  n.shown_box[1] = outline.top;
  n.shown_box[2] = outline.right;
  n.shown_box[3] = outline.bottom;
}

void ExposeView() {
  NativeForm& n = Native();
  if (!n.mapped || n.unloaded) return;
  n.picture_shown = false;
  const PictureBox& view = n.form->view();
  DrawBorder(static_cast<int>(std::lrint(view.Width())),
             static_cast<int>(std::lrint(view.Height())));
  PaintView();
}

}  // namespace lorvex::x11

namespace lorvex::backend {

using x11::Native;

Handle PictureBoxHdc(const PictureBox&) {
  // VIEW's image stands for its device context; EnsurePicture has made it.
  x11::EnsurePicture();
  return static_cast<Handle>(Native().view);
}

Handle PictureBoxHwnd(const PictureBox&) { return static_cast<Handle>(Native().view); }

void PictureBoxCls(PictureBox&) {
  x11::EnsurePicture();
  // Done by the stretch where it does not cover the image, else at the paint.
  if (!Native().picture.empty()) Native().clear_pending = true;
}

void PictureBoxRefresh(PictureBox&) { x11::PaintView(); }

void ShapeChanged(Shape& box) {
  // Room to save the pixels under the outline; grows only with BOX's size.
  const double perimeter = 2.0 * (std::fabs(static_cast<double>(box.Width())) +
                                  std::fabs(static_cast<double>(box.Height()))) +
                           4;
  const auto needed = static_cast<std::size_t>(std::min(perimeter, 4.0 * 65536));
  if (Native().under_box.size() < needed) Native().under_box.resize(needed);
}

void PictureBoxChanged(PictureBox& view) { x11::LayOutView(view); }

// The picture is kept once, in the X server's shared memory or ours.
PictureRoom PictureRoomOf() { return {kMostPictureBytes, posix::PhysicalMemory()}; }

}  // namespace lorvex::backend
