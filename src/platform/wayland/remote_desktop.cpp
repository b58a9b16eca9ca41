// The portal's remote-desktop session with a linked screen cast of every
// monitor: the consent dialog at start, then pointer moves and buttons sent
// as D-Bus calls and the screen read from PipeWire (screen_cast.cpp).
//
// Input calls go out one at a time: the portal handles each call on a
// thread of its own, so two calls in flight could overtake each other and a
// click land before the move that should precede it. Each call is sent when
// the one before has been answered; the answers arrive through GLib's
// default main context, which the caller's event loop polls (its descriptor
// is among RemoteDesktopFds) and DispatchRemoteDesktop iterates.
#include "platform/wayland/remote_desktop.h"

#include <gio/gunixfdlist.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "platform/runtime.h"
#include "platform/wayland/portal_request.h"
#include "platform/wayland/restore_token.h"
#include "platform/wayland/screen_cast.h"

namespace lorvex::wayland {
namespace {

constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr int kStepSeconds = 30;
constexpr int kDialogSeconds = 300;  // a person reads the dialog and decides
constexpr std::uint32_t kPointer = 2, kMonitor = 1, kCursorMetadata = 4, kPersistUntilRevoked = 2;

struct InputCall {
  bool button = false;
  std::uint32_t node = 0;
  double x = 0, y = 0;
  std::int32_t code = 0;
  bool pressed = false;
};

struct Session {
  GDBusConnection* bus = nullptr;
  std::string handle;
  guint closed_subscription = 0;
  bool closed = false;
  bool started = false;
  bool stopped = false;
  std::vector<std::int32_t> pressed;
  std::deque<InputCall> queue;
  bool in_flight = false;
  std::vector<int> glib_fds;
  // The unique bus names of the portal's front end and of the back end that
  // holds this session, and their NameOwnerChanged subscriptions.
  std::string frontend, backend;
  guint frontend_watch = 0, backend_watch = 0;
  bool frontend_gone = false, backend_gone = false;
} session;

// Where the pointer was last seen, or last sent by Lorvex: when the monitor
// under it goes, the desktop may say nothing of where it put it, and the
// keys go on from here, brought onto the monitors that are left.
struct KnownPointer {
  bool valid = false;
  std::int32_t x = 0, y = 0;
  std::uint64_t serial = 0;  // the cursor metadata's count at the time
  bool sent = false;         // Lorvex moved it there
} known;

// A call that never starts a portal anew: one that left the bus knows
// nothing of this session, and starting it only costs time.
constexpr GDBusCallFlags kNoStart = G_DBUS_CALL_FLAGS_NO_AUTO_START;

std::uint32_t PortalProperty(const char* interface, const char* name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      session.bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kStepSeconds * 1000, nullptr, &error);
  if (reply == nullptr) {
    const bool no_portal = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    const std::string message = error->message;
    g_error_free(error);
    if (no_portal) {
      RaisePortalError(kDeviceUnavailable,
                       "No desktop portal answers on the session bus (" + message +
                           "); install xdg-desktop-portal and your desktop's portal backend "
                           "(xdg-desktop-portal-gnome on GNOME, -kde on KDE Plasma), or use "
                           "the X11 build");
    }
    RaisePortalError(kDeviceUnavailable,
                     std::string("The desktop portal gave no ") + name + " of " + interface + " (" +
                         message +
                         "): this desktop offers no remote-desktop portal, which Lorvex needs "
                         "on Wayland; use the X11 build in an X11 session");
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  const std::uint32_t number =
      g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
  g_variant_unref(value);
  return number;
}

// Checks what the desktop offers; returns the remote-desktop interface version.
std::uint32_t CheckPortal() {
  const std::uint32_t remote_desktop_version = PortalProperty(kRemoteDesktop, "version");
  const std::uint32_t screen_cast_version = PortalProperty(kScreenCast, "version");
  if (screen_cast_version < 2) {
    RaisePortalError(kDeviceUnavailable,
                     "The desktop portal's screen cast is version " +
                         NumberToText(screen_cast_version) +
                         ", too old to report the pointer's position (version 2 or later is "
                         "needed); update xdg-desktop-portal and its desktop backend");
  }
  if ((PortalProperty(kRemoteDesktop, "AvailableDeviceTypes") & kPointer) == 0) {
    RaisePortalError(kDeviceUnavailable,
                     "The desktop's remote-desktop portal cannot move the pointer; Lorvex "
                     "needs it on Wayland: use the X11 build in an X11 session");
  }
  if ((PortalProperty(kScreenCast, "AvailableCursorModes") & kCursorMetadata) == 0) {
    RaisePortalError(kDeviceUnavailable,
                     "The desktop's screen-cast portal cannot report the pointer's position; "
                     "Lorvex needs it on Wayland: use the X11 build in an X11 session");
  }
  return remote_desktop_version;
}

void OnSessionClosed(GDBusConnection*, const char*, const char*, const char*, const char*,
                     GVariant*, gpointer) {
  session.closed = true;
}

void OnOwnerChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                    GVariant* parameters, gpointer) {
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (*new_owner != '\0') return;
  if (name == session.frontend) session.frontend_gone = true;
  if (name == session.backend) session.backend_gone = true;
}

// A call on the bus daemon or a peer; the reply, or null.
GVariant* CallPeer(const char* destination, const char* path, const char* interface,
                   const char* method, GVariant* arguments, const char* reply_type,
                   int timeout_ms) {
  return g_dbus_connection_call_sync(session.bus, destination, path, interface, method, arguments,
                                     reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
                                     kNoStart, timeout_ms, nullptr, nullptr);
}

std::string NameOwner(const char* name) {
  GVariant* reply =
      CallPeer("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "GetNameOwner", g_variant_new("(s)", name), "(s)", kStepSeconds * 1000);
  if (reply == nullptr) return {};
  const char* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  std::string result = owner;
  g_variant_unref(reply);
  return result;
}

// The desktop's portal back end that holds the session: the front end keeps
// it under the same object path there. Empty when none is found.
std::string SessionBackend() {
  GVariant* reply =
      CallPeer("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
               nullptr, "(as)", kStepSeconds * 1000);
  if (reply == nullptr) return {};
  std::string found;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  const char* name = nullptr;
  const std::string_view prefix = "org.freedesktop.impl.portal.desktop.";
  while (found.empty() && g_variant_iter_next(names, "&s", &name)) {
    if (std::string_view(name).substr(0, prefix.size()) != prefix) continue;
    GVariant* properties =
        CallPeer(name, session.handle.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
                 g_variant_new("(s)", "org.freedesktop.impl.portal.Session"), nullptr, 2000);
    if (properties == nullptr) continue;
    g_variant_unref(properties);
    found = NameOwner(name);
  }
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return found;
}

guint WatchOwner(const std::string& owner) {
  if (owner.empty()) return 0;
  return g_dbus_connection_signal_subscribe(
      session.bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", owner.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, nullptr,
      nullptr);
}

// Watches both halves of the portal leaving the bus (killed, crashed): the
// desktop sends no Closed signal then, and the keys would do nothing.
void WatchPortal() {
  session.frontend = NameOwner(kPortalName);
  session.backend = SessionBackend();
  session.frontend_watch = WatchOwner(session.frontend);
  session.backend_watch = WatchOwner(session.backend);
  // One that left before the watch began counts as gone too.
  if (!session.frontend.empty() && NameOwner(kPortalName) != session.frontend)
    session.frontend_gone = true;
}

void Unwatch(guint& subscription) {
  if (subscription != 0) g_dbus_connection_signal_unsubscribe(session.bus, subscription);
  subscription = 0;
}

// With the front end gone, the back end may still hold the session and
// the buttons pressed through it: let them go and close it there. With the
// back end gone, the desktop has ended its side of the session itself.
void LetGoThroughBackend() {
  if (session.backend_gone || session.backend.empty()) return;
  for (const std::int32_t button : session.pressed) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    GVariant* reply = CallPeer(session.backend.c_str(), kPortalPath,
                               "org.freedesktop.impl.portal.RemoteDesktop", "NotifyPointerButton",
                               g_variant_new("(oa{sv}iu)", session.handle.c_str(), &options, button,
                                             static_cast<guint32>(0)),
                               nullptr, 2000);
    if (reply != nullptr) g_variant_unref(reply);
  }
  GVariant* reply =
      CallPeer(session.backend.c_str(), session.handle.c_str(),
               "org.freedesktop.impl.portal.Session", "Close", nullptr, nullptr, 2000);
  if (reply != nullptr) g_variant_unref(reply);
}

// Options with a fresh handle_token; returns the token.
std::string BeginOptions(GVariantBuilder& options) {
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  std::string token = NewPortalToken();
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  return token;
}

void CreateSession() {
  GVariantBuilder options;
  const std::string token = BeginOptions(options);
  const std::string session_token = NewPortalToken();
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(session_token.c_str()));
  PortalResponse response;
  CallPortalRequest(session.bus, kRemoteDesktop, "CreateSession",
                    g_variant_new("(a{sv})", &options), token, kStepSeconds,
                    "the creation of a remote-desktop session", response);
  const char* handle = nullptr;
  if (response.code != 0 || !g_variant_lookup(response.results, "session_handle", "&s", &handle)) {
    RaisePortalError(kDeviceUnavailable,
                     "The desktop portal could not create a remote-desktop session; log out "
                     "and in again, then restart Lorvex");
  }
  session.handle = handle;
  session.closed_subscription = g_dbus_connection_signal_subscribe(
      session.bus, kPortalName, "org.freedesktop.portal.Session", "Closed", handle, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnSessionClosed, nullptr, nullptr);
  WatchPortal();
}

