#include "wlroots_desktop.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "../process.h"

namespace lorvex::e2e::wayland {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous for a loaded machine; every wait ends as soon as its condition holds.
constexpr std::chrono::seconds kDeadline{20};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kDeadline;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (access((std::filesystem::path(folder) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The labwc actions a test needs and only a key binding reaches: outputs
// plugged and unplugged (the headless backend's virtual outputs).
constexpr std::uint32_t kAddOutputKey = KEY_F10;
constexpr std::uint32_t kRemoveOutputKey = KEY_F11;

std::string SwayConfig(const std::vector<std::string>& extra) {
  std::string config =
      "xwayland disable\n"
      "output * bg #336699 solid_color\n";
  for (const std::string& line : extra) config += line + "\n";
  return config;
}

// labwc's defaults, but a press on the bare desktop opens no root menu (a
// menu takes every key and button until it is closed).
std::string LabwcConfig(const std::vector<std::string>& extra) {
  std::string config =
      "<?xml version=\"1.0\"?>\n"
      "<labwc_config>\n"
      "  <keyboard>\n"
      "    <default/>\n"
      "    <keybind key=\"W-A-S-F10\"><action name=\"VirtualOutputAdd\"/></keybind>\n"
      "    <keybind key=\"W-A-S-F11\"><action name=\"VirtualOutputRemove\"/></keybind>\n"
      "  </keyboard>\n"
      "  <mouse>\n"
      "    <default/>\n"
      "    <context name=\"Root\">\n"
      "      <mousebind button=\"Left\" action=\"Press\"><action name=\"None\"/></mousebind>\n"
      "      <mousebind button=\"Right\" action=\"Press\"><action name=\"None\"/></mousebind>\n"
      "      <mousebind button=\"Middle\" action=\"Press\"><action name=\"None\"/></mousebind>\n"
      "    </context>\n"
      "  </mouse>\n";
  for (const std::string& element : extra) config += "  " + element + "\n";
  return config + "</labwc_config>\n";
}

}  // namespace

std::string Name(Compositor compositor) {
  return compositor == Compositor::kSway ? "sway" : "labwc";
}

WlrootsDesktop::WlrootsDesktop(WlrootsOptions options) : options_(std::move(options)) {
  if (!Start()) {
    ADD_FAILURE() << Name(options_.compositor) << " did not come up"
                  << (hand_ != nullptr ? ": " + hand_->error() : std::string()) << "\n"
                  << CompositorLog();
  }
}

WlrootsDesktop::~WlrootsDesktop() {
  hand_.reset();
  if (pid_ > 0) {
    // The whole group: sway's swaybg and whatever the test started in it.
    kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    kill(-pid_, SIGKILL);
  }
  if (!runtime_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_, ignored);
  }
}

bool WlrootsDesktop::Start() {
  const std::string compositor = Name(options_.compositor);
  for (const std::string& tool : options_.compositor == Compositor::kSway
                                     ? std::vector<std::string>{"sway", "swaymsg"}
                                     : std::vector<std::string>{"labwc", "swaybg"}) {
    if (!OnPath(tool)) {
      ADD_FAILURE() << tool << " is missing: the " << compositor
                    << " cases run in the Debian testing root (scripts/debian-root testing), "
                       "which has sway, swaybg and labwc";
      return false;
    }
  }
  char folder[] = "/tmp/lorvex-wlroots-XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  runtime_ = folder;  // mkdtemp makes it 0700, as a runtime folder must be
  std::vector<std::string> argv;
  if (options_.compositor == Compositor::kSway) {
    Write(runtime_ / "config", SwayConfig(options_.config));
    argv = {"sway", "-c", (runtime_ / "config").string()};
  } else {
    std::filesystem::create_directory(runtime_ / "labwc");
    Write(runtime_ / "labwc" / "rc.xml", LabwcConfig(options_.config));
    Write(runtime_ / "labwc" / "autostart", "swaybg -c '#336699' >/dev/null 2>&1 &\n");
    argv = {"labwc", "-C", (runtime_ / "labwc").string()};
  }
  SpawnOptions spawn;
  spawn.environment = {"XDG_RUNTIME_DIR=" + runtime_.string(), "HOME=" + runtime_.string(),
                       // Headless on the CPU: no GPU, no seat manager, no input
                       // devices but the virtual ones the hand brings.
                       "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                       "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS"};
  // Its output and errors in one log, emptied first.
  spawn.out = spawn.err = runtime_ / "compositor.log";
  Write(spawn.out, "");
  spawn.append = true;
  pid_ = Spawn(argv, spawn);
  if (pid_ < 0) return false;
  const bool served = WaitUntil([&] {
    if (!CompositorRunning()) return true;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
        socket_ = name;
        return true;
      }
    }
    return false;
  });
  if (!served || socket_.empty()) return false;
  hand_ = std::make_unique<WlrootsHand>((runtime_ / socket_).string());
  if (!hand_->ok()) return false;
  // Up once its background shows: the first output is painted.
  return WaitUntil([&] {
    const std::vector<Output> outputs = hand_->Outputs();
    if (outputs.empty()) return false;
    const std::optional<Image> middle = hand_->Read(outputs[0].x + outputs[0].width / 2,
                                                    outputs[0].y + outputs[0].height / 2, 1, 1);
    return middle && middle->at(0, 0) == kBackground;
  });
}

std::vector<std::string> WlrootsDesktop::Environment() const {
  std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtime_.string(),
                                       "WAYLAND_DISPLAY=" + socket_,
                                       "XDG_SESSION_TYPE=wayland",
                                       "XDG_CURRENT_DESKTOP=" + Name(options_.compositor),
                                       "DISPLAY",
                                       "DBUS_SESSION_BUS_ADDRESS"};
  return environment;
}

