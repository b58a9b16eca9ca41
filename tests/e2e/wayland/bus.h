// A small synchronous client of a D-Bus bus (GDBus), for the harness.
#pragma once

#include <gio/gio.h>

#include <string>

namespace lorvex::e2e::wayland {

class Bus {
 public:
  explicit Bus(const std::string& address);
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  bool ok() const { return connection_ != nullptr; }
  const std::string& error() const { return error_; }
  GDBusConnection* connection() const { return connection_; }
  // The reply (owned by the caller), or null with error() saying why.
  // `args` is consumed when floating; `reply_type` may be null.
  GVariant* Call(const char* destination, const char* path, const char* interface,
                 const char* method, GVariant* args, const char* reply_type,
                 int timeout_ms = 10000);
  bool HasOwner(const char* name);
  // Serves the pending messages of the default main context (signals).
  static void Dispatch();

 private:
  GDBusConnection* connection_ = nullptr;
  std::string error_;
};

}  // namespace lorvex::e2e::wayland
