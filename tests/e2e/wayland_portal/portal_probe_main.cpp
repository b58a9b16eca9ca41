// The portal session end to end on a headless GNOME session: run by
// run_portal_e2e.sh, which starts the session and answers the desktop's
// dialog. It starts the pattern window (testwin), then the remote-desktop
// session, and checks what a user would meet: the frames show the pattern
// pixel for pixel, black beyond the screen; a move lands on the exact pixel
// and the cursor metadata reports it; buttons press and release there; a
// button still held is released when the session stops; a cancelled dialog
// ends with the permission report.
// Usage: portal_probe TESTWIN share|cancel|two|removed|watch      Prints PASS/FAIL lines.
//        portal_probe --refused TEXT   (a bus without a usable portal; TEXT in the report)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/wayland/remote_desktop.h"

namespace rd = lorvex::wayland;

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// testwin's pattern: every pixel encodes its own coordinates.
std::uint32_t Pattern(std::int32_t x, std::int32_t y) {
  const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
  return ((ux & 0xFFu) << 16) | ((uy & 0xFFu) << 8) | (((ux >> 8) & 0xFu) << 4) |
         ((uy >> 8) & 0xFu);
}

// testwin's event lines, read without blocking.
struct TestWindow {
  pid_t pid = -1;
  int fd = -1;
  std::string pending;
  std::vector<std::string> lines;

  bool Start(const char* program, const char* output = "0") {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(pipe_fds[1], 1);
      execl(program, program, "--fullscreen", "--output", output, "--cursor", "--hotspot", "2",
            nullptr);
      _exit(127);
    }
    close(pipe_fds[1]);
    fd = pipe_fds[0];
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return pid > 0;
  }
  void Read() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      lines.push_back(pending.substr(0, end));
  }
  ~TestWindow() {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
  }
};

TestWindow window;

// Polls the session's descriptors and testwin's, dispatching, until `done`
// holds or the generous deadline passes.
bool PumpUntil(const std::function<bool()>& done, int seconds = 5) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<pollfd> fds;
  for (int fd : rd::RemoteDesktopFds()) fds.push_back({fd, POLLIN, 0});
  fds.push_back({window.fd, POLLIN, 0});
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    poll(fds.data(), fds.size(), 20);
    rd::DispatchRemoteDesktop();
    window.Read();
  }
  return true;
}

bool SawLine(size_t from, const std::string& line) {
  for (size_t i = from; i < window.lines.size(); ++i)
    if (window.lines[i] == line) return true;
  return false;
}

// Positions testwin reports in motion or enter lines since `from`: the last one.
std::string LastPointer(size_t from) {
  std::string last;
  for (size_t i = from; i < window.lines.size(); ++i) {
    const std::string& l = window.lines[i];
    if (l.rfind("PTR_MOTION ", 0) == 0) last = l.substr(11);
    if (l.rfind("PTR_ENTER ", 0) == 0) last = l.substr(10);
  }
  return last;
}

std::string Position(std::int32_t x, std::int32_t y) {
  return std::to_string(x) + ".00 " + std::to_string(y) + ".00";
}

int CountWrong(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, rd::DesktopRect s) {
  static std::uint32_t pixels[64 * 64];
  rd::ReadDesktopSquare(x, y, w, h, pixels);
  int wrong = 0;
  for (std::int32_t row = 0; row < h; ++row)
    for (std::int32_t col = 0; col < w; ++col) {
      const std::int32_t px = x + col, py = y + row;
      const bool inside = px >= s.x && py >= s.y && px < s.x + s.width && py < s.y + s.height;
      if (pixels[row * w + col] != (inside ? Pattern(px, py) : 0u)) ++wrong;
    }
  return wrong;
}

void CheckMove(std::int32_t x, std::int32_t y) {
  const size_t from = window.lines.size();
  Check(rd::MovePointer(x, y), "MovePointer(" + std::to_string(x) + ", " + std::to_string(y) + ")");
  const bool landed = PumpUntil([&] { return LastPointer(from) == Position(x, y); });
  Check(landed,
        "testwin saw the pointer at " + Position(x, y) + " (last: " + LastPointer(from) + ")");
  std::int32_t px = -1, py = -1;
  const bool reported =
      PumpUntil([&] { return rd::PointerPosition(px, py) && px == x && py == y; });
  Check(reported, "PointerPosition reports (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") (got " + std::to_string(px) + ", " + std::to_string(py) + ")");
}