// A Select request of the session with its options; a refusal ends the start.
void Select(const char* interface, const char* method, GVariantBuilder& options,
            const std::string& token, const char* what, const char* refused) {
  PortalResponse response;
  CallPortalRequest(session.bus, interface, method,
                    g_variant_new("(oa{sv})", session.handle.c_str(), &options), token,
                    kStepSeconds, what, response);
  if (response.code != 0) RaisePortalError(kDeviceUnavailable, refused);
}

void SelectDevices(std::uint32_t remote_desktop_version, const std::string& restore_token) {
  GVariantBuilder options;
  const std::string token = BeginOptions(options);
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kPointer));
  if (remote_desktop_version >= 2) {
    g_variant_builder_add(&options, "{sv}", "persist_mode",
                          g_variant_new_uint32(kPersistUntilRevoked));
    if (!restore_token.empty()) {
      g_variant_builder_add(&options, "{sv}", "restore_token",
                            g_variant_new_string(restore_token.c_str()));
    }
  }
  Select(kRemoteDesktop, "SelectDevices", options, token, "the choice of the pointer device",
         "The desktop portal refused to control the pointer");
}

void SelectSources() {
  GVariantBuilder options;
  const std::string token = BeginOptions(options);
  g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kMonitor));
  g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(kCursorMetadata));
  Select(kScreenCast, "SelectSources", options, token, "the choice of the monitors",
         "The desktop portal refused to share the monitors");
}

