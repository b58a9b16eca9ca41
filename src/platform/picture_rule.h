// How large a picture (VIEW's inner image) a backend takes: one rule for
// every backend, each saying only how much it can carry and how much memory
// the machine has. A picture larger than any screen shows nothing more and
// would only exhaust memory or stall the tick: it is refused at start as
// out of memory, with the layout's report.
#pragma once

#include <string>

namespace lorvex {

// The widest a window system addresses (16-bit signed coordinates).
inline constexpr long long kMostPictureSide = 32767;
// What the backends that keep the picture once take (X11, Windows).
inline constexpr long long kMostPictureBytes = 512LL * 1024 * 1024;

struct PictureRoom {
  long long most_bytes = kMostPictureBytes;  // the backend's largest picture
  long long memory_bytes = 0;                // the machine's memory; 0 when unknown
};

// A picture of width x height pixels (4 bytes each): no side beyond
// kMostPictureSide, at most room.most_bytes, and at most half the memory.
// An empty picture always fits.
bool PictureFits(long long width, long long height, const PictureRoom& room);

// Out of memory (run-time error 7): "<what> of W x H pixels is more than
// <holder> can hold".
[[noreturn]] void RaisePictureTooLarge(const std::string& what, long long width, long long height,
                                       const std::string& holder);

}  // namespace lorvex
