// The caption: the program's name, then the readout (position and colour of
// the pointer's pixel) or what a copy just put on the clipboard, then a word
// while a drag holds the button. The colour is read from the picture VIEW
// shows, the one BOX frames, never from a second capture of the screen.
#include <cstdio>

#include "platform/api.h"
#include "tick/mark.h"
#include "tick/precision.h"
#include "tick/precision_parts.h"
#include "window/frmMain.h"

namespace lorvex {

void ColourText(api::COLORREF colour, char (&text)[32]) {
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFFu, (colour >> 8) & 0xFFu,
                (colour >> 16) & 0xFFu);
}

void PositionText(api::POINTAPI point, char (&text)[32]) {
  std::snprintf(text, sizeof text, "%d, %d", static_cast<int>(point.x), static_cast<int>(point.y));
}

api::COLORREF ColourInBox(const frmMain& form) {
  // The middle of the block BOX frames: one screen pixel, magnified.
  const float x = form.BOX.Left() + form.BOX.Width() / 2;
  const float y = form.BOX.Top() + form.BOX.Height() / 2;
  return api::GetPixel(form.VIEW.hDC(), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

void ShowCaption(frmMain& form) {
  PrecisionState& state = form.Precision;
  char text[256];
  int length = std::snprintf(text, sizeof text, "%s", frmMain::Definition().form.Caption.c_str());
  auto append = [&](const char* part) {
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return;
    length +=
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), " %s", part);
  };
  if (state.note_ticks_left > 0) {
    --state.note_ticks_left;
    append(state.note);
  } else if (state.copied_ticks_left > 0) {
    --state.copied_ticks_left;
    append("copied");
    append(state.copied);
  } else if (state.picture_shown) {
    if (state.readout) {
      char position[32];
      char colour[32];
      PositionText(state.shown_at, position);
      ColourText(ColourInBox(form), colour);
      append(position);
      append(colour);
    }
    char mark[64];
    MarkText(form, state.shown_at, mark);
    if (mark[0] != '\0') append(mark + 1);  // its own two spaces in front
  }
  if (state.dragging) append("(dragging)");
  form.SetCaption(text);
}

}  // namespace lorvex