std::string WlrootsDesktop::CompositorLog() const {
  std::ifstream file(runtime_ / "compositor.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool WlrootsDesktop::CompositorRunning() const {
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

bool WlrootsDesktop::Command(const std::vector<std::string>& argv) {
  std::string socket;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
  }
  if (socket.empty()) return false;
  std::vector<std::string> full{"swaymsg", "-s", socket};
  full.insert(full.end(), argv.begin(), argv.end());
  SpawnOptions quiet;
  quiet.err = "";  // its complaints in the case's output
  quiet.group = -1;
  const int pid = Spawn(full, quiet);
  if (pid < 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WlrootsDesktop::Chord(std::uint32_t key) {
  const std::vector<std::uint32_t> chord{KEY_LEFTMETA, KEY_LEFTALT, KEY_LEFTSHIFT, key};
  for (std::uint32_t held : chord) hand_->Key(held, true);
  for (auto held = chord.rbegin(); held != chord.rend(); ++held) hand_->Key(*held, false);
}

std::optional<Output> WlrootsDesktop::AddOutput() {
  std::vector<Output> before = hand_->Outputs();
  if (options_.compositor == Compositor::kSway) {
    if (!Command({"create_output"})) return std::nullopt;
  } else {
    Chord(kAddOutputKey);
  }
  std::optional<Output> added;
  WaitUntil([&] {
    for (const Output& output : hand_->Outputs()) {
      const bool known = std::any_of(before.begin(), before.end(),
                                     [&](const Output& old) { return old.name == output.name; });
      if (!known) added = output;
    }
    return added.has_value();
  });
  return added;
}

bool WlrootsDesktop::RemoveOutput(const std::string& name) {
  if (options_.compositor == Compositor::kSway) {
    if (!Command({"output", name, "unplug"})) return false;
  } else {
    Chord(kRemoveOutputKey);
  }
  return WaitUntil([&] {
    const std::vector<Output> outputs = hand_->Outputs();
    return std::none_of(outputs.begin(), outputs.end(),
                        [&](const Output& output) { return output.name == name; });
  });
}

bool WlrootsDesktop::PlaceOutput(const std::string& name, int x, int y) {
  if (options_.compositor != Compositor::kSway) return false;
  if (!Command({"output", name, "pos", std::to_string(x), std::to_string(y)})) return false;
  return WaitUntil([&] {
    const std::vector<Output> outputs = hand_->Outputs();
    return std::any_of(outputs.begin(), outputs.end(), [&](const Output& output) {
      return output.name == name && output.x == x && output.y == y;
    });
  });
}

}  // namespace lorvex::e2e::wayland
