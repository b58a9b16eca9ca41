// The profile functions on POSIX (the ini layer under them) on real files in
// a fresh temporary directory per test.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "platform/api.h"
#include "platform/runtime.h"

namespace lorvex::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory, and Lorvex.ini inside it is the default file. The
// helpers read with a 255-byte buffer, write and then flush, and list a directory in sorted order.
class IniFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return directory_.path() / "Lorvex.ini"; }

  // GetPrivateProfileStringA with the system's 255-byte buffer.
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& default_value, std::int32_t* count = nullptr) {
    return ReadFrom(File().string(), section, key, default_value, count);
  }
  // Static, so tests can read any path as well as the fixture's file.
  static std::string ReadFrom(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& default_value,
                              std::int32_t* count = nullptr) {
    char buffer[255];
    // The buffer is filled with 'x' first. The check on buffer[n] then shows that the function
    // itself wrote a NUL right after the n bytes it reports.
    std::memset(buffer, 'x', sizeof buffer);
    const std::int32_t n = api::GetPrivateProfileStringA(
        section.c_str(), key.c_str(), default_value.c_str(), buffer, 255, path.c_str());
    if (count != nullptr) *count = n;
    EXPECT_EQ(buffer[n], '\0');
    // Only the reported bytes are kept. The return value is therefore the length of the value, and
    // the NUL is not counted.
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  std::int32_t Write(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path = {}) {
    // An empty path means the fixture's Lorvex.ini.
    const std::string file = path.empty() ? File().string() : path;
    const std::int32_t written =
        api::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
    // Each write is flushed at once, so the file on disk can be read right after the call.
    FlushSettings();
    return written;
  }
  std::vector<std::string> Listing(const fs::path& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no set order. Sorting lets listings be compared with plain vectors.
    std::sort(names.begin(), names.end());
    return names;
  }

  TemporaryDirectory directory_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type.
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

// Between them the cases show how a read works. An empty value is returned as empty and is not
// replaced by the default. Names match without regard to case and blanks. Lone CR, CRLF and LF all
// end lines. The first matching section and the first matching key win. Only a matched pair of
// quotes is stripped. Trailing blanks are dropped from the default. With a 255-byte buffer, a
// value or default of 300 bytes keeps 254, leaving room for the NUL.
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
    {"LoneCrEndsEveryLine", "[System]\rIntervalTime=50\rZoomRate=4\r", "System", "ZoomRate", "8",
     "4"},
    {"LoneCrInsideCrLfFile", "[System]\r\nZoomRate=4\rViewSize=9\r\n", "System", "ViewSize", "16",
     "9"},
    {"MixedLineEnds", "[System]\nA=1\r\nB=2\rC=3", "System", "C", "d", "3"},
    {"CrBeforeCrLfIsABlankLine", "[System]\r\r\nA=1\r\n", "System", "A", "d", "1"},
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
  // count starts at -1, so it must be set by the call and must equal the length of the returned
  // value.
  EXPECT_EQ(Read(c.section, c.key, c.default_value, &count), c.expected);
  EXPECT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
  // A read never rewrites the file, not even to tidy its line ends or blanks.
  if (c.file) {
    EXPECT_EQ(ReadFile(File()), *c.file) << "reading changed the file";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(kReadCases), CaseName());

// An 8-byte buffer gets "4", a NUL, and its other six bytes untouched, and the call returns 1. A
// 1-byte buffer gets only the NUL and returns 0. A 0-byte buffer is not written at all.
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

// An empty path, a directory, and a file under a missing directory each give the default. None of
// them throws.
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
  // The write goes into the folder named "a\b" and creates no folder "a" with a "b" inside it.
  EXPECT_NE(Write("System", "ZoomRate", "4", path), 0);
  EXPECT_EQ(ReadFile(directory_.path() / "a\\b" / "Lorvex.ini"), "[System]\nZoomRate=4\n");
  EXPECT_EQ(ReadFrom(path, "System", "ZoomRate", "8"), "4");
  EXPECT_FALSE(fs::exists(directory_.path() / "a"));
}

