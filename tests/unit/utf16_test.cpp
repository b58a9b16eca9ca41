// UTF-16 to UTF-8 as the Linux clipboards serve copied text: each length of
// UTF-8 sequence, surrogate pairs joined, lone surrogates passed on.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"

namespace lorvex {
namespace {

struct Utf16Case {
  const char* what;
  std::u16string text;
  std::string utf8;
};

TEST(Utf16, EncodesEachCharacterAsUtf8) {
  const Utf16Case cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"x=12", "x=12"},
      {"two bytes at the first and last", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {"three bytes at the first and last", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {"a pair: four bytes", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"the last pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"a pair among others", u"a\U00010000b",
       "a\xF0\x90\x80\x80"
       "b"},
      {"a lone high surrogate at the end", std::u16string(u"a") + char16_t{0xD800},
       "a\xED\xA0\x80"},
      {"a high surrogate before no low one", std::u16string{char16_t{0xDBFF}, u'b'},
       "\xED\xAF\xBF"
       "b"},
      {"a lone low surrogate", std::u16string{char16_t{0xDC00}}, "\xED\xB0\x80"},
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8FromUtf16(c.text.c_str()), c.utf8);
  }
}

}  // namespace
}  // namespace lorvex
