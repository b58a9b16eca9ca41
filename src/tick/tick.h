// The steps of the tick and the parts they are made of, one file each.
// TMC_Timer calls the steps, each once and in this order; nothing else
// calls a step.
//
// The keys beyond moving and clicking are read from the tick's key snapshot
// like the click keys: a key acts in the tick in which it is first seen
// down, then is written back as up, so a held key acts again only when the
// keyboard repeats it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api.h"

namespace lorvex {

class frmMain;

// --- The steps, in the tick's order. ---

// mark.cpp, after the move keys: M marks the pointer's pixel, W copies the
// size of the rectangle between the mark and the pointer, S while a mark is
// set saves that rectangle (S without a mark is the view keys' snapshot).
void MarkKeys(frmMain& form, api::POINTAPI point, std::uint8_t* keyboard);

// precision_keys.cpp: R shows the pointer's position and its pixel's colour
// in the caption, C and P copy the colour and the position, D holds the left
// button for a drag until D or Space lets go.
void PrecisionKeys(frmMain& form, api::POINTAPI point, std::uint8_t* keyboard);

// view_keys.cpp: + and - the zoom, ] and [ the size of the square, G a grid
// between the blocks, S a snapshot of the view (taken after the drawing).
void ViewKeys(frmMain& form, std::uint8_t* keyboard);

// view_keys.cpp, after the picture is stretched into VIEW's image: the grid
// over it.
void DrawGrid(frmMain& form);

// mark_outline.cpp, after the grid: the rectangle's outline and the mark's,
// drawn into VIEW's image around `point`.
void DrawMarkOutlines(frmMain& form, api::POINTAPI point);

// snapshot.cpp, after the view is drawn: when S asked for one, the view read
// in one call and saved by SavePicture.
void TakeSnapshot(frmMain& form);

// picture_save.cpp: each save that ended since, put on the clipboard (which
// belongs to the window's thread) and told in the caption.
void FinishSaves();

// readout.cpp, last: the caption for the readout, the note, the mark and a
// drag, set only when it differs from the one shown.
void ShowCaption(frmMain& form);

// --- The parts. ---

// precision_keys.cpp: takes the key if the tick's snapshot has it down, so
// that it reads up from now on; whether it was down. Every key that acts
// once a press is read through it.
bool Take(std::uint8_t* keyboard, std::int32_t key);
// precision_keys.cpp: after a key of the mark, precision or view keys has
// acted: Alt and Ctrl held with it are taken too (they make no click in that
// tick), and the snapshot is written back.
void KeysUsed(std::uint8_t* keyboard);

// readout.cpp: the caption's texts, "#RRGGBB" and "x, y".
void ColourText(api::COLORREF colour, char (&text)[32]);
void PositionText(api::POINTAPI point, char (&text)[32]);
// readout.cpp: the colour of the pixel BOX frames in the picture VIEW shows.
api::COLORREF ColourInBox(const frmMain& form);

// copy.cpp: "#RRGGBB" or "x, y" to the clipboard, as text.
void CopyColour(frmMain& form);
void CopyPosition(frmMain& form);
// copy.cpp: any such text (ASCII) to the clipboard, told in the caption.
void CopyText(frmMain& form, const char (&text)[32]);

// mark.cpp: the caption's part while a mark is set, measured to `point`: two
// spaces, the offset, two spaces, the size ("  12, -3  13 x 4"); empty
// without a mark.
void MarkText(const frmMain& form, api::POINTAPI point, char (&text)[64]);

// region.cpp: the rectangle between the mark and `point`, cut to the
// desktop, read from the screen and saved as the view's snapshot is (file,
// clipboard, caption); one larger than a picture may be is refused with a
// note, and nothing is written.
void SaveRegion(frmMain& form, api::POINTAPI point);

// view_keys.cpp: whether the window laid out for these settings fits on a
// monitor of this size, given the frame's width and height around the
// client area.
bool WindowFits(std::int64_t zoom_rate, std::int64_t view_size, std::int64_t monitor_width,
                std::int64_t monitor_height, std::int64_t frame_width, std::int64_t frame_height);

// picture_save.cpp: a picture saved as the snapshot key saves the view: a
// PNG file in the user's pictures folder under the next free name, and an
// image on the clipboard. The encoding and the writing are done off the
// tick, so the keys act meanwhile; a part that fails costs only that part,
// and the caption and standard error say which.
struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row from the top
};

// Starts saving `picture`; FinishSaves tells of it once it is written.
// `what` names it in the reports ("snapshot", "region"), and the caption
// says `saved_as` and the file's path once it is saved.
void SavePicture(frmMain& form, Picture picture, const std::string& what = "snapshot",
                 const std::string& saved_as = "saved ");

}  // namespace lorvex
