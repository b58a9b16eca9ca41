// The Windows build under Wine, and the suite's own main: it checks that
// lorvex.exe, Wine and the prefix are there, and ends the prefix's Wine
// processes after the test, since they are bound to the test's X server.
#include "wine_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "harness.h"

namespace lorvex::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kPrefix = LORVEX_WINE_PREFIX;
const char* const kWineServer = LORVEX_WINESERVER;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

void StopWineServer() {
  if (std::string(kWineServer).empty() || !fs::exists(kPrefix)) return;
  const std::string server = "WINEPREFIX=" + Quoted(kPrefix) + " " + Quoted(kWineServer);
  // -k ends every process of the prefix; -w waits until the server is gone.
  const std::string command = server + " -k 2>/dev/null; " + server + " -w 2>/dev/null";
  // The status tells only whether a server was running; none is now.
  const int status = std::system(command.c_str());
  static_cast<void>(status);
}

// What the suite needs and how to get it; empty when all is there.
std::string MissingPrerequisite() {
  std::ostringstream missing;
  if (!fs::exists(WineProgram().executable)) {
    missing << "lorvex.exe is not at " << WineProgram().executable.string()
            << ": build the Windows build first (scripts/test does: cmake -S . -B build-windows "
               "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake && cmake --build "
               "build-windows), or point -DLORVEX_WINDOWS_EXE=<path> at it\n";
  }
  if (std::string(kWineServer).empty()) {
    missing << "Wine is missing: install it with `apt-get install wine wine64` "
               "(scripts/install-deps test does), then configure again\n";
  }
  if (!fs::exists(ClickTargetExecutable()) || !fs::exists(ResourceProbeExecutable()) ||
      !fs::exists(ClipboardReaderExecutable())) {
    missing << "click_target.exe, resource_probe.exe or clipboard_reader.exe is missing: install "
               "MinGW-w64 (`apt-get "
               "install mingw-w64`), "
               "configure and build again\n";
  }
  if (!fs::exists(fs::path(kPrefix) / "system.reg")) {
    missing << "no Wine prefix at " << kPrefix
            << ": run the suite through ctest, whose wine_prefix fixture makes it\n";
  }
  return missing.str();
}

// Wine's processes of one test are bound to its X server: none may outlive it.
class WineSuite : public ::testing::Environment {
 public:
  void SetUp() override { StopWineServer(); }
  void TearDown() override { StopWineServer(); }
};

// A value in the prefix's registry for the Wine processes started next,
// deleted again (the prefix's default) when the result is destroyed: the
// prefix outlives the test. The prefix's processes end after each change:
// its desktop process learns the monitors once, when it starts.
std::shared_ptr<void> SetRegistryValue(const XServer& server, const std::string& key,
                                       const std::string& name, const std::string& type,
                                       const std::string& data) {
  const int status = RunTool({"wine", "reg", "add", key, "/v", name, "/t", type, "/d", data, "/f"},
                             server.name(), WineEnvironment());
  EXPECT_EQ(status, 0) << "wine reg add " << key << " " << name << " " << data;
  StopWineServer();
  const std::string display = server.name();
  return std::shared_ptr<void>(nullptr, [=](void*) {
    RunTool({"wine", "reg", "delete", key, "/v", name, "/f"}, display, WineEnvironment());
    StopWineServer();
  });
}

}  // namespace

std::vector<std::string> WineEnvironment() {
  // No Mono or Gecko install prompts, no debug chatter on standard error.
  return {std::string("WINEPREFIX=") + kPrefix, "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml="};
}

const ProgramUnderTest& WineProgram() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    p.name = "Wine";
    p.executable = LORVEX_WINDOWS_EXE;
    p.command = {"wine", "{exe}"};
    p.environment = WineEnvironment();
    // A new settings file has Windows line ends on Windows.
    p.line_end = "\r\n";
    // The error report is a MessageBoxA captioned like the window; the
    // harness finds only shown windows, so the hidden form is not taken for it.
    p.error_dialog_title = "Lorvex!";
    p.dismiss_key = "Return";
    // Started from a Unix shell, the program's standard error is Wine's.
    p.reports_on_stderr = true;
    p.reads_user_dirs = false;
    // The screen's scale as Windows' display settings give it.
    p.use_dpi = [](const XServer& server, int dpi) {
      return SetRegistryValue(server, "HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD",
                              std::to_string(dpi));
    };
    // Wine's RandR support sees one output, so one monitor; through Xinerama
    // it sees every RandR monitor.
    p.use_monitors = [](const XServer& server) {
      return SetRegistryValue(server, "HKCU\\Software\\Wine\\X11 Driver", "UseXRandR", "REG_SZ",
                              "N");
    };
    p.paste = [](const std::string& display_name, const TestDirectory& directory,
                 const std::string& type) {
      return ClipboardText(directory, display_name, type == "text" ? "" : "PNG");
    };
    // C:\users\... in the prefix's drive_c.
    p.local_path = [](const std::string& shown) {
      if (shown.rfind("C:\\", 0) != 0) return fs::path();
      std::string path = shown.substr(3);
      std::replace(path.begin(), path.end(), '\\', '/');
      return WinePrefix() / "drive_c" / path;
    };
    return p;
  }();
  return program;
}

std::string ClipboardText(const TestDirectory& directory, const std::string& display_name,
                          const std::string& format) {
  const fs::path out = directory.log() / "clipboard.txt";
  fs::remove(out);
  ProgramUnderTest reader;
  reader.executable = ClipboardReaderExecutable();
  reader.command = {"wine", "{exe}", WindowsPath(out)};
  if (!format.empty()) reader.command.push_back(format);
  reader.environment = WineEnvironment();
  RunningProgram running(reader, directory, display_name);
  if (running.WaitForExit() != 0) return "clipboard_reader.exe failed: " + ReadFile(out);
  return ReadFile(out);
}

std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

void KeepWineRunning(const std::string& display_name) {
  // -p60: no shutdown for a minute after the last program has ended (the
  // suite's -k ends it sooner), and none left running if the suite cannot.
  EXPECT_EQ(RunTool({kWineServer, "-p60"}, display_name, WineEnvironment()), 0);
  EXPECT_EQ(RunTool({"wine", "cmd", "/c", "exit"}, display_name, WineEnvironment()), 0);
}

fs::path WinePrefix() { return kPrefix; }

fs::path ClickTargetExecutable() { return LORVEX_CLICK_TARGET_EXE; }

fs::path ResourceProbeExecutable() { return LORVEX_RESOURCE_PROBE_EXE; }

fs::path ClipboardReaderExecutable() { return LORVEX_CLIPBOARD_READER_EXE; }

}  // namespace lorvex::e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A missing tool fails the test with what to install (listing the tests
  // for CTest needs none of them).
  if (!GTEST_FLAG_GET(list_tests)) {
    const std::string missing = lorvex::e2e::MissingPrerequisite();
    if (!missing.empty()) {
      std::cerr << "[  FAILED  ] the Wine suite cannot run:\n" << missing;
      return 1;
    }
  }
  ::testing::AddGlobalTestEnvironment(new lorvex::e2e::WineSuite);
  return RUN_ALL_TESTS();
}
