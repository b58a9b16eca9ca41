// A headless GNOME session of the test's own: its runtime folder and home,
// its D-Bus session bus, PipeWire and WirePlumber, mutter on virtual
// monitors, and the desktop portals D-Bus-activated on demand. Every process
// of it shares one process group, torn down whole at the end: the portals
// are started by the bus, not by the test, and would outlive it otherwise.
//
// The session also drives the desktop the way a person at it would, through
// mutter's own remote-desktop interface (which asks nobody; the program under
// test never uses it): the pointer, its buttons and the keyboard, on one
// screen-cast stream per monitor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvex::e2e::wayland {

struct SessionOptions {
  // One virtual monitor each, WIDTHxHEIGHT; mutter lays them out left to right.
  std::vector<std::string> monitors{"1024x768"};
  // With XWayland, for X programs; its display is x_display().
  bool xwayland = false;
  // A virtual monitor to plug in later (PlugInMonitor), 1024x768.
  bool spare_monitor = false;
};

struct Monitor {
  std::string connector;
  int x = 0, y = 0, width = 0, height = 0;  // on the desktop
  std::uint32_t node = 0;                   // the harness's PipeWire stream of it
  std::string stream_path;                  // its mutter screen-cast stream
};

class Bus;
class Screen;

class Session {
 public:
  // Starts the session and waits until mutter serves its D-Bus interfaces,
  // the Wayland socket and a keyboard on the seat. Fails the test (with what
  // to install) when a tool is missing or a part does not come up.
  explicit Session(SessionOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& runtime_dir() const { return runtime_; }
  const std::string& bus_address() const { return bus_address_; }
  const std::string& x_display() const { return x_display_; }
  const std::vector<Monitor>& monitors() const { return monitors_; }
  // What a program of this session has in its environment, NAME=value
  // (and bare NAME for a variable to remove).
  std::vector<std::string> Environment() const;
  // The compositor's log so far, for failure messages.
  std::string CompositorLog() const;
  // The compositor's and the bus's logs (the portals the bus started write
  // to the bus's), for a failure that either side may explain.
  std::string Logs() const;
  // Whether mutter still runs (it has crashed on faults before).
  bool CompositorRunning() const;
  bool WirePlumberRunning() const;
  int compositor_pid() const { return compositor_pid_; }
  int pipewire_pid() const { return pipewire_pid_; }
  // Seconds from the constructor's start until the session was ready.
  double start_seconds() const { return start_seconds_; }

  // ---- A person at the desktop -------------------------------------------------
  // Absolute, on the monitor that holds the point; false if none does.
  bool MovePointer(int x, int y);
  // button: evdev code (BTN_LEFT 0x110, BTN_RIGHT 0x111, BTN_MIDDLE 0x112).
  void PointerButton(int button, bool pressed);
  void Key(std::uint32_t keysym, bool pressed);
  // Presses the keys in order, then releases them in reverse (a chord).
  void TapKeys(const std::vector<std::uint32_t>& keysyms);
  // Plugs in the spare monitor: it appears once a consumer takes its
  // stream, which the returned Screen is. The monitor joins monitors().
  std::unique_ptr<Screen> PlugInMonitor();
  // A monitor that can be unplugged again: a virtual one of a screen-cast
  // session of its own, outside the remote desktop (the harness's moves do
  // not reach it; the program under test's do). It joins monitors().
  std::unique_ptr<Screen> PlugInRemovableMonitor();
  // Stops that session, so the monitor goes, and waits until the desktop
  // has it no more; false when it stays.
  bool UnplugMonitor(std::unique_ptr<Screen> screen);
  // Unplugs the plugged-in monitor. Its stream is part of the harness's
  // remote desktop (a stream's consumer going away leaves the monitor), so
  // that ends too: the harness drives the pointer and keys no more.
  void UnplugSpareMonitor();
  // Serves the session bus's pending messages (signals) of the harness.
  void Dispatch();

 private:
  bool Start(const SessionOptions& options);
  bool StartRemoteDesktop(bool spare_monitor);
  std::unique_ptr<Screen> MonitorCame(Monitor& monitor);
  bool WaitForSeatKeyboard();
  bool StartPortals();
  int SpawnInGroup(const std::vector<std::string>& argv, const std::string& log,
                   const std::vector<std::string>& environment);
  void Stop();

  std::filesystem::path runtime_;
  std::string bus_address_;
  std::string x_display_;
  std::vector<std::string> environment_;
  int group_ = -1;  // the bus daemon's pid, leader of the session's group
  int compositor_pid_ = -1;
  int pipewire_pid_ = -1;
  int wireplumber_pid_ = -1;
  std::vector<int> children_;
  std::unique_ptr<Bus> bus_;
  std::string remote_desktop_;  // mutter's remote-desktop session object
  std::vector<Monitor> monitors_;
  std::optional<Monitor> spare_;
  std::string removable_session_;  // the removable monitor's screen-cast session
  Monitor removable_;
  double start_seconds_ = 0;
  bool ok_ = false;
};

}  // namespace lorvex::e2e::wayland