std::vector<StreamPlace> ReadStreams(GVariant* results) {
  std::vector<StreamPlace> places;
  GVariant* streams = g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})"));
  if (streams == nullptr) return places;
  GVariantIter iter;
  g_variant_iter_init(&iter, streams);
  guint32 node = 0;
  GVariant* properties = nullptr;
  while (g_variant_iter_next(&iter, "(u@a{sv})", &node, &properties)) {
    StreamPlace place;
    place.node = node;
    g_variant_lookup(properties, "position", "(ii)", &place.rect.x, &place.rect.y);
    g_variant_lookup(properties, "size", "(ii)", &place.rect.width, &place.rect.height);
    places.push_back(place);
    g_variant_unref(properties);
  }
  g_variant_unref(streams);
  return places;
}

std::vector<StreamPlace> Start(std::uint32_t remote_desktop_version) {
  GVariantBuilder options;
  const std::string token = BeginOptions(options);
  PortalResponse response;
  CallPortalRequest(session.bus, kRemoteDesktop, "Start",
                    g_variant_new("(osa{sv})", session.handle.c_str(), "", &options), token,
                    kDialogSeconds, "the desktop's screen-sharing dialog", response,
                    &session.closed);
  if (response.code == 1) {
    RaisePortalError(kPermissionDenied,
                     "The screen-sharing dialog was cancelled, so Lorvex may not see the screen "
                     "or move the pointer; start Lorvex again and choose Share");
  }
  // Any other end (a failure reported, the session closed by the desktop) is
  // the desktop's, often before any dialog showed: asking the user to choose
  // Share again would not help.
  if (response.code != 0) {
    RaisePortalError(kDeviceUnavailable,
                     "The desktop failed to start sharing the screen (it reported a failure, not "
                     "a cancel); check that PipeWire runs and that the desktop can share its "
                     "screen with other programs, then log out and in again and restart Lorvex");
  }
  guint32 devices = 0;
  g_variant_lookup(response.results, "devices", "u", &devices);
  if ((devices & kPointer) == 0) {
    RaisePortalError(kPermissionDenied,
                     "The screen is shared but remote interaction was not allowed, so Lorvex "
                     "cannot move the pointer; start Lorvex again and switch on \"Allow remote "
                     "interaction\" in the dialog");
  }
  std::vector<StreamPlace> places = ReadStreams(response.results);
  if (places.empty()) {
    RaisePortalError(kPermissionDenied,
                     "No monitor was shared; start Lorvex again and choose a monitor in the "
                     "dialog");
  }
  const char* restore_token = nullptr;
  if (remote_desktop_version >= 2 &&
      g_variant_lookup(response.results, "restore_token", "&s", &restore_token)) {
    SaveRestoreToken(restore_token);
  }
  return places;
}

