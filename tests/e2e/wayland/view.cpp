/*
 * Finds, in screenshots of one screen, the picture that the program under test shows of the
 * desktop around the pointer, and checks that picture and its centre outline. Locate sets window_
 * and origin_, which DifferenceFromDesktop, WaitForDesktop and OutlineColour then read as the
 * picture's top-left pixel on the screen. Every wait takes a fresh screen_.Shot() inside WaitFor
 * and skips empty screenshots.
 */
#include "view.h"

#include <set>

#include "../harness.h"

namespace lorvex::e2e::wayland {

// The bounding box of the pixels that differ from the desktop pattern; an empty Area when none
// differ, since right stays -1.
Area OverPattern(const Image& image) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == PatternAt(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

bool View::Locate(Point pointer, std::string& why, const std::string& failure_shot) {
  // The desktop point that the picture's top-left block should show, layout_.half() up and left of
  // the pointer; when that point is off the desktop, the block is expected to be black (0).
  const int corner_x = pointer.x - layout_.half(), corner_y = pointer.y - layout_.half();
  Image image;
  const bool found = WaitFor([&] {
    image = screen_.Shot();
    if (image.pixels.empty()) return false;
    window_ = OverPattern(image);
    const bool corner_on_desktop =
        corner_x >= 0 && corner_y >= 0 && corner_x < image.width && corner_y < image.height;
    const std::uint32_t colour = corner_on_desktop ? PatternAt(corner_x, corner_y) : 0;
    // The top-left block: its colour, with another colour left of it and above it.
    for (int y = window_.y + 1; y < window_.y + window_.height; ++y) {
      for (int x = window_.x + 1; x < window_.x + window_.width; ++x) {
        if (image.at(x, y) != colour || image.at(x - 1, y) == colour ||
            image.at(x, y - 1) == colour) {
          continue;
        }
        origin_ = {x, y};
        if (DifferenceFromDesktop(image, pointer).empty()) return true;
      }
    }
    return false;
  });
  if (found) return true;
  // An empty image means no screenshot arrived at all, so there is nothing to save.
  if (image.pixels.empty()) {
    why = "the harness got no screenshot";
    return false;
  }
  image.Save(failure_shot);
  // Counts the black pixels of the last covered area, for the failure message.
  int black = 0;
  for (int y = window_.y; y < window_.y + window_.height; ++y) {
    for (int x = window_.x; x < window_.x + window_.width; ++x) black += image.at(x, y) == 0;
  }
  why = "no picture of the desktop around " + std::to_string(pointer.x) + "," +
        std::to_string(pointer.y) + " on the screen; what covers the pattern is " +
        std::to_string(window_.width) + "x" + std::to_string(window_.height) + " at " +
        std::to_string(window_.x) + "," + std::to_string(window_.y) + ", " + std::to_string(black) +
        " of its pixels black";
  return false;
}

std::string View::DifferenceFromDesktop(const Image& image, Point pointer,
                                        std::optional<Point> mark) const {
  const int inner = layout_.inner();
  // The picture spans inner() pixels from origin_ each way, so this check keeps the offset
  // accessor inside the image.
  if (origin_.x + inner > image.width || origin_.y + inner > image.height) {
    return "the picture is not wholly on the screen";
  }
  return PictureDifference(
      layout_, {pointer.x, pointer.y}, image.width, image.height,
      [&](int x, int y) { return image.at(origin_.x + x, origin_.y + y); }, false, mark);
}

std::string View::WaitForDesktop(Point pointer, std::optional<Point> mark) {
  // Returned when no screenshot ever arrives; otherwise the last difference is returned, which is
  // empty on success.
  std::string difference = "no screenshot";
  WaitFor([&] {
    const Image image = screen_.Shot();
    if (image.pixels.empty()) return false;
    difference = DifferenceFromDesktop(image, pointer, mark);
    return difference.empty();
  });
  return difference;
}

std::optional<std::uint32_t> View::OutlineColour(const Image& image) const {
  // A one-pixel square ring just outside the zoomed centre cell: with half 5 and zoom 4, the cell
  // is pixels 20..23 and the ring is 19..24 on each side.
  const int low = layout_.half() * layout_.zoom - 1;
  const int high = low + layout_.zoom + 1;
  // high is read inclusively, hence >=.
  if (origin_.x + high >= image.width || origin_.y + high >= image.height) return std::nullopt;
  const std::uint32_t colour = image.at(origin_.x + low, origin_.y + low);
  for (int i = low; i <= high; ++i) {
    for (const auto& [x, y] :
         {std::pair{i, low}, std::pair{i, high}, std::pair{low, i}, std::pair{high, i}}) {
      if (image.at(origin_.x + x, origin_.y + y) != colour) return std::nullopt;
    }
  }
  return colour;
}

namespace {

// Counts the outline's changes of colour over screenshots until there are
// `ticks`, or, when `covered` is given, until a screenshot lacks the outline.
bool CountTicks(Screen& screen, const View& view, int ticks, bool* covered) {
  std::optional<std::uint32_t> last;
  // Starts at -1 so the first outline seen sets the colour without counting; ticks 2 therefore
  // needs three successive colours.
  int changes = -1;
  return WaitFor([&] {
    const Image image = screen.Shot();
    if (image.pixels.empty()) return false;
    const std::optional<std::uint32_t> colour = view.OutlineColour(image);
    // A missing outline ends the wait only when covered is given; otherwise such screenshots are
    // skipped.
    if (!colour && covered) {
      *covered = true;
      return true;
    }
    if (colour && colour != last) {
      ++changes;
      last = colour;
    }
    return changes >= ticks;
  });
}

}  // namespace

bool View::WaitForTicks(int ticks) { return CountTicks(screen_, *this, ticks, nullptr); }

View::Ticks View::WaitForTicksWhileShown(int ticks) {
  bool covered = false;
  // A timeout gives kTooFew even if some ticks were counted.
  if (!CountTicks(screen_, *this, ticks, &covered)) return Ticks::kTooFew;
  return covered ? Ticks::kCovered : Ticks::kCounted;
}

}  // namespace lorvex::e2e::wayland
