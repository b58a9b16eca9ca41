// The Windows build's settings file under Wine, on real files: a folder
// named outside any ANSI code page, the report naming it, a read-only file,
// other sections and Windows line ends kept, and starts killed at any moment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "wine_program.h"

namespace lorvex::e2e {
namespace {

namespace fs = std::filesystem;

// Latin letters outside ASCII and CJK ones, which no Western ANSI code page
// holds (there `設定` becomes `??`).
const char* const kFolderName = "J\u00fcrgen \u8a2d\u5b9a";

class WineSettings : public ::testing::Test {
 protected:
  WineSettings() : folder_(directory_.app() / kFolderName) {
    fs::create_directories(folder_);
    fs::copy_file(WineProgram().executable, folder_ / "lorvex.exe");
  }

  // lorvex.exe started from the named folder by its Windows path.
  std::unique_ptr<RunningProgram> Start() const {
    ProgramUnderTest program = WineProgram();
    program.command = {"wine", WindowsPath(folder_ / "lorvex.exe")};
    return std::make_unique<RunningProgram>(program, directory_, server_.name());
  }

  // The program and its settings in `folder` instead, from now on.
  void MoveTo(const fs::path& folder) {
    fs::create_directories(folder);
    fs::rename(folder_ / "lorvex.exe", folder / "lorvex.exe");
    folder_ = folder;
  }

  fs::path Settings() const { return folder_ / "Lorvex.ini"; }

  // What the folder holds besides the program and its settings file.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name != "lorvex.exe" && name != "Lorvex.ini") names.push_back(name);
    }
    return names;
  }

  XServer server_;
  TestDirectory directory_;
  fs::path folder_;
};

// The file as a user wrote it: a comment, a blank line ending the section,
// another section, Windows line ends.
const std::string kUserFile =
    Lines({"; mine", "[System]", "ZoomRate=4", "", "[Other]", "Key = kept "}, "\r\n");

