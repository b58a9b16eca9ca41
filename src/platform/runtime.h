// The runtime every layer leans on: checked integer arithmetic of the two
// widths the system uses, text <-> number, rounding, and the one error type.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace lorvex {

// Run-time error numbers, as the error report shows them.
enum ErrorNumber : std::int32_t {
  kInvalidProcedureCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kDeviceUnavailable = 68,  // the desktop portal or PipeWire refused or failed
  kPermissionDenied = 70,   // the user refused the portal's dialog
  kPathFileAccessError = 75,
  kInvalidPropertyValue = 380,
};

// A failure, thrown where it happens and reported by the toolkit at the
// event boundary. `what_failed` names what the user can act on.
class RuntimeError : public std::exception {
 public:
  RuntimeError(std::int32_t number, std::string description, std::string what_failed = {});

  std::int32_t number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& what_failed() const { return what_failed_; }
  // The full text of the error report, e.g.
  // `...\Lorvex.ini: [System] ViewSize = "40000" does not fit a 16-bit whole
  // number (-32768 to 32767). Overflow (run-time error 6).`
  const std::string& Report() const { return report_; }
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  std::int32_t number_;
  std::string description_;
  std::string what_failed_;
  std::string report_;
};

[[noreturn]] void RaiseOverflow(std::string what_failed = {});
[[noreturn]] void RaiseInvalidPropertyValue(std::string what_failed);
[[noreturn]] void RaisePathFileAccessError(std::string what_failed);

// Checked arithmetic: a result outside the width raises the overflow error.
std::int16_t Add16(std::int16_t a, std::int16_t b);
std::int16_t Sub16(std::int16_t a, std::int16_t b);
std::int16_t Mul16(std::int16_t a, std::int16_t b);
std::int32_t Add32(std::int32_t a, std::int32_t b);
std::int32_t Sub32(std::int32_t a, std::int32_t b);
std::int32_t Mul32(std::int32_t a, std::int32_t b);
// Integer division truncating toward zero; a zero divisor raises error 11.
std::int32_t Div32(std::int32_t a, std::int32_t b);
// A 32-bit value narrowed to 16 bits; one that does not fit overflows.
std::int16_t Narrow16(std::int32_t value);

// Text to a whole number of the given width: blanks around the number, an
// optional sign, decimal digits (leading zeros allowed). Anything else, the
// empty text included, is a type mismatch; a number that does not fit is an
// overflow. `subject` names where the text came from for the error report,
// e.g. `C:\dir\Lorvex.ini: [System] ZoomRate`; it may be empty.
std::int16_t TextToInt16(std::string_view text, std::string_view subject = {});
std::int32_t TextToInt32(std::string_view text, std::string_view subject = {});

// A number as decimal digits, with a minus sign when negative, nothing else.
std::string NumberToText(std::int64_t value);

// Single precision to an integer, to the nearest, an exact half to the even
// neighbour. Out of range (or not a number) raises the overflow error.
std::int16_t RoundToInt16(float value);
std::int32_t RoundToInt32(float value);

// A floating-point result handed back to single precision: an infinite or
// not-a-number result, or one beyond single precision, raises the overflow
// error (the invalid operations the toolkit detects).
float CheckedSingle(double value);

}  // namespace lorvex
