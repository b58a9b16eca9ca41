// The profile helpers of frmMain: GetProFile and PutProFile on real files in
// a fresh temporary directory, DirYenSet and NullCut as tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form_fixture.h"
#include "platform/runtime.h"
#include "window/frmMain.h"

namespace lorvex::testing {
namespace {

namespace fs = std::filesystem;

struct NullCutCase {
  const char* name;
  std::string input;
  std::string expected;
};

// "NulAt32767" puts the NUL after 32766 characters, at the 32767th place, the largest 16-bit
// value, and still cuts. "LongWithoutNul" shows that 40000 characters without a NUL come back
// whole, so only a NUL's position can overflow.
const NullCutCase kNullCutCases[] = {
    {"NoNul", "abcd", "abcd"},
    {"NulInside", std::string("ab\0cd", 5), "ab"},
    {"NulFirst", std::string("\0ab", 3), ""},
    {"Empty", "", ""},
    {"FirstOfSeveral", std::string("a\0b\0", 4), "a"},
    {"NulLast", std::string("abc\0", 4), "abc"},
    {"NulAt32767", std::string(32766, 'a') + '\0' + "b", std::string(32766, 'a')},
    {"LongWithoutNul", std::string(40000, 'a'), std::string(40000, 'a')},
};

class NullCut : public ::testing::TestWithParam<NullCutCase> {};

TEST_P(NullCut, TextBeforeTheFirstNul) {
  EXPECT_EQ(frmMain::NullCut(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NullCut, ::testing::ValuesIn(kNullCutCases), CaseName());

TEST(NullCutPosition, BeyondSixteenBitsOverflows) {
  try {
    // The NUL follows 32767 characters and so stands at the 32768th place, one past the 16-bit
    // range.
    frmMain::NullCut(std::string(32767, 'a') + '\0');
    // Reached only when no RuntimeError was thrown.
    FAIL() << "no overflow";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kOverflow);
  }
}

struct DirYenSetCase {
  const char* name;
  std::string directory;
  std::string expected;
};

// The separator is the platform's: `/` here, where `\` is a character of a
// folder's name like any other.
const DirYenSetCase kDirYenSetCases[] = {
    {"AppendsSlash", "/opt/lorvex", "/opt/lorvex/"},
    {"KeepsClosingSlash", "/opt/lorvex/", "/opt/lorvex/"},
    {"RootUnchanged", "/", "/"},
    {"EmptyGivesSlash", "", "/"},
    {"ClosingBackslashIsPartOfTheName", "/tmp/a\\", "/tmp/a\\/"},
    {"BackslashInsideIsPartOfTheName", "/tmp/a\\b", "/tmp/a\\b/"},
};

class DirYenSet : public ::testing::TestWithParam<DirYenSetCase> {};

TEST_P(DirYenSet, EndsInOneSeparator) {
  EXPECT_EQ(frmMain::DirYenSet(GetParam().directory), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirYenSet, ::testing::ValuesIn(kDirYenSetCases), CaseName());

class ProFile : public ::testing::Test {
 protected:
  // Every ProFile test uses Lorvex.ini in its own temporary directory, which starts empty.
  std::string File() const { return (directory_.path() / "Lorvex.ini").string(); }
  std::string Get(const std::string& key, const std::string& default_value) const {
    // Always reads from the System section.
    return frmMain::GetProFile("System", key, default_value, File());
  }
  TemporaryDirectory directory_;
};

TEST_F(ProFile, GetGivesValueDefaultOrEmpty) {
  // With no file yet, the default comes back.
  EXPECT_EQ(Get("ZoomRate", "8"), "8") << "no file";
  WriteFile(File(), "[System]\nZoomRate=4\nViewSize=\nLong=" + std::string(300, 'v') + "\n");
  EXPECT_EQ(Get("ZoomRate", "8"), "4");  // cut at the NUL, not the buffer's spaces
  EXPECT_EQ(Get("ViewSize", "16"), "") << "present but empty";
  EXPECT_EQ(Get("IntervalTime", "100"), "100") << "absent key";
  EXPECT_EQ(Get("IntervalTime", ""), "") << "empty default";
  // A value of 300 characters comes back as its first 254.
  EXPECT_EQ(Get("Long", ""), std::string(254, 'v'));
  EXPECT_EQ(frmMain::GetProFile("Other", "ZoomRate", "8", File()), "8") << "absent section";
}

TEST_F(ProFile, PutCreatesTheFileAndGetReadsItBack) {
  // A nonzero result means the write succeeded; the file did not exist before.
  EXPECT_NE(frmMain::PutProFile("System", "ZoomRate", "8", File()), 0);
  FlushSettings();
  EXPECT_EQ(ReadFile(File()), "[System]\nZoomRate=8\n");
  EXPECT_EQ(Get("ZoomRate", "x"), "8");
}

TEST_F(ProFile, PutIntoReadOnlyFileGivesZeroAndChangesNothing) {
  const std::string before = "[System]\nZoomRate=4\n";
  WriteFile(File(), before);
  // Leaves the owner only read permission, so every write must fail.
  fs::permissions(File(), fs::perms::owner_read);
  EXPECT_EQ(frmMain::PutProFile("System", "ZoomRate", "8", File()), 0);
  // Adding a new key to the read-only file fails the same way as changing an existing one.
  EXPECT_EQ(frmMain::PutProFile("System", "ViewSize", "16", File()), 0);
  FlushSettings();
  EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(ProFile, PutIntoMissingDirectoryGivesZero) {
  const std::string file = (directory_.path() / "missing" / "Lorvex.ini").string();
  EXPECT_EQ(frmMain::PutProFile("System", "ZoomRate", "8", file), 0);
  FlushSettings();
  // A failed write must not create the missing folder.
  EXPECT_FALSE(fs::exists(directory_.path() / "missing"));
}

}  // namespace
}  // namespace lorvex::testing
