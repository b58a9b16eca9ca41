// The keys that change what the view shows while Lorvex runs: + and - the
// zoom, ] and [ the size of the square, G a grid between the blocks, S a
// snapshot of the view. The changed settings are written back to the
// settings file at most once a second and when Lorvex ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace lorvex {

class frmMain;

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

// Once a tick, beside the precision keys: acts on the keys in the tick's key
// snapshot, writing each key used back as up. Returns whether one acted.
bool ViewKeys(frmMain& form, std::uint8_t* keyboard);

// After the picture is drawn into VIEW's image: the grid over it.
void DrawGrid(frmMain& form);

// At the end of a tick: the snapshot asked for, and the changed settings
// written back when a second has passed since the last write.
void AfterViewDrawn(frmMain& form);

// The caption tells `text` for about 1.5 s, as after a copy.
void TellNote(frmMain& form, const char* text);
// The same for `before`, a file's path, then `after`: the file's name is
// always kept whole, its folder shortened in the middle where the caption
// has no room for all of it. Bytes that are not UTF-8 read as U+FFFD.
void TellNote(frmMain& form, std::string_view before, std::string_view path,
              std::string_view after = {});

// snapshot.cpp: the view read in one call and saved by SavePicture.
void TakeSnapshot(frmMain& form);

// When Lorvex ends: the changed settings written back.
void SaveChangedView(frmMain& form);

// Whether the window laid out for these settings fits on a monitor of this
// size, given the frame's width and height around the client area.
bool WindowFits(std::int64_t zoom_rate, std::int64_t view_size, std::int64_t monitor_width,
                std::int64_t monitor_height, std::int64_t frame_width, std::int64_t frame_height);

}  // namespace lorvex
