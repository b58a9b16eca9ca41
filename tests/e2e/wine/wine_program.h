// The Windows build as a program under test: lorvex.exe run by Wine in the
// suite's prefix, on the test's Xvfb. The build includes this header first in
// every file of the suite, so it names only the standard library.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lorvex::e2e {

struct ProgramUnderTest;  // harness.h, which this header must not pull in before gtest

const ProgramUnderTest& WineProgram();

// The environment every Wine process of the suite runs with.
std::vector<std::string> WineEnvironment();

// Starts the prefix's Wine server and system processes for a test on
// `display_name` outside any program's process group, kept until the test
// ends: a program killed then takes only itself, not the server with it.
void KeepWineRunning(const std::string& display_name);

// The suite's Wine prefix.
std::filesystem::path WinePrefix();

// A Windows path (Z:\...) for a Unix path, as Wine maps the root to Z:.
std::string WindowsPath(const std::filesystem::path& path);

// The small Windows window that records the clicks it receives.
std::filesystem::path ClickTargetExecutable();

// The Windows program that reads the clipboard's text into a file.
std::filesystem::path ClipboardReaderExecutable();

class TestDirectory;  // harness.h
// What a Windows program finds on the clipboard (clipboard_reader.cpp): the
// text, or with `format` ("PNG", "DIB") that format's bytes.
std::string ClipboardText(const TestDirectory& directory, const std::string& display_name,
                          const std::string& format = {});

// The Windows program that reports an executable's resources.
std::filesystem::path ResourceProbeExecutable();

}  // namespace lorvex::e2e