// ---- Writing ---------------------------------------------------------------

TEST_F(IniFileTest, FirstWritesCreateExactlyTheSectionAndKeys) {
  // Writes to a new file each land in call order under one [System] header with LF line ends. No
  // temporary file is left next to it.
  EXPECT_NE(Write("System", "IntervalTime", "100"), 0);
  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  EXPECT_NE(Write("System", "ViewSize", "16"), 0);
  EXPECT_EQ(ReadFile(File()), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  EXPECT_EQ(Listing(directory_.path()), std::vector<std::string>{"Lorvex.ini"});
}

// A file's exact contents before and after writing one key. A write must change only the one line
// it sets.
struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// A replaced line is rewritten as Key=value with the key spelled as asked, and it keeps its own
// line end. A new key goes after the last key of the first matching section, before blank lines
// and comments. A new section goes at the end of the file. Trace of AddAfterLoneCrAtEndOfCrLfFile:
// the lone \r already ends ZoomRate=4, so ViewSize=16 follows it directly and ends in \r\n, like
// the file's other lines.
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
    {"AddAfterLoneCrAtEndOfCrLfFile", "[System]\r\nIntervalTime=100\r\nZoomRate=4\r", "System",
     "ViewSize", "16", "[System]\r\nIntervalTime=100\r\nZoomRate=4\rViewSize=16\r\n"},
    {"AddAfterLoneCrAtEndOfLfFile", "[System]\nZoomRate=4\r", "System", "ViewSize", "16",
     "[System]\nZoomRate=4\rViewSize=16\n"},
    {"AddToCrOnlyFile", "[System]\rIntervalTime=50\rZoomRate=4\r", "System", "ViewSize", "16",
     "[System]\rIntervalTime=50\rZoomRate=4\rViewSize=16\r"},
    {"AddToCrOnlyFileWithoutLastEnd", "[System]\rZoomRate=4", "System", "ViewSize", "16",
     "[System]\rZoomRate=4\rViewSize=16\r"},
    {"ReplaceInCrOnlyFile", "[System]\rZoomRate=4\rViewSize=9\r", "System", "ZoomRate", "8",
     "[System]\rZoomRate=8\rViewSize=9\r"},
    {"ReplaceBeforeLoneCrKeepsNextLine", "[System]\nZoomRate=4\rViewSize=16\n", "System",
     "ZoomRate", "8", "[System]\nZoomRate=8\rViewSize=16\n"},
    {"AddInCrFileBeforeLfLineEndsWithCrLf", "[System]\rA=1\r\n\n[Other]\r", "System", "B", "2",
     "[System]\rA=1\r\nB=2\r\n\n[Other]\r"},
    {"NewSectionInCrOnlyFile", "[Other]\rA=1", "System", "ViewSize", "16",
     "[Other]\rA=1\r[System]\rViewSize=16\r"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[System]\nA=1\n", "System", "A", "2",
     "\xEF\xBB\xBF[System]\nA=2\n"},
    {"ValueWithEquals", "[System]\n", "System", "A", "x=y", "[System]\nA=x=y\n"},
    {"SameValueRewritten", "[System]\nA=1\n", "System", "A", "1", "[System]\nA=1\n"},
};

class IniWrite : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheOneLine) {
  const WriteCase& c = GetParam();
  WriteFile(File(), c.before);
  // The write must succeed and leave exactly `after`. The value must then read back, and no
  // temporary file may remain.
  EXPECT_NE(Write(c.section, c.key, c.value), 0);
  EXPECT_EQ(ReadFile(File()), c.after);
  EXPECT_EQ(Read(c.section, c.key, "absent"), c.value);
  EXPECT_EQ(Listing(directory_.path()), std::vector<std::string>{"Lorvex.ini"})
      << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, ::testing::ValuesIn(kWriteCases), CaseName());

