// The Request/Response exchange of the desktop portal. The Response is
// subscribed to before the call, on the path the portal will use (derived
// from our unique bus name and the handle token), so it cannot be missed.
// Every wait has a way out: the answer, the portal leaving the bus, the bus
// closing, or the time limit.
#include "platform/wayland/portal_request.h"

#include <utility>

#include "platform/runtime.h"

namespace lorvex::wayland {
namespace {

constexpr int kCallMilliseconds = 30000;  // D-Bus activation of the portal may take a while

struct Wait {
  PortalResponse* response = nullptr;
  bool answered = false;
  bool portal_gone = false;
  bool bus_closed = false;
  bool timed_out = false;
  const bool* session_closed = nullptr;  // set by the session's Closed signal
};

void OnResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer data) {
  auto& wait = *static_cast<Wait*>(data);
  if (wait.answered) return;
  g_variant_get(parameters, "(u@a{sv})", &wait.response->code, &wait.response->results);
  wait.answered = true;
}

void OnPortalVanished(GDBusConnection*, const char*, gpointer data) {
  static_cast<Wait*>(data)->portal_gone = true;
}

void OnBusClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<Wait*>(data)->bus_closed = true;
}

gboolean OnTimeout(gpointer data) {
  static_cast<Wait*>(data)->timed_out = true;
  return G_SOURCE_REMOVE;
}

std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

guint Subscribe(GDBusConnection* bus, const std::string& path, Wait& wait) {
  return g_dbus_connection_signal_subscribe(bus, kPortalName, "org.freedesktop.portal.Request",
                                            "Response", path.c_str(), nullptr,
                                            G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &wait, nullptr);
}

void WaitForAnswer(GDBusConnection* bus, Wait& wait, int seconds) {
  const gulong closed = g_signal_connect(bus, "closed", G_CALLBACK(OnBusClosed), &wait);
  const guint watch = g_bus_watch_name_on_connection(
      bus, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr, OnPortalVanished, &wait, nullptr);
  const guint timer = g_timeout_add_seconds(static_cast<guint>(seconds), OnTimeout, &wait);
  while (!wait.answered && !wait.portal_gone && !wait.timed_out && !wait.bus_closed &&
         !(wait.session_closed != nullptr && *wait.session_closed) &&
         !g_dbus_connection_is_closed(bus))
    g_main_context_iteration(nullptr, TRUE);
  if (!wait.timed_out) g_source_remove(timer);
  g_bus_unwatch_name(watch);
  g_signal_handler_disconnect(bus, closed);
}

}  // namespace

PortalResponse::~PortalResponse() {
  if (results != nullptr) g_variant_unref(results);
}

void RaisePortalError(std::int32_t number, std::string what_failed) {
  throw RuntimeError(number,
                     number == kPermissionDenied ? "Permission denied" : "Device unavailable",
                     std::move(what_failed));
}

std::string NewPortalToken() {
  static unsigned serial = 0;
  return "lorvex" + NumberToText(++serial);
}

void CallPortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                       GVariant* arguments, const std::string& handle_token, int seconds,
                       const std::string& step, PortalResponse& response,
                       const bool* session_closed) {
  Wait wait;
  wait.response = &response;
  wait.session_closed = session_closed;
  const std::string path = RequestPath(bus, handle_token);
  const guint subscription = Subscribe(bus, path, wait);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, interface, method, arguments, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, nullptr, &error);
  if (reply == nullptr) {
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    std::string message = error->message;
    g_error_free(error);
    RaisePortalError(kDeviceUnavailable, "The desktop portal refused " + step + " (" + message +
                                             "); Lorvex cannot share the screen without it");
  }
  // Portals older than the handle_token convention answer on a path of their own.
  const char* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  guint other = 0;
  if (path != handle) other = Subscribe(bus, handle, wait);
  g_variant_unref(reply);
  WaitForAnswer(bus, wait, seconds);
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  if (other != 0) g_dbus_connection_signal_unsubscribe(bus, other);
  if (wait.answered) return;
  if (session_closed != nullptr && *session_closed) {
    response.code = 2;
    return;
  }
  if (wait.timed_out)
    RaisePortalError(kPermissionDenied, "No answer came to " + step + " within " +
                                            NumberToText(seconds) +
                                            " seconds; start Lorvex again and answer the "
                                            "desktop's screen-sharing dialog");
  RaisePortalError(kDeviceUnavailable,
                   std::string(wait.portal_gone ? "The desktop portal stopped"
                                                : "The D-Bus session bus closed") +
                       " while Lorvex waited for " + step + "; log in again and restart Lorvex");
}

}  // namespace lorvex::wayland
