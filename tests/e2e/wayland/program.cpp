#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#ifndef LORVEX_LAUNCHER
#error "the build passes the path of the built lorvex as LORVEX_LAUNCHER"
#endif

namespace lorvex::e2e::wayland {

const ProgramUnderTest& LauncherProgram() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    p.name = "Launcher";
    p.executable = LORVEX_LAUNCHER;
    std::stringstream companions(LORVEX_COMPANIONS);
    std::string companion;
    while (std::getline(companions, companion, ':')) {
      if (!companion.empty()) p.companions.emplace_back(companion);
    }
    return p;
  }();
  return program;
}

std::vector<std::string> ProgramEnvironment(const Session& session,
                                            const TestDirectory& directory) {
  std::vector<std::string> environment = session.Environment();
  environment.push_back("XDG_STATE_HOME=" + (directory.config().parent_path() / "state").string());
  return environment;
}

std::string FailureShot(const std::string& what) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : std::string("wayland");
  std::replace(name.begin(), name.end(), '/', '-');
  return (std::filesystem::temp_directory_path() / ("lorvex-" + name + "-" + what + ".ppm"))
      .string();
}

}  // namespace lorvex::e2e::wayland
