// LoadSettings and SaveSettings against the fake toolkit, whose App::Path is
// a fresh temporary directory holding a real settings file. The per-user
// settings folder is real too, under a temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fake.h"
#include "form_fixture.h"
#include "platform/runtime.h"
#include "small_disk.h"
#include "window/frmMain.h"

namespace lorvex::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder as the executable's folder and another as
// XDG_CONFIG_HOME. Members are built in the order they are declared, so the environment variable
// is set before form_ exists.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears any fake state left by an earlier test before app_path is pointed at this test's
    // folder. Doing it in the other order would wipe the path again.
    fake::Reset();
    fake::state().app_path = directory_.path().string();
  }
  fs::path File() const { return directory_.path() / "Lorvex.ini"; }
  // Built by joining strings with "/" rather than with a path operator, because form_.IniFile is
  // compared with it as an exact string.
  std::string IniFileName() const { return directory_.path().string() + "/Lorvex.ini"; }
  fs::path UserFile() const { return config_home_.path() / "lorvex" / "Lorvex.ini"; }
  // What Form_Load does with the two procedures.
  void LoadAndSave() {
    // The order matters: the values are read, then written, and only after FlushSettings do the
    // tests read the file on disk.
    form_.LoadSettings();
    form_.SaveSettings();
    FlushSettings();
  }

  TemporaryDirectory directory_;
  // Never the real user's folder, whatever a test does.
  TemporaryDirectory config_home_;
  // Uses config_home_.path(), so it must stay declared after config_home_. If it moved above, it
  // would read a directory that has not been built yet.
  ScopedEnvironment xdg_config_home_{"XDG_CONFIG_HOME", config_home_.path().c_str()};
  // Declared last, so it is built after XDG_CONFIG_HOME is set and destroyed before the variable
  // is restored.
  frmMain form_;
};

