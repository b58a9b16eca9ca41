// The error report as a dialog shows it: long values shortened in the middle,
// lines wrapped to the width the screen leaves.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "form_fixture.h"
#include "platform/report_text.h"

namespace lorvex::testing {
namespace {

struct ShortenCase {
  const char* name;
  std::string report;
  std::size_t longest;
  std::string shown;
};

const ShortenCase kShortenCases[] = {
    {"ShortValueKept", "a\\Lorvex.ini: [System] ZoomRate = \"32768\" does not fit", 10,
     "a\\Lorvex.ini: [System] ZoomRate = \"32768\" does not fit"},
    {"LongValueCutInTheMiddle",
     "f: [System] ViewSize = \"" + std::string(150, '0') + "40000\" does not fit", 11,
     "f: [System] ViewSize = \"0000...0000\" does not fit"},
    {"EveryValue", "ZoomRate = \"123456789\" and ViewSize = \"abcdefghij\" give", 7,
     "ZoomRate = \"12...89\" and ViewSize = \"ab...ij\" give"},
    {"QuoteInsideValue", "A = \"x\"y\"z12345\" is not", 7, "A = \"x\"...45\" is not"},
    {"ValueAtTheEnd", "A = \"123456789\"", 5, "A = \"1...9\""},
    {"UnclosedValue", "A = \"123456789", 5, "A = \"1...9"},
    {"NoValue", "Out of memory (run-time error 7).", 3, "Out of memory (run-time error 7)."},
};

class ReportShorten : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ReportShorten, LongValuesOnly) {
  const ShortenCase& c = GetParam();
  EXPECT_EQ(ShortenValues(c.report, c.longest), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportShorten, ::testing::ValuesIn(kShortenCases), CaseName());

struct WrapCase {
  const char* name;
  std::string text;
  std::size_t columns;
  std::string wrapped;
};

const WrapCase kWrapCases[] = {
    {"AtBlanks", "aaa bbb ccc", 7, "aaa bbb\nccc"},
    {"FitsOneLine", "aaa bbb", 7, "aaa bbb"},
    {"LongWordBrokenWhereItMust", "x /very/long/path/Lorvex.ini: y", 10,
     "x\n/very/long\n/path/Lorv\nex.ini: y"},
    {"LineEndsKept", "aaa\nbbb ccc", 20, "aaa\nbbb ccc"},
};

class ReportWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ReportWrap, NoLineLongerThanTheColumns) {
  const WrapCase& c = GetParam();
  const std::string wrapped = WrapText(c.text, c.columns);
  EXPECT_EQ(wrapped, c.wrapped);
  std::istringstream lines(wrapped);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), c.columns) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportWrap, ::testing::ValuesIn(kWrapCases), CaseName());

}  // namespace
}  // namespace lorvex::testing