TEST_F(WineSettings, AFolderNamedInAnyScriptHoldsTheSettingsAndTheFileKeepsTheRest) {
  ASSERT_TRUE(server_.ok());
  WriteFile(Settings(), kUserFile);
  const auto lorvex = Start();
  const Window window = WaitForWindow(server_.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << lorvex->Stderr();
  // ZoomRate 4 from the file, ViewSize 16 by default: VIEW 124 + 4, 7 around.
  const Rect client = WindowRect(server_.display(), window);
  EXPECT_EQ(client.width, 142);
  EXPECT_EQ(client.height, 142);
  ASSERT_TRUE(WaitForFocus(server_.display(), window));
  TapKeys(server_.display(), {"Escape"});
  EXPECT_EQ(lorvex->WaitForExit(), 0);
  // Written back there: the new keys after the section's last entry, every
  // other byte as it was.
  EXPECT_EQ(ReadFile(Settings()), Lines({"; mine", "[System]", "ZoomRate=4", "IntervalTime=100",
                                         "ViewSize=16", "", "[Other]", "Key = kept "},
                                        "\r\n"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// A path beyond the old MAX_PATH of 260 characters: the executable's path is
// read whole, and the file functions take the long form.
TEST_F(WineSettings, AFolderBeyondTheOldPathLimitHoldsTheSettings) {
  ASSERT_TRUE(server_.ok());
  MoveTo(folder_ / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c'));
  ASSERT_GT(WindowsPath(folder_ / "lorvex.exe").size(), 320u);
  WriteFile(Settings(), Lines({"[System]", "ZoomRate=4"}, "\r\n"));
  const auto lorvex = Start();
  const Window window = WaitForWindow(server_.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << lorvex->Stderr();
  EXPECT_EQ(WindowRect(server_.display(), window).width, 142);
  ASSERT_TRUE(WaitForFocus(server_.display(), window));
  TapKeys(server_.display(), {"Escape"});
  EXPECT_EQ(lorvex->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(Settings()),
            Lines({"[System]", "ZoomRate=4", "IntervalTime=100", "ViewSize=16"}, "\r\n"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

TEST_F(WineSettings, TheReportNamesTheFolderAsItIsNamed) {
  ASSERT_TRUE(server_.ok());
  const std::string content = Lines({"[System]", "ViewSize=gr\u00f6\u00dfer"}, "\r\n");
  WriteFile(Settings(), content);
  const auto lorvex = Start();
  const Window dialog = WaitForWindow(server_.display(), "Lorvex!");
  ASSERT_NE(dialog, 0u) << lorvex->Stderr();
  ASSERT_TRUE(WaitForFocus(server_.display(), dialog));
  TapKeys(server_.display(), {"Return"});
  EXPECT_EQ(lorvex->WaitForExit(), 1);
  const std::string expected =
      WindowsPath(Settings()) + ": [System] ViewSize = \"gr\u00f6\u00dfer\" is not a whole number";
  EXPECT_NE(lorvex->Stderr().find(expected), std::string::npos)
      << "expected: " << expected << "\nstandard error: " << lorvex->Stderr();
  EXPECT_EQ(ReadFile(Settings()), content);
}

TEST_F(WineSettings, AReadOnlyFileIsReadAndLeftAlone) {
  ASSERT_TRUE(server_.ok());
  WriteFile(Settings(), kUserFile);
  // Wine shows a file without write permission as FILE_ATTRIBUTE_READONLY.
  fs::permissions(Settings(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto lorvex = Start();
  const Window window = WaitForWindow(server_.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << lorvex->Stderr();
  EXPECT_EQ(WindowRect(server_.display(), window).width, 142);
  ASSERT_TRUE(WaitForFocus(server_.display(), window));
  TapKeys(server_.display(), {"Escape"});
  EXPECT_EQ(lorvex->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(Settings()), kUserFile);
  EXPECT_EQ(fs::status(Settings()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// A folder where the file should be: the start runs with the defaults and
// says so on standard error (a program without a console: only when its
// standard error goes somewhere, as here), naming the path as it is named.
TEST_F(WineSettings, AnUnreadableFileGivesTheDefaultsAndOneLineSayingWhy) {
  ASSERT_TRUE(server_.ok());
  fs::create_directory(Settings());
  const auto lorvex = Start();
  const Window window = WaitForWindow(server_.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << lorvex->Stderr();
  EXPECT_EQ(WindowRect(server_.display(), window).width, 266);
  ASSERT_TRUE(WaitForFocus(server_.display(), window));
  TapKeys(server_.display(), {"Escape"});
  EXPECT_EQ(lorvex->WaitForExit(), 0);
  const std::string line = "Lorvex: the settings file " + WindowsPath(Settings()) +
                           " cannot be read (it is a folder); Lorvex uses the defaults";
  const std::string error = lorvex->Stderr();
  EXPECT_NE(error.find(line), std::string::npos) << "expected: " << line << "\ngot: " << error;
  EXPECT_EQ(error.find(line), error.rfind(line)) << "one line, not one per setting";
  EXPECT_TRUE(fs::is_directory(Settings()));
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// A file of some size, so that its save takes a while, whose three values
// are each written back differently: every key the start rewrites changes it.
std::string KilledFile(const std::string& tail) {
  return Lines({"[System]", "IntervalTime=0100", "ZoomRate=004", "ViewSize=08", "", "[Other]"},
               "\r\n") +
         tail;
}

// Starts killed at random moments, many while their temporary file is being
// written: the file is the old one or the complete new one each time, and
// the next whole start leaves no temporary file behind.
TEST_F(WineSettings, AKilledStartLeavesTheOldFileOrTheCompleteNewOne) {
  ASSERT_TRUE(server_.ok());
  KeepWineRunning(server_.name());
  std::string tail;
  for (int i = 0; tail.size() < 2'000'000; ++i) tail += "Line" + std::to_string(i) + "=x\r\n";
  const std::string old_file = KilledFile(tail);
  const std::string new_file =
      Lines({"[System]", "IntervalTime=100", "ZoomRate=4", "ViewSize=8", "", "[Other]"}, "\r\n") +
      tail;
  std::random_device seed_source;
  const unsigned seed = seed_source();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int olds = 0, news = 0, mid_write = 0;
  std::vector<std::string> others;
  for (int round = 0; round < 40; ++round) {
    WriteFile(Settings(), old_file);
    // What killed starts left is no sign of this one writing.
    const std::vector<std::string> left_before = Leftovers();
    const auto lorvex = Start();
    // Killed at a random moment once its temporary file shows (mid-write),
    // or at a random moment before that.
    const auto give_up =
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 5000)(random));
    // Polled closely (not WaitFor's pace): the save takes milliseconds.
    const auto end = std::chrono::steady_clock::now() + give_up;
    bool writing = false;
    for (std::error_code error; std::chrono::steady_clock::now() < end;) {
      writing = Leftovers() != left_before;
      if (writing || fs::file_size(Settings(), error) != old_file.size()) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // From the first sign of the save, a random moment through it and after.
    if (writing) {
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300'000)(random)));
    }
    lorvex->Kill();
    mid_write += writing;
    const std::string now = ReadFile(Settings());
    if (now == old_file) {
      ++olds;
    } else if (now == new_file) {
      ++news;
    } else {
      others.push_back("round " + std::to_string(round) + ": " + std::to_string(now.size()) +
                       " bytes, starting " + now.substr(0, 60));
    }
  }
  EXPECT_EQ(others, std::vector<std::string>()) << olds << " old, " << news << " new";
  std::cerr << "[ killed   ] " << olds << " old, " << news << " new, " << mid_write
            << " killed once the save had begun\n";
  // openbox can keep framing a window whose program was killed while it
  // took the window in; the next start's window, made with the same id by
  // a connection in the same slot, is then taken for that one and never
  // shown. A new openbox knows no killed window.
  server_.RestartWindowManager();
  // One start to the end removes what the killed ones left.
  const auto lorvex = Start();
  const Window window = WaitForWindow(server_.display(), "Lorvex!");
  ASSERT_NE(window, 0u) << lorvex->Stderr();
  ASSERT_TRUE(WaitForFocus(server_.display(), window));
  TapKeys(server_.display(), {"Escape"});
  EXPECT_EQ(lorvex->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(Settings()), new_file);
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

}  // namespace
}  // namespace lorvex::e2e
