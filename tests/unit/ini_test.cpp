// The profile functions on POSIX (the ini layer under them) on real files in
// a fresh temporary directory per test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "platform/api.h"

namespace lorvex::testing {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return directory_.path() / "Lorvex.ini"; }

  // GetPrivateProfileStringA with the system's 255-byte buffer.
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& default_value, std::int32_t* count = nullptr) {
    return ReadFrom(File().string(), section, key, default_value, count);
  }
  static std::string ReadFrom(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& default_value,
                              std::int32_t* count = nullptr) {
    char buffer[255];
    std::memset(buffer, 'x', sizeof buffer);
    const std::int32_t n = api::GetPrivateProfileStringA(
        section.c_str(), key.c_str(), default_value.c_str(), buffer, 255, path.c_str());
    if (count != nullptr) *count = n;
    EXPECT_EQ(buffer[n], '\0');
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  std::int32_t Write(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path = {}) {
    const std::string file = path.empty() ? File().string() : path;
    return api::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                           file.c_str());
  }
  std::vector<std::string> Listing(const fs::path& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TemporaryDirectory directory_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// ---- Reading ---------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no file
  const char* section;
  const char* key;
  std::string default_value;
  std::string expected;
};

const ReadCase kReadCases[] = {
    {"AbsentFile", std::nullopt, "System", "ZoomRate", "8", "8"},
    {"AbsentSection", "[Other]\nZoomRate=4\n", "System", "ZoomRate", "8", "8"},
    {"AbsentKey", "[System]\nViewSize=4\n", "System", "ZoomRate", "8", "8"},
    {"EmptyValueIsNotDefault", "[System]\nZoomRate=\n", "System", "ZoomRate", "8", ""},
    {"EmptyDefault", "[System]\n", "System", "ZoomRate", "", ""},
    {"EmptyFile", "", "System", "ZoomRate", "8", "8"},
    {"Present", "[System]\nZoomRate=4\n", "System", "ZoomRate", "8", "4"},
    {"NamesIgnoreCase", "[sYSTEM]\nzoomRATE=4\n", "System", "ZoomRate", "8", "4"},
    {"BlanksAroundNamesAndValue", "[ System ]\n \t ZoomRate \t= \t4 \t\n", "System", "ZoomRate",
     "8", "4"},
    {"CrLf", "[System]\r\nZoomRate=4\r\nViewSize=9\r\n", "System", "ViewSize", "16", "9"},
    {"NoFinalLineEnd", "[System]\nZoomRate=4", "System", "ZoomRate", "8", "4"},
    {"NoFinalLineEndCrLf", "[System]\r\nZoomRate=4\r", "System", "ZoomRate", "8", "4"},
    {"ValueHoldsEquals", "[System]\nKey=a=b\n", "System", "Key", "", "a=b"},
    {"CommentsIgnored", "; [System]\n[System]\n;ZoomRate=1\nZoomRate=3\n", "System", "ZoomRate",
     "8", "3"},
    {"FirstSectionWins", "[System]\nA=1\n[System]\nA=2\nB=3\n", "System", "B", "d", "d"},
    {"FirstKeyWins", "[System]\nA=1\nA=2\n", "System", "A", "d", "1"},
    {"KeyOfAnotherSection", "[Other]\nA=1\n[System]\n", "System", "A", "d", "d"},
    {"KeyBeforeAnySection", "A=1\n[System]\n", "System", "A", "d", "d"},
    {"SectionEndsAtNextHeader", "[System]\n[Other]\nA=1\n", "System", "A", "d", "d"},
    {"LongerNamesDoNotMatch", "[SystemX]\nA=1\n[System]\nAB=2\n", "System", "A", "d", "d"},
    {"LineWithoutEquals", "[System]\nZoomRate\n", "System", "ZoomRate", "8", "8"},
    {"QuotesDropped", "[System]\nA=\" x \"\nB='y'\n", "System", "A", "", " x "},
    {"UnmatchedQuoteKept", "[System]\nA=\"x\n", "System", "A", "", "\"x"},
    {"DefaultTrailingBlanksDropped", "[System]\n", "System", "A", " 8 \t", " 8"},
    {"ByteOrderMark", "\xEF\xBB\xBF[System]\nA=1\n", "System", "A", "d", "1"},
    {"ValueOf300Keeps254", "[System]\nA=" + std::string(300, 'v') + "\n", "System", "A", "",
     std::string(254, 'v')},
    {"DefaultOf300Keeps254", std::nullopt, "System", "A", std::string(300, 'd'),
     std::string(254, 'd')},
};