void CheckClick(std::int32_t button, std::int32_t x, std::int32_t y) {
  const size_t from = window.lines.size();
  rd::PointerButton(button, true);
  rd::PointerButton(button, false);
  const std::string code = std::to_string(button);
  const bool clicked = PumpUntil([&] {
    return SawLine(from, "BUTTON " + code + " 1 " + Position(x, y)) &&
           SawLine(from, "BUTTON " + code + " 0 " + Position(x, y));
  });
  Check(clicked, "button " + code + " pressed and released at " + Position(x, y));
}

int RunShare() {
  rd::StartRemoteDesktop();
  const rd::DesktopRect screen = rd::VirtualScreen();
  std::printf("INFO virtual screen %d,%d %dx%d\n", screen.x, screen.y, screen.width, screen.height);
  Check(screen.x == 0 && screen.y == 0 && screen.width == 1024 && screen.height == 768,
        "the virtual screen is the 1024x768 monitor");
  // The stream's first frames may predate testwin's; wait for the pattern.
  const bool shown = PumpUntil([&] { return CountWrong(100, 200, 31, 31, screen) == 0; });
  Check(shown, "a 31x31 square at (100, 200) equals the pattern (" +
                   std::to_string(CountWrong(100, 200, 31, 31, screen)) + " wrong)");
  Check(CountWrong(1000, 750, 40, 40, screen) == 0,
        "a square over the bottom-right corner: pattern inside, black outside");
  Check(CountWrong(-20, -10, 31, 31, screen) == 0,
        "a square over the top-left corner: pattern inside, black outside");
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {300, 400}, {301, 400}, {301, 401}, {317, 401}, {317, 385}, {0, 0}, {1023, 767}})
    CheckMove(x, y);
  Check(!rd::MovePointer(1024, 100), "MovePointer off every stream is refused");
  CheckMove(317, 385);
  CheckClick(0x110, 317, 385);
  CheckClick(0x111, 317, 385);
  CheckClick(0x112, 317, 385);
  // A button held when the session stops must not stay held on the desktop.
  const size_t from = window.lines.size();
  rd::PointerButton(0x111, true);
  PumpUntil([&] { return SawLine(from, "BUTTON 273 1 " + Position(317, 385)); });
  rd::StopRemoteDesktop();
  window.Read();
  Check(PumpUntil([&] {
          window.Read();
          return SawLine(from, "BUTTON 273 0 " + Position(317, 385));
        }),
        "StopRemoteDesktop released the held right button");
  rd::StopRemoteDesktop();
  Check(true, "StopRemoteDesktop twice");
  if (failures != 0)
    for (const std::string& line : window.lines) std::printf("INFO testwin: %s\n", line.c_str());
  return failures == 0 ? 0 : 1;
}

