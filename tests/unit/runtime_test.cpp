// The runtime: text to whole numbers of both widths, the error reports,
// round-half-even and checked arithmetic at the edges.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "form_fixture.h"

namespace lorvex::testing {
namespace {

// Runs `action` and gives the error it raised; fails the test if none.
RuntimeError Raised(const std::function<void()>& action) {
  // Only a RuntimeError is caught; any other exception leaves the test through gtest.
  try {
    action();
  } catch (const RuntimeError& error) {
    return error;
  }
  // No error was raised: the failure is recorded without stopping the test, and error number 0 is
  // returned so the caller's comparison fails too.
  ADD_FAILURE() << "no run-time error raised";
  return RuntimeError(0, "none");
}

struct TextCase {
  const char* name;
  std::string text;
  std::int64_t value16;  // or the error number when error16
  bool error16;
  // Like value16: the expected value, or the error number when error32 is set.
  std::int64_t value32;
  bool error32;
};

// Names for the error flags, so each table row reads as a value and its outcome.
constexpr bool kOk = false;
constexpr bool kError = true;

// "32768" overflows 16 bits but fits 32; "ManyLeadingZeros" shows that range depends on the value,
// not the digit count. "99999x" is a type mismatch, not an overflow, so the form of the whole text
// is checked before its range. Spaces and tabs around the number are dropped, but a line end is
// not.
const TextCase kTextCases[] = {
    {"Zero", "0", 0, kOk, 0, kOk},
    {"Plain", "100", 100, kOk, 100, kOk},
    {"Negative", "-5", -5, kOk, -5, kOk},
    {"NegativeZero", "-0", 0, kOk, 0, kOk},
    {"PlusSign", "+7", 7, kOk, 7, kOk},
    {"LeadingZeros", "008", 8, kOk, 8, kOk},
    {"ManyLeadingZeros", "00000000000000000000000000032767", 32767, kOk, 32767, kOk},
    {"BlanksAround", " \t 42\t ", 42, kOk, 42, kOk},
    {"Max16", "32767", 32767, kOk, 32767, kOk},
    {"Min16", "-32768", -32768, kOk, -32768, kOk},
    {"Above16", "32768", kOverflow, kError, 32768, kOk},
    {"Below16", "-32769", kOverflow, kError, -32769, kOk},
    {"Forty000", "40000", kOverflow, kError, 40000, kOk},
    {"Max32", "2147483647", kOverflow, kError, 2147483647, kOk},
    {"Min32", "-2147483648", kOverflow, kError, -2147483648LL, kOk},
    {"Above32", "2147483648", kOverflow, kError, kOverflow, kError},
    {"Below32", "-2147483649", kOverflow, kError, kOverflow, kError},
    {"HugeDigitRun", std::string(300, '9'), kOverflow, kError, kOverflow, kError},
    {"HugeNegative", "-" + std::string(40, '7'), kOverflow, kError, kOverflow, kError},
    {"Empty", "", kTypeMismatch, kError, kTypeMismatch, kError},
    {"BlanksOnly", "  \t ", kTypeMismatch, kError, kTypeMismatch, kError},
    {"Letters", "abc", kTypeMismatch, kError, kTypeMismatch, kError},
    {"TrailingLetter", "12a", kTypeMismatch, kError, kTypeMismatch, kError},
    {"SignOnly", "-", kTypeMismatch, kError, kTypeMismatch, kError},
    {"TwoSigns", "+-1", kTypeMismatch, kError, kTypeMismatch, kError},
    {"BlankAfterSign", "- 1", kTypeMismatch, kError, kTypeMismatch, kError},
    {"InnerBlank", "1 2", kTypeMismatch, kError, kTypeMismatch, kError},
    {"Fraction", "1.5", kTypeMismatch, kError, kTypeMismatch, kError},
    {"Exponent", "1e3", kTypeMismatch, kError, kTypeMismatch, kError},
    {"Hex", "0x10", kTypeMismatch, kError, kTypeMismatch, kError},
    {"Grouping", "1,000", kTypeMismatch, kError, kTypeMismatch, kError},
    {"LineEnd", "8\n", kTypeMismatch, kError, kTypeMismatch, kError},
    {"LettersBeforeOverflow", "99999x", kTypeMismatch, kError, kTypeMismatch, kError},
};

class TextToNumber : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToNumber, BothWidths) {
  const TextCase& c = GetParam();
  if (c.error16) {
    // On a 16-bit error, value16 holds the expected error number.
    EXPECT_EQ(Raised([&] { TextToInt16(c.text); }).number(), c.value16);
  } else {
    EXPECT_EQ(TextToInt16(c.text), c.value16);
  }
  if (c.error32) {
    EXPECT_EQ(Raised([&] { TextToInt32(c.text); }).number(), c.value32);
  } else {
    EXPECT_EQ(TextToInt32(c.text), c.value32);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToNumber, ::testing::ValuesIn(kTextCases), CaseName());

TEST(RuntimeReport, OverflowNamesSubjectTextAndRange) {
  const RuntimeError error =
      Raised([] { TextToInt16("40000", "/tmp/d\\Lorvex.ini: [System] ViewSize"); });
  EXPECT_EQ(error.number(), kOverflow);
  EXPECT_EQ(error.description(), "Overflow");
  EXPECT_EQ(error.Report(),
            "/tmp/d\\Lorvex.ini: [System] ViewSize = \"40000\" does not fit a 16-bit whole "
            "number (-32768 to 32767). Overflow (run-time error 6).");
  // what() gives the same text as Report().
  EXPECT_STREQ(error.what(), error.Report().c_str());
}

TEST(RuntimeReport, TypeMismatchNamesSubjectTextAndRange) {
  EXPECT_EQ(Raised([] { TextToInt32("abc", "x.ini: [System] IntervalTime"); }).Report(),
            "x.ini: [System] IntervalTime = \"abc\" is not a whole number "
            "(-2147483648 to 2147483647). Type mismatch (run-time error 13).");
  // Without a subject, the report starts with the quoted text, here empty.
  EXPECT_EQ(Raised([] { TextToInt16(""); }).Report(),
            "\"\" is not a whole number (-32768 to 32767). Type mismatch (run-time error 13).");
}

TEST(RuntimeReport, WithoutWhatFailedItIsDescriptionAndNumber) {
  // Without a subject, the report is the description and the number. With what_failed, that text
  // comes first, followed by ". ".
  EXPECT_EQ(RuntimeError(kOverflow, "Overflow").Report(), "Overflow (run-time error 6).");
  EXPECT_EQ(
      RuntimeError(kInvalidPropertyValue, "Invalid property value", "TMC.Interval = 0").Report(),
      "TMC.Interval = 0. Invalid property value (run-time error 380).");
  const RuntimeError raised = Raised([] { RaiseInvalidPropertyValue("VIEW.Width = -1"); });
  EXPECT_EQ(raised.number(), kInvalidPropertyValue);
  EXPECT_EQ(raised.what_failed(), "VIEW.Width = -1");
}

TEST(NumberToText, DigitsAndMinusOnly) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(8), "8");
  EXPECT_EQ(NumberToText(-32768), "-32768");
  EXPECT_EQ(NumberToText(2147483647), "2147483647");
  // The smallest 64-bit value prints whole, although its negation does not fit 64 bits.
  EXPECT_EQ(NumberToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

struct RoundCase {
  const char* name;
  float value;
  std::int32_t rounded;
};

// Halves go to the even neighbour: 0.5 gives 0, 2.5 gives 2, 127.5 gives 128 and 126.5 gives 126.
// 0.49999997f and 0.50000006f are the floats just below and just above 0.5, so they round down and
// up.
const RoundCase kRoundCases[] = {
    {"Zero", 0.0f, 0},
    {"HalfToZero", 0.5f, 0},
    {"OneAndHalfToTwo", 1.5f, 2},
    {"TwoAndHalfToTwo", 2.5f, 2},
    {"MinusHalfToZero", -0.5f, 0},
    {"MinusOneAndHalf", -1.5f, -2},
    {"MinusTwoAndHalf", -2.5f, -2},
    {"Odd127AndHalf", 127.5f, 128},
    {"Even126AndHalf", 126.5f, 126},
    {"JustBelowHalf", 0.49999997f, 0},
    {"JustAboveHalf", 0.50000006f, 1},
    {"Negative", -3.7f, -4},
    {"Edge16", 32767.4f, 32767},
    {"Min16", -32768.0f, -32768},
};

class Rounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Rounding, HalfToEvenBothWidths) {
  const RoundCase& c = GetParam();
  // Every case lies within 16 bits, so both widths must give the same result.
  EXPECT_EQ(RoundToInt16(c.value), c.rounded);
  EXPECT_EQ(RoundToInt32(c.value), c.rounded);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rounding, ::testing::ValuesIn(kRoundCases), CaseName());

TEST(Rounding, OutOfRangeAndNotANumberOverflow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 32767.5f rounds to the even 32768 and -32768.6f to -32769, both outside 16 bits; NaN and
  // infinities always overflow.
  for (float value : {32767.5f, -32768.6f, 40000.0f, nan, inf, -inf}) {
    EXPECT_EQ(Raised([&] { RoundToInt16(value); }).number(), kOverflow) << value;
  }
  // 2^31 is the first float beyond the 32-bit range.
  for (float value : {2147483648.0f, -2147483904.0f, nan, inf, -inf}) {
    EXPECT_EQ(Raised([&] { RoundToInt32(value); }).number(), kOverflow) << value;
  }
  EXPECT_EQ(RoundToInt32(-2147483648.0f), std::numeric_limits<std::int32_t>::min());
  // 32767.5f overflows 16 bits but its rounded 32768 fits 32 bits; -32768.4f rounds back to
  // -32768, which fits.
  EXPECT_EQ(RoundToInt32(32767.5f), 32768);
  EXPECT_EQ(RoundToInt16(-32768.4f), -32768);
}

TEST(CheckedSingle, FiniteWithinSinglePrecisionOnly) {
  const double max = std::numeric_limits<float>::max();
  EXPECT_EQ(CheckedSingle(1.25), 1.25f);
  EXPECT_EQ(CheckedSingle(-max), -std::numeric_limits<float>::max());
  // Twice the float maximum, NaN, both infinities and 1e300 all overflow; -max itself fits.
  for (double value : {max * 2, -max * 2, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
    EXPECT_EQ(Raised([&] { CheckedSingle(value); }).number(), kOverflow) << value;
  }
}

struct ArithmeticCase {
  const char* name;
  // Returns int64, so results of both widths compare with one field.
  std::function<std::int64_t()> operation;
  std::int64_t result;  // or the error number when raises
  bool raises;
};

constexpr std::int16_t kMax16 = 32767, kMin16 = -32768;
// kMin32 is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
constexpr std::int32_t kMax32 = 2147483647, kMin32 = -2147483647 - 1;

// Mul16(-256, 128) is exactly -32768 and fits, while 256 * 128 = 32768 overflows. Sub16(0, kMin16)
// would be 32768. Div32(-7, 2) truncates toward zero to -3; dividing the minimum by -1 overflows,
// and dividing by zero raises its own error.
const ArithmeticCase kArithmeticCases[] = {
    {"Add16Edge", [] { return Add16(kMax16 - 1, 1); }, kMax16, kOk},
    {"Add16Over", [] { return Add16(kMax16, 1); }, kOverflow, kError},
    {"Add16Under", [] { return Add16(kMin16, -1); }, kOverflow, kError},
    {"Sub16Edge", [] { return Sub16(kMin16 + 1, 1); }, kMin16, kOk},
    {"Sub16Under", [] { return Sub16(kMin16, 1); }, kOverflow, kError},
    {"Sub16NegatingMin", [] { return Sub16(0, kMin16); }, kOverflow, kError},
    {"Mul16Edge", [] { return Mul16(-256, 128); }, kMin16, kOk},
    {"Mul16Over", [] { return Mul16(256, 128); }, kOverflow, kError},
    {"Mul16MinTimesMinusOne", [] { return Mul16(kMin16, -1); }, kOverflow, kError},
    {"Add32Edge", [] { return Add32(kMax32 - 5, 5); }, kMax32, kOk},
    {"Add32Over", [] { return Add32(kMax32, 1); }, kOverflow, kError},
    {"Add32Under", [] { return Add32(kMin32, -1); }, kOverflow, kError},
    {"Sub32Edge", [] { return Sub32(-1, kMax32); }, kMin32, kOk},
    {"Sub32Under", [] { return Sub32(kMin32, 1); }, kOverflow, kError},
    {"Mul32Edge", [] { return Mul32(-65536, 32768); }, kMin32, kOk},
    {"Mul32Over", [] { return Mul32(65536, 32768); }, kOverflow, kError},
    {"Mul32Big", [] { return Mul32(kMax32, kMax32); }, kOverflow, kError},
    {"Div32Truncates", [] { return Div32(-7, 2); }, -3, kOk},
    {"Div32ByZero", [] { return Div32(1, 0); }, kDivisionByZero, kError},
    {"Div32MinByMinusOne", [] { return Div32(kMin32, -1); }, kOverflow, kError},
    {"Narrow16Edge", [] { return Narrow16(-32768); }, kMin16, kOk},
    {"Narrow16Over", [] { return Narrow16(32768); }, kOverflow, kError},
    {"Narrow16Under", [] { return Narrow16(-32769); }, kOverflow, kError},
};

class CheckedArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(CheckedArithmetic, EdgesOfTheWidth) {
  const ArithmeticCase& c = GetParam();
  if (c.raises) {
    // The operation's result is thrown away; only the number of the error it raises is compared.
    EXPECT_EQ(Raised([&] { c.operation(); }).number(), c.result);
  } else {
    EXPECT_EQ(c.operation(), c.result);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedArithmetic, ::testing::ValuesIn(kArithmeticCases),
                         CaseName());

TEST(CheckedArithmetic, OverflowReportNamesTheOperation) {
  // The overflow report spells out the operation, "32767 + 1", in place of a subject and text.
  EXPECT_EQ(Raised([] { Add16(kMax16, 1); }).Report(),
            "32767 + 1 does not fit a 16-bit whole number (-32768 to 32767). Overflow "
            "(run-time error 6).");
}

}  // namespace
}  // namespace lorvex::testing
