// The portal session of the Wayland backend alone, driven line by line by
// the PortalLayer tests: one command a line on standard input, one reply a
// line on standard output. Between commands it keeps dispatching the
// session, as the program's event loop does; when the desktop ends the
// session it writes "ended NUMBER REPORT" at once and dispatches no more.
//
//   start                -> started | error NUMBER REPORT
//   screen               -> screen X Y WIDTH HEIGHT
//   move X Y             -> moved 1|0
//   position             -> position X Y | position unknown
//   button CODE 1|0      -> button
//   square X Y W H       -> square, then W*H pixels as hex, row by row
//   stop                 -> stopped | error NUMBER REPORT
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/wayland/remote_desktop.h"

namespace rd = lorvex::wayland;

namespace {

bool running = false;  // a session started and not ended

void Reply(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

std::string Failure(const char* word, const lorvex::RuntimeError& error) {
  return std::string(word) + " " + std::to_string(error.number()) + " " + OneLine(error.Report());
}

void Serve(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  try {
    if (command == "start") {
      rd::StartRemoteDesktop();
      running = true;
      Reply("started");
    } else if (command == "screen") {
      const rd::DesktopRect s = rd::VirtualScreen();
      Reply("screen " + std::to_string(s.x) + " " + std::to_string(s.y) + " " +
            std::to_string(s.width) + " " + std::to_string(s.height));
    } else if (command == "move") {
      std::int32_t x = 0, y = 0;
      in >> x >> y;
      Reply(rd::MovePointer(x, y) ? "moved 1" : "moved 0");
    } else if (command == "position") {
      std::int32_t x = 0, y = 0;
      Reply(rd::PointerPosition(x, y) ? "position " + std::to_string(x) + " " + std::to_string(y)
                                      : "position unknown");
    } else if (command == "button") {
      std::int32_t code = 0, pressed = 0;
      in >> code >> pressed;
      rd::PointerButton(code, pressed != 0);
      Reply("button");
    } else if (command == "square") {
      std::int32_t x = 0, y = 0, width = 0, height = 0;
      in >> x >> y >> width >> height;
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
      rd::ReadDesktopSquare(x, y, width, height, pixels.data());
      std::string text = "square";
      char hex[16];
      for (std::uint32_t p : pixels) {
        std::snprintf(hex, sizeof hex, " %06x", p);
        text += hex;
      }
      Reply(text);
    } else if (command == "stop") {
      running = false;
      rd::StopRemoteDesktop();
      Reply("stopped");
    } else {
      Reply("unknown " + command);
    }
  } catch (const lorvex::RuntimeError& error) {
    Reply(Failure("error", error));
  }
}

}  // namespace

int main() {
  std::string pending;
  for (;;) {
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
    if (running) {
      for (int fd : rd::RemoteDesktopFds()) fds.push_back({fd, POLLIN, 0});
    }
    poll(fds.data(), fds.size(), running ? 20 : -1);
    if (running) {
      try {
        rd::DispatchRemoteDesktop();
      } catch (const lorvex::RuntimeError& error) {
        running = false;
        Reply(Failure("ended", error));
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      Serve(line);
    }
  }
  rd::StopRemoteDesktop();
  return 0;
}
