// The state the form keeps between ticks for the keys beyond moving and
// clicking, and the caption's passing note. The tick reads and changes it;
// the settings layer fills the settings' part at start.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace lorvex {

// The readout and drag keys.
struct PrecisionState {
  bool readout = false;  // Readout in the settings file at start; never written back
  bool dragging = false;
  // The pointer position VIEW's picture was last drawn around.
  bool picture_shown = false;
  api::POINTAPI shown_at;
};

// The zoom, view size, grid and snapshot keys.
struct ViewKeysState {
  bool grid = false;          // Grid in the settings file at start
  bool grid_pressed = false;  // Grid is written back only once G has been pressed
  // What the settings file holds, as written at start or since.
  std::int16_t saved_zoom_rate = 0;
  std::int16_t saved_view_size = 0;
  bool saved_grid = false;
  // Milliseconds of ticks since the last write-back, up to a second.
  std::int32_t since_saved = 1000;
  // A failed write-back has been told; told again after one that succeeds.
  bool save_failure_told = false;
  bool snapshot_asked = false;
};

// The mark; it lives only while Lorvex runs.
struct MarkState {
  bool set = false;
  api::POINTAPI at;  // the marked pixel, in the pixels the keys move by
};

// What a key just did (a copy, a change, a save), told in the caption for a
// moment in place of the readout.
struct NoteState {
  char text[160] = {};
  std::int32_t ticks_left = 0;
};

}  // namespace lorvex
