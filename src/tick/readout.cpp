// The caption: the program's name, then the note (what a key just did) or
// the readout (position and colour of the pointer's pixel), then a word
// while a drag holds the button. The colour is read from the picture VIEW
// shows, the one BOX frames, never from a second capture of the screen.
#include <cstdio>

#include "platform/api.h"
#include "tick/tick.h"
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
  const PrecisionState& state = form.Precision;
  char text[256];
  int length = std::snprintf(text, sizeof text, "%s", frmMain::Definition().form.Caption.c_str());
  auto append = [&](const char* part) {
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return;
    length +=
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), " %s", part);
  };
  if (form.Note.ticks_left > 0) {
    --form.Note.ticks_left;
    append(form.Note.text);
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
