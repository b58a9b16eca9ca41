// bench/wayland-cpu's measurement: Lorvex's Wayland build on a headless GNOME
// session, its CPU and the compositor's and PipeWire's at a few tick
// intervals, on a still desktop and on one that changes every frame, with the
// frames mutter pushes to a screen-cast stream of the monitor meanwhile.
//   wayland_cpu_bench [path/to/lorvex]   SECONDS_PER_SCENE (default 10)
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "../harness.h"
#include "consent.h"
#include "pattern_window.h"
#include "program.h"
#include "screen.h"
#include "session.h"

namespace lorvex::e2e::wayland {
namespace {
namespace fs = std::filesystem;

// User and system CPU ticks of a process.
long long CpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// The process whose executable is `path`.
int FindProcess(const fs::path& path) {
  DIR* proc = opendir("/proc");
  int found = -1;
  while (dirent* entry = readdir(proc)) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / entry->d_name / "exe", error);
    if (!error && exe == path) found = std::atoi(entry->d_name);
  }
  closedir(proc);
  return found;
}

struct ViewLayout {
  int zoom, view_size;
};

bool Scene(const ProgramUnderTest& program, int interval, bool changing, ViewLayout layout,
           int seconds) {
  Session session;
  auto screen = std::make_unique<Screen>(session);
  PatternWindows windows(session, changing);
  if (!session.ok() || !screen->ok() || !windows.ok()) return false;
  TestDirectory directory;
  WriteFile(directory.app() / "Lorvex.ini",
            Lines({"[System]", "IntervalTime=" + std::to_string(interval),
                   "ZoomRate=" + std::to_string(layout.zoom),
                   "ViewSize=" + std::to_string(layout.view_size)},
                  "\n"));
  RunningProgram lorvex(program, directory, "", ProgramEnvironment(session, directory));
  const std::string answered =
      AnswerConsentDialog(session, *screen, Answer::kShare, "/tmp/lorvex-wayland-cpu-consent.ppm");
  if (!answered.empty()) {
    std::fprintf(stderr, "%s\n%s", answered.c_str(), lorvex.Stderr().c_str());
    return false;
  }
  session.MovePointer(700, 600);
  const int pid = FindProcess(directory.app() / "lorvex-wayland");
  if (pid < 0) {
    std::fprintf(stderr, "lorvex-wayland is not running:\n%s", lorvex.Stderr().c_str());
    return false;
  }
  // The harness's own stream would cost mutter and PipeWire as much as
  // Lorvex's: gone while the CPU is measured, back to count the frames.
  screen.reset();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up is not measured
  const int pids[3] = {pid, session.compositor_pid(), session.pipewire_pid()};
  long long before[3], after[3];
  for (int i = 0; i < 3; ++i) before[i] = CpuTicks(pids[i]);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (int i = 0; i < 3; ++i) after[i] = CpuTicks(pids[i]);
  screen = std::make_unique<Screen>(session);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int frames_before = screen->frames();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double frames = (screen->frames() - frames_before) / static_cast<double>(seconds);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds;
  std::printf("| %d / %d | %d | %s | %.1f | %.1f | %.1f | %.1f |\n", layout.zoom, layout.view_size,
              interval, changing ? "changing" : "still",
              100.0 * static_cast<double>(after[0] - before[0]) / ticks,
              100.0 * static_cast<double>(after[1] - before[1]) / ticks,
              100.0 * static_cast<double>(after[2] - before[2]) / ticks, frames);
  std::fflush(stdout);
  return true;
}

}  // namespace
}  // namespace lorvex::e2e::wayland

int main(int argc, char** argv) {
  using namespace lorvex::e2e;
  ProgramUnderTest program = wayland::LauncherProgram();
  if (argc > 1) {
    program.executable = argv[1];
    program.companions.clear();
    for (const char* name : {"lorvex-wayland", "lorvex-x11"}) {
      const auto companion = std::filesystem::path(argv[1]).parent_path() / name;
      if (std::filesystem::exists(companion)) program.companions.push_back(companion);
    }
  }
  const char* seconds_text = std::getenv("SECONDS_PER_SCENE");
  const int seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 10;
  // SCENES=large: only the large views (the others take a minute more).
  const char* scenes = std::getenv("SCENES");
  const bool large_only = scenes != nullptr && std::string(scenes) == "large";
  std::printf(
      "| ZoomRate / ViewSize | IntervalTime | desktop | lorvex %% | mutter %% | pipewire %% | "
      "frames/s pushed |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  const wayland::ViewLayout standard{8, 16};
  for (int interval : {100, 10}) {
    for (bool changing : {false, true}) {
      if (large_only) continue;
      if (!wayland::Scene(program, interval, changing, standard, seconds)) return 1;
    }
  }
  // Large views on a still desktop: the picture is all the work there is.
  for (const wayland::ViewLayout large :
       {wayland::ViewLayout{1, 1000}, wayland::ViewLayout{3000, 1}}) {
    if (!wayland::Scene(program, 100, false, large, seconds)) return 1;
  }
  return 0;
}