int OpenPipeWireRemote() {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GUnixFDList* fds = nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      session.bus, kPortalName, kPortalPath, kScreenCast, "OpenPipeWireRemote",
      g_variant_new("(oa{sv})", session.handle.c_str(), &options), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kStepSeconds * 1000, nullptr, &fds, nullptr, &error);
  int fd = -1;
  if (reply != nullptr) {
    gint32 index = 0;
    g_variant_get(reply, "(h)", &index);
    fd = g_unix_fd_list_get(fds, index, nullptr);
    g_variant_unref(reply);
  }
  if (fds != nullptr) g_object_unref(fds);
  std::string message = error != nullptr ? error->message : "no descriptor";
  if (error != nullptr) g_error_free(error);
  if (fd < 0) {
    RaisePortalError(kDeviceUnavailable, "The desktop portal gave no PipeWire connection (" +
                                             message + "); check that PipeWire runs");
  }
  return fd;
}

void CloseSession() {
  Unwatch(session.closed_subscription);
  Unwatch(session.frontend_watch);
  Unwatch(session.backend_watch);
  if (!session.handle.empty() && !session.closed && !session.frontend_gone &&
      !g_dbus_connection_is_closed(session.bus)) {
    GVariant* reply = g_dbus_connection_call_sync(
        session.bus, kPortalName, session.handle.c_str(), "org.freedesktop.portal.Session", "Close",
        nullptr, nullptr, kNoStart, 2000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }
  session.handle.clear();
  session.closed = false;
}

// Opens the session; false when it failed before the desktop granted it
// while a stored restore token was offered: the token may be what it
// refused, and the caller asks again without it.
bool OpenSession(std::uint32_t remote_desktop_version, const std::string& restore_token) {
  bool granted = false;
  try {
    CreateSession();
    SelectDevices(remote_desktop_version, restore_token);
    SelectSources();
    const std::vector<StreamPlace> places = Start(remote_desktop_version);
    granted = true;
    ConnectScreenCast(OpenPipeWireRemote(), places);
    return true;
  } catch (const RuntimeError& failure) {
    DisconnectScreenCast();
    CloseSession();
    if (!granted && !restore_token.empty() && failure.number() != kPermissionDenied) return false;
    throw;
  }
}

// The descriptors GLib's default main context polls (its wake-up descriptor):
// readable when a D-Bus answer or signal waits to be dispatched.
std::vector<int> GlibFds() {
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return {};
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  GPollFD polled[16];
  gint timeout = 0;
  const gint count = g_main_context_query(context, G_MAXINT, &timeout, polled, 16);
  g_main_context_check(context, G_MAXINT, polled, std::min(count, 16));
  g_main_context_dispatch(context);
  g_main_context_release(context);
  std::vector<int> fds;
  for (gint i = 0; i < std::min(count, 16); ++i) fds.push_back(polled[i].fd);
  return fds;
}

void SendNextInput();

void OnInputDone(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  session.in_flight = false;
  SendNextInput();
}

void SendNextInput() {
  if (session.in_flight || session.queue.empty() || session.closed || session.frontend_gone ||
      session.bus == nullptr) {
    return;
  }
  const InputCall call = session.queue.front();
  session.queue.pop_front();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GVariant* arguments = call.button
                            ? g_variant_new("(oa{sv}iu)", session.handle.c_str(), &options,
                                            call.code, static_cast<guint32>(call.pressed ? 1 : 0))
                            : g_variant_new("(oa{sv}udd)", session.handle.c_str(), &options,
                                            call.node, call.x, call.y);
  g_dbus_connection_call(session.bus, kPortalName, kPortalPath, kRemoteDesktop,
                         call.button ? "NotifyPointerButton" : "NotifyPointerMotionAbsolute",
                         arguments, nullptr, kNoStart, 5000, nullptr, OnInputDone, nullptr);
  session.in_flight = true;
}

gboolean OnFlushTimeout(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Sends every queued call and waits for their answers, at most two seconds.
void FlushInput() {
  bool timed_out = false;
  const guint timer = g_timeout_add(2000, OnFlushTimeout, &timed_out);
  SendNextInput();
  while ((session.in_flight || !session.queue.empty()) && !timed_out && !session.closed &&
         !session.frontend_gone && !g_dbus_connection_is_closed(session.bus)) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!timed_out) g_source_remove(timer);
}

}  // namespace

