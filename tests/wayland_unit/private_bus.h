// A dbus-daemon of the test's own, for a test that talks to a stand-in
// desktop service, and that stand-in's place on it.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace lorvex::wayland_test {

// A dbus-daemon of the test's own, as the session bus of this process.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", nullptr);
      _exit(127);
    }
    close(out[1]);
    char buffer[512] = {};
    std::size_t length = 0;
    while (length < sizeof buffer - 1) {
      const ssize_t n = read(out[0], buffer + length, sizeof buffer - 1 - length);
      if (n <= 0) break;
      length += static_cast<std::size_t>(n);
      if (buffer[length - 1] == '\n') break;
    }
    close(out[0]);
    address_.assign(buffer, length);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A stand-in service: every interface of `xml` at `path`, answered through
// `vtable` with `data`, under the well-known `name`, on a connection and a
// thread of its own, so that the code under test can call it synchronously.
class BusService {
 public:
  BusService(const std::string& address, const char* name, const char* path, const char* xml,
             const GDBusInterfaceVTable& vtable, void* data) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    for (int i = 0; connection_ != nullptr && node_->interfaces[i] != nullptr; ++i) {
      g_dbus_connection_register_object(connection_, path, node_->interfaces[i], &vtable, data,
                                        nullptr, nullptr);
    }
    // Flag 4: fail rather than queue if the name is taken.
    GVariant* reply =
        connection_ == nullptr
            ? nullptr
            : g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus",
                                          "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "RequestName", g_variant_new("(su)", name, 4u), nullptr,
                                          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] {
      using namespace std::chrono_literals;
      g_main_context_push_thread_default(context_);
      while (!stop_) {
        if (!g_main_context_iteration(context_, FALSE)) std::this_thread::sleep_for(1ms);
      }
      g_main_context_pop_thread_default(context_);
    });
  }
  ~BusService() {
    Stop();
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_dbus_node_info_unref(node_);
    g_main_context_unref(context_);
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  // No call is answered after this: what the answers use can then go.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  GMainContext* context_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace lorvex::wayland_test