// With no file, the defaults 100, 8 and 16 are both stored and written, in the order IntervalTime,
// ZoomRate, ViewSize.
TEST_F(SettingsTest, FirstStartWritesTheDefaults) {
  LoadAndSave();
  EXPECT_EQ(form_.IniFile, IniFileName());
  EXPECT_EQ(form_.IntervalTime, 100);
  EXPECT_EQ(form_.ZoomRate, 8);
  EXPECT_EQ(form_.ViewSize, 16);
  EXPECT_EQ(ReadFile(File()), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
}

// A closing slash in App::Path must not give "//Lorvex.ini": IniFile still equals the folder, one
// slash and the name.
TEST_F(SettingsTest, AppPathWithClosingSlashGivesOneSlash) {
  fake::state().app_path = directory_.path().string() + "/";
  LoadAndSave();
  EXPECT_EQ(form_.IniFile, IniFileName());
  EXPECT_TRUE(fs::exists(File()));
}

// A `\` is part of a folder's name: the file goes into that folder, not
// into a folder `a` with a subfolder `b`.
TEST_F(SettingsTest, BackslashInTheFolderNameIsACharacter) {
  const fs::path folder = directory_.path() / "a\\b";
  fs::create_directory(folder);
  WriteFile(folder / "Lorvex.ini", "[System]\nZoomRate=4\n");
  fake::state().app_path = folder.string();
  LoadAndSave();
  EXPECT_EQ(form_.IniFile, folder.string() + "/Lorvex.ini");
  EXPECT_EQ(form_.ZoomRate, 4);
  // The existing ZoomRate line stays where it is, and only the missing keys are added after it.
  EXPECT_EQ(ReadFile(folder / "Lorvex.ini"),
            "[System]\nZoomRate=4\nIntervalTime=100\nViewSize=16\n");
  EXPECT_FALSE(fs::exists(directory_.path() / "a"));
}

// One file content before the load, the three values expected after it, and the exact file
// expected after one LoadAndSave. The integer widths match the form's fields: 32 bits for
// IntervalTime, 16 bits for the other two.
struct LoadCase {
  const char* name;
  std::string before;
  std::int32_t interval_time;
  std::int16_t zoom_rate;
  std::int16_t view_size;
  std::string after;
};

// Worked cases: "0100" is read as 100 and written back as "100". In OtherSectionsAndKeysKept,
// "[system]" and "zoomrate" match case-insensitively, the key is rewritten as "ZoomRate", the
// added keys take the file's CRLF ends, and [Before] and [After] are untouched. In
// LastLineWithoutLineEnd, "ViewSize=9" first gets a line end and then the missing keys follow.
const LoadCase kLoadCases[] = {
    {"OnlyZoomRate", "[System]\nZoomRate=4\n", 100, 4, 16,
     "[System]\nZoomRate=4\nIntervalTime=100\nViewSize=16\n"},
    {"LeadingZerosWrittenBackPlain", "[System]\nIntervalTime=0100\nZoomRate=008\nViewSize=16\n",
     100, 8, 16, "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n"},
    {"BlanksAndPlusWrittenBackPlain", "[System]\nZoomRate = +4 \n", 100, 4, 16,
     "[System]\nZoomRate=4\nIntervalTime=100\nViewSize=16\n"},
    {"IntervalTimeIs32Bit", "[System]\nIntervalTime=40000\nZoomRate=8\nViewSize=16\n", 40000, 8, 16,
     "[System]\nIntervalTime=40000\nZoomRate=8\nViewSize=16\n"},
    {"EdgesOfTheWidths", "[System]\nIntervalTime=-2147483648\nZoomRate=32767\nViewSize=-32768\n",
     INT32_MIN, 32767, -32768,
     "[System]\nIntervalTime=-2147483648\nZoomRate=32767\nViewSize=-32768\n"},
    {"ZeroAndNegativeTakenAsTheyAre", "[System]\nIntervalTime=0\nZoomRate=-3\nViewSize=0\n", 0, -3,
     0, "[System]\nIntervalTime=0\nZoomRate=-3\nViewSize=0\n"},
    {"OtherSectionsAndKeysKept",
     "; my settings\r\n[Before]\r\nZoomRate=1\r\n\r\n[system]\r\nColour=red\r\nzoomrate=4\r\n"
     "\r\n[After]\r\nViewSize=2",
     100, 4, 16,
     "; my settings\r\n[Before]\r\nZoomRate=1\r\n\r\n[system]\r\nColour=red\r\nZoomRate=4\r\n"
     "IntervalTime=100\r\nViewSize=16\r\n\r\n[After]\r\nViewSize=2"},
    {"LoneCrAtEndOfCrLfFile", "[System]\r\nIntervalTime=100\r\nZoomRate=4\r", 100, 4, 16,
     "[System]\r\nIntervalTime=100\r\nZoomRate=4\rViewSize=16\r\n"},
    {"LoneCrAtEndOfLfFile", "[System]\nZoomRate=4\r", 100, 4, 16,
     "[System]\nZoomRate=4\rIntervalTime=100\nViewSize=16\n"},
    {"CrOnlyLineEnds", "[System]\rIntervalTime=50\rZoomRate=4\r", 50, 4, 16,
     "[System]\rIntervalTime=50\rZoomRate=4\rViewSize=16\r"},
    {"LastLineWithoutLineEnd", "[System]\r\nViewSize=9", 100, 8, 9,
     "[System]\r\nViewSize=9\r\nIntervalTime=100\r\nZoomRate=8\r\n"},
};

class SettingsLoad : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

// Runs the start twice: the file written by the first run must come back byte for byte from the
// second, so the written form is stable.
TEST_P(SettingsLoad, ValuesReadAndWrittenBack) {
  const LoadCase& c = GetParam();
  WriteFile(File(), c.before);
  LoadAndSave();
  EXPECT_EQ(form_.IntervalTime, c.interval_time);
  EXPECT_EQ(form_.ZoomRate, c.zoom_rate);
  EXPECT_EQ(form_.ViewSize, c.view_size);
  EXPECT_EQ(ReadFile(File()), c.after);
  // The next start reads the same values and leaves the file as it is.
  LoadAndSave();
  EXPECT_EQ(form_.IntervalTime, c.interval_time);
  EXPECT_EQ(form_.ZoomRate, c.zoom_rate);
  EXPECT_EQ(form_.ViewSize, c.view_size);
  EXPECT_EQ(ReadFile(File()), c.after) << "a second start changed the file";
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoad, ::testing::ValuesIn(kLoadCases), CaseName());

// The expected values show the read order. A failure at IntervalTime leaves all three at 0, at
// ZoomRate leaves IntervalTime=100, at ViewSize leaves 100 and 8, and Grid or Readout fail only
// after all three are stored.
struct BadCase {
  const char* name;
  std::string file;
  std::int32_t error;
  std::string what_failed;  // after "<IniFile>: [System] "
  // Fields stored before the failure; the failing one and later stay 0.
  std::int32_t interval_time;
  std::int16_t zoom_rate;
  // Defaults to 0 so that cases failing at ViewSize or earlier list only two values.
  std::int16_t view_size = 0;
};

// Appended to the message for 16-bit and 32-bit settings.
const char kRange16[] = "(-32768 to 32767)";
const char kRange32[] = "(-2147483648 to 2147483647)";

// Text that is not a whole number, including "" and "2.5", is kTypeMismatch. A whole number
// outside the width, such as 40000 or 32768 for 16 bits and 2147483648 for 32 bits, is kOverflow.
// Grid and Readout give "(1 for on, 0 for off)" for a mismatch but the 16-bit range for an
// overflow.
const BadCase kBadCases[] = {
    {"ViewSizeLetters", "[System]\nViewSize=abc\n", kTypeMismatch,
     std::string("ViewSize = \"abc\" is not a whole number ") + kRange16, 100, 8},
    {"ViewSizeEmpty", "[System]\nViewSize=\n", kTypeMismatch,
     std::string("ViewSize = \"\" is not a whole number ") + kRange16, 100, 8},
    {"ViewSize40000", "[System]\nViewSize=40000\n", kOverflow,
     std::string("ViewSize = \"40000\" does not fit a 16-bit whole number ") + kRange16, 100, 8},
    {"ZoomRate32768", "[System]\nZoomRate=32768\n", kOverflow,
     std::string("ZoomRate = \"32768\" does not fit a 16-bit whole number ") + kRange16, 100, 0},
    {"ZoomRateFraction", "[System]\nZoomRate=2.5\n", kTypeMismatch,
     std::string("ZoomRate = \"2.5\" is not a whole number ") + kRange16, 100, 0},
    {"IntervalTimeTooBig", "[System]\nIntervalTime=2147483648\n", kOverflow,
     std::string("IntervalTime = \"2147483648\" does not fit a 32-bit whole number ") + kRange32, 0,
     0},
    {"IntervalTimeLetters", "[System]\r\nIntervalTime=fast\r\n", kTypeMismatch,
     std::string("IntervalTime = \"fast\" is not a whole number ") + kRange32, 0, 0},
    {"GridWords", "[System]\nGrid=yes please\n", kTypeMismatch,
     "Grid = \"yes please\" is not a whole number (1 for on, 0 for off)", 100, 8, 16},
    {"ReadoutEmpty", "[System]\nReadout=\n", kTypeMismatch,
     "Readout = \"\" is not a whole number (1 for on, 0 for off)", 100, 8, 16},
    {"GridTooBig", "[System]\nGrid=100000\n", kOverflow,
     std::string("Grid = \"100000\" does not fit a 16-bit whole number ") + kRange16, 100, 8, 16},
};

class SettingsBad : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SettingsBad, ErrorNamesFileSettingTextAndRangeAndFileStaysAsItWas) {
  const BadCase& c = GetParam();
  WriteFile(File(), c.file);
  std::optional<RuntimeError> raised;
  try {
    LoadAndSave();
  } catch (const RuntimeError& error) {
    raised = error;
  }
  ASSERT_TRUE(raised) << "no run-time error";
  EXPECT_EQ(raised->number(), c.error);
  EXPECT_EQ(raised->what_failed(), IniFileName() + ": [System] " + c.what_failed);
  // rfind with position 0 is a prefix test: the report must begin with the file's name.
  EXPECT_EQ(raised->Report().rfind(IniFileName(), 0), 0u) << raised->Report();
  EXPECT_EQ(form_.IntervalTime, c.interval_time);
  EXPECT_EQ(form_.ZoomRate, c.zoom_rate);
  EXPECT_EQ(form_.ViewSize, c.view_size);
  // A failed load must leave the file exactly as written, so nothing is saved after the error.
  EXPECT_EQ(ReadFile(File()), c.file);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsBad, ::testing::ValuesIn(kBadCases), CaseName());

