/*
 * Judges whether a picture of 4-byte pixels fits within a side limit, a backend's byte limit and
 * half the machine's memory, and raises the out-of-memory run-time error for one that does not.
 */
#include "platform/picture_rule.h"

#include "platform/runtime.h"

namespace lorvex {

bool PictureFits(long long width, long long height, const PictureRoom& room) {
  if (width <= 0 || height <= 0) return true;
  if (width > kMostPictureSide || height > kMostPictureSide) return false;
  // Both sides are at most 32767 here, so the product stays near 4.3e9 and cannot overflow.
  const long long bytes = width * height * 4;
  if (bytes > room.most_bytes) return false;
  // A memory of 0 (unknown) skips this test; with 8 GiB a picture may take up to 4 GiB.
  return room.memory_bytes <= 0 || bytes <= room.memory_bytes / 2;
}

void RaisePictureTooLarge(const std::string& what, long long width, long long height,
                          const std::string& holder) {
  throw RuntimeError(kOutOfMemory, "Out of memory",
                     what + " of " + NumberToText(width) + " x " + NumberToText(height) +
                         " pixels is more than " + holder + " can hold");
}

}  // namespace lorvex
