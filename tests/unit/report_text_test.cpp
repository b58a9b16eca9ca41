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
    // UTF-8: characters counted and cut whole, never a byte of one.
    {"WholeCharacters", "A = \"\u00e4\u00e4\u00e4\u00e4\u8a2d\u5b9a\u8a2d\"", 5,
     "A = \"\u00e4...\u8a2d\""},
    {"ShortUtf8ValueKept", "A = \"gr\u00f6\u00dfer\"", 6, "A = \"gr\u00f6\u00dfer\""},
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
    {"Utf8CountedByCharacters", "gr\u00f6\u00dfer \u8a2d\u5b9a\u8a2d\u5b9a", 4,
     "gr\u00f6\u00df\ner\n\u8a2d\u5b9a\u8a2d\u5b9a"},
};

std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

class ReportWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ReportWrap, NoLineLongerThanTheColumns) {
  const WrapCase& c = GetParam();
  const std::string wrapped = WrapText(c.text, c.columns);
  EXPECT_EQ(wrapped, c.wrapped);
  std::istringstream lines(wrapped);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(CharacterCount(line), c.columns) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportWrap, ::testing::ValuesIn(kWrapCases), CaseName());

// By display width, as the dialog measures: a CJK character two columns wide,
// never split; one wider than the line still gets a line of its own.
// Names from the file system may be any bytes: what is shown is valid UTF-8,
// each byte outside a well-formed sequence a U+FFFD.
struct Utf8Case {
  const char* name;
  std::string text;
  std::string shown;
};

const std::string kReplacement = "\xEF\xBF\xBD";

const Utf8Case kUtf8Cases[] = {
    {"ValidKept", "Bilder-\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
     "Bilder-\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"StrayBytes", "Bilder-\xFF\xFE", "Bilder-" + kReplacement + kReplacement},
    {"LoneContinuation", "a\x80z", "a" + kReplacement + "z"},
    {"CutSequence", "a\xE2\x82", "a" + kReplacement + kReplacement},
    {"Overlong", "\xC0\xAF", kReplacement + kReplacement},
    {"Surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
    {"BeyondUnicode", "\xF4\x90\x80\x80",
     kReplacement + kReplacement + kReplacement + kReplacement},
};

class ValidText : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidText, InvalidBytesBecomeTheReplacementCharacter) {
  EXPECT_EQ(ValidUtf8(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidText, ::testing::ValuesIn(kUtf8Cases), CaseName());

TEST(ReportWrapToWidth, WideCharactersWholeAndByTheirWidth) {
  const auto width_of = [](std::string_view text) {
    int width = 0;
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      width += byte < 0x80 ? 1 : (byte >= 0xE0 ? 2 : 0);  // a 3-byte lead is CJK here
    }
    return width;
  };
  EXPECT_EQ(WrapToWidth("ab \u8a2d\u5b9a\u8a2d", 4, width_of), "ab\n\u8a2d\u5b9a\n\u8a2d");
  EXPECT_EQ(WrapToWidth("\u8a2d\u5b9a", 1, width_of), "\u8a2d\n\u5b9a");
}

}  // namespace
}  // namespace lorvex::testing
