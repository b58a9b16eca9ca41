// The user's folders file read by its format's rules: the quoted value with
// its escapes undone, `$HOME` only at the start, lines of any length, and
// every other line ignored, so that the pictures folder falls back as
// documented.
#include "platform/posix/user_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "form_fixture.h"
#include "platform/places.h"

namespace lorvex::testing {
namespace {

struct UserDirCase {
  const char* name;
  std::string file;
  std::string folder;  // with home = /home/me; empty: none named
};

const std::string kLong(5000, 'x');

const UserDirCase kUserDirCases[] = {
    {"UnderHome", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/me/Bilder"},
    {"Absolute", "XDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
    {"HomeItself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/me"},
    {"EscapedQuotes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/me/My \"Pics\""},
    {"EscapedBackslashDollarBackquote", "XDG_PICTURES_DIR=\"/p/a\\\\b\\$c\\`d\"\n", "/p/a\\b$c`d"},
    {"OtherBackslashStays", "XDG_PICTURES_DIR=\"/p/a\\b\"\n", "/p/a\\b"},
    {"CrLfAndBlanks", "  XDG_PICTURES_DIR=\"$HOME/Bilder\"  \r\n", "/home/me/Bilder"},
    {"LastLineWins", "XDG_PICTURES_DIR=\"/one\"\nXDG_PICTURES_DIR=\"/two\"\n", "/two"},
    {"BadLineAfterAGoodOneIgnored", "XDG_PICTURES_DIR=\"/one\"\nXDG_PICTURES_DIR=/two\n", "/one"},
    {"LongValueWhole", "XDG_PICTURES_DIR=\"$HOME/" + kLong + "\"\n", "/home/me/" + kLong},
    {"TailOfALongCommentIgnored",
     "# " + std::string(4093, 'c') + "XDG_PICTURES_DIR=\"/home/me/Trap\"\n", ""},
    {"CommentIgnored", "# XDG_PICTURES_DIR=\"/trap\"\n", ""},
    {"HomeInsideIgnored", "XDG_PICTURES_DIR=\"/data/$HOME/x\"\n", ""},
    {"OtherVariableIgnored", "XDG_PICTURES_DIR=\"$HOMES/x\"\n", ""},
    {"CommandIgnored", "XDG_PICTURES_DIR=\"/p/`id`\"\n", ""},
    {"RelativeIgnored", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
    {"UnquotedIgnored", "XDG_PICTURES_DIR=/srv/pics\n", ""},
    {"UnclosedIgnored", "XDG_PICTURES_DIR=\"/srv/pics\n", ""},
    {"TextAfterTheQuoteIgnored", "XDG_PICTURES_DIR=\"/srv/pics\"x\n", ""},
    {"OtherFolderIgnored", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
};

class UserDirs : public ::testing::TestWithParam<UserDirCase> {};

TEST_P(UserDirs, PicturesFolderAsTheFormatDefinesIt) {
  EXPECT_EQ(places::UserDirIn(GetParam().file, "PICTURES", "/home/me"), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Lines, UserDirs, ::testing::ValuesIn(kUserDirCases), CaseName());

TEST(UserDirs, HomeUnknownNamesNothingThroughHome) {
  EXPECT_EQ(places::UserDirIn("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "PICTURES", ""), "");
}

// Through the real file: an escaped name is found, a comment line longer
// than any buffer is no setting, and a folders file that is a FIFO is never
// waited on.
TEST(PicturesFolder, TheUsersFolderFileReadWhole) {
  TemporaryDirectory home, config;
  ScopedEnvironment env_home("HOME", home.path().string());
  ScopedEnvironment env_config("XDG_CONFIG_HOME", config.path().string());
  std::filesystem::create_directory(home.path() / "Pictures");
  std::filesystem::create_directory(home.path() / "Trap");
  const std::filesystem::path quoted = home.path() / "My \"Pics\"";
  std::filesystem::create_directory(quoted);
  const std::filesystem::path file = config.path() / "user-dirs.dirs";
  WriteFile(file, "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n");
  EXPECT_EQ(places::PicturesFolder(), quoted.string());
  WriteFile(file, "# " + std::string(4093, 'c') + "XDG_PICTURES_DIR=\"" +
                      (home.path() / "Trap").string() + "\"\n");
  EXPECT_EQ(places::PicturesFolder(), (home.path() / "Pictures").string());
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(places::PicturesFolder(), (home.path() / "Pictures").string());
}

}  // namespace
}  // namespace lorvex::testing
