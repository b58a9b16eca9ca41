// M marks the pointer's pixel. While a mark is set the view outlines it and
// the rectangle it spans with the pointer's pixel, the caption tells the
// pointer's offset from it and the rectangle's size, W copies that size, and
// S saves the rectangle of the screen exactly, one screen pixel a picture
// pixel. The mark lives only while Lorvex runs.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace lorvex {

class frmMain;

struct MarkState {
  bool set = false;
  api::POINTAPI at;  // the marked pixel, in the pixels the keys move by
};

// Once a tick, after the move keys and before the precision keys, with the
// tick's pointer and key snapshot: M, W, and S while a mark is set (S without
// a mark is the view's snapshot, left to the view keys). A key used here is
// written back as up, and so are Alt and Ctrl held with it (no click).
void MarkKeys(frmMain& form, api::POINTAPI point, std::uint8_t* keyboard);

// After the grid, before VIEW is shown: the rectangle's outline and the
// mark's, drawn into VIEW's image around `point`.
void DrawMarkOutlines(frmMain& form, api::POINTAPI point);

// The caption's part while a mark is set, measured to `point`: two spaces,
// the offset, two spaces, the size ("  12, -3  13 x 4"); empty without a mark.
void MarkText(const frmMain& form, api::POINTAPI point, char (&text)[64]);

// region.cpp: the rectangle between the mark and `point`, cut to the
// desktop, read from the screen and saved as the view's snapshot is (file,
// clipboard, caption); one larger than a picture may be is refused with a
// note, and nothing is written.
void SaveRegion(frmMain& form, api::POINTAPI point);

}  // namespace lorvex
