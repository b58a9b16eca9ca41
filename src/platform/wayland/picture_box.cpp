// VIEW: an off-screen image shown inside a 2-pixel sunken border, with BOX's
// outline drawn over it whenever it is shown. The whole client area is one
// surface, drawn into a free shared-memory buffer at every paint; the
// compositor is told that only VIEW's inside changed unless more did.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/backend.h"
#include "platform/posix/memory.h"
#include "platform/system_colours.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/native_form.h"

namespace lorvex::wayland {
namespace {

constexpr int kBorder = 2;

struct Rect {
  int x, y, width, height;
};
Rect last_box{};  // BOX's outline in the last paint, in buffer pixels

// The four 1-pixel edges of an outline: a large BOX's inside is not news.
void DamageOutline(wl_surface* surface, const Rect& r) {
  if (r.width <= 0 || r.height <= 0) return;
  wl_surface_damage_buffer(surface, r.x, r.y, r.width, 1);
  wl_surface_damage_buffer(surface, r.x, r.y + r.height - 1, r.width, 1);
  wl_surface_damage_buffer(surface, r.x, r.y, 1, r.height);
  wl_surface_damage_buffer(surface, r.x + r.width - 1, r.y, 1, r.height);
}

int Round(float value) { return static_cast<int>(std::lrint(static_cast<double>(value))); }

// 0x00BBGGRR as the toolkit keeps colours, to the buffer's 0x00RRGGBB.
std::uint32_t FromColor(std::int32_t color) {
  const auto c = static_cast<std::uint32_t>(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct Canvas {
  std::uint32_t* pixels;
  int width, height;
  void Fill(int x, int y, int w, int h, std::uint32_t color) const {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, width), bottom = std::min(y + h, height);
    for (int row = top; row < bottom; ++row) {
      std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(row) * width;
      std::fill(line + left, line + std::max(left, right), color);
    }
  }
  void Put(int x, int y, std::uint32_t color) const {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      pixels[static_cast<std::ptrdiff_t>(y) * width + x] = color;
    }
  }
};

void DrawBorder(const Canvas& c, int x, int y, int width, int height) {
  const int r = x + width - 1, b = y + height - 1;
  c.Fill(x, y, width - 1, 1, kButtonShadow);
  c.Fill(x, y, 1, height - 1, kButtonShadow);
  c.Fill(x, b, width, 1, kButtonHighlight);
  c.Fill(r, y, 1, height, kButtonHighlight);
  c.Fill(x + 1, y + 1, width - 3, 1, kButtonDarkShadow);
  c.Fill(x + 1, y + 1, 1, height - 3, kButtonDarkShadow);
  c.Fill(x + 1, b - 1, width - 2, 1, kButtonLight);
  c.Fill(r - 1, y + 1, 1, height - 2, kButtonLight);
}

// The image inside VIEW at (x, y), clipped to VIEW's inside and the buffer.
void DrawPicture(const Canvas& c, int x, int y, int inner_width, int inner_height) {
  NativeForm& n = Native();
  if (n.clear_pending) {
    std::fill(n.picture.begin(), n.picture.end(), kButtonFace);
    n.clear_pending = false;
    n.picture_changed = true;
  }
  // Clipped once, copied a row at a time.
  const int first_row = std::max(0, -y), first_column = std::max(0, -x);
  const int rows = std::min({inner_height, n.picture_height, c.height - y});
  const int columns = std::min({inner_width, n.picture_width, c.width - x});
  if (first_column >= columns) return;
  for (int row = first_row; row < rows; ++row) {
    const std::uint32_t* from =
        n.picture.data() + static_cast<std::ptrdiff_t>(row) * n.picture_width;
    std::copy(from + first_column, from + columns,
              c.pixels + static_cast<std::ptrdiff_t>(y + row) * c.width + x + first_column);
  }
}

// BOX: a 1-pixel outline inside its bounds, over the image, clipped to it.
void DrawOutline(const Canvas& c, int x, int y, int inner_width, int inner_height) {
  const Shape& box = Native().form->box();
  const int left = Round(box.Left()), top = Round(box.Top());
  const int right = left + Round(box.Width()) - 1, bottom = top + Round(box.Height()) - 1;
  if (right < left || bottom < top) return;
  const std::uint32_t color = FromColor(box.BorderColor());
  auto put = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < inner_width && py < inner_height) c.Put(x + px, y + py, color);
  };
  for (int px = left; px <= right; ++px) {
    put(px, top);
    put(px, bottom);
  }
  for (int py = top + 1; py < bottom; ++py) {
    put(left, py);
    put(right, py);
  }
}

}  // namespace

