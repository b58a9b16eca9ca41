/*
 * Describes the program the Wayland tests start and where it keeps its files. LauncherProgram
 * chooses once between the build's launcher with its companions and an installed launcher started
 * in place. That choice (`in_place`) decides where SettingsFile puts the settings and whether
 * ProgramEnvironment sets XDG_CONFIG_HOME, so the two always agree. The restore token's path and
 * XDG_STATE_HOME are both taken from the sibling "state" folder of the test's config folder.
 * FailureShot names a screenshot after the running test.
 */
#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#ifndef LORVEX_LAUNCHER
#error "the build passes the path of the built lorvex as LORVEX_LAUNCHER"
#endif

namespace lorvex::e2e::wayland {

const ProgramUnderTest& LauncherProgram() {
  // Built on the first call only, so LORVEX_E2E_INSTALLED is read once per process and later
  // changes to it are not seen.
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    p.name = "Launcher";
    const char* installed = std::getenv("LORVEX_E2E_INSTALLED");
    // An empty value counts as unset and falls through to the built launcher.
    if (installed != nullptr && installed[0] != '\0') {
      // The package's launcher where it was installed, started in place: it
      // finds its backends in its own folder, as for a user.
      p.executable = installed;
      p.in_place = true;
      return p;
    }
    p.executable = LORVEX_LAUNCHER;
    std::stringstream companions(LORVEX_COMPANIONS);
    std::string companion;
    // A colon-separated list whose empty entries are skipped: "a::b:" gives the two companions "a"
    // and "b".
    while (std::getline(companions, companion, ':')) {
      if (!companion.empty()) p.companions.emplace_back(companion);
    }
    return p;
  }();
  return program;
}

std::filesystem::path SettingsFile(const TestDirectory& directory) {
  // The settings path "lorvex/Lorvex.ini" under config() is the one the installed program finds
  // through XDG_CONFIG_HOME in ProgramEnvironment.
  if (!LauncherProgram().in_place) return directory.app() / "Lorvex.ini";
  std::error_code ignored;
  std::filesystem::create_directories(directory.config() / "lorvex", ignored);
  return directory.config() / "lorvex" / "Lorvex.ini";
}

std::filesystem::path RestoreTokenFile(const TestDirectory& directory) {
  // The same folder that ProgramEnvironment passes as XDG_STATE_HOME; change both together.
  return directory.config().parent_path() / "state" / "lorvex" / "restore-token";
}

void ForgetRestoreToken(const TestDirectory& directory) {
  std::error_code ignored;
  // A missing token is not an error, so this may be called before the first start.
  std::filesystem::remove(RestoreTokenFile(directory), ignored);
}

std::vector<std::string> ProgramEnvironment(const Session& session,
                                            const TestDirectory& directory) {
  std::vector<std::string> environment = session.Environment();
  environment.push_back("XDG_STATE_HOME=" + (directory.config().parent_path() / "state").string());
  // The session clears the user's folders; the installed program keeps its
  // settings in the test's own.
  if (LauncherProgram().in_place)
    environment.push_back("XDG_CONFIG_HOME=" + directory.config().string());
  return environment;
}

std::string FailureShot(const std::string& what) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                     : std::string("wayland");
  // Parameterized test names contain '/', which would otherwise name a subfolder of the temporary
  // folder.
  std::replace(name.begin(), name.end(), '/', '-');
  return (std::filesystem::temp_directory_path() / ("lorvex-" + name + "-" + what + ".ppm"))
      .string();
}

}  // namespace lorvex::e2e::wayland
