// The error report's desktop notification against a private session bus
// with a stand-in notification service: what it is shown, and that no
// service, a silent service or no bus at all never holds the program.
#include "platform/wayland/notification.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "private_bus.h"

namespace {

using lorvex::wayland::NotifyDesktop;
using lorvex::wayland_test::BusService;
using lorvex::wayland_test::PrivateBus;
using namespace std::chrono_literals;

constexpr char kInterface[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "</interface></node>";

// The stand-in service, on its own connection and thread.
class FakeNotifications {
 public:
  explicit FakeNotifications(const std::string& address, bool answers)
      : answers_(answers),
        service_(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 kInterface, kVtable, this) {}
  ~FakeNotifications() {
    service_.Stop();
    if (held_ != nullptr) g_object_unref(held_);
  }
  FakeNotifications(const FakeNotifications&) = delete;
  FakeNotifications& operator=(const FakeNotifications&) = delete;

  std::string received() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  static void Call(GDBusConnection*, const char*, const char*, const char*, const char*,
                   GVariant* parameters, GDBusMethodInvocation* invocation, void* data) {
    auto* self = static_cast<FakeNotifications*>(data);
    gchar* text = g_variant_print(parameters, FALSE);
    {
      const std::lock_guard<std::mutex> lock(self->mutex_);
      self->received_ = text;
    }
    g_free(text);
    if (self->answers_) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    } else {
      self->held_ = G_DBUS_METHOD_INVOCATION(g_object_ref(invocation));  // never answered
    }
  }

  static constexpr GDBusInterfaceVTable kVtable = {&FakeNotifications::Call, nullptr, nullptr, {}};
  bool answers_;
  GDBusMethodInvocation* held_ = nullptr;
  std::mutex mutex_;
  std::string received_;
  BusService service_;  // last: it stops answering before the rest goes
};

class NotificationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new PrivateBus;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(bus_->address(), "")
        << "no dbus-daemon: install dbus-daemon (scripts/install-deps test)";
  }
  static PrivateBus* bus_;
};

PrivateBus* NotificationTest::bus_ = nullptr;

TEST_F(NotificationTest, NoServiceOnTheBusIsNoNotification) {
  EXPECT_FALSE(NotifyDesktop("Lorvex.ini: bad", 2000ms));
}

TEST_F(NotificationTest, TheServiceShowsTheReportAsLorvexUntilClosed) {
  FakeNotifications service(bus_->address(), /*answers=*/true);
  EXPECT_TRUE(NotifyDesktop("/home/a/Lorvex.ini: [System] ZoomRate = \"x\" is bad.", 5000ms));
  const std::string received = service.received();
  EXPECT_EQ(received,
            "('Lorvex', 0, 'lorvex', 'Lorvex', "
            "'/home/a/Lorvex.ini: [System] ZoomRate = \"x\" is bad.', [], "
            "{'desktop-entry': <'lorvex'>, 'urgency': <byte 0x02>}, -1)");
}

TEST_F(NotificationTest, AServiceThatNeverAnswersDoesNotHoldTheCaller) {
  FakeNotifications service(bus_->address(), /*answers=*/false);
  EXPECT_FALSE(NotifyDesktop("report", 300ms));
  // It was asked all the same (the call may still be on its way).
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (service.received().empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(service.received().find("'report'"), std::string::npos);
}

TEST(Notification, NoSessionBusIsNoNotification) {
  // A process of its own: the session bus a process connects to is kept.
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lorvex-test-bus", 1);
    _exit(NotifyDesktop("report", 2000ms) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
