// What lorvex.exe carries in its resources, read under Wine the way Windows
// reads them (resource_probe.cpp): the manifest that makes it DPI-aware, the
// version information of the project's version, and the 16-colour icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "wine_program.h"

namespace lorvex::e2e {
namespace {

// The probe's report: its "key=value" lines (a key may repeat), and the manifest.
struct Resources {
  std::map<std::string, std::vector<std::string>> values;
  std::string manifest;

  std::string Value(const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? "(none)" : found->second.front();
  }
};

Resources Parse(const std::string& report) {
  Resources resources;
  const std::string marker = "manifest:\n";
  const auto at = report.find(marker);
  if (at != std::string::npos) resources.manifest = report.substr(at + marker.size());
  std::istringstream lines(report.substr(0, at));
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) {
      resources.values[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
  }
  return resources;
}

// The text of the first <name ...>text</name> element; "(none)" without one.
std::string ElementText(const std::string& xml, const std::string& name) {
  const auto open = xml.find("<" + name + " ");
  const auto start = xml.find('>', open);
  const auto end = xml.find("</" + name + ">", start);
  if (open == std::string::npos || end == std::string::npos) return "(none)";
  return xml.substr(start + 1, end - start - 1);
}

class WineResources : public ::testing::Test {
 protected:
  // Runs the probe on the built lorvex.exe; no window, so no X server.
  static void SetUpTestSuite() {
    TestDirectory directory;
    const std::filesystem::path report = directory.log() / "resources.txt";
    ProgramUnderTest probe;
    probe.executable = ResourceProbeExecutable();
    probe.command = {"wine", "{exe}", WindowsPath(WineProgram().executable), WindowsPath(report)};
    probe.environment = WineEnvironment();
    RunningProgram running(probe, directory, "");
    status_ = running.WaitForExit();
    stderr_ = running.Stderr();
    resources_ = Parse(ReadFile(report));
  }

  void SetUp() override {
    ASSERT_EQ(status_, 0) << "resource_probe.exe failed: " << resources_.Value("error") << "\n"
                          << stderr_;
  }

  static inline std::optional<int> status_;
  static inline std::string stderr_;
  static inline Resources resources_;
};

// Windows reads a program's manifest from RT_MANIFEST id 1 alone; without it
// the window is bitmap-scaled on scaled displays, its pixels no longer the screen's.
TEST_F(WineResources, ManifestOfIdOneDeclaresPerMonitorDpiAwareness) {
  EXPECT_EQ(resources_.Value("manifests"), "1") << "the RT_MANIFEST resources' ids";
  EXPECT_EQ(ElementText(resources_.manifest, "dpiAwareness"), "PerMonitorV2, PerMonitor")
      << resources_.manifest;
  // What Windows before 10 (1607) reads instead: per monitor too.
  EXPECT_EQ(ElementText(resources_.manifest, "dpiAware"), "true/pm") << resources_.manifest;
}

TEST_F(WineResources, VersionInformationIsTheProjectsVersion) {
  const struct {
    const char* key;
    std::string expected;
  } cases[] = {
      {"ProductName", "Lorvex"},
      {"FileVersion", LORVEX_PROJECT_VERSION},
      {"ProductVersion", LORVEX_PROJECT_VERSION},
      {"FixedFileVersion", LORVEX_PROJECT_VERSION_QUAD},
      {"FixedProductVersion", LORVEX_PROJECT_VERSION_QUAD},
  };
  for (const auto& c : cases) EXPECT_EQ(resources_.Value(c.key), c.expected) << c.key;
}

TEST_F(WineResources, IconGroupHasThe32And16PixelImagesIn16Colours) {
  EXPECT_EQ(resources_.Value("icon-groups"), "1") << "the RT_GROUP_ICON resources' ids";
  // Each entry as the group states it, then as its image's header does.
  const std::vector<std::string> expected = {"32x32 4bpp, image 32x32 4bpp",
                                             "16x16 4bpp, image 16x16 4bpp"};
  EXPECT_EQ(resources_.values["icon"], expected);
}

}  // namespace
}  // namespace lorvex::e2e
