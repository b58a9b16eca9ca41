// A frmMain built by the fake toolkit in a fresh temporary directory that
// stands for the executable's directory.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fake.h"
#include "platform/api.h"
#include "window/frmMain.h"

namespace lorvex::testing {

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lorvex-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// What the toolkit does once the load event has ended: the settings written
// during it reach the file, together.
inline void FlushSettings() { api::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr); }

// Names parameterized cases after their `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const {
    return param_info.param.name;
  }
};

// The fake reset, the settings directory set, and frmMain created from its
// window definition; Form_Load is the test's to raise.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::state().app_path = directory_.path().string();
    CreateForm(form_, frmMain::Definition());
  }
  std::filesystem::path SettingsFile() const { return directory_.path() / "Lorvex.ini"; }

  TemporaryDirectory directory_;
  frmMain form_;
};

}  // namespace lorvex::testing
