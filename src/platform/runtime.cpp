// Checked arithmetic, text <-> number and rounding, raising the toolkit's
// run-time errors with a report that says what failed and what is accepted.
#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>

namespace lorvex {
namespace {

// Maps an error number to the fixed description shown in the report; any number without a case
// here, kDeviceUnavailable and kPermissionDenied included, gets the generic application-defined
// text.
std::string Describe(std::int32_t number) {
  switch (number) {
    case kInvalidProcedureCall:
      return "Invalid procedure call or argument";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case kDivisionByZero:
      return "Division by zero";
    case kTypeMismatch:
      return "Type mismatch";
    case kPathFileAccessError:
      return "Path/File access error";
    case kInvalidPropertyValue:
      return "Invalid property value";
    default:
      return "Application-defined or object-defined error";
  }
}

// One width of whole number: its bounds and the words the reports use.
struct Width {
  std::int64_t min;
  std::int64_t max;
  const char* name;
};
// Bounds are kept in 64 bits so one Width serves both sizes; Range(k16) yields "(-32768 to
// 32767)".
constexpr Width k16{std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max(), "16-bit"};
constexpr Width k32{std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), "32-bit"};

std::string Range(const Width& width) {
  return "(" + NumberToText(width.min) + " to " + NumberToText(width.max) + ")";
}

// For example "40000" and k16 give "40000 does not fit a 16-bit whole number (-32768 to 32767)".
std::string DoesNotFit(const std::string& what, const Width& width) {
  return what + " does not fit a " + width.name + " whole number " + Range(width);
}

// Returns the value unchanged when it lies inside the width, so callers can cast it straight down;
// otherwise raises overflow.
std::int64_t CheckFits(std::int64_t value, const Width& width, const std::string& what) {
  if (value < width.min || value > width.max) RaiseOverflow(DoesNotFit(what, width));
  return value;
}

// The operand text is built on every call, before the range is checked.
std::int64_t CheckedResult(std::int64_t a, const char* op, std::int64_t b, std::int64_t result,
                           const Width& width) {
  return CheckFits(result, width, NumberToText(a) + " " + op + " " + NumberToText(b));
}

// Only space and tab are blanks; a newline or other whitespace makes the text not a whole number.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// With an empty subject only the quoted text is reported, e.g. "\"abc\""; otherwise e.g. ZoomRate
// = "abc".
std::string Subject(std::string_view subject, std::string_view text) {
  std::string quoted = "\"" + std::string(text) + "\"";
  if (subject.empty()) return quoted;
  return std::string(subject) + " = " + quoted;
}

// Blanks, an optional sign, decimal digits. The magnitude saturates just
// above the 32-bit range, so a long run of digits cannot wrap.
std::int64_t ParseWhole(std::string_view text, std::string_view subject, const Width& width) {
  std::string_view digits = TrimBlanks(text);
  bool negative = false;
  // Only one sign is taken: "+-5" leaves "-5", whose '-' is not a digit, so it is a type mismatch;
  // a lone "-" leaves nothing and is a mismatch too.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // 2^40 lies outside both widths, so a saturated value always fails the range check, and
  // magnitude * 10 + 9 stays far inside 64 bits.
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  bool whole = !digits.empty();
  for (char c : digits) {
    if (c < '0' || c > '9') {
      whole = false;
      break;
    }
    magnitude = std::min(magnitude * 10 + (c - '0'), kSaturated);
  }
  // The report quotes the text as given, blanks included, not the trimmed digits.
  if (!whole) {
    throw RuntimeError(kTypeMismatch, Describe(kTypeMismatch),
                       Subject(subject, text) + " is not a whole number " + Range(width));
  }
  // "-32768" fits k16 exactly; "-0" gives 0.
  const std::int64_t value = negative ? -magnitude : magnitude;
  // The report's text is made only on failure: the value may be long.
  if (value < width.min || value > width.max)
    RaiseOverflow(DoesNotFit(Subject(subject, text), width));
  return value;
}

std::string FloatText(double value) {
  char text[32];
  // Nine significant digits tell any two floats apart, e.g. 0.1f prints as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Round half to even, done by hand so it does not hang on the rounding mode.
// The report's text is made only on failure: a tick rounds several values
// and must not allocate.
std::int64_t RoundHalfEven(float value, const Width& width) {
  // The report's wording is built only when a raise needs it.
  const auto what = [value] { return "the value " + FloatText(value); };
  const double number = value;
  // NaN and both infinities are refused before floor, which could not order them against the
  // bounds.
  if (!std::isfinite(number)) RaiseOverflow(DoesNotFit(what(), width));
  const double lower = std::floor(number);
  const double fraction = number - lower;
  double rounded = lower + 1;
  // A fraction above one half rounds up and a tie goes to the even neighbour: 2.5 gives 2 and 3.5
  // gives 4; for -2.5, lower is -3, fmod gives -1, so the result is -2.
  if (fraction < 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) == 0)) rounded = lower;
  // The bounds are compared after rounding: 32767.4 gives 32767 and fits, while 32767.5 gives
  // 32768 and overflows k16.
  if (rounded < static_cast<double>(width.min) || rounded > static_cast<double>(width.max)) {
    RaiseOverflow(DoesNotFit(what(), width));
  }
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

RuntimeError::RuntimeError(std::int32_t number, std::string description, std::string what_failed)
    : number_(number), description_(std::move(description)), what_failed_(std::move(what_failed)) {
  const std::string tail = description_ + " (run-time error " + NumberToText(number_) + ").";
  // With nothing named the report is only the tail, e.g. "Overflow (run-time error 6)."; otherwise
  // "<what failed>. Overflow (run-time error 6)."
  report_ = what_failed_.empty() ? tail : what_failed_ + ". " + tail;
}

void RaiseOverflow(std::string what_failed) {
  throw RuntimeError(kOverflow, Describe(kOverflow), std::move(what_failed));
}

void RaiseInvalidPropertyValue(std::string what_failed) {
  throw RuntimeError(kInvalidPropertyValue, Describe(kInvalidPropertyValue),
                     std::move(what_failed));
}

void RaisePathFileAccessError(std::string what_failed) {
  throw RuntimeError(kPathFileAccessError, Describe(kPathFileAccessError), std::move(what_failed));
}

namespace {

// a op b, worked out in 64 bits and checked against T's width.
template <typename T, typename Op>
T Checked(T a, const char* op, T b, Op apply) {
  // The width is picked by size alone: a 2-byte T is checked against k16, any other T against k32.
  const Width& width = sizeof(T) == sizeof(std::int16_t) ? k16 : k32;
  // Both operands are widened before applying the operation, so no 32-bit sum or product can wrap;
  // Add16(30000, 5000) computes 35000 and raises "30000 + 5000 does not fit a 16-bit whole
  // number".
  return static_cast<T>(CheckedResult(a, op, b, apply(std::int64_t{a}, std::int64_t{b}), width));
}

}  // namespace

std::int16_t Add16(std::int16_t a, std::int16_t b) { return Checked(a, "+", b, std::plus<>()); }
std::int16_t Sub16(std::int16_t a, std::int16_t b) { return Checked(a, "-", b, std::minus<>()); }
std::int16_t Mul16(std::int16_t a, std::int16_t b) {
  return Checked(a, "*", b, std::multiplies<>());
}
std::int32_t Add32(std::int32_t a, std::int32_t b) { return Checked(a, "+", b, std::plus<>()); }
std::int32_t Sub32(std::int32_t a, std::int32_t b) { return Checked(a, "-", b, std::minus<>()); }
std::int32_t Mul32(std::int32_t a, std::int32_t b) {
  return Checked(a, "*", b, std::multiplies<>());
}

std::int32_t Div32(std::int32_t a, std::int32_t b) {
  // The zero check must come before the 64-bit division, which would otherwise be undefined; the
  // division then truncates toward zero, e.g. -7 / 2 gives -3.
  if (b == 0) {
    throw RuntimeError(kDivisionByZero, Describe(kDivisionByZero), NumberToText(a) + " / 0");
  }
  // Only the smallest value divided by -1 leaves the range.
  return static_cast<std::int32_t>(CheckedResult(a, "/", b, std::int64_t{a} / b, k32));
}

std::int16_t Narrow16(std::int32_t value) {
  return static_cast<std::int16_t>(CheckFits(value, k16, NumberToText(value)));
}

std::int16_t TextToInt16(std::string_view text, std::string_view subject) {
  return static_cast<std::int16_t>(ParseWhole(text, subject, k16));
}

std::int32_t TextToInt32(std::string_view text, std::string_view subject) {
  return static_cast<std::int32_t>(ParseWhole(text, subject, k32));
}

std::string NumberToText(std::int64_t value) { return std::to_string(value); }

std::int16_t RoundToInt16(float value) {
  return static_cast<std::int16_t>(RoundHalfEven(value, k16));
}

std::int32_t RoundToInt32(float value) {
  return static_cast<std::int32_t>(RoundHalfEven(value, k32));
}

float CheckedSingle(double value) {
  // Only the magnitude's upper end is checked: a value too small for single precision becomes zero
  // or subnormal without any error.
  if (!std::isfinite(value) ||
      std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    RaiseOverflow("the floating-point result " + FloatText(value) +
                  " is not a finite single-precision number");
  }
  return static_cast<float>(value);
}

}  // namespace lorvex
