// The parts the precision keys are made of, one file each.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace lorvex {

class frmMain;

// precision_keys.cpp: takes the key if the tick's snapshot has it down, so
// that it reads up from now on; whether it was down. Every key that acts
// once a press is read through it.
bool Take(std::uint8_t* keyboard, std::int32_t key);

// How long the caption tells of a copy or a change.
constexpr std::int32_t kCopiedShownMilliseconds = 1500;

// readout.cpp: the colour of the pixel BOX frames in the picture VIEW shows.
api::COLORREF ColourInBox(const frmMain& form);
// readout.cpp: the caption for the readout, a copy and a drag, set only when
// it differs from the one shown.
void ShowCaption(frmMain& form);
// copy.cpp: "#RRGGBB" or "x, y" to the clipboard, as text.
void CopyColour(frmMain& form);
void CopyPosition(frmMain& form);
// copy.cpp: any such text (ASCII) to the clipboard, told in the caption.
void CopyText(frmMain& form, const char (&text)[32]);

}  // namespace lorvex
