// No unit test may touch the real user's settings folder: the whole run has a
// temporary XDG_CONFIG_HOME, removed at the end. Tests of the folder itself
// set their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

class UserFolderGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lorvex-config-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

::testing::Environment* const kGuard = ::testing::AddGlobalTestEnvironment(new UserFolderGuard);

}  // namespace
