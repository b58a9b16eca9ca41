#include "session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../harness.h"
#include "bus.h"
#include "screen.h"

namespace lorvex::e2e::wayland {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kInstall =
    "install the headless GNOME session: apt-get install mutter pipewire wireplumber "
    "xdg-desktop-portal xdg-desktop-portal-gnome dbus xwayland (scripts/install-deps test)";
const char* const kPortal = "/usr/libexec/xdg-desktop-portal";
const char* const kPortalGnome = "/usr/libexec/xdg-desktop-portal-gnome";
const char* const kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
const char* const kScreenCast = "org.gnome.Mutter.ScreenCast";

// The seat's capabilities as a new client sees them.
std::uint32_t SeatCapabilities(const fs::path& socket) {
  wl_display* display = wl_display_connect(socket.c_str());
  if (display == nullptr) return 0;
  struct State {
    wl_seat* seat = nullptr;
    std::uint32_t caps = 0;
  } state;
  static const wl_seat_listener seat_listener = {
      [](void* data, wl_seat*, std::uint32_t caps) { static_cast<State*>(data)->caps = caps; },
      [](void*, wl_seat*, const char*) {}};
  static const wl_registry_listener registry_listener = {
      [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
         std::uint32_t) {
        auto* s = static_cast<State*>(data);
        if (std::strcmp(interface, "wl_seat") == 0 && s->seat == nullptr) {
          s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
          wl_seat_add_listener(s->seat, &seat_listener, s);
        }
      },
      [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &state);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (state.seat != nullptr) wl_seat_destroy(state.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return state.caps;
}

}  // namespace

Session::Session(SessionOptions options) {
  const auto start = Clock::now();
  ok_ = Start(options);
  start_seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
}

Session::~Session() { Stop(); }

std::vector<std::string> Session::Environment() const { return environment_; }

std::string Session::CompositorLog() const { return ReadFile(runtime_ / "compositor.log"); }

std::string Session::Logs() const {
  return "mutter's log:\n" + CompositorLog() + "\nthe bus's and the portals' log:\n" +
         ReadFile(runtime_ / "bus.log");
}

bool Session::CompositorRunning() const {
  return compositor_pid_ > 0 && waitpid(compositor_pid_, nullptr, WNOHANG) == 0;
}

bool Session::WirePlumberRunning() const {
  return wireplumber_pid_ > 0 && waitpid(wireplumber_pid_, nullptr, WNOHANG) == 0;
}

int Session::SpawnInGroup(const std::vector<std::string>& argv, const std::string& log,
                          const std::vector<std::string>& environment) {
  SpawnOptions options;
  options.environment = environment;
  options.out = options.err = runtime_ / log;
  options.append = true;
  options.group = group_;
  const int pid = Spawn(argv, options);
  if (pid > 0) children_.push_back(pid);
  return pid;
}

bool Session::Start(const SessionOptions& options) {
  std::vector<std::string> tools{"dbus-daemon", "pipewire", "wireplumber",
                                 "mutter",      kPortal,    kPortalGnome};
  if (options.xwayland) tools.push_back("Xwayland");
  for (const std::string& tool : tools) {
    if (!OnPath(tool)) {
      ADD_FAILURE() << tool << " is missing: " << kInstall;
      return false;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "lorvex-wl-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return false;
  }
  runtime_ = pattern;
  chmod(runtime_.c_str(), 0700);
  fs::create_directories(runtime_ / "home");
  // No key repeat in the session: a tap whose release reaches the client
  // later than the repeat delay (a loaded machine) would otherwise count as a
  // held key and act again. The keyfile backend is the one GSettings backend
  // that takes a setting before the desktop starts.
  const fs::path settings = runtime_ / "home" / ".config" / "glib-2.0" / "settings";
  fs::create_directories(settings);
  std::ofstream(settings / "keyfile") << "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n";
  bus_address_ = "unix:path=" + (runtime_ / "bus").string();
  // The session's own everything: nothing of the user's desktop leaks in,
  // and parallel sessions share no state (the portal's permission store,
  // PipeWire's and WirePlumber's state live under HOME).
  environment_ = {"XDG_RUNTIME_DIR=" + runtime_.string(),
                  "HOME=" + (runtime_ / "home").string(),
                  "XDG_CONFIG_HOME",
                  "XDG_DATA_HOME",
                  "XDG_STATE_HOME",
                  "XDG_CACHE_HOME",
                  "DBUS_SESSION_BUS_ADDRESS=" + bus_address_,
                  "WAYLAND_DISPLAY=wayland-0",
                  "XDG_CURRENT_DESKTOP=GNOME",
                  "XDG_SESSION_TYPE=wayland",
                  "GSETTINGS_BACKEND=keyfile",
                  "NO_AT_BRIDGE=1",
                  "GTK_A11Y=none",
                  "DISPLAY"};
  // One shader cache for every session of the run, as a user's desktop keeps
  // one. Without a GPU, mutter and each GTK dialog compile their shaders on
  // the CPU: with an empty cache in every session the consent dialog's first
  // frame took 2.5-10.6 s on a loaded machine, from a warm one 0.7-2.3 s.
  environment_.insert(
      environment_.end() - 1,
      "MESA_SHADER_CACHE_DIR=" + (fs::temp_directory_path() / "lorvex-wl-shaders").string());

  // The bus daemon leads the group; the portals it starts join it, and so
  // do the processes spawned below. A group of its own, not a session: no
  // process can join a group in another session.
  int address_pipe[2];
  if (pipe(address_pipe) != 0) return false;
  SpawnOptions bus;
  bus.environment = environment_;
  // What the portals it starts do, in its log.
  bus.environment.push_back("G_MESSAGES_DEBUG=xdg-desktop-portal xdg-desktop-portal-gnome");
  bus.err = runtime_ / "bus.log";
  bus.append = true;
  bus.out_fd = address_pipe[1];
  const int daemon = Spawn(
      {"dbus-daemon", "--session", "--nofork", "--address=" + bus_address_, "--print-address=1"},
      bus);
  close(address_pipe[1]);
  if (daemon < 0) {
    close(address_pipe[0]);
    return false;
  }
  group_ = daemon;
  pollfd ready{address_pipe[0], POLLIN, 0};
  const bool bus_up = poll(&ready, 1, static_cast<int>(kDeadline.count() * 1000)) == 1;
  char line[512];
  const bool printed = bus_up && read(address_pipe[0], line, sizeof line) > 0;
  close(address_pipe[0]);
  if (!printed) {
    ADD_FAILURE() << "dbus-daemon did not start: " << ReadFile(runtime_ / "bus.log");
    return false;
  }

  pipewire_pid_ = SpawnInGroup({"pipewire"}, "pipewire.log", environment_);
  // WirePlumber started before PipeWire's socket exists ends at once ("Failed
  // to connect to PipeWire"), and then no stream is ever linked: the
  // harness's screen cast would get no frame at all.
  if (!WaitFor([&] {
        return fs::exists(runtime_ / "pipewire-0") || waitpid(pipewire_pid_, nullptr, WNOHANG) != 0;
      }) ||
      !fs::exists(runtime_ / "pipewire-0")) {
    ADD_FAILURE() << "PipeWire did not make its socket; its log:\n"
                  << ReadFile(runtime_ / "pipewire.log");
    return false;
  }
  wireplumber_pid_ = SpawnInGroup({"wireplumber"}, "wireplumber.log", environment_);
  std::vector<std::string> mutter{"mutter", "--headless", "--wayland", "--wayland-display",
                                  "wayland-0"};
  if (!options.xwayland) mutter.push_back("--no-x11");
  for (const std::string& monitor : options.monitors) {
    mutter.push_back("--virtual-monitor");
    mutter.push_back(monitor);
  }
  const fs::path x_display_file = runtime_ / "x-display";
  if (options.xwayland) {
    // Mutter gives the command it starts the XWayland display and its
    // authorization file.
    const std::string written = x_display_file.string();
    mutter.insert(mutter.end(),
                  {"--", "sh", "-c",
                   "printf '%s\\n%s' \"$DISPLAY\" \"$XAUTHORITY\" >'" + written + ".new' && mv '" +
                       written + ".new' '" + written + "' && exec sleep 100000"});
  }
  compositor_pid_ = SpawnInGroup(mutter, "compositor.log", environment_);

  bus_ = std::make_unique<Bus>(bus_address_);
  if (!bus_->ok()) {
    ADD_FAILURE() << "cannot connect to the session bus: " << bus_->error();
    return false;
  }
  const bool up = WaitFor([&] {
    return !CompositorRunning() ||
           (bus_->HasOwner(kScreenCast) && bus_->HasOwner(kRemoteDesktop) &&
            bus_->HasOwner("org.gnome.Mutter.DisplayConfig") &&
            fs::exists(runtime_ / "wayland-0") && fs::exists(runtime_ / "pipewire-0") &&
            (!options.xwayland || fs::exists(x_display_file)));
  });
  if (!WirePlumberRunning()) {
    ADD_FAILURE() << "WirePlumber ended; its log:\n" << ReadFile(runtime_ / "wireplumber.log");
    return false;
  }
  if (!up || !CompositorRunning()) {
    ADD_FAILURE() << "the headless GNOME session did not come up; mutter's log:\n"
                  << CompositorLog() << "\npipewire's log:\n"
                  << ReadFile(runtime_ / "pipewire.log");
    return false;
  }
  if (options.xwayland) {
    const std::string written = ReadFile(x_display_file);
    const auto end = written.find('\n');
    x_display_ = written.substr(0, end);
    environment_.back() = "DISPLAY=" + x_display_;
    if (end != std::string::npos) environment_.push_back("XAUTHORITY=" + written.substr(end + 1));
  }
  return StartRemoteDesktop(options.spare_monitor) && WaitForSeatKeyboard() && StartPortals();
}

// A GNOME session starts its portals with it, long before a user starts a
// program, and the tests' deadlines are for the program and the dialog. Left
// to the bus to start on the program's first call, the portal front end and
// its back ends (each a toolkit program) started cold inside that deadline:
// on a loaded machine that took about 9 s of the 20 on GNOME 50 before the
// dialog even began to draw.
bool Session::StartPortals() {
  for (const char* name :
       {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.gnome"}) {
    GVariant* reply =
        bus_->Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "StartServiceByName", g_variant_new("(su)", name, 0u), "(u)",
                   static_cast<int>(kDeadline.count() * 1000));
    if (reply == nullptr) {
      ADD_FAILURE() << name << " did not start: " << bus_->error() << "\n" << Logs();
      return false;
    }
    g_variant_unref(reply);
  }
  return true;
}

namespace {

// Each logical monitor's first connector and place, and each connector's
// current mode, from mutter's display configuration.
std::vector<Monitor> ReadMonitors(Bus& bus, std::string& error) {
  GVariant* state = bus.Call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                             "org.gnome.Mutter.DisplayConfig", "GetCurrentState", nullptr,
                             "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})");
  if (state == nullptr) {
    error = bus.error();
    return {};
  }
  std::vector<Monitor> result;
  GVariant* physical = g_variant_get_child_value(state, 1);
  GVariant* logical = g_variant_get_child_value(state, 2);
  for (gsize i = 0; i < g_variant_n_children(logical); ++i) {
    GVariant* entry = g_variant_get_child_value(logical, i);
    gint32 x = 0, y = 0;
    g_variant_get_child(entry, 0, "i", &x);
    g_variant_get_child(entry, 1, "i", &y);
    GVariant* connectors = g_variant_get_child_value(entry, 5);
    if (g_variant_n_children(connectors) > 0) {
      Monitor monitor;
      monitor.x = x;
      monitor.y = y;
      const char* connector = nullptr;
      g_variant_get_child(g_variant_get_child_value(connectors, 0), 0, "&s", &connector);
      monitor.connector = connector;
      result.push_back(monitor);
    }
    g_variant_unref(connectors);
    g_variant_unref(entry);
  }
  for (gsize i = 0; i < g_variant_n_children(physical); ++i) {
    GVariant* entry = g_variant_get_child_value(physical, i);
    const char* connector = nullptr;
    g_variant_get_child(g_variant_get_child_value(entry, 0), 0, "&s", &connector);
    GVariant* modes = g_variant_get_child_value(entry, 1);
    for (gsize m = 0; m < g_variant_n_children(modes); ++m) {
      GVariant* mode = g_variant_get_child_value(modes, m);
      gint32 width = 0, height = 0;
      g_variant_get_child(mode, 1, "i", &width);
      g_variant_get_child(mode, 2, "i", &height);
      GVariant* properties = g_variant_get_child_value(mode, 6);
      gboolean current = FALSE;
      g_variant_lookup(properties, "is-current", "b", &current);
      for (Monitor& monitor : result) {
        if (current && monitor.connector == connector) {
          monitor.width = width;
          monitor.height = height;
        }
      }
      g_variant_unref(properties);
      g_variant_unref(mode);
    }
    g_variant_unref(modes);
    g_variant_unref(entry);
  }
  g_variant_unref(physical);
  g_variant_unref(logical);
  g_variant_unref(state);
  return result;
}

GVariant* CursorMetadataOptions() {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "cursor-mode", g_variant_new_uint32(2));  // metadata
  return g_variant_builder_end(&options);
}

}  // namespace

// A remote-desktop session with a screen-cast stream of every monitor: the
// streams place absolute moves and show the harness the desktop.
bool Session::StartRemoteDesktop(bool spare_monitor) {
  std::string error;
  monitors_ = ReadMonitors(*bus_, error);
  if (monitors_.empty()) {
    ADD_FAILURE() << "no monitor in mutter's display configuration " << error;
    return false;
  }
  GVariant* reply = bus_->Call(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop,
                               "CreateSession", nullptr, "(o)");
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return false;
  }
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  remote_desktop_ = path;
  g_variant_unref(reply);
  reply = bus_->Call(
      kRemoteDesktop, remote_desktop_.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"), "(v)");
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return false;
  }
  GVariant* id = nullptr;
  g_variant_get(reply, "(v)", &id);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", id);
  g_variant_unref(reply);
  reply = bus_->Call(kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, "CreateSession",
                     g_variant_new("(a{sv})", &options), "(o)");
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return false;
  }
  g_variant_get(reply, "(&o)", &path);
  const std::string screen_cast = path;
  g_variant_unref(reply);
  struct Added {
    Monitor* monitor;
    guint subscription;
  };
  std::vector<Added> added;
  for (Monitor& monitor : monitors_) {
    reply = bus_->Call(
        kScreenCast, screen_cast.c_str(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
        g_variant_new("(s@a{sv})", monitor.connector.c_str(), CursorMetadataOptions()), "(o)");
    if (reply == nullptr) {
      ADD_FAILURE() << bus_->error();
      return false;
    }
    g_variant_get(reply, "(&o)", &path);
    monitor.stream_path = path;
    g_variant_unref(reply);
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_->connection(), nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
        monitor.stream_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*,
           GVariant* parameters,
           gpointer data) { g_variant_get(parameters, "(u)", &static_cast<Monitor*>(data)->node); },
        &monitor, nullptr);
    added.push_back({&monitor, subscription});
  }
  // The spare monitor's stream belongs to the same remote desktop, so that
  // moves reach it; the monitor exists only once its stream is consumed.
  if (spare_monitor) {
    spare_ = Monitor{};
    reply = bus_->Call(kScreenCast, screen_cast.c_str(), "org.gnome.Mutter.ScreenCast.Session",
                       "RecordVirtual", g_variant_new("(@a{sv})", CursorMetadataOptions()), "(o)");
    if (reply == nullptr) {
      ADD_FAILURE() << bus_->error();
      return false;
    }
    g_variant_get(reply, "(&o)", &path);
    spare_->stream_path = path;
    g_variant_unref(reply);
    added.push_back({&*spare_, g_dbus_connection_signal_subscribe(
                                   bus_->connection(), nullptr,
                                   "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                   spare_->stream_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                   [](GDBusConnection*, const char*, const char*, const char*,
                                      const char*, GVariant* parameters, gpointer data) {
                                     g_variant_get(parameters, "(u)",
                                                   &static_cast<Monitor*>(data)->node);
                                   },
                                   &*spare_, nullptr)});
  }
  reply = bus_->Call(kRemoteDesktop, remote_desktop_.c_str(),
                     "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr, nullptr);
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return false;
  }
  g_variant_unref(reply);
  const bool streams = WaitFor([&] {
    Bus::Dispatch();
    for (const Monitor& monitor : monitors_) {
      if (monitor.node == 0) return false;
    }
    return !spare_ || spare_->node != 0;
  });
  for (const Added& a : added)
    g_dbus_connection_signal_unsubscribe(bus_->connection(), a.subscription);
  if (!streams) {
    ADD_FAILURE() << "mutter's screen-cast streams did not start";
    return false;
  }
  if (!WirePlumberRunning()) {
    ADD_FAILURE() << "WirePlumber ended, so no stream would be linked; its log:\n"
                  << ReadFile(runtime_ / "wireplumber.log");
    return false;
  }
  return true;
}

