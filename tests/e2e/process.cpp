/*
 * Starts child processes with fork and exec as SpawnOptions describes, and looks executables up on
 * PATH. In Spawn, the parent only sets the child's process group and returns the pid. The child
 * sets up its session or group first, then its environment and standard streams. It then closes
 * the remaining descriptors, changes directory and execs. Since ApplyEnvironment runs after the
 * fork, only the child's environment changes.
 */
#include "process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace lorvex::e2e {
namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
  // Any name with a slash, relative or not, is checked as it stands. Otherwise each PATH entry is
  // tried, with "/usr/bin:/bin" used when PATH is unset. An empty entry joins to the bare name, so
  // it is relative to the current directory.
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (access((fs::path(directory) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

void ApplyEnvironment(const std::vector<std::string>& environment) {
  for (const std::string& assignment : environment) {
    const auto equals = assignment.find('=');
    if (equals == std::string::npos) {
      unsetenv(assignment.c_str());
    } else {
      // The split is at the first '=', so "A=b=c" sets A to "b=c" and "A=" sets A to empty. An
      // existing value is overwritten.
      setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }
  }
}

int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid > 0) {
    // Both sides set the group, so that no signal to it can come before.
    if (!options.new_session && options.group >= 0) setpgid(pid, options.group);
    return pid;
  }
  if (options.new_session) {
    // setsid makes the child leader of a new session and group, so `group` is ignored.
    setsid();
  } else if (options.group >= 0) {
    setpgid(0, options.group);
  }
  ApplyEnvironment(options.environment);
  const int flags = O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC);
  auto redirect = [&](const fs::path& path, int fd) {
    if (path.empty()) return;
    const int file = open(path.c_str(), flags, 0644);
    // If the file cannot be opened, the child keeps the stream it inherited.
    if (file >= 0) dup2(file, fd);
  };
  if (options.out_fd >= 0) {
    // A given pipe end takes precedence over the `out` path.
    dup2(options.out_fd, STDOUT_FILENO);
  } else {
    redirect(options.out, STDOUT_FILENO);
  }
  redirect(options.err, STDERR_FILENO);
  if (options.in_fd >= 0) {
    dup2(options.in_fd, STDIN_FILENO);
  } else {
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
  }
  // This runs after the dup2 calls, so the pipe ends given in in_fd and out_fd are closed only
  // once they have been copied onto 0 or 1.
  for (int fd = 3; fd < 256; ++fd) close(fd);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
    // Exit codes 126 (directory) and 127 (exec) tell the parent which step failed.
    _exit(126);
  }
  std::vector<char*> args;
  // execvp takes char* const[]. The strings stay valid because exec either replaces the process or
  // is followed by _exit.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace lorvex::e2e
