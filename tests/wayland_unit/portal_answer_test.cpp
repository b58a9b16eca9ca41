// How the portal session reports the end of the consent step, against a
// stand-in desktop portal on a private session bus: the user's cancel
// (response 1) asks the user to choose Share; a failure the desktop reports
// (response 2), or the session closed by the desktop before any answer,
// says the desktop failed and what to try, not that permission was refused.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/runtime.h"
#include "platform/wayland/remote_desktop.h"
#include "private_bus.h"

namespace {

using lorvex::wayland_test::BusService;
using lorvex::wayland_test::PrivateBus;
using namespace std::chrono_literals;

constexpr char kPortalXml[] =
    "<node>"
    "<interface name='org.freedesktop.portal.RemoteDesktop'>"
    "<method name='CreateSession'><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<method name='SelectDevices'><arg type='o' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<method name='Start'><arg type='o' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "<property name='AvailableDeviceTypes' type='u' access='read'/>"
    "</interface>"
    "<interface name='org.freedesktop.portal.ScreenCast'>"
    "<method name='SelectSources'><arg type='o' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "<property name='AvailableCursorModes' type='u' access='read'/>"
    "</interface>"
    "</node>";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSessionPath[] = "/org/freedesktop/portal/desktop/session/fake/1";

// How the stand-in answers Start, the call that shows the dialog.
enum class StartEnd { kResponse1, kResponse2, kSessionClosed };

// GNOME's portal as far as the consent step: every step before Start
// succeeds; Start ends as the case says.
class FakePortal {
 public:
  explicit FakePortal(const std::string& address)
      : service_(address, "org.freedesktop.portal.Desktop", kPortalPath, kPortalXml, kVtable,
                 this) {}

  std::atomic<StartEnd> start_end{StartEnd::kResponse1};

 private:
  static GVariant* Property(GDBusConnection*, const char*, const char*, const char* interface,
                            const char* name, GError**, void*) {
    const std::string property = name;
    if (property == "version")
      return g_variant_new_uint32(std::string(interface).find("Remote") != std::string::npos ? 2
                                                                                             : 5);
    return g_variant_new_uint32(7);  // every device type, every cursor mode
  }

  static void Call(GDBusConnection* connection, const char* sender, const char*, const char*,
                   const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                   void* data) {
    auto* self = static_cast<FakePortal*>(data);
    // The Request's path, as the portal derives it from the caller and its handle_token.
    GVariant* options = g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
    const char* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string caller = sender + 1;
    for (char& c : caller) {
      if (c == '.') c = '_';
    }
    const std::string request = std::string(kPortalPath) + "/request/" + caller + "/" + token;
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));

    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    std::uint32_t code = 0;
    const std::string name = method;
    if (name == "CreateSession") {
      g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(kSessionPath));
    } else if (name == "Start") {
      if (self->start_end == StartEnd::kSessionClosed) {
        g_variant_builder_clear(&results);
        g_dbus_connection_emit_signal(connection, sender, kSessionPath,
                                      "org.freedesktop.portal.Session", "Closed",
                                      g_variant_new("(a{sv})", nullptr), nullptr);
        return;
      }
      code = self->start_end == StartEnd::kResponse1 ? 1 : 2;
    }
    g_dbus_connection_emit_signal(connection, sender, request.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", code, &results), nullptr);
  }

  static constexpr GDBusInterfaceVTable kVtable = {
      &FakePortal::Call, &FakePortal::Property, nullptr, {}};
  BusService service_;
};

class PortalAnswerTest : public ::testing::Test {
 protected:
  // One bus for the whole program: GLib keeps the session bus connection.
  static void SetUpTestSuite() {
    bus_ = new PrivateBus;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    state_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                       ("lorvex-portal-answer-" + std::to_string(getpid())));
    std::filesystem::create_directories(*state_);
    setenv("XDG_STATE_HOME", state_->c_str(), 1);  // no restore token from elsewhere
    portal_ = new FakePortal(bus_->address());
  }
  static void TearDownTestSuite() {
    delete portal_;
    delete bus_;
    std::filesystem::remove_all(*state_);
    delete state_;
  }
  static PrivateBus* bus_;
  static FakePortal* portal_;
  static std::filesystem::path* state_;
};
PrivateBus* PortalAnswerTest::bus_ = nullptr;
FakePortal* PortalAnswerTest::portal_ = nullptr;
std::filesystem::path* PortalAnswerTest::state_ = nullptr;

TEST_F(PortalAnswerTest, TheReportTellsTheUsersCancelFromTheDesktopsFailure) {
  ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon did not start: install dbus-daemon";
  struct Case {
    const char* name;
    StartEnd end;
    std::int32_t number;  // 70 permission denied, 68 device unavailable
    const char* says;
  };
  const Case cases[] = {
      {"the user's cancel", StartEnd::kResponse1, 70, "cancelled"},
      {"a failure the desktop reports", StartEnd::kResponse2, 68, "desktop failed"},
      {"the session closed before any answer", StartEnd::kSessionClosed, 68, "desktop failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    portal_->start_end = c.end;
    try {
      lorvex::wayland::StartRemoteDesktop();
      ADD_FAILURE() << "the session started";
      lorvex::wayland::StopRemoteDesktop();
    } catch (const lorvex::RuntimeError& error) {
      EXPECT_EQ(error.number(), c.number) << error.Report();
      EXPECT_NE(error.what_failed().find(c.says), std::string::npos) << error.Report();
      // Only a cancel sends the user back to the dialog's Share.
      EXPECT_EQ(error.what_failed().find("choose Share") != std::string::npos,
                c.end == StartEnd::kResponse1)
          << error.Report();
      EXPECT_EQ(error.what_failed().find("without permission"), std::string::npos)
          << error.Report();
    }
  }
}

}  // namespace
