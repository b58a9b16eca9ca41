// A frmMain built by the fake toolkit in a fresh temporary directory that
// stands for the executable's directory.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake.h"
#include "platform/api.h"
#include "platform/backend.h"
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

// Sets an environment variable for one test (unsets it for null) and puts
// the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = ::getenv(name);
    if (old != nullptr) old_ = old;
    Set(value);
  }
  ScopedEnvironment(const char* name, const std::string& value)
      : ScopedEnvironment(name, value.c_str()) {}
  ~ScopedEnvironment() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void Set(const char* value) {
    if (value == nullptr) {
      ::unsetenv(name_);
    } else {
      ::setenv(name_, value, 1);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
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

// frmMain loaded from the settings file the test wrote (none by default),
// with one tick run so that VIEW shows a picture; the calls and captions of
// the load are cleared.
class LoadedFormTest : public FormTest {
 protected:
  void Load(const std::string& settings = {}) {
    if (!settings.empty()) WriteFile(SettingsFile(), settings);
    form_.Form_Load();
    fake::state().cursor = api::POINTAPI{300, 200};
    Tick({});
    fake::state().calls.clear();
    fake::state().captions.clear();
  }
  // One tick with these keys seen down; the pointer follows SetCursorPos.
  void Tick(const std::vector<std::int32_t>& keys) {
    for (std::int32_t key : keys) {
      fake::state().keys[static_cast<std::size_t>(key)] |= api::kKeyDown;
    }
    const std::size_t before = fake::state().calls.size();
    RaiseTimerEvent(form_);
    fake::state().keys = {};
    for (std::size_t i = before; i < fake::state().calls.size(); ++i) {
      const fake::Call& call = fake::state().calls[i];
      if (call.name == "SetCursorPos") {
        fake::state().cursor = api::POINTAPI{static_cast<std::int32_t>(call.args[0]),
                                             static_cast<std::int32_t>(call.args[1])};
      }
    }
  }
};

}  // namespace lorvex::testing
