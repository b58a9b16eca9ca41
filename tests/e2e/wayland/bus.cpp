#include "bus.h"

namespace lorvex::e2e::wayland {

Bus::Bus(const std::string& address) {
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_ == nullptr) {
    error_ = error->message;
    g_error_free(error);
  } else {
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
  }
}

Bus::~Bus() {
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

GVariant* Bus::Call(const char* destination, const char* path, const char* interface,
                    const char* method, GVariant* args, const char* reply_type, int timeout_ms) {
  if (connection_ == nullptr) {
    if (args != nullptr) g_variant_unref(g_variant_ref_sink(args));
    return nullptr;
  }
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(connection_, destination, path, interface, method, args,
                                  reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
  if (reply == nullptr) {
    error_ = std::string(interface) + "." + method + ": " + error->message;
    g_error_free(error);
  }
  return reply;
}

bool Bus::HasOwner(const char* name) {
  GVariant* reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", name), "(b)");
  if (reply == nullptr) return false;
  gboolean has = FALSE;
  g_variant_get(reply, "(b)", &has);
  g_variant_unref(reply);
  return has != FALSE;
}

void Bus::Dispatch() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace lorvex::e2e::wayland