void StartRemoteDesktop() {
  if (session.started) return;
  GError* error = nullptr;
  session.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (session.bus == nullptr) {
    const std::string message = error->message;
    g_error_free(error);
    RaisePortalError(kDeviceUnavailable,
                     "Lorvex found no D-Bus session bus (" + message +
                         "), so it cannot ask the desktop to share the screen; start it inside "
                         "a desktop session");
  }
  const std::uint32_t remote_desktop_version = CheckPortal();
  const std::string restore_token =
      remote_desktop_version >= 2 ? LoadRestoreToken() : std::string();
  if (!OpenSession(remote_desktop_version, restore_token)) {
    // A stored permission the desktop no longer honours: forget it and ask again.
    SaveRestoreToken({});
    OpenSession(remote_desktop_version, {});
  }
  session.glib_fds = GlibFds();
  session.started = true;
}

std::vector<int> RemoteDesktopFds() {
  std::vector<int> fds = session.glib_fds;
  if (ScreenCastFd() >= 0) fds.push_back(ScreenCastFd());
  return fds;
}

void DispatchRemoteDesktop() {
  if (!session.started || session.stopped) return;
  for (int round = 0; round < 64 && g_main_context_iteration(nullptr, FALSE); ++round) {
  }
  if (session.frontend_gone || session.backend_gone) {
    LetGoThroughBackend();
    session.pressed.clear();
    session.queue.clear();
    // Nothing more goes to a front end that left; one that stayed is told
    // to close the session when Lorvex ends.
    if (session.frontend_gone) session.closed = true;
    RaisePortalError(kDeviceUnavailable,
                     std::string(session.frontend_gone ? "The desktop portal (xdg-desktop-portal)"
                                                       : "The desktop's portal back end") +
                         " left the session bus (it ended or crashed), so Lorvex can no longer "
                         "see the screen or move the pointer; start Lorvex again");
  }
  if (session.closed) {
    RaisePortalError(kDeviceUnavailable,
                     "The desktop ended the screen-sharing session (from its sharing indicator, "
                     "or when the screens changed), so Lorvex can no longer see the screen or "
                     "move the pointer; start Lorvex again");
  }
  const std::string ended = DispatchScreenCast();
  if (!ended.empty()) {
    RaisePortalError(kDeviceUnavailable,
                     "The screen sharing stopped: " + ended + "; start Lorvex again");
  }
}

