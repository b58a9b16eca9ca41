// The Wayland backend's portal session on its own (wl_portal_driver), where
// the program's cases cannot reach it: a desktop without a usable portal, a
// shared monitor unplugged, a move off every monitor, a button still held
// when the session stops. A suite of its own, so that a run against another
// desktop can choose it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>

#include "../harness.h"
#include "consent.h"
#include "pattern_window.h"
#include "program.h"
#include "screen.h"
#include "session.h"

#ifndef LORVEX_PORTAL_DRIVER
#error "the build passes the path of wl_portal_driver as LORVEX_PORTAL_DRIVER"
#endif

namespace lorvex::e2e::wayland {
namespace {

namespace fs = std::filesystem;

// The driver in a process group of its own (with whatever a bus it starts
// starts), one request line and one reply line at a time.
class PortalDriver {
 public:
  PortalDriver(std::vector<std::string> argv, const std::vector<std::string>& environment,
               const fs::path& log)
      : log_(log) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    SpawnOptions options;
    options.environment = environment;
    options.err = log;
    options.in_fd = in[0];
    options.out_fd = out[1];
    options.new_session = true;
    pid_ = Spawn(argv, options);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    fcntl(from_, F_SETFL, O_NONBLOCK);
  }
  ~PortalDriver() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      if (!WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) != 0; }, std::chrono::seconds(5))) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      kill(-pid_, SIGKILL);  // what the driver's bus started
    }
  }
  PortalDriver(const PortalDriver&) = delete;
  PortalDriver& operator=(const PortalDriver&) = delete;

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The next reply; "ended" lines the session writes of itself are kept
  // for Ended(). Empty after the deadline (or when the driver has ended).
  std::string Reply() {
    std::string line;
    while (NextLine(line)) {
      if (line.rfind("ended ", 0) == 0) {
        ended_ = line;
        continue;
      }
      return line;
    }
    return {};
  }
  std::string Request(const std::string& line) {
    Send(line);
    return Reply();
  }
  // What the session wrote when the desktop ended it; empty if it has not
  // by the deadline.
  std::string Ended() {
    WaitFor([&] {
      std::string line;
      if (ended_.empty() && NextLine(line, std::chrono::milliseconds(50)) &&
          line.rfind("ended ", 0) == 0) {
        ended_ = line;
      }
      return !ended_.empty();
    });
    return ended_;
  }
  std::string Log() const { return ReadFile(log_); }

 private:
  bool NextLine(std::string& line, std::chrono::milliseconds deadline = kDeadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const auto end = pending_.find('\n');
      if (end != std::string::npos) {
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{from_, POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left.count()));
      char buffer[65536];
      const ssize_t n = read(from_, buffer, sizeof buffer);
      if (n == 0) return false;
      if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  fs::path log_;
  int pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string pending_;
  std::string ended_;
};

std::string Position(int x, int y) {
  return "position " + std::to_string(x) + " " + std::to_string(y);
}

// The driver on the session, its portal session started with every monitor
// shared and remote interaction allowed in the desktop's dialog.
std::unique_ptr<PortalDriver> StartShared(Session& session, Screen& screen,
                                          const TestDirectory& directory) {
  auto driver = std::make_unique<PortalDriver>(std::vector<std::string>{LORVEX_PORTAL_DRIVER},
                                               ProgramEnvironment(session, directory),
                                               directory.log() / "driver.txt");
  driver->Send("start");
  EXPECT_EQ(AnswerConsentDialog(session, screen, Answer::kShare, FailureShot("consent")), "")
      << driver->Log();
  const std::string started = driver->Reply();
  EXPECT_EQ(started, "started") << driver->Log();
  if (started != "started") return nullptr;
  return driver;
}

// No portal on the bus at all, and a portal with no desktop behind it that
// offers a remote desktop: the start ends at once, without a dialog to wait
// for, with a report that says what to do.
TEST(PortalLayer, WithoutAUsablePortalTheStartEndsWithTheReport) {
  for (const std::string tool : {"dbus-run-session", "/usr/libexec/xdg-desktop-portal"}) {
    ASSERT_TRUE(OnPath(tool)) << tool
                              << " is missing: apt-get install dbus-bin "
                                 "xdg-desktop-portal (scripts/install-deps test)";
  }
  const struct {
    bool portal;       // whether the bus can start the desktop portal
    const char* says;  // what the report must name
  } cases[] = {{false, "xdg-desktop-portal"}, {true, "X11 build"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.portal ? "a portal without a desktop" : "no portal");
    TestDirectory directory;
    const fs::path home = directory.config();
    std::vector<std::string> argv{"dbus-run-session"};
    if (!c.portal) {
      // A bus that can start nothing: its only service folder is empty.
      const fs::path config = directory.log() / "bus.conf";
      fs::create_directories(directory.log() / "services");
      WriteFile(config,
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=" +
                    directory.log().string() + "</listen><servicedir>" +
                    (directory.log() / "services").string() +
                    "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                    "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                    "</policy></busconfig>\n");
      argv.push_back("--config-file=" + config.string());
    }
    argv.insert(argv.end(), {"--", LORVEX_PORTAL_DRIVER});
    PortalDriver driver(
        argv,
        {"XDG_RUNTIME_DIR=" + home.string(), "HOME=" + home.string(), "XDG_CURRENT_DESKTOP=none",
         "XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"},
        directory.log() / "driver.txt");
    const std::string reply = driver.Request("start");
    EXPECT_EQ(reply.rfind("error 68 ", 0), 0u) << reply << "\n" << driver.Log();
    EXPECT_NE(reply.find(c.says), std::string::npos) << reply;
    EXPECT_NE(reply.find("(run-time error 68)"), std::string::npos) << reply;
  }
}

