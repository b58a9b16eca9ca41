// bench/wayland-cpu's measurement: Lorvex's Wayland build on a headless GNOME
// session, its CPU and the compositor's and PipeWire's at a few tick
// intervals, on a still desktop and on one that changes every frame, with the
// frames mutter pushes to a screen-cast stream of the monitor meanwhile; and
// the same sessions without Lorvex, so that what mutter spends on each of
// Lorvex's ticks shows.
//   wayland_cpu_bench [path/to/lorvex]   SECONDS_PER_SCENE (default 10), SCENES,
//   INTERVALS, DESKTOP, PROFILE, KEEP_STREAM
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../harness.h"
#include "../process.h"
#include "consent.h"
#include "pattern_window.h"
#include "program.h"
#include "screen.h"
#include "session.h"
#include "wlroots_desktop.h"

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

// The process whose executable is `path`, or (a bare name) is called so.
int FindProcess(const fs::path& path) {
  DIR* proc = opendir("/proc");
  int found = -1;
  while (dirent* entry = readdir(proc)) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / entry->d_name / "exe", error);
    if (error) continue;
    if (exe == path || (!path.has_parent_path() && exe.filename() == path)) {
      found = std::atoi(entry->d_name);
    }
  }
  closedir(proc);
  return found;
}

struct ViewLayout {
  int zoom, view_size;
};

// What one scene measured, in % of a core and frames a second.
struct Figures {
  double lorvex = 0, mutter = 0, pipewire = 0, frames = 0;
};

// interval 0: the same session without Lorvex, what the others are weighed
// against.
bool Scene(const ProgramUnderTest& program, int interval, bool changing, ViewLayout layout,
           int seconds, Figures& figures) {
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
  std::unique_ptr<RunningProgram> lorvex;
  int pid = -1;
  if (interval > 0) {
    lorvex = std::make_unique<RunningProgram>(program, directory, "",
                                              ProgramEnvironment(session, directory));
    const std::string answered = AnswerConsentDialog(session, *screen, Answer::kShare,
                                                     "/tmp/lorvex-wayland-cpu-consent.ppm");
    if (!answered.empty()) {
      std::fprintf(stderr, "%s\n%s", answered.c_str(), lorvex->Stderr().c_str());
      return false;
    }
    pid = FindProcess(directory.app() / "lorvex-wayland");
    if (pid < 0) {
      std::fprintf(stderr, "lorvex-wayland is not running:\n%s", lorvex->Stderr().c_str());
      return false;
    }
  }
  session.MovePointer(700, 600);
  // The harness's own stream would cost mutter and PipeWire as much as
  // Lorvex's: gone while the CPU is measured, back to count the frames.
  // KEEP_STREAM=1 keeps it: what a second stream of the monitor costs.
  const char* keep = std::getenv("KEEP_STREAM");
  if (keep == nullptr || std::string(keep) != "1") screen.reset();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up is not measured
  const int pids[3] = {pid, session.compositor_pid(), session.pipewire_pid()};
  long long before[3], after[3];
  for (int i = 0; i < 3; ++i) before[i] = pids[i] < 0 ? 0 : CpuTicks(pids[i]);
  // PROFILE=DIR: where mutter's time goes, with perf, meanwhile (the same
  // seconds, so the figures are of a profiled mutter).
  const char* profile = std::getenv("PROFILE");
  if (profile != nullptr && profile[0] != '\0') {
    const std::string out = std::string(profile) + "/mutter-" +
                            (interval > 0 ? std::to_string(interval) : std::string("none")) + "-" +
                            (changing ? "changing" : "still") + ".data";
    const std::string command = "perf record -q -g -o '" + out + "' -p " +
                                std::to_string(session.compositor_pid()) + " -- sleep " +
                                std::to_string(seconds) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "perf failed: %s\n", command.c_str());
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
  for (int i = 0; i < 3; ++i) after[i] = pids[i] < 0 ? 0 : CpuTicks(pids[i]);
  if (!screen) screen = std::make_unique<Screen>(session);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int frames_before = screen->frames();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds;
  auto share = [&](int i) { return 100.0 * static_cast<double>(after[i] - before[i]) / ticks; };
  figures = {share(0), share(1), share(2),
             (screen->frames() - frames_before) / static_cast<double>(seconds)};
  return true;
}

