// A dbus-daemon of the test's own, for a test that talks to a stand-in
// desktop service.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace lorvex::wayland_test {

// A dbus-daemon of the test's own, as the session bus of this process.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", nullptr);
      _exit(127);
    }
    close(out[1]);
    char buffer[512] = {};
    std::size_t length = 0;
    while (length < sizeof buffer - 1) {
      const ssize_t n = read(out[0], buffer + length, sizeof buffer - 1 - length);
      if (n <= 0) break;
      length += static_cast<std::size_t>(n);
      if (buffer[length - 1] == '\n') break;
    }
    close(out[0]);
    address_.assign(buffer, length);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace lorvex::wayland_test
