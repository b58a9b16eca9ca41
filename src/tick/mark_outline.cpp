// The mark's outlines in VIEW's image: a dashed line round the rectangle
// spanned by the mark and the pointer's pixel, and a dotted one round the
// mark's own block, each one pixel wide just outside the blocks it frames,
// as BOX's outline frames the pointer's block. Black and white alternate in
// both, so they show on any colour; BOX's one colour is drawn over them.
// Every other pixel of the picture stays as the stretch and the grid made it.
#include <algorithm>
#include <cstdint>

#include "platform/api.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr api::COLORREF kBlack = 0x000000;
constexpr api::COLORREF kWhite = 0xFFFFFF;

// Inclusive picture pixels; wide, since a far mark lies far outside VIEW.
struct Frame {
  long long left, top, right, bottom;
};

bool Dotted(long long x, long long y) { return (x + y) % 2 == 0; }
bool Dashed(long long x, long long y) { return (x + y) / 4 % 2 == 0; }

// Puts the frame's pixels that lie on the picture, in black where `black`
// says, else white; none inside `spared`.
template <typename Black>
void DrawFrame(api::Handle hdc, const Frame& frame, long long inner, const Frame& spared,
               Black black) {
  auto put = [&](long long x, long long y) {
    if (x < 0 || y < 0 || x >= inner || y >= inner) return;
    if (x >= spared.left && x <= spared.right && y >= spared.top && y <= spared.bottom) return;
    api::SetPixel(hdc, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                  black(x, y) ? kBlack : kWhite);
  };
  for (long long x = std::max(frame.left, 0LL); x <= std::min(frame.right, inner - 1); ++x) {
    put(x, frame.top);
    put(x, frame.bottom);
  }
  for (long long y = std::max(frame.top + 1, 0LL); y <= std::min(frame.bottom - 1, inner - 1);
       ++y) {
    put(frame.left, y);
    put(frame.right, y);
  }
}

}  // namespace

void DrawMarkOutlines(frmMain& form, api::POINTAPI point) {
  const MarkState& mark = form.Mark;
  if (!mark.set) return;
  const api::Handle hdc = form.VIEW.hDC();
  const long long zoom = form.ZoomRate;
  const long long half = form.ViewSize - 1;
  const long long blocks = 2 * half + 1;
  const long long inner = blocks * zoom;
  // The blocks of the mark and of the pointer, counted from VIEW's top-left one.
  const long long mark_x = static_cast<long long>(mark.at.x) - point.x + half;
  const long long mark_y = static_cast<long long>(mark.at.y) - point.y + half;
  // The pointer's block stays exact: the readout tells its colour.
  const Frame pointer_block{half * zoom, half * zoom, half * zoom + zoom - 1,
                            half * zoom + zoom - 1};
  const Frame rectangle{std::min(mark_x, half) * zoom - 1, std::min(mark_y, half) * zoom - 1,
                        (std::max(mark_x, half) + 1) * zoom, (std::max(mark_y, half) + 1) * zoom};
  DrawFrame(hdc, rectangle, inner, pointer_block, Dashed);
  if (mark_x < 0 || mark_y < 0 || mark_x >= blocks || mark_y >= blocks) return;
  const Frame mark_block{mark_x * zoom - 1, mark_y * zoom - 1, mark_x * zoom + zoom,
                         mark_y * zoom + zoom};
  DrawFrame(hdc, mark_block, inner, pointer_block, Dotted);
}

}  // namespace lorvex