// The same on sway (the wlroots route: screen copies of the source square,
// no portal, no PipeWire), run in the Debian testing root. Sway's CPU takes
// mutter's column; there is no stream whose frames could be counted.
bool SwayScene(const ProgramUnderTest& program, int interval, bool changing, ViewLayout layout,
               int seconds, Figures& figures) {
  // As the shared cases configure it: the pattern tiles, borderless, so that
  // Lorvex's floating window shows over it.
  WlrootsDesktop desktop({Compositor::kSway,
                          {"focus_follows_mouse no", "default_border none",
                           "for_window [app_id=\"pattern\"] fullscreen disable"}});
  if (!desktop.ok()) return false;
  SpawnOptions spawn;
  spawn.environment = desktop.Environment();
  spawn.group = -1;  // in this process's group, ended below
  std::vector<int> patterns;
  for (const Output& output : desktop.Outputs()) {
    std::vector<std::string> argv{LORVEX_WL_PATTERN_CLIENT, std::to_string(output.x),
                                  std::to_string(output.y)};
    if (changing) argv.emplace_back("--animate");
    patterns.push_back(Spawn(argv, spawn));
  }
  const bool shown = WaitFor([&] {
    const std::optional<Image> pixel = desktop.hand().Read(512, 384, 1, 1);
    return pixel && pixel->at(0, 0) != kBackground;
  });
  auto end_patterns = [&] {
    for (const int pid : patterns) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  };
  if (!shown) {
    std::fprintf(stderr, "the pattern did not show on sway:\n%s", desktop.CompositorLog().c_str());
    end_patterns();
    return false;
  }
  TestDirectory directory;
  WriteFile(SettingsFile(directory), Lines({"[System]", "IntervalTime=" + std::to_string(interval),
                                            "ZoomRate=" + std::to_string(layout.zoom),
                                            "ViewSize=" + std::to_string(layout.view_size)},
                                           "\n"));
  std::vector<std::string> environment = desktop.Environment();
  environment.push_back("XDG_STATE_HOME=" + (directory.config().parent_path() / "state").string());
  if (program.in_place) environment.push_back("XDG_CONFIG_HOME=" + directory.config().string());
  std::unique_ptr<RunningProgram> lorvex;
  int pid = -1;
  if (interval > 0) {
    lorvex = std::make_unique<RunningProgram>(program, directory, "", environment);
    WaitFor([&] { return (pid = FindProcess("lorvex-wayland")) >= 0; });
    if (pid < 0) {
      std::fprintf(stderr, "lorvex-wayland is not running:\n%s", lorvex->Stderr().c_str());
      end_patterns();
      return false;
    }
  }
  desktop.hand().MovePointer(700, 600);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up is not measured
  const int pids[2] = {pid, FindProcess("/usr/bin/sway")};
  long long before[2], after[2];
  for (int i = 0; i < 2; ++i) before[i] = pids[i] < 0 ? 0 : CpuTicks(pids[i]);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (int i = 0; i < 2; ++i) after[i] = pids[i] < 0 ? 0 : CpuTicks(pids[i]);
  if (pid >= 0 && kill(pid, 0) != 0) {
    std::fprintf(stderr, "lorvex-wayland ended:\n%s", lorvex->Stderr().c_str());
    end_patterns();
    return false;
  }
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds;
  auto share = [&](int i) { return 100.0 * static_cast<double>(after[i] - before[i]) / ticks; };
  figures = {share(0), share(1), 0, 0};
  lorvex.reset();
  end_patterns();
  return true;
}

// One row; `without` is the same desktop's scene without Lorvex, whose
// mutter share is taken off before it is spread over Lorvex's ticks.
void Row(ViewLayout layout, int interval, bool changing, const Figures& f, const Figures* without,
         bool sway) {
  std::printf("| %d / %d | %s | %s | ", layout.zoom, layout.view_size,
              interval > 0 ? std::to_string(interval).c_str() : "none",
              changing ? "changing" : "still");
  if (interval > 0) {
    std::printf("%.1f", f.lorvex);
  } else {
    std::printf("-");
  }
  if (sway) {
    std::printf(" | %.1f | - | - | ", f.mutter);
  } else {
    std::printf(" | %.1f | %.1f | %.1f | ", f.mutter, f.pipewire, f.frames);
  }
  // % of a core times the interval in ms, over 100: ms of mutter per tick.
  if (interval > 0 && without != nullptr) {
    std::printf("%.2f", (f.mutter - without->mutter) * interval / 100.0);
  } else {
    std::printf("-");
  }
  std::printf(" |\n");
  std::fflush(stdout);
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
  // SCENES=large: only the large views (and the still desktop without
  // Lorvex); SCENES=standard: all but them. Each scene is a session of its own.
  const char* scenes = std::getenv("SCENES");
  const bool large_only = scenes != nullptr && std::string(scenes) == "large";
  const bool standard_only = scenes != nullptr && std::string(scenes) == "standard";
  // DESKTOP=sway: the wlroots route on sway (in the Debian testing root).
  const char* desktop = std::getenv("DESKTOP");
  const bool sway = desktop != nullptr && std::string(desktop) == "sway";
  const auto scene = sway ? wayland::SwayScene : wayland::Scene;
  const char* compositor = sway ? "sway" : "mutter";
  std::printf(
      "| ZoomRate / ViewSize | IntervalTime | desktop | lorvex %% | %s %% | pipewire %% | "
      "frames/s pushed | %s ms per tick, beyond none |\n",
      compositor, compositor);
  std::printf("|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  const wayland::ViewLayout standard{8, 16};
  wayland::Figures none[2];
  bool have_none[2] = {false, false};
  // INTERVALS="100 10" (the default): the IntervalTime of the scenes with Lorvex.
  std::vector<int> intervals{0};
  const char* intervals_text = std::getenv("INTERVALS");
  std::istringstream intervals_in(intervals_text != nullptr ? intervals_text : "100 10");
  for (int interval = 0; intervals_in >> interval;) {
    if (interval > 0) intervals.push_back(interval);
  }
  for (int interval : intervals) {
    for (bool changing : {false, true}) {
      if (large_only && interval != 0) continue;
      if (large_only && changing) continue;
      wayland::Figures f;
      if (!scene(program, interval, changing, standard, seconds, f)) return 1;
      if (interval == 0) {
        none[changing] = f;
        have_none[changing] = true;
      }
      wayland::Row(standard, interval, changing, f, have_none[changing] ? &none[changing] : nullptr,
                   sway);
    }
  }
  // Large views on a still desktop: the picture is all the work there is.
  if (standard_only) return 0;
  for (const wayland::ViewLayout large :
       {wayland::ViewLayout{1, 1000}, wayland::ViewLayout{3000, 1}}) {
    wayland::Figures f;
    if (!scene(program, 100, false, large, seconds, f)) return 1;
    wayland::Row(large, 100, false, f, have_none[0] ? &none[0] : nullptr, sway);
  }
  return 0;
}