class IniRead : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, ValueOrDefault) {
  const ReadCase& c = GetParam();
  if (c.file) WriteFile(File(), *c.file);
  std::int32_t count = -1;
  EXPECT_EQ(Read(c.section, c.key, c.default_value, &count), c.expected);
  EXPECT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
  if (c.file) {
    EXPECT_EQ(ReadFile(File()), *c.file) << "reading changed the file";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(kReadCases), CaseName());

TEST_F(IniFileTest, BufferGetsValueThenNulAndNothingMore) {
  WriteFile(File(), "[System]\nZoomRate=4\n");
  char buffer[8];
  std::memset(buffer, ' ', sizeof buffer);
  const std::string file = File().string();
  EXPECT_EQ(api::GetPrivateProfileStringA("System", "ZoomRate", "8", buffer, 8, file.c_str()), 1);
  EXPECT_EQ(std::string(buffer, 8), std::string("4\0      ", 8));
  // A buffer of one place holds only the NUL; none at all is left alone.
  EXPECT_EQ(api::GetPrivateProfileStringA("System", "ZoomRate", "8", buffer, 1, file.c_str()), 0);
  EXPECT_EQ(buffer[0], '\0');
  buffer[0] = 'k';
  EXPECT_EQ(api::GetPrivateProfileStringA("System", "ZoomRate", "8", buffer, 0, file.c_str()), 0);
  EXPECT_EQ(buffer[0], 'k');
}

TEST_F(IniFileTest, PathsThatAreNoFileGiveTheDefault) {
  for (const std::string& path : {std::string(), directory_.path().string(),
                                  (directory_.path() / "missing" / "Lorvex.ini").string()}) {
    EXPECT_EQ(ReadFrom(path, "System", "ZoomRate", "8"), "8") << path;
  }
}

// On POSIX a `\` is a character of a name, not a separator.
TEST_F(IniFileTest, BackslashIsPartOfAFoldersName) {
  fs::create_directory(directory_.path() / "a\\b");
  const std::string path = directory_.path().string() + "/a\\b/Lorvex.ini";
  EXPECT_NE(Write("System", "ZoomRate", "4", path), 0);
  EXPECT_EQ(ReadFile(directory_.path() / "a\\b" / "Lorvex.ini"), "[System]\nZoomRate=4\n");
  EXPECT_EQ(ReadFrom(path, "System", "ZoomRate", "8"), "4");
  EXPECT_FALSE(fs::exists(directory_.path() / "a"));
}

// ---- Writing ---------------------------------------------------------------

TEST_F(IniFileTest, FirstWritesCreateExactlyTheSectionAndKeys) {
  EXPECT_NE(Write("System", "IntervalTime", "100"), 0);
  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  EXPECT_NE(Write("System", "ViewSize", "16"), 0);
  EXPECT_EQ(ReadFile(File()), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  EXPECT_EQ(Listing(directory_.path()), std::vector<std::string>{"Lorvex.ini"});
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

const WriteCase kWriteCases[] = {
    {"ReplaceInPlaceKeepsEverythingElse",
     "; top\n[Other]\nZoomRate=1\n\n[System]\r\n  zoomrate = 008 "
     "\r\nViewSize=16\r\n\r\n[Tail]\nx=1",
     "System", "ZoomRate", "8",
     "; top\n[Other]\nZoomRate=1\n\n[System]\r\nZoomRate=8\r\nViewSize=16\r\n\r\n[Tail]\nx=1"},
    {"ReplaceLastLineWithoutLineEnd", "[System]\nZoomRate=4", "System", "ZoomRate", "8",
     "[System]\nZoomRate=8"},
    {"ReplaceFirstOfTwo", "[System]\nA=1\nA=2\n", "System", "A", "3", "[System]\nA=3\nA=2\n"},
    {"ReplaceEmptyValue", "[System]\nA=\nB=2\n", "System", "A", "1", "[System]\nA=1\nB=2\n"},
    {"AddAfterLastKeyBeforeBlankAndComment", "[System]\nZoomRate=4\n\n; next\n[Other]\nA=1\n",
     "System", "IntervalTime", "100",
     "[System]\nZoomRate=4\nIntervalTime=100\n\n; next\n[Other]\nA=1\n"},
    {"AddAtEndWithoutLineEnd", "[System]\nZoomRate=4", "System", "ViewSize", "16",
     "[System]\nZoomRate=4\nViewSize=16\n"},
    {"AddKeepsCrLf", "[System]\r\nZoomRate=4\r\n", "System", "ViewSize", "16",
     "[System]\r\nZoomRate=4\r\nViewSize=16\r\n"},
    {"AddToEmptySection", "[System]\n\n[Other]\n", "System", "ViewSize", "16",
     "[System]\nViewSize=16\n\n[Other]\n"},
    {"AddToHeaderWithoutLineEnd", "[System]", "System", "A", "1", "[System]\nA=1\n"},
    {"AddToSectionOfOtherCase", "[ system ]\nA=1\n", "System", "B", "2", "[ system ]\nA=1\nB=2\n"},
    {"AddToFirstOfTwoSections", "[System]\nA=1\n[System]\nB=2\n", "System", "B", "3",
     "[System]\nA=1\nB=3\n[System]\nB=2\n"},
    {"NewSectionAtEnd", "[Other]\nA=1\n", "System", "ViewSize", "16",
     "[Other]\nA=1\n[System]\nViewSize=16\n"},
    {"NewSectionAfterLastLineWithoutEnd", "[Other]\nA=1", "System", "ViewSize", "16",
     "[Other]\nA=1\n[System]\nViewSize=16\n"},
    {"NewSectionKeepsCrLf", "[Other]\r\nA=1\r\n", "System", "ViewSize", "16",
     "[Other]\r\nA=1\r\n[System]\r\nViewSize=16\r\n"},
    {"EmptyFile", "", "System", "A", "1", "[System]\nA=1\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[System]\nA=1\n", "System", "A", "2",
     "\xEF\xBB\xBF[System]\nA=2\n"},
    {"ValueWithEquals", "[System]\n", "System", "A", "x=y", "[System]\nA=x=y\n"},
    {"SameValueRewritten", "[System]\nA=1\n", "System", "A", "1", "[System]\nA=1\n"},
};

class IniWrite : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheOneLine) {
  const WriteCase& c = GetParam();
  WriteFile(File(), c.before);
  EXPECT_NE(Write(c.section, c.key, c.value), 0);
  EXPECT_EQ(ReadFile(File()), c.after);
  EXPECT_EQ(Read(c.section, c.key, "absent"), c.value);
  EXPECT_EQ(Listing(directory_.path()), std::vector<std::string>{"Lorvex.ini"})
      << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, ::testing::ValuesIn(kWriteCases), CaseName());

TEST_F(IniFileTest, EntriesThatWouldBreakTheFileAreRefused) {
  const std::string before = "[System]\nA=1\n";
  WriteFile(File(), before);
  const char* refused[][3] = {
      {"System", "A", "1\n[Evil]"}, {"System", "A", "1\r"}, {"System", "A=B", "1"},
      {"System", "", "1"},          {"System", "  ", "1"},  {"System", "[A]", "1"},
      {"System", ";A", "1"},        {"Sys]tem", "A", "1"},  {"Sys\ntem", "A", "1"},
  };
  for (const auto& entry : refused) {
    EXPECT_EQ(Write(entry[0], entry[1], entry[2]), 0) << entry[0] << "/" << entry[1];
  }
  EXPECT_EQ(api::WritePrivateProfileStringA("System", nullptr, "1", File().c_str()), 0);
  EXPECT_EQ(api::WritePrivateProfileStringA("System", "A", nullptr, File().c_str()), 0);
  EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(IniFileTest, ReadOnlyFileIsRefusedEvenForRoot) {
  const std::string before = "[System]\r\nZoomRate=4\r\n";
  WriteFile(File(), before);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Write("System", "ZoomRate", "8"), 0);
  EXPECT_EQ(Write("System", "ViewSize", "16"), 0);
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_EQ(ModeOf(File()), 0444u);
  EXPECT_EQ(Read("System", "ZoomRate", "8"), "4");
  EXPECT_EQ(Listing(directory_.path()), std::vector<std::string>{"Lorvex.ini"});
}

TEST_F(IniFileTest, UnwritableDirectoryCreatesNothing) {
  const fs::path locked = directory_.path() / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  WriteFile(directory_.path() / "plain", "not a directory");
  const fs::path paths[] = {
      locked / "Lorvex.ini",                         // no write bit on the directory
      directory_.path() / "missing" / "Lorvex.ini",  // no such directory
      directory_.path() / "plain" / "Lorvex.ini",    // through a regular file
      directory_.path() / "dir-as-file",             // the file is a directory
      directory_.path() / "ends-in-slash" / "",
  };
  fs::create_directory(directory_.path() / "dir-as-file");
  for (const fs::path& path : paths) {
    EXPECT_EQ(Write("System", "ZoomRate", "8", path.string()), 0) << path;
  }
  EXPECT_EQ(api::WritePrivateProfileStringA("System", "ZoomRate", "8", ""), 0);
  EXPECT_EQ(api::WritePrivateProfileStringA("System", "ZoomRate", "8", nullptr), 0);
  EXPECT_TRUE(Listing(locked).empty());
  EXPECT_TRUE(fs::is_empty(directory_.path() / "dir-as-file"));
  EXPECT_EQ(Listing(directory_.path()),
            (std::vector<std::string>{"dir-as-file", "locked", "plain"}));
  fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(IniFileTest, WriteKeepsTheFileModeAndNewFilesFollowTheUmask) {
  WriteFile(File(), "[System]\nZoomRate=4\n");
  ASSERT_EQ(::chmod(File().c_str(), 0640), 0);
  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  EXPECT_EQ(ModeOf(File()), 0640u);

  const mode_t old_umask = ::umask(027);
  const fs::path fresh = directory_.path() / "fresh.ini";
  EXPECT_NE(Write("System", "ZoomRate", "8", fresh.string()), 0);
  ::umask(old_umask);
  EXPECT_EQ(ModeOf(fresh), 0640u);
}

TEST_F(IniFileTest, WriteThroughSymbolicLinkReplacesItsTarget) {
  fs::create_directory(directory_.path() / "real");
  const fs::path target = directory_.path() / "real" / "settings.ini";
  WriteFile(target, "[System]\nZoomRate=4\n");
  fs::create_symlink(target, File());
  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadFile(target), "[System]\nZoomRate=8\n");
  EXPECT_EQ(Listing(directory_.path() / "real"), std::vector<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace lorvex::testing
