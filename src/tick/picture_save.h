// A picture saved as the snapshot key saves the view: a PNG file in the
// user's pictures folder under the next free name, and an image on the
// clipboard. The encoding and the writing are done off the tick, so the keys
// act meanwhile; a part that fails costs only that part, and the caption and
// standard error say which.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lorvex {

class frmMain;

struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row from the top
};

// Starts saving `picture`; FinishSaves tells of it once it is written.
// `what` names it in the reports ("snapshot", "region"), and the caption
// says `saved_as` and the file's path once it is saved.
void SavePicture(frmMain& form, Picture picture, const std::string& what = "snapshot",
                 const std::string& saved_as = "saved ");

// Once a tick: each save that ended since, put on the clipboard (which
// belongs to the window's thread) and told in the caption.
void FinishSaves();

}  // namespace lorvex