// A button the session holds when it stops is released on the desktop, and
// stopping twice is harmless.
TEST(PortalLayer, AHeldButtonIsReleasedWhenTheSessionStops) {
  Session session;
  Screen screen(session);
  PatternWindows windows(session);
  ASSERT_TRUE(session.ok() && screen.ok() && windows.ok());
  screen.SetRepaint([&] { windows.Repaint(); });
  TestDirectory directory;
  const std::unique_ptr<PortalDriver> driver = StartShared(session, screen, directory);
  ASSERT_TRUE(driver);
  const Point at{317, 385};
  ASSERT_EQ(driver->Request("move 317 385"), "moved 1");
  ASSERT_TRUE(WaitFor([&] { return driver->Request("position") == Position(at.x, at.y); }))
      << driver->Request("position");
  const auto seen = [&](bool pressed) {
    return WaitFor([&] {
      windows.Update();
      for (const ButtonEvent& b : windows.buttons()) {
        if (b.code == BTN_RIGHT && b.pressed == pressed && b.x == at.x && b.y == at.y) return true;
      }
      return false;
    });
  };
  ASSERT_EQ(driver->Request("button 273 1"), "button");
  ASSERT_TRUE(seen(true)) << windows.Log();
  EXPECT_EQ(driver->Request("stop"), "stopped") << driver->Log();
  EXPECT_TRUE(seen(false)) << "the right button stayed pressed:\n" << windows.Log();
  EXPECT_EQ(driver->Request("stop"), "stopped") << driver->Log();
}

// Two monitors of different sizes, side by side: the virtual screen spans
// both, moves on either land and are reported, a move onto no monitor (below
// the smaller one, beyond the edges) is refused, and the picture is black
// where no monitor is.
TEST(PortalLayer, MovesOffEveryMonitorAreRefusedAndThatPlaceIsBlack) {
  Session session({{"1024x768", "800x600"}});
  Screen screen(session);
  PatternWindows windows(session);
  ASSERT_TRUE(session.ok() && screen.ok() && windows.ok());
  ASSERT_EQ(session.monitors().size(), 2u);
  screen.SetRepaint([&] { windows.Repaint(); });
  TestDirectory directory;
  const std::unique_ptr<PortalDriver> driver = StartShared(session, screen, directory);
  ASSERT_TRUE(driver);
  const Monitor& second = session.monitors()[1];
  ASSERT_EQ(second.x, 1024);
  ASSERT_EQ(second.y, 0);
  EXPECT_EQ(driver->Request("screen"), "screen 0 0 1824 768");
  const struct {
    Point to;
    bool lands;
  } moves[] = {{{1023, 300}, true},  {{1024, 300}, true},  {{1823, 599}, true},
               {{1100, 700}, false}, {{1824, 300}, false}, {{-1, 0}, false},
               {{0, 768}, false},    {{1024, 600}, false}};
  for (const auto& m : moves) {
    const std::string where = std::to_string(m.to.x) + " " + std::to_string(m.to.y);
    SCOPED_TRACE(where);
    EXPECT_EQ(driver->Request("move " + where), m.lands ? "moved 1" : "moved 0");
    if (m.lands) {
      EXPECT_TRUE(WaitFor([&] { return driver->Request("position") == Position(m.to.x, m.to.y); }))
          << driver->Request("position");
    }
  }
  // Over the corner where the monitors meet: each monitor's pattern, black
  // below the smaller one.
  const Point corner{1004, 580};
  const int side = 40;
  std::ostringstream expected;
  expected << "square";
  for (int y = corner.y; y < corner.y + side; ++y) {
    for (int x = corner.x; x < corner.x + side; ++x) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " %06x", x < 1024 || y < 600 ? PatternAt(x, y) : 0u);
      expected << hex;
    }
  }
  const std::string request = "square " + std::to_string(corner.x) + " " +
                              std::to_string(corner.y) + " " + std::to_string(side) + " " +
                              std::to_string(side);
  std::string got;
  EXPECT_TRUE(WaitFor([&] {
    got = driver->Request(request);
    return got == expected.str();
  })) << "got "
      << got.substr(0, 400);
}

// A shared monitor unplugged while the session runs: the desktop closes the
// whole session, and the next dispatch ends with the report instead of a
// view that silently stops.
TEST(PortalLayer, AMonitorUnpluggedEndsTheSessionWithTheReport) {
  Session session({{"1024x768"}, false, true});
  Screen screen(session);
  PatternWindows windows(session);
  ASSERT_TRUE(session.ok() && screen.ok() && windows.ok());
  screen.SetRepaint([&] { windows.Repaint(); });
  std::unique_ptr<Screen> plugged = session.PlugInMonitor();
  ASSERT_TRUE(plugged && plugged->ok());
  TestDirectory directory;
  const std::unique_ptr<PortalDriver> driver = StartShared(session, screen, directory);
  ASSERT_TRUE(driver);
  const std::string shared = driver->Request("screen");
  std::istringstream fields(shared);
  std::string word;
  int x = 0, y = 0, width = 0;
  fields >> word >> x >> y >> width;
  ASSERT_GT(width, 1024) << "not both monitors are shared: " << shared;
  session.UnplugSpareMonitor();
  const std::string ended = driver->Ended();
  EXPECT_EQ(ended.rfind("ended 68 ", 0), 0u) << ended << "\n" << driver->Log();
  EXPECT_NE(ended.find("start Lorvex again"), std::string::npos) << ended;
}

}  // namespace
}  // namespace lorvex::e2e::wayland
