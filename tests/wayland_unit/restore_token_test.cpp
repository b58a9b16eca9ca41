// The restore-token file in a real temporary folder: where it goes, that it
// is private to the user from the first byte, and that it survives a round
// trip and can be forgotten.
#include "platform/wayland/restore_token.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <string>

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

// A file that is not plainly the user's own token is not read, nor sent to
// the desktop: one line on standard error says why, and the desktop asks
// again. None of them may keep the start waiting.
TEST_F(RestoreToken, AHostileFileIsIgnoredWithOneLine) {
  const fs::path file = root_ / "home/.local/state/lorvex/restore-token";
  const fs::path secret = root_ / "secret";
  auto write = [&](const std::string& bytes, mode_t mode) {
    std::ofstream(file, std::ios::binary) << bytes;
    chmod(file.c_str(), mode);
  };
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { mkfifo(file.c_str(), 0600); }},
      {"a link to another file",
       [&] {
         std::ofstream(secret) << "root:x:0:0:root:/root:/bin/bash\n";
         chmod(secret.c_str(), 0600);
         fs::create_symlink(secret, file);
       }},
      {"a folder", [&] { fs::create_directory(file); }},
      {"readable by others", [&] { write("a7f0e2c4-token\n", 0644); }},
      {"too long", [&] { write(std::string(64 * 1024, 'a'), 0600); }},
      {"not UTF-8", [&] { write("a7f0\xff\xfe-token\n", 0600); }},
      {"not a token's characters", [&] { write("a7f0 token\x01\n", 0600); }},
      {"of another user",
       [&] {
         write("a7f0e2c4-token\n", 0600);
         if (chown(file.c_str(), 65534, 65534) != 0) {
           std::cout << "[ NOTE ] a file of another user is not tried: only root can make one\n";
           fs::remove(file);
           mkfifo(file.c_str(), 0600);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    chmod(file.parent_path().c_str(), 0700);
    c.make();
    testing::internal::CaptureStderr();
    auto token = std::async(std::launch::async, LoadRestoreToken);
    if (token.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the start waits on the file";
      close(open(file.c_str(), O_WRONLY | O_NONBLOCK));  // lets a FIFO's reader go
    }
    EXPECT_EQ(token.get(), "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
  }
}

// The token is written beside the old file and renamed over it: a link in
// the file's place is replaced, never written through, and the folder is
// the user's alone.
TEST_F(RestoreToken, NeverWrittenThroughALink) {
  const fs::path folder = root_ / "home/.local/state/lorvex";
  const fs::path file = folder / "restore-token";
  const fs::path elsewhere = root_ / "elsewhere";
  std::ofstream(elsewhere) << "untouched";
  fs::create_directories(folder);
  chmod(folder.c_str(), 0755);
  fs::create_symlink(elsewhere, file);
  ASSERT_TRUE(SaveRestoreToken("a7f0e2c4-token"));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(folder), 0700u);
  std::stringstream kept;
  kept << std::ifstream(elsewhere).rdbuf();
  EXPECT_EQ(kept.str(), "untouched");
  // A link in the folder's place is not followed either.
  fs::remove_all(folder);
  fs::create_directories(elsewhere.string() + "-folder");
  fs::create_symlink(elsewhere.string() + "-folder", folder);
  EXPECT_FALSE(SaveRestoreToken("a7f0e2c4-token"));
  EXPECT_TRUE(fs::is_empty(elsewhere.string() + "-folder"));
}

}  // namespace
