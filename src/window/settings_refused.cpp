// The report of a start that fails on its settings: which settings, their
// text as the file holds it, the file, and what would be accepted.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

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

bool frmMain::LaysOut(std::int16_t zoom_rate, std::int16_t view_size) {
  const std::pair<std::int16_t, std::int16_t> read{ZoomRate, ViewSize};
  ZoomRate = zoom_rate;
  ViewSize = view_size;
  bool fits = true;
  try {
    LayOut();
  } catch (const RuntimeError&) {
    fits = false;
  }
  ZoomRate = read.first;
  ViewSize = read.second;
  return fits;
}

void frmMain::RaiseLayoutRefused(const RuntimeError& error) {
  const std::int16_t zoom_rate = ZoomRate, view_size = ViewSize;
  // ZoomRate 0 fits every ViewSize that fits at all, and ViewSize 1 every
  // ZoomRate that does.
  const std::optional<Range> zoom_rates =
      AcceptedRange(0, [&](std::int16_t z) { return LaysOut(z, view_size); });
  const std::optional<Range> view_sizes =
      AcceptedRange(1, [&](std::int16_t v) { return LaysOut(zoom_rate, v); });
  throw RuntimeError(error.number(), error.description(),
                     IniFile + ": [System] ZoomRate = " + Quoted(SettingText("ZoomRate")) +
                         " and ViewSize = " + Quoted(SettingText("ViewSize")) +
                         " give a window that cannot be laid out (" + error.what_failed() + "); " +
                         Accepted("ViewSize", view_size, "ZoomRate", zoom_rates) + ", and " +
                         Accepted("ZoomRate", zoom_rate, "ViewSize", view_sizes));
}

void frmMain::RaiseIntervalRefused(const RuntimeError& error) {
  throw RuntimeError(error.number(), error.description(),
                     IniFile + ": [System] IntervalTime = " + Quoted(SettingText("IntervalTime")) +
                         " is refused: the timer interval must be 1 millisecond or more "
                         "(IntervalTime 1 to 2147483647)");
}

}  // namespace lorvex