// A file the owner cannot write is still read: ZoomRate comes from it, the default fills
// IntervalTime, and the file stays as it was.
TEST_F(SettingsTest, ReadOnlyFileIsReadAndLeftAsItWas) {
  const std::string before = "[System]\nZoomRate=4\n";
  WriteFile(File(), before);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_NO_THROW(LoadAndSave());
  EXPECT_EQ(form_.ZoomRate, 4);
  EXPECT_EQ(form_.IntervalTime, 100);
  EXPECT_EQ(ReadFile(File()), before);
}

// ---- Where the settings live -------------------------------------------------

constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;

// The executable's folder as an installed copy has it: no write permission
// (even root respects a folder without any write bit).
class InstalledSettings : public SettingsTest {
 protected:
  // The base SetUp runs first, so the fake state and app_path are set before the folder loses its
  // write bits.
  void SetUp() override {
    SettingsTest::SetUp();
    fs::permissions(directory_.path(), kReadOnlyFolder);
  }
  // Gives the owner full access to the folder again before the fixture's directories are
  // destroyed.
  void TearDown() override { fs::permissions(directory_.path(), fs::perms::owner_all); }
};

// The folder beside the executable cannot be written, so the defaults go to the user's folder.
// That new folder must have exactly owner_all, with no group or other bits.
TEST_F(InstalledSettings, FirstStartWritesTheDefaultsToTheUsersFolder) {
  LoadAndSave();
  EXPECT_EQ(form_.IniFile, UserFile().string());
  EXPECT_EQ(ReadFile(UserFile()), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  EXPECT_EQ(fs::status(UserFile().parent_path()).permissions(), fs::perms::owner_all)
      << "a new settings folder is private to the user";
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(InstalledSettings, SettingsInTheUsersFolderAreReadAndKept) {
  fs::create_directories(UserFile().parent_path());
  WriteFile(UserFile(), "; mine\n[System]\nZoomRate=4\n");
  LoadAndSave();
  EXPECT_EQ(form_.ZoomRate, 4);
  EXPECT_EQ(ReadFile(UserFile()), "; mine\n[System]\nZoomRate=4\nIntervalTime=100\nViewSize=16\n");
}

// The folder is opened only long enough to place the file there. A readable file beside the
// executable is used even though its folder is read-only, and no user folder is made.
TEST_F(InstalledSettings, AFileBesideTheExecutableStillWins) {
  fs::permissions(directory_.path(), fs::perms::owner_all);
  WriteFile(File(), "[System]\nZoomRate=4\n");
  fs::permissions(directory_.path(), kReadOnlyFolder);
  LoadAndSave();
  EXPECT_EQ(form_.IniFile, IniFileName());
  EXPECT_EQ(form_.ZoomRate, 4);
  EXPECT_FALSE(fs::exists(UserFile().parent_path())) << "nothing made in the user's folder";
}

// When the settings came from the user's folder, the error's text must start with that file's full
// path.
TEST_F(InstalledSettings, TheReportNamesTheFileInTheUsersFolder) {
  fs::create_directories(UserFile().parent_path());
  WriteFile(UserFile(), "[System]\nViewSize=40000\n");
  try {
    LoadAndSave();
    FAIL() << "no run-time error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.what_failed().rfind(UserFile().string() + ": [System] ViewSize", 0), 0u)
        << error.what_failed();
  }
}

// Where the user's folder is when XDG_CONFIG_HOME does not say (unset, empty
// or not absolute): ~/.config.
struct ConfigHomeCase {
  // A null xdg_config_home is the Unset case, given to ScopedEnvironment::Set as it stands.
  const char* name;
  const char* xdg_config_home;
};

const ConfigHomeCase kConfigHomeCases[] = {
    {"Unset", nullptr},
    {"Empty", ""},
    {"Relative", "relative/config"},
};

class ConfigHome : public InstalledSettings,
                   public ::testing::WithParamInterface<ConfigHomeCase> {};

// HOME points at a fresh folder, so the expected file is HOME/.config/lorvex/Lorvex.ini. The base
// fixture keeps the executable's folder read-only.
TEST_P(ConfigHome, FallsBackToDotConfigInHome) {
  TemporaryDirectory home;
  ScopedEnvironment set_home("HOME", home.path().c_str());
  xdg_config_home_.Set(GetParam().xdg_config_home);
  LoadAndSave();
  const fs::path expected = home.path() / ".config" / "lorvex" / "Lorvex.ini";
  EXPECT_EQ(form_.IniFile, expected.string());
  EXPECT_EQ(ReadFile(expected), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigHome, ::testing::ValuesIn(kConfigHomeCases), CaseName());

// No folder "gone" may be made inside directory_, which stays empty, and the settings are written
// to the user's folder instead.
TEST_F(SettingsTest, AnExecutablesFolderThatIsGoneSendsTheSettingsToTheUsersFolder) {
  fake::state().app_path = (directory_.path() / "gone").string();
  EXPECT_NO_THROW(LoadAndSave());
  EXPECT_EQ(form_.ViewSize, 16);
  EXPECT_TRUE(fs::is_empty(directory_.path()));
  EXPECT_TRUE(fs::exists(UserFile()));
}

// ---- A full disk --------------------------------------------------------------

// Old files that end just short of a page boundary, on a disk with a few
// pages free: once a write of one key fitted and the next did not, and the
// file was left with some of the keys. A save is the old file or the whole
// new one, and leaves nothing else behind.
TEST_F(SettingsTest, AFullDiskLeavesTheOldFileOrTheWholeNewOne) {
  // For each comment length from 8130 to 8178 in steps of 3 (17 lengths) and 0 to 3 free pages, 68
  // runs in all. The old file is length+25 bytes and the whole new one length+53. For 8130 that is
  // 8155 and 8183, so the sizes cross 8192, two 4096-byte pages.
  const SmallDisk disk("size=64k");
  ASSERT_TRUE(disk.ok());
  fake::state().app_path = disk.path().string();
  const fs::path file = disk.path() / "Lorvex.ini";
  const fs::path filler = disk.path() / "filler";
  int saved = 0;
  int kept = 0;
  for (std::size_t length = 8130; length < 8180; length += 3) {
    const std::string comment = "; " + std::string(length, 'x') + "\n[System]\n";
    // The leading zero in "04" makes the save rewrite even the key that exists.
    const std::string before = comment + "ZoomRate=04\n";
    const std::string whole = comment + "ZoomRate=4\nIntervalTime=100\nViewSize=16\n";
    for (unsigned long pages = 0; pages <= 3; ++pages) {
      // Each run starts from the old file, and the free space is set again after the file is
      // written.
      fs::remove(file);
      WriteFile(file, before);
      ASSERT_TRUE(disk.LeaveFree(filler, pages));
      EXPECT_NO_THROW(LoadAndSave());
      const std::string now = ReadFile(file);
      // The substring cuts off the long comment, so a failure prints only the part after it.
      EXPECT_TRUE(now == before || now == whole)
          << length << " bytes of comment, " << pages << " pages free: " << now.substr(length);
      (now == whole ? saved : kept) += 1;
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(disk.path())) {
        names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      // Exactly these two names: a save that fails or succeeds leaves no temporary file in the
      // folder.
      EXPECT_EQ(names, (std::vector<std::string>{"Lorvex.ini", "filler"})) << pages;
    }
  }
  // The sweep reached both ends: no room at all, and room enough.
  EXPECT_GT(saved, 0);
  EXPECT_GT(kept, 0);
}

// ---- Settings that cannot be read or have no folder ----------------------------

// Standard error of what `run` does, as lines.
template <typename Run>
std::vector<std::string> StderrLines(Run run) {
  ::testing::internal::CaptureStderr();
  // The capture covers only what run writes to standard error.
  run();
  const std::string text = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  // Splits on '\n'. A closing newline gives no empty last line, text without one still yields its
  // last piece, and empty text gives no lines.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

struct UnreadableCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* why;
};

constexpr uid_t kNobody = 65534;

const UnreadableCase kUnreadableCases[] = {
    {"Folder", [](const fs::path& file) { fs::create_directory(file); }, "it is a folder"},
    {"SymbolicLinkToNothing",
     [](const fs::path& file) { fs::create_symlink(file.parent_path() / "gone.ini", file); },
     nullptr},
    {"NoReadPermission",
     [](const fs::path& file) {
       WriteFile(file, "[System]\nZoomRate=4\n");
       fs::permissions(file, fs::perms::owner_write);
     },
     "Permission denied"},
};

class SettingsUnreadable : public SettingsTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

// Run as another user, so that a file without read permission is one.
TEST_P(SettingsUnreadable, DefaultsAndOneLineNamingTheFileAndWhy) {
  // seteuid to another user needs root.
  ASSERT_EQ(::geteuid(), 0u) << "run the unit tests as root: these cases act as another user";
  const UnreadableCase& c = GetParam();
  c.make(File());
  // Mode 0755 lets the other user enter the folder and reach File().
  ASSERT_EQ(::chmod(directory_.path().c_str(), 0755), 0);
  std::vector<std::string> lines;
  // The load runs as kNobody, and root is restored before any check.
  ASSERT_EQ(::seteuid(kNobody), 0);
  lines = StderrLines([&] { LoadAndSave(); });
  ASSERT_EQ(::seteuid(0), 0);
  EXPECT_EQ(form_.IniFile, IniFileName());
  EXPECT_EQ(form_.ZoomRate, 8);
  EXPECT_EQ(form_.IntervalTime, 100);
  const std::string why = c.why != nullptr ? c.why
                                           : "it is a symbolic link to " +
                                                 (directory_.path() / "gone.ini").string() +
                                                 ", which does not exist";
  // Exactly one line, naming the file and the reason.
  EXPECT_EQ(lines,
            std::vector<std::string>{"Lorvex: the settings file " + IniFileName() +
                                     " cannot be read (" + why + "); Lorvex uses the defaults"});
  // 20 is the length of "[System]\nZoomRate=4\n", 9 plus 11 bytes, so the unreadable file keeps
  // its content.
  EXPECT_TRUE(fs::is_symlink(File()) || fs::is_directory(File()) || fs::file_size(File()) == 20u)
      << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsUnreadable, ::testing::ValuesIn(kUnreadableCases),
                         CaseName());

TEST_F(InstalledSettings, NoSettingsFolderGivesTheDefaultsAndOneLineSayingWhy) {
  const fs::path in_the_way = config_home_.path() / "file";
  WriteFile(in_the_way, "");
  xdg_config_home_.Set(in_the_way.c_str());
  const std::vector<std::string> lines = StderrLines([&] { LoadAndSave(); });
  EXPECT_EQ(form_.ViewSize, 16);
  EXPECT_EQ(lines, std::vector<std::string>{"Lorvex: the settings folder " + in_the_way.string() +
                                            "/lorvex cannot be made (Not a directory); Lorvex "
                                            "uses the defaults"});
}

// An executable whose own path cannot be read: the user's folder, named in
// full, and never the current directory's Lorvex.ini.
TEST_F(SettingsTest, AnUnknownExecutablesFolderIsNeverTheCurrentOne) {
  // An empty app_path is the case where the executable's own path cannot be read.
  fake::state().app_path.clear();
  TemporaryDirectory current;
  WriteFile(current.path() / "Lorvex.ini", "[System]\nZoomRate=4\n");
  const fs::path back = fs::current_path();
  // The current directory holds its own Lorvex.ini with ZoomRate=4 while the settings load. The
  // old directory is restored right after.
  fs::current_path(current.path());
  const std::vector<std::string> lines = StderrLines([&] { LoadAndSave(); });
  fs::current_path(back);
  EXPECT_EQ(form_.IniFile, UserFile().string());
  // ZoomRate stays at the default 8 and the current directory's file is unchanged, which shows
  // that file was never read.
  EXPECT_EQ(form_.ZoomRate, 8);
  EXPECT_EQ(ReadFile(current.path() / "Lorvex.ini"), "[System]\nZoomRate=4\n");
  EXPECT_EQ(ReadFile(UserFile()), "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  EXPECT_EQ(lines, std::vector<std::string>{"Lorvex: the folder of the executable cannot be "
                                            "found; the settings file is " +
                                            UserFile().string()});
}

}  // namespace
}  // namespace lorvex::testing