void PaintWindow() {
  NativeForm& n = Native();
  if (!n.shown || !n.configured || n.unloaded || n.buffers.empty()) return;
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = n.buffers.Free(buffer);
  if (pixels == nullptr) {
    n.paint_pending = true;  // painted when the compositor lets go of one
    return;
  }
  n.paint_pending = false;
  const Canvas canvas{pixels, n.buffers.width(), n.buffers.height()};
  const PictureBox& view = n.form->view();
  const int x = Round(view.Left()), y = Round(view.Top());
  const int width = Round(view.Width()), height = Round(view.Height());
  const int inner_width = std::max(0, width - 2 * kBorder);
  const int inner_height = std::max(0, height - 2 * kBorder);
  // The face around the picture; the picture covers the rest.
  const int picture_x = x + kBorder, picture_y = y + kBorder;
  const int covered_width = std::min(inner_width, n.picture_width);
  const int covered_height = std::min(inner_height, n.picture_height);
  canvas.Fill(0, 0, canvas.width, picture_y, kButtonFace);
  canvas.Fill(0, picture_y + covered_height, canvas.width, canvas.height, kButtonFace);
  canvas.Fill(0, picture_y, picture_x, covered_height, kButtonFace);
  canvas.Fill(picture_x + covered_width, picture_y, canvas.width, covered_height, kButtonFace);
  if (width > 0 && height > 0) DrawBorder(canvas, x, y, width, height);
  DrawPicture(canvas, x + kBorder, y + kBorder, inner_width, inner_height);
  DrawOutline(canvas, x + kBorder, y + kBorder, inner_width, inner_height);
  wl_surface_set_buffer_scale(n.surface, n.scale);
  wl_surface_attach(n.surface, buffer, 0, 0);
  n.buffers.Attached(buffer);
  // Where nothing but BOX's outline is new (a still desktop), only the
  // outline, where it was and where it is, is news to the compositor.
  const Shape& box = n.form->box();
  const int box_x = picture_x + Round(box.Left()), box_y = picture_y + Round(box.Top());
  const int box_width = Round(box.Width()), box_height = Round(box.Height());
  if (n.whole_damage) {
    wl_surface_damage_buffer(n.surface, 0, 0, canvas.width, canvas.height);
  } else if (n.picture_changed) {
    wl_surface_damage_buffer(n.surface, picture_x, picture_y, inner_width, inner_height);
  } else {
    DamageOutline(n.surface, last_box);
    DamageOutline(n.surface, {box_x, box_y, box_width, box_height});
  }
  last_box = {box_x, box_y, box_width, box_height};
  n.whole_damage = false;
  n.picture_changed = false;
  wl_surface_commit(n.surface);
}

}  // namespace lorvex::wayland

namespace lorvex::backend {

using wayland::Native;

Handle PictureBoxHdc(const PictureBox&) {
  wayland::EnsurePicture();
  return wayland::kViewWindow;
}

Handle PictureBoxHwnd(const PictureBox&) { return wayland::kViewWindow; }

void PictureBoxCls(PictureBox&) {
  wayland::EnsurePicture();
  Native().clear_pending = true;
}

void PictureBoxRefresh(PictureBox&) { wayland::PaintWindow(); }

void ShapeChanged(Shape&) {}

void PictureBoxChanged(PictureBox&) { wayland::EnsurePicture(); }

// Here the picture is drawn again, whole, into a window buffer at every
// tick, and the compositor copies that buffer: a picture of 512 MiB took
// 2.1 GB and a core and kept Esc from being read. 64 MiB (4096 x 4096
// pixels) is more than a 4K monitor shows each way.
PictureRoom PictureRoomOf() {
  constexpr long long kMostWaylandPictureBytes = 64LL * 1024 * 1024;
  return {kMostWaylandPictureBytes, posix::PhysicalMemory()};
}

}  // namespace lorvex::backend
