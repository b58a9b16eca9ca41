#include "pattern_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "../harness.h"

#ifndef LORVEX_WL_PATTERN_CLIENT
#error "the build passes the path of wl_pattern_client as LORVEX_WL_PATTERN_CLIENT"
#endif

namespace lorvex::e2e::wayland {

PatternWindows::PatternWindows(const Session& session, bool animate) {
  if (!session.ok()) return;
  for (const Monitor& monitor : session.monitors()) {
    int out[2];
    if (pipe(out) != 0) return;
    // Its standard error is the test's: what it says shows with the case.
    SpawnOptions options;
    options.environment = session.Environment();
    options.out_fd = out[1];
    options.err.clear();
    options.group = -1;
    std::vector<std::string> argv{LORVEX_WL_PATTERN_CLIENT, std::to_string(monitor.x),
                                  std::to_string(monitor.y)};
    if (animate) argv.emplace_back("--animate");
    const int pid = Spawn(argv, options);
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    children_.push_back({pid, out[0], {}, false, std::nullopt});
  }
  ok_ = WaitFor([&] {
    Update();
    for (const Child& child : children_) {
      if (!child.ready) return false;
    }
    return true;
  });
  if (!ok_) {
    ADD_FAILURE() << "the pattern windows did not show; they wrote:\n" << log_ << session.Logs();
  }
}

PatternWindows::~PatternWindows() {
  for (Child& child : children_) {
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    close(child.fd);
  }
}

void PatternWindows::Update() {
  for (Child& child : children_) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(child.fd, buffer, sizeof buffer)) > 0) {
      child.pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t end = 0;
    while ((end = child.pending.find('\n')) != std::string::npos) {
      const std::string line = child.pending.substr(0, end);
      child.pending.erase(0, end + 1);
      Parse(child, line);
    }
  }
}

void PatternWindows::Parse(Child& child, const std::string& line) {
  log_ += line + "\n";
  double x = 0, y = 0;
  int code = 0, state = 0;
  if (line.rfind("READY", 0) == 0) {
    child.ready = true;
  } else if (std::sscanf(line.c_str(), "ENTER %lf %lf", &x, &y) == 2 ||
             std::sscanf(line.c_str(), "MOTION %lf %lf", &x, &y) == 2) {
    child.pointer = Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  } else if (line == "FOCUS_IN" || line == "FOCUS_OUT") {
    focused_ = line == "FOCUS_IN";
  } else if (line == "LEAVE") {
    child.pointer.reset();
  } else if (std::sscanf(line.c_str(), "BUTTON %d %d %lf %lf", &code, &state, &x, &y) == 4) {
    buttons_.push_back({code, state != 0, x, y});
  }
}

// Each window's own lines are in order; between two windows only their
// states tell (one's leave may be read after the other's enter).
std::optional<Point> PatternWindows::pointer() const {
  for (const Child& child : children_) {
    if (child.pointer) return child.pointer;
  }
  return std::nullopt;
}

std::string DifferenceFromPattern(const Image& image, int x, int y, int width, int height) {
  int differing = 0;
  std::ostringstream first;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      if (i < 0 || j < 0 || i >= image.width || j >= image.height) continue;
      if (image.at(i, j) == PatternAt(i, j)) continue;
      if (differing++ < 5) {
        char text[96];
        std::snprintf(text, sizeof text, " (%d,%d) is %06x, not %06x;", i, j, image.at(i, j),
                      PatternAt(i, j));
        first << text;
      }
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ:" + first.str();
}

void PatternWindows::Repaint() const {
  // Only once it is ready: before, the signal could end it.
  for (const Child& child : children_) {
    if (child.ready) kill(child.pid, SIGUSR1);
  }
}

}  // namespace lorvex::e2e::wayland
