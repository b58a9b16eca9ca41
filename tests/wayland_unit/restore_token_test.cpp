// The restore-token file in a real temporary folder: where it goes, that it
// is private to the user from the first byte, and that it survives a round
// trip and can be forgotten.
#include "platform/wayland/restore_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using lorvex::wayland::LoadRestoreToken;
using lorvex::wayland::RestoreTokenPath;
using lorvex::wayland::SaveRestoreToken;

class RestoreToken : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lorvex-token-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("HOME", (root_ / "home").c_str(), 1);
    unsetenv("XDG_STATE_HOME");
  }
  void TearDown() override { fs::remove_all(root_); }
  static mode_t Mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  fs::path root_;
};

TEST_F(RestoreToken, FollowsXdgStateHomeOnlyWhenAbsolute) {
  struct Case {
    const char* state_home;  // nullptr: unset
    fs::path expected;
  };
  const fs::path home_default = root_ / "home/.local/state/lorvex/restore-token";
  for (const Case& c :
       {Case{nullptr, home_default}, Case{"", home_default}, Case{"relative/state", home_default},
        Case{"/somewhere/state", "/somewhere/state/lorvex/restore-token"}}) {
    if (c.state_home == nullptr)
      unsetenv("XDG_STATE_HOME");
    else
      setenv("XDG_STATE_HOME", c.state_home, 1);
    EXPECT_EQ(RestoreTokenPath(), c.expected.string())
        << "XDG_STATE_HOME=" << (c.state_home ? c.state_home : "(unset)");
  }
}

TEST_F(RestoreToken, SavedPrivatelyInFoldersItMakes) {
  umask(022);  // an ordinary umask would leave a plain file readable by all
  ASSERT_TRUE(SaveRestoreToken("a7f0e2c4-token"));
  const fs::path file = root_ / "home/.local/state/lorvex/restore-token";
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(file.parent_path()), 0700u);
  EXPECT_EQ(LoadRestoreToken(), "a7f0e2c4-token");
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  // A token the desktop hands back later replaces the old one whole.
  ASSERT_TRUE(SaveRestoreToken("second"));
  EXPECT_EQ(LoadRestoreToken(), "second");
  EXPECT_EQ(Mode(file), 0600u);
}

TEST_F(RestoreToken, ForgottenOrMissingGivesNoToken) {
  EXPECT_EQ(LoadRestoreToken(), "");
  ASSERT_TRUE(SaveRestoreToken("t"));
  ASSERT_TRUE(SaveRestoreToken(""));
  EXPECT_FALSE(fs::exists(RestoreTokenPath()));
  EXPECT_EQ(LoadRestoreToken(), "");
  EXPECT_TRUE(SaveRestoreToken("")) << "forgetting a token that is not there is no failure";
}

TEST_F(RestoreToken, UnwritableFolderIsAFailureNotACrash) {
  fs::create_directories(root_ / "ro");
  fs::permissions(root_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  setenv("XDG_STATE_HOME", (root_ / "ro/state").c_str(), 1);
  if (geteuid() == 0) {
    // root writes anyway; make the folder's place a file instead.
    std::ofstream(root_ / "file") << "x";
    setenv("XDG_STATE_HOME", (root_ / "file/state").c_str(), 1);
  }
  EXPECT_FALSE(SaveRestoreToken("t"));
  EXPECT_EQ(LoadRestoreToken(), "");
  fs::permissions(root_ / "ro", fs::perms::owner_all);
}

}  // namespace