bool PointerPosition(std::int32_t& x, std::int32_t& y) {
  if (!session.started || session.stopped) return false;
  if (ScreenCastPointer(x, y)) {
    known = {true, x, y, ScreenCastCursorSerial(), false};
    return true;
  }
  if (!known.valid) return false;
  // Off every stream: on a monitor that is not shared, unless the one it
  // was on has gone, or the desktop has said nothing since Lorvex moved it.
  std::uint32_t node = 0;
  std::int32_t stream_x = 0, stream_y = 0;
  const bool monitor_gone = !StreamAt(known.x, known.y, node, stream_x, stream_y);
  const bool unanswered = known.sent && ScreenCastCursorSerial() == known.serial;
  if (!monitor_gone && !unanswered) return false;
  return NearestStreamPoint(known.x, known.y, x, y);
}

bool MovePointer(std::int32_t x, std::int32_t y) {
  if (!session.started || session.stopped) return false;
  InputCall call;
  const std::int32_t desktop_x = x, desktop_y = y;
  if (!StreamAt(x, y, call.node, x, y)) return false;
  call.x = x;
  call.y = y;
  known = {true, desktop_x, desktop_y, ScreenCastCursorSerial(), true};
  // A move not yet sent is replaced: only where the pointer ends matters.
  if (!session.queue.empty() && !session.queue.back().button) {
    session.queue.back() = call;
  } else {
    session.queue.push_back(call);
  }
  SendNextInput();
  return true;
}

void PointerButton(std::int32_t button, bool pressed) {
  if (!session.started || session.stopped) return;
  auto held = std::find(session.pressed.begin(), session.pressed.end(), button);
  if (pressed && held == session.pressed.end()) session.pressed.push_back(button);
  if (!pressed && held != session.pressed.end()) session.pressed.erase(held);
  InputCall call;
  call.button = true;
  call.code = button;
  call.pressed = pressed;
  session.queue.push_back(call);
  SendNextInput();
}

DesktopRect VirtualScreen() { return session.started ? ScreenCastBounds() : DesktopRect{}; }

void ReadDesktopSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::uint32_t* pixels) {
  ReadScreenCastSquare(x, y, width, height, pixels);
}

void StopRemoteDesktop() {
  if (!session.started || session.stopped) return;
  session.stopped = true;
  for (const std::int32_t button : session.pressed) {
    InputCall release;
    release.button = true;
    release.code = button;
    session.queue.push_back(release);
  }
  session.pressed.clear();
  FlushInput();
  session.queue.clear();
  DisconnectScreenCast();
  CloseSession();
}

}  // namespace lorvex::wayland