// Two monitors, 1024x768 with the pattern window and 800x600 to its right:
// one stream each, placed where the desktop has them. The pointer is found
// and moved on both; the part below the smaller one belongs to no stream.
int RunTwo(const char* testwin) {
  rd::StartRemoteDesktop();
  const rd::DesktopRect screen = rd::VirtualScreen();
  std::printf("INFO virtual screen %d,%d %dx%d\n", screen.x, screen.y, screen.width, screen.height);
  Check(screen.x == 0 && screen.y == 0 && screen.width == 1824 && screen.height == 768,
        "the virtual screen spans both monitors");
  for (const auto& point :
       std::vector<std::pair<int, int>>{{1023, 300}, {1024, 300}, {1823, 599}}) {
    // Plain copies: clang 14 lets no lambda capture a structured binding.
    const int x = point.first;
    const int y = point.second;
    Check(rd::MovePointer(x, y),
          "MovePointer(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    std::int32_t px = -1, py = -1;
    Check(PumpUntil([&] { return rd::PointerPosition(px, py) && px == x && py == y; }),
          "PointerPosition reports (" + std::to_string(x) + ", " + std::to_string(y) + ") (got " +
              std::to_string(px) + ", " + std::to_string(py) + ")");
  }
  Check(!rd::MovePointer(1100, 700), "MovePointer below the smaller monitor is refused");
  TestWindow second;
  Check(second.Start(testwin, "1") &&
            PumpUntil(
                [&] {
                  second.Read();
                  return !second.lines.empty();
                },
                10) &&
            second.lines[0].rfind("READY 800 600", 0) == 0,
        "a second pattern window fills the second monitor (" +
            (second.lines.empty() ? std::string("-") : second.lines[0]) + ")");
  // Pattern of the window on each monitor, and black below the smaller one.
  const auto expected = [](std::int32_t x, std::int32_t y) {
    if (x < 1024) return Pattern(x, y);
    return y < 600 ? Pattern(x - 1024, y) : 0u;
  };
  static std::uint32_t pixels[40 * 40];
  int wrong = 0;
  const bool shown = PumpUntil([&] {
    rd::ReadDesktopSquare(1004, 580, 40, 40, pixels);
    wrong = 0;
    for (std::int32_t row = 0; row < 40; ++row)
      for (std::int32_t col = 0; col < 40; ++col)
        if (pixels[row * 40 + col] != expected(1004 + col, 580 + row)) ++wrong;
    return wrong == 0;
  });
  Check(shown, "a square over the corner where the monitors meet, from both streams (" +
                   std::to_string(wrong) + " wrong)");
  rd::StopRemoteDesktop();
  return failures == 0 ? 0 : 1;
}

// A shared monitor unplugged while the session runs (the harness removes it
// after WATCHING): the desktop closes the whole session, and the next
// dispatch ends with the report instead of a view that silently stops.
int RunRemoved() {
  rd::StartRemoteDesktop();
  Check(rd::VirtualScreen().width > 1024, "both monitors are shared");
  std::printf("WATCHING\n");
  std::fflush(stdout);
  try {
    PumpUntil([] { return false; }, 30);
    Check(false, "the session goes on after its monitor was removed");
  } catch (const lorvex::RuntimeError& error) {
    std::printf("INFO report: %s\n", error.Report().c_str());
    Check(error.number() == 68, "a session ended by the desktop is run-time error 68");
    Check(std::strstr(error.Report().c_str(), "start Lorvex again") != nullptr,
          "the report says what to do");
  }
  rd::StopRemoteDesktop();
  return failures == 0 ? 0 : 1;
}

// Not a check: prints what the session reports while monitors come and go
// (run_portal_e2e.sh watch adds one and removes it again).
int RunWatch() {
  rd::StartRemoteDesktop();
  std::printf("WATCHING\n");
  std::fflush(stdout);
  rd::DesktopRect last{-1, -1, -1, -1};
  try {
    PumpUntil(
        [&] {
          const rd::DesktopRect now = rd::VirtualScreen();
          if (now.x != last.x || now.y != last.y || now.width != last.width ||
              now.height != last.height)
            std::printf("INFO virtual screen %d,%d %dx%d\n", now.x, now.y, now.width, now.height);
          std::fflush(stdout);
          last = now;
          return false;
        },
        20);
  } catch (const lorvex::RuntimeError& error) {
    std::printf("INFO session ended: %s\n", error.Report().c_str());
  }
  rd::StopRemoteDesktop();
  return 0;
}

int RunCancel() {
  try {
    rd::StartRemoteDesktop();
    Check(false, "a cancelled dialog must end StartRemoteDesktop with an error");
  } catch (const lorvex::RuntimeError& error) {
    std::printf("INFO report: %s\n", error.Report().c_str());
    Check(error.number() == 70, "a cancelled dialog is run-time error 70 (permission denied)");
    Check(std::strstr(error.Report().c_str(), "cancelled") != nullptr &&
              std::strstr(error.Report().c_str(), "start Lorvex again") != nullptr,
          "the report says the dialog was cancelled and what to do");
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

// No usable portal on the bus: StartRemoteDesktop ends at once (no wait for
// a dialog) with a report that names `expected`.
int RunRefusedPortal(const char* expected) {
  const auto start = std::chrono::steady_clock::now();
  try {
    rd::StartRemoteDesktop();
    Check(false, "StartRemoteDesktop without a usable portal must end with an error");
  } catch (const lorvex::RuntimeError& error) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("INFO report after %llds: %s\n", static_cast<long long>(seconds),
                error.Report().c_str());
    Check(error.number() == 68, "no usable portal is run-time error 68 (device unavailable)");
    Check(std::strstr(error.Report().c_str(), expected) != nullptr,
          std::string("the report says what to do: ") + expected);
  }
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--refused") == 0) return RunRefusedPortal(argv[2]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: portal_probe TESTWIN share|cancel\n");
    return 2;
  }
  if (!window.Start(argv[1])) return 2;
  const bool ready = PumpUntil([] { return !window.lines.empty(); }, 10);
  Check(ready && window.lines[0].rfind("READY 1024 768", 0) == 0, "testwin is fullscreen");
  try {
    if (std::strcmp(argv[2], "watch") == 0) return RunWatch();
    if (std::strcmp(argv[2], "two") == 0) return RunTwo(argv[1]);
    if (std::strcmp(argv[2], "removed") == 0) return RunRemoved();
    return std::strcmp(argv[2], "cancel") == 0 ? RunCancel() : RunShare();
  } catch (const lorvex::RuntimeError& error) {
    Check(false, "unexpected error: " + error.Report());
    return 1;
  }
}
