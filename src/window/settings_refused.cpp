// The report of a start that fails on its settings: which settings, their
// text as the file holds it, the file, and what would be accepted.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/picture_rule.h"
#include "platform/runtime.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr std::int16_t kLeast = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kMost = std::numeric_limits<std::int16_t>::max();

struct Range {
  std::int16_t least;
  std::int16_t most;
};

// The accepted values form one run of whole numbers (every limit is a
// straight line in either setting), so from one accepted value `inside`
// both ends are found by halving.
template <typename Fits>
std::optional<Range> AcceptedRange(std::int16_t inside, Fits fits) {
  if (!fits(inside)) return std::nullopt;
  std::int32_t good = inside, bad = std::int32_t{kMost} + 1;
  while (bad - good > 1) {
    const std::int32_t middle = good + (bad - good) / 2;
    (fits(static_cast<std::int16_t>(middle)) ? good : bad) = middle;
  }
  const auto most = static_cast<std::int16_t>(good);
  good = inside;
  bad = std::int32_t{kLeast} - 1;
  while (good - bad > 1) {
    const std::int32_t middle = good - (good - bad) / 2;
    (fits(static_cast<std::int16_t>(middle)) ? good : bad) = middle;
  }
  return Range{static_cast<std::int16_t>(good), most};
}

bool Fits16(std::int64_t value) { return value >= kLeast && value <= kMost; }

// Whether Form_Load's layout takes these two settings: its 16-bit steps
// without overflow, no negative size, and a picture the backend takes (the
// rule of picture_rule.h). Worked out, not tried: trying would make the
// backend build every picture.
bool LaysOut(std::int64_t zoom_rate, std::int64_t view_size, const PictureRoom& room) {
  const std::int64_t box = zoom_rate + 2;
  if (!Fits16(box) || box < 0) return false;
  const std::int64_t left = view_size - 1;
  if (!Fits16(left) || !Fits16(left * zoom_rate) || !Fits16(left * zoom_rate - 1)) return false;
  const std::int64_t across = view_size * 2;
  if (!Fits16(across) || !Fits16(across - 1) || !Fits16((across - 1) * zoom_rate)) return false;
  const std::int64_t view = (across - 1) * zoom_rate + 4;
  if (!Fits16(view) || view < 0) return false;
  const std::int64_t inner = view - 4;
  return PictureFits(inner, inner, room);
}

}  // namespace

bool LaysOut(std::int64_t zoom_rate, std::int64_t view_size) {
  return LaysOut(zoom_rate, view_size, backend::PictureRoomOf());
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "with ViewSize 16, ZoomRate may be 0 to 1056"
std::string Accepted(const char* given, std::int16_t value, const char* other,
                     const std::optional<Range>& range) {
  const std::string with = std::string("with ") + given + " " + NumberToText(value) + ", ";
  if (!range) return with + "no " + other + " fits";
  return with + other + " may be " + NumberToText(range->least) + " to " +
         NumberToText(range->most);
}

}  // namespace

void frmMain::RaiseLayoutRefused(const RuntimeError& error) {
  const std::int16_t zoom_rate = ZoomRate, view_size = ViewSize;
  const PictureRoom room = backend::PictureRoomOf();
  // ZoomRate 0 fits every ViewSize that fits at all, and ViewSize 1 every
  // ZoomRate that does.
  const std::optional<Range> zoom_rates =
      AcceptedRange(0, [&](std::int16_t z) { return LaysOut(z, view_size, room); });
  const std::optional<Range> view_sizes =
      AcceptedRange(1, [&](std::int16_t v) { return LaysOut(zoom_rate, v, room); });
  throw RuntimeError(error.number(), error.description(),
                     SettingSubject("ZoomRate") + " = " + Quoted(SettingText("ZoomRate")) +
                         " and ViewSize = " + Quoted(SettingText("ViewSize")) +
                         " give a window that cannot be laid out (" + error.what_failed() + "); " +
                         Accepted("ViewSize", view_size, "ZoomRate", zoom_rates) + ", and " +
                         Accepted("ZoomRate", zoom_rate, "ViewSize", view_sizes));
}

void frmMain::RaiseIntervalRefused(const RuntimeError& error) {
  throw RuntimeError(error.number(), error.description(),
                     SettingSubject("IntervalTime") + " = " + Quoted(SettingText("IntervalTime")) +
                         " is refused: the timer interval must be 1 millisecond or more "
                         "(IntervalTime 1 to 2147483647)");
}

}  // namespace lorvex