// Mutter 43 crashes when a client asks for a keyboard while the headless
// seat has none: one key from the remote desktop makes its virtual keyboard.
bool Session::WaitForSeatKeyboard() {
  TapKeys({0xffe1});  // Shift_L
  const bool keyboard = WaitFor([&] {
    return (SeatCapabilities(runtime_ / "wayland-0") & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  });
  if (!keyboard) ADD_FAILURE() << "the seat has no keyboard after a remote-desktop key";
  return keyboard;
}

std::unique_ptr<Screen> Session::PlugInMonitor() {
  if (!spare_) {
    ADD_FAILURE() << "the session has no spare monitor";
    return nullptr;
  }
  return MonitorCame(*spare_);
}

// Waits for the monitor of a virtual stream just started, notes its place in
// `monitor` and among the session's monitors, and returns the harness's
// screen of it.
std::unique_ptr<Screen> Session::MonitorCame(Monitor& monitor) {
  const std::size_t before = monitors_.size();
  monitor.width = 1024;
  monitor.height = 768;
  auto screen = std::make_unique<Screen>(*this, std::vector<Monitor>{monitor});
  std::string error;
  std::vector<Monitor> now;
  if (!WaitFor([&] {
        now = ReadMonitors(*bus_, error);
        return now.size() > before;
      })) {
    ADD_FAILURE() << "no monitor came with the virtual stream " << error;
    return nullptr;
  }
  for (const Monitor& m : now) {
    bool known = false;
    for (const Monitor& k : monitors_) known = known || k.connector == m.connector;
    if (known) continue;
    monitor.connector = m.connector;
    monitor.x = m.x;
    monitor.y = m.y;
    monitor.width = m.width;
    monitor.height = m.height;
  }
  monitors_.push_back(monitor);
  screen->PlaceMonitor(monitor.x, monitor.y);  // known only now
  return screen;
}

void Session::UnplugSpareMonitor() {
  GVariant* reply = bus_->Call(kRemoteDesktop, remote_desktop_.c_str(),
                               "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr, nullptr);
  if (reply == nullptr) {
    ADD_FAILURE() << "the plugged-in monitor stays: " << bus_->error();
    return;
  }
  g_variant_unref(reply);
  if (spare_ && !monitors_.empty() && monitors_.back().connector == spare_->connector) {
    monitors_.pop_back();
  }
}

void Session::Dispatch() { Bus::Dispatch(); }

bool Session::MovePointer(int x, int y) {
  for (const Monitor& monitor : monitors_) {
    if (x < monitor.x || y < monitor.y || x >= monitor.x + monitor.width ||
        y >= monitor.y + monitor.height) {
      continue;
    }
    GVariant* reply = bus_->Call(
        kRemoteDesktop, remote_desktop_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
        "NotifyPointerMotionAbsolute",
        g_variant_new("(sdd)", monitor.stream_path.c_str(), static_cast<double>(x - monitor.x),
                      static_cast<double>(y - monitor.y)),
        nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    return reply != nullptr;
  }
  return false;
}

void Session::PointerButton(int button, bool pressed) {
  GVariant* reply = bus_->Call(kRemoteDesktop, remote_desktop_.c_str(),
                               "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerButton",
                               g_variant_new("(ib)", button, pressed ? TRUE : FALSE), nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

void Session::Key(std::uint32_t keysym, bool pressed) {
  GVariant* reply = bus_->Call(kRemoteDesktop, remote_desktop_.c_str(),
                               "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                               g_variant_new("(ub)", keysym, pressed ? TRUE : FALSE), nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

void Session::TapKeys(const std::vector<std::uint32_t>& keysyms) {
  for (std::uint32_t keysym : keysyms) Key(keysym, true);
  for (auto key = keysyms.rbegin(); key != keysyms.rend(); ++key) Key(*key, false);
}

// The whole group: SIGTERM, then SIGKILL for what is left; the processes
// the test started are reaped, the bus's are the init process's.
void Session::Stop() {
  bus_.reset();
  if (group_ > 0) {
    // Each child by pid too: one whose move into the group failed (setpgid
    // refused) stays in the test's own group, where the group kill misses it.
    const auto signal_all = [&](int signal) {
      kill(-group_, signal);
      for (int pid : children_) kill(pid, signal);
    };
    signal_all(SIGTERM);
    // Done when the group is empty and every child has ended: a child slow
    // to end on SIGTERM still gets the SIGKILL, not the init process.
    std::vector<int> left = children_;
    auto reap = [&] {
      std::erase_if(left, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
      waitpid(group_, nullptr, WNOHANG);
      return left.empty() && kill(-group_, 0) != 0 && errno == ESRCH;
    };
    if (!WaitFor(reap, std::chrono::seconds(5))) {
      signal_all(SIGKILL);
      WaitFor(reap, std::chrono::seconds(5));
    }
    group_ = -1;
  }
  if (!runtime_.empty()) {
    std::error_code ignored;
    fs::remove_all(runtime_, ignored);
  }
}

std::unique_ptr<Screen> Session::PlugInRemovableMonitor() {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  GVariant* reply = bus_->Call(kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast,
                               "CreateSession", g_variant_new("(a{sv})", &options), "(o)");
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return nullptr;
  }
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  removable_session_ = path;
  g_variant_unref(reply);
  reply = bus_->Call(kScreenCast, removable_session_.c_str(), "org.gnome.Mutter.ScreenCast.Session",
                     "RecordVirtual", g_variant_new("(@a{sv})", CursorMetadataOptions()), "(o)");
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return nullptr;
  }
  g_variant_get(reply, "(&o)", &path);
  removable_ = Monitor{};
  removable_.stream_path = path;
  g_variant_unref(reply);
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus_->connection(), nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
      removable_.stream_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
         gpointer data) { g_variant_get(parameters, "(u)", &static_cast<Monitor*>(data)->node); },
      &removable_, nullptr);
  reply = bus_->Call(kScreenCast, removable_session_.c_str(), "org.gnome.Mutter.ScreenCast.Session",
                     "Start", nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  const bool started = reply != nullptr && WaitFor([&] {
                         Bus::Dispatch();
                         return removable_.node != 0;
                       });
  g_dbus_connection_signal_unsubscribe(bus_->connection(), subscription);
  if (!started) {
    ADD_FAILURE() << "the removable monitor's stream did not start " << bus_->error();
    return nullptr;
  }
  return MonitorCame(removable_);
}

bool Session::UnplugMonitor(std::unique_ptr<Screen> screen) {
  if (removable_session_.empty()) return false;
  screen.reset();
  GVariant* reply = bus_->Call(kScreenCast, removable_session_.c_str(),
                               "org.gnome.Mutter.ScreenCast.Session", "Stop", nullptr, nullptr);
  if (reply == nullptr) {
    ADD_FAILURE() << bus_->error();
    return false;
  }
  g_variant_unref(reply);
  removable_session_.clear();
  std::string error;
  const bool gone = WaitFor([&] {
    for (const Monitor& m : ReadMonitors(*bus_, error)) {
      if (m.connector == removable_.connector) return false;
    }
    return true;
  });
  if (!gone) return false;
  std::erase_if(monitors_, [&](const Monitor& m) { return m.connector == removable_.connector; });
  return true;
}

}  // namespace lorvex::e2e::wayland
