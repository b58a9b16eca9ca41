// The mark's keys and its part of the caption. M marks the pointer's pixel.
// While a mark is set the view outlines it and the rectangle it spans with
// the pointer's pixel, the caption tells the pointer's offset from it and
// the rectangle's size, W copies that size, and S saves the rectangle of the
// screen exactly, one screen pixel a picture pixel.
#include "tick/tick.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/api.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

// Wider than the coordinates: a mark and a pointer at opposite ends of the
// 32-bit range are still measured right.
struct Measure {
  long long dx, dy;         // the pointer less the mark
  long long width, height;  // inclusive: both pixels count
};

Measure MeasureTo(const MarkState& mark, api::POINTAPI point) {
  const long long dx = static_cast<long long>(point.x) - mark.at.x;
  const long long dy = static_cast<long long>(point.y) - mark.at.y;
  return Measure{dx, dy, std::llabs(dx) + 1, std::llabs(dy) + 1};
}

void SizeText(const Measure& measure, char (&text)[32]) {
  std::snprintf(text, sizeof text, "%lld x %lld", measure.width, measure.height);
}

// M: the pointer's pixel marked, or the mark taken away when it is that pixel.
void ToggleMark(frmMain& form, api::POINTAPI point) {
  MarkState& mark = form.Mark;
  if (mark.set && mark.at.x == point.x && mark.at.y == point.y) {
    mark.set = false;
    return;
  }
  mark.set = true;
  mark.at = point;
}

void CopySize(frmMain& form, api::POINTAPI point) {
  if (!form.Mark.set) return;  // nothing measured, nothing copied
  char text[32];
  SizeText(MeasureTo(form.Mark, point), text);
  CopyText(form, text);
}

}  // namespace

void MarkKeys(frmMain& form, api::POINTAPI point, std::uint8_t* keyboard) {
  bool acted = false;
  if (Take(keyboard, api::VK_M)) {
    ToggleMark(form, point);
    acted = true;
  }
  if (Take(keyboard, api::VK_W)) {
    CopySize(form, point);
    acted = true;
  }
  // Without a mark S stays the view keys' snapshot.
  if (form.Mark.set && Take(keyboard, api::VK_S)) {
    SaveRegion(form, point);
    acted = true;
  }
  if (acted) KeysUsed(keyboard);
}

void MarkText(const frmMain& form, api::POINTAPI point, char (&text)[64]) {
  text[0] = '\0';
  if (!form.Mark.set) return;
  const Measure measure = MeasureTo(form.Mark, point);
  char size[32];
  SizeText(measure, size);
  std::snprintf(text, sizeof text, "  %lld, %lld  %s", measure.dx, measure.dy, size);
}

}  // namespace lorvex
