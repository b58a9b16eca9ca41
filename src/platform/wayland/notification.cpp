// The desktop notification of a report, over the session bus.
#include "platform/wayland/notification.h"

#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace lorvex::wayland {
namespace {

bool Notify(const std::string& body, std::chrono::milliseconds within) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("lorvex"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));  // critical: it stays
  GVariant* result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", "Lorvex", 0u, "lorvex", "Lorvex", body.c_str(), nullptr,
                    &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, static_cast<int>(within.count()), nullptr,
      &error);
  const bool shown = result != nullptr;
  if (result != nullptr) g_variant_unref(result);
  g_clear_error(&error);
  g_object_unref(bus);
  return shown;
}

}  // namespace

// On a thread of its own, waited for at most `within`: a session bus that
// takes the connection but never answers its greeting would hold even the
// connecting call. The thread is left behind then; the caller is ending.
bool NotifyDesktop(const std::string& body, std::chrono::milliseconds within) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool shown = false;
  };
  const auto shared = std::make_shared<Shared>();
  std::thread([shared, body, within] {
    const bool shown = Notify(body, within);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->done = true;
    shared->shown = shown;
    shared->changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->changed.wait_for(lock, within, [&] { return shared->done; });
  return shared->done && shared->shown;
}

}  // namespace lorvex::wayland
