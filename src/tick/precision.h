// The keys beyond moving and clicking: R shows the pointer's position and
// its pixel's colour in the caption, C and P copy the colour and the
// position, D holds the left button for a drag until D or Space lets go.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace lorvex {

class frmMain;

struct PrecisionState {
  bool readout = false;  // Readout in the settings file at start; never written back
  bool dragging = false;
  // The pointer position VIEW's picture was last drawn around.
  bool picture_shown = false;
  api::POINTAPI shown_at;
  // What the last copy put on the clipboard, shown in the caption for a while.
  char copied[32] = {};
  std::int32_t copied_ticks_left = 0;
  // What a view key just changed (or a snapshot saved), told the same way.
  char note[160] = {};
  std::int32_t note_ticks_left = 0;
};

// Once a tick, after the move keys and before the click keys. `point` is
// where this tick's picture will be drawn around, `keyboard` the tick's key
// snapshot: a key used here is written back as up, as a click does, and so
// are Alt and Ctrl held with it (they make no click in that tick).
void PrecisionKeys(frmMain& form, api::POINTAPI point, std::uint8_t* keyboard);

// Once a tick, after the picture is drawn: the caption shows the readout of
// this tick's picture (or a copy just made, or a drag), set only when it
// changed.
void PrecisionCaption(frmMain& form);

// Lets go of the button a drag holds; the program never ends with it down.
void ReleaseHeldButton(frmMain& form);

// The caption's texts, exposed for the tests: "#RRGGBB" and "x, y".
void ColourText(api::COLORREF colour, char (&text)[32]);
void PositionText(api::POINTAPI point, char (&text)[32]);

}  // namespace lorvex
