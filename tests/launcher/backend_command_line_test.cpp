// The two Linux backends answer the command line alike: the same text on
// the same stream and the same exit status, with no display or compositor
// to connect to (the answer comes before any).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One run of a backend: everything it wrote to standard output and to standard error, and its exit
// status. The status is -1 when the process did not exit normally. The defaulted equality compares
// all three fields.
struct Answer {
  std::string out, err;
  int status = -1;
  bool operator==(const Answer&) const = default;
};

std::string ReadFile(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

Answer RunBackend(const std::string& executable, const std::vector<std::string>& arguments) {
  // Both file names carry this test process's id, so each run reuses the same two names; they are
  // removed before the next run starts.
  const fs::path out = fs::temp_directory_path() / ("lorvex-cl-out-" + std::to_string(getpid()));
  const fs::path err = fs::temp_directory_path() / ("lorvex-cl-err-" + std::to_string(getpid()));
  const pid_t pid = fork();
  if (pid == 0) {
    // The child redirects its streams before exec, so the backend inherits the files. Exit 126
    // marks a failed redirect, apart from 127 for a failed exec.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) {
      _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The backend's environment holds only PATH, so no display or compositor variable reaches it.
    char path[] = "PATH=/usr/bin:/bin";
    char* environment[] = {path, nullptr};
    execve(executable.c_str(), argv.data(), environment);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Answer answer{ReadFile(out), ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  fs::remove(out);
  fs::remove(err);
  return answer;
}

TEST(BackendCommandLine, X11AndWaylandAnswerAlike) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"--version"}, {"--bogus"}, {"extra"}, {"--version", "--help"}};
  for (const auto& arguments : cases) {
    const Answer x11 = RunBackend(LORVEX_X11_BACKEND, arguments);
    const Answer wayland = RunBackend(LORVEX_WAYLAND_BACKEND, arguments);
    EXPECT_EQ(wayland.out, x11.out) << arguments[0];
    EXPECT_EQ(wayland.err, x11.err) << arguments[0];
    EXPECT_EQ(wayland.status, x11.status) << arguments[0];
    // At least one stream must carry text, so two backends that both stay silent cannot pass by
    // agreeing on nothing.
    EXPECT_NE(x11.out + x11.err, "") << arguments[0] << ": no answer at all";
  }
}

}  // namespace
