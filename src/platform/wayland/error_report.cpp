// The toolkit's error report on Wayland: the text on standard error, and a
// desktop notification for a user who started Lorvex from a menu and sees
// no terminal, then exit status 1. A Wayland client cannot place a modal
// dialog of its own, and has no font to draw one with; the desktop's
// notification service shows the text as the desktop shows any. Where no
// service answers, within a short wait, standard error alone is the report.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/report_text.h"
#include "platform/runtime.h"
#include "platform/wayland/remote_desktop.h"

namespace lorvex::wayland {
namespace {

// The longest the report waits for the session bus and the service.
constexpr int kNotifyMilliseconds = 2000;
// A value in the notification is cut to this; standard error has it whole.
constexpr std::size_t kLongestValue = 120;

void Notify(const std::string& report) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("lorvex"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));  // critical: it stays
  const std::string body = ShortenValues(report, kLongestValue);
  GVariant* result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", "Lorvex", 0u, "lorvex", "Lorvex", body.c_str(), nullptr,
                    &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyMilliseconds, nullptr, &error);
  if (result != nullptr) g_variant_unref(result);
  g_clear_error(&error);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

// Runs Notify on its own thread and waits for it at most the short wait: a
// session bus that accepts the connection but never answers cannot hold the
// program. The process ends right after, thread or not.
void NotifyWithin(const std::string& report) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
  };
  static Shared shared;
  std::thread([report] {
    Notify(report);
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.done = true;
    shared.done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(shared.mutex);
  shared.done_changed.wait_for(lock, std::chrono::milliseconds(kNotifyMilliseconds + 500),
                               [] { return shared.done; });
}

}  // namespace
}  // namespace lorvex::wayland

namespace lorvex::backend {

void ReportErrorAndEnd(const RuntimeError& error) {
  std::fprintf(stderr, "Lorvex: %s\n", error.Report().c_str());
  std::fflush(stderr);
  // No button stays pressed on the desktop after we are gone.
  try {
    wayland::StopRemoteDesktop();
  } catch (...) {
  }
  wayland::NotifyWithin(error.Report());
  // Nothing more of the program runs: no unload, no static clean-up.
  std::_Exit(1);
}

}  // namespace lorvex::backend