// Each refused entry would add a line, a header or a comment, or would break the key=value form.
// These include a value holding a line break, a key with '=', an empty or blank key, a key
// starting with '[' or ';', and a section holding ']' or a newline.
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
  // A null key or a null value also returns 0, and the file stays byte for byte as it was.
  EXPECT_EQ(api::WritePrivateProfileStringA("System", nullptr, "1", File().c_str()), 0);
  EXPECT_EQ(api::WritePrivateProfileStringA("System", "A", nullptr, File().c_str()), 0);
  EXPECT_EQ(ReadFile(File()), before);
}

// The file's write bits are cleared. Both writes return 0 whatever the process's privileges, and
// the content and mode 0444 are unchanged.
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

// Every path here is one where no settings file can be created.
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
  // "dir-as-file" is created after the list is built but before any write. The "ends-in-slash"
  // path ends in a separator, so it names a folder rather than a file.
  fs::create_directory(directory_.path() / "dir-as-file");
  for (const fs::path& path : paths) {
    EXPECT_EQ(Write("System", "ZoomRate", "8", path.string()), 0) << path;
  }
  // An empty path and a null path are refused like the paths above.
  EXPECT_EQ(api::WritePrivateProfileStringA("System", "ZoomRate", "8", ""), 0);
  EXPECT_EQ(api::WritePrivateProfileStringA("System", "ZoomRate", "8", nullptr), 0);
  // No stray file appeared in the locked folder or in dir-as-file.
  EXPECT_TRUE(Listing(locked).empty());
  EXPECT_TRUE(fs::is_empty(directory_.path() / "dir-as-file"));
  EXPECT_EQ(Listing(directory_.path()),
            (std::vector<std::string>{"dir-as-file", "locked", "plain"}));
  // The owner's bits on the locked folder are restored at the end of the test.
  fs::permissions(locked, fs::perms::owner_all);
}

// Replacing the file keeps its existing mode of 0640.
TEST_F(IniFileTest, WriteKeepsTheFileModeAndNewFilesFollowTheUmask) {
  WriteFile(File(), "[System]\nZoomRate=4\n");
  ASSERT_EQ(::chmod(File().c_str(), 0640), 0);
  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  EXPECT_EQ(ModeOf(File()), 0640u);

  // umask is process-wide, so it is restored right after the one write it is meant for.
  const mode_t old_umask = ::umask(027);
  const fs::path fresh = directory_.path() / "fresh.ini";
  EXPECT_NE(Write("System", "ZoomRate", "8", fresh.string()), 0);
  ::umask(old_umask);
  // Under umask 027, the new file ends with no group write bit and no bits for others: 0640.
  EXPECT_EQ(ModeOf(fresh), 0640u);
}

// The write goes through Lorvex.ini, a symbolic link to real/settings.ini.
TEST_F(IniFileTest, WriteThroughSymbolicLinkReplacesItsTarget) {
  fs::create_directory(directory_.path() / "real");
  const fs::path target = directory_.path() / "real" / "settings.ini";
  WriteFile(target, "[System]\nZoomRate=4\n");
  fs::create_symlink(target, File());
  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  // The link is still a link, and its target now holds the new value.
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadFile(target), "[System]\nZoomRate=8\n");
  // Nothing else appears beside the target.
  EXPECT_EQ(Listing(directory_.path() / "real"), std::vector<std::string>{"settings.ini"});
}

// ---- What is not a regular file ---------------------------------------------

struct NotRegularCase {
  const char* name;
  void (*make)(const fs::path& path);
};

// The FIFO has no writer, so a plain blocking open for reading would wait for ever.
void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }
void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // ASSERT_LT keeps room for the terminating NUL in sun_path before strcpy copies into it.
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  // Binding creates the socket file at the path. Closing the descriptor afterwards leaves that
  // file in place.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}
// The settings path becomes a symbolic link to /dev/null, so it resolves to a character device.
void MakeDevice(const fs::path& path) { fs::create_symlink("/dev/null", path); }

const NotRegularCase kNotRegularCases[] = {
    {"Fifo", MakeFifo},
    {"Socket", MakeSocket},
    {"Device", MakeDevice},
};

class IniNotRegular : public IniFileTest, public ::testing::WithParamInterface<NotRegularCase> {};

// Reading one once blocked for ever (a FIFO without a writer) or ran on with
// the defaults as if there were no file.
TEST_P(IniNotRegular, IsReportedWithoutBlockingAndNeverWritten) {
  GetParam().make(File());
  // symlink_status records the entry itself, so the Device case compares the link and not
  // /dev/null.
  const fs::file_status before = fs::symlink_status(File());
  ::alarm(60);  // a blocked read ends the test instead of hanging it
  try {
    // Reading must throw kPathFileAccessError rather than fall back to the defaults.
    Read("System", "ZoomRate", "8");
    ADD_FAILURE() << "no error for a file that is not a regular file";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
    EXPECT_EQ(error.what_failed(), File().string() +
                                       " is not a regular file (it is a FIFO, socket or device): "
                                       "the settings are read from and written to a regular "
                                       "file only");
  }
  // Writing to the same path returns 0 and does not replace the entry.
  EXPECT_EQ(Write("System", "ZoomRate", "8"), 0);
  ::alarm(0);
  EXPECT_EQ(fs::symlink_status(File()).type(), before.type());
  // No temporary file is left by the refused write.
  EXPECT_EQ(Listing(directory_.path()), std::vector<std::string>{"Lorvex.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, IniNotRegular, ::testing::ValuesIn(kNotRegularCases), CaseName());

// ---- Whose file may be replaced ------------------------------------------------

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// user is who writes. The file fields and the folder owner describe what the write finds. replaced
// says whether the write must succeed.
struct PermissionCase {
  const char* name;
  uid_t user;  // who writes: the effective user and group of the process
  uid_t file_owner;
  gid_t file_group;
  mode_t file_mode;
  uid_t folder_owner;
  bool replaced;
};

// The cases show the rule for a replace. The file's owner write bit must be set. The writer must
// be root, or must be the owner of both the file and its folder. Even when root replaces the file,
// it keeps its owner, group and mode.
const PermissionCase kPermissionCases[] = {
    // A write bit alone is not enough: the folder's owner would replace root's file and own it.
    {"OthersFileInOwnFolder", kNobody, kRoot, kRoot, 0644, kNobody, false},
    {"OwnFileWithoutOwnersWriteBit", kNobody, kNobody, kNogroup, 0466, kNobody, false},
    // Writable through the group, but the file could not stay root's.
    {"GroupWritableFileOfAnother", kNobody, kRoot, kNogroup, 0664, kNobody, false},
    {"OwnFile", kNobody, kNobody, kNogroup, 0640, kNobody, true},
    {"OwnFileInOthersFolder", kNobody, kNobody, kNogroup, 0666, kRoot, false},
    {"RootKeepsOwnerGroupAndMode", kRoot, kNobody, kNogroup, 0604, kRoot, true},
    {"NoWriteBitRefusedEvenForRoot", kRoot, kNobody, kNogroup, 0444, kRoot, false},
};

// Acts as another user (effective user, group and no supplementary groups)
// for the life of the object; the process is root.
class ActingAs {
 public:
  // getgroups(0, nullptr) returns the number of supplementary groups, which sizes the vector. The
  // second call fills it, so the destructor can restore them. For root nothing changes.
  explicit ActingAs(uid_t user) : groups_(static_cast<std::size_t>(::getgroups(0, nullptr))) {
    ::getgroups(static_cast<int>(groups_.size()), groups_.data());
    if (user == kRoot) return;
    // Groups are set first, then the group, and the effective user last. Once the effective user
    // is no longer root, the process may no longer change its groups or group.
    EXPECT_EQ(::setgroups(0, nullptr), 0);
    EXPECT_EQ(::setegid(kNogroup), 0);
    EXPECT_EQ(::seteuid(user), 0);
  }
  ~ActingAs() {
    // The destructor takes back the effective root user first, because only root may then restore
    // the group and supplementary groups.
    EXPECT_EQ(::seteuid(kRoot), 0);
    EXPECT_EQ(::setegid(0), 0);
    EXPECT_EQ(::setgroups(groups_.size(), groups_.data()), 0);
  }
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;

 private:
  std::vector<gid_t> groups_;
};

class IniPermission : public IniFileTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(IniPermission, ReplacedOnlyWhenThisUserMayWriteAndKeepsOwnerGroupMode) {
  // chown and seteuid need root. Without it the case stops here and does not run with the wrong
  // owners.
  ASSERT_EQ(::geteuid(), kRoot) << "run the unit tests as root: these cases need files and "
                                   "folders of other users";
  const PermissionCase& c = GetParam();
  const fs::path folder = directory_.path() / "folder";
  const fs::path file = folder / "Lorvex.ini";
  fs::create_directory(folder);
  // Mode 0711 on the test directory lets another user pass through it to the folder without
  // listing it.
  ASSERT_EQ(::chmod(directory_.path().c_str(), 0711), 0);
  // A folder owned by root gets group 0; any other owner gets nogroup.
  ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner == kRoot ? 0 : kNogroup), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::string before = "[System]\nZoomRate=4\n";
  WriteFile(file, before);
  ASSERT_EQ(::chown(file.c_str(), c.file_owner, c.file_group), 0);
  ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);

  std::int32_t written = 0;
  {
    // The inner scope destroys ActingAs before the checks, so stat and Listing run as root again.
    ActingAs acting(c.user);
    written = Write("System", "ZoomRate", "8", file.string());
  }
  EXPECT_EQ(written != 0, c.replaced);
  EXPECT_EQ(ReadFile(file), c.replaced ? "[System]\nZoomRate=8\n" : before);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file keeps its owner, group and exact mode whether it was replaced or refused.
  EXPECT_EQ(st.st_uid, c.file_owner);
  EXPECT_EQ(st.st_gid, c.file_group);
  EXPECT_EQ(st.st_mode & 07777, c.file_mode);
  // A refused write leaves no temporary file in the folder.
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"Lorvex.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, IniPermission, ::testing::ValuesIn(kPermissionCases), CaseName());

// ---- Temporary files -------------------------------------------------------

// A process id that no process has: a child that has ended and been reaped.
pid_t GonePid() {
  // The child exits at once and is reaped here, so its pid now belongs to no process until the
  // system reuses it.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Temporary files named ".Lorvex.ini.tmp<pid>.<n>" whose pid belongs to no process are removed by
// the next write.
TEST_F(IniFileTest, TemporaryFilesOfKilledWritersAreRemovedByTheNextWrite) {
  WriteFile(File(), "[System]\nZoomRate=4\n");
  const std::string gone = std::to_string(GonePid());
  // The parent process is alive, so its pid stands for a writer still at work.
  const std::string alive = std::to_string(::getppid());
  WriteFile(directory_.path() / (".Lorvex.ini.tmp" + gone + ".0"), "");
  // The ".7" file holds a partial write, and it is removed just like the empty ".0".
  WriteFile(directory_.path() / (".Lorvex.ini.tmp" + gone + ".7"), "[System]\nZoom");
  // Another writer's, still at work; and files that only look alike.
  const std::vector<std::string> kept = {".Lorvex.ini.tmp" + alive + ".0", ".Lorvex.ini.tmpx.0",
                                         ".Lorvex.ini.tmp" + gone, ".Other.ini.tmp" + gone + ".0",
                                         "Lorvex.ini.tmp" + gone};
  for (const std::string& name : kept) WriteFile(directory_.path() / name, "");

  EXPECT_NE(Write("System", "ZoomRate", "8"), 0);
  std::vector<std::string> expected = kept;
  expected.push_back("Lorvex.ini");
  std::sort(expected.begin(), expected.end());
  // Afterwards the directory holds exactly the kept files plus Lorvex.ini.
  EXPECT_EQ(Listing(directory_.path()), expected);
  EXPECT_EQ(ReadFile(File()), "[System]\nZoomRate=8\n");
}

}  // namespace
}  // namespace lorvex::testing
