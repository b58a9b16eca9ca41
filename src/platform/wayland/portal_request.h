// Calls to the desktop portal that answer through a Request object: the
// call returns at once, the answer comes later as the Request's Response
// signal (after the user has answered a dialog, for some calls).
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

#include "platform/runtime.h"

namespace lorvex::wayland {

// The portal's bus name and object path.
inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// The portal session's run-time error: kDeviceUnavailable or kPermissionDenied.
[[noreturn]] void RaisePortalError(std::int32_t number, std::string what_failed);

struct PortalResponse {
  std::uint32_t code = 2;       // 0 success, 1 cancelled by the user, 2 ended otherwise
  GVariant* results = nullptr;  // a{sv}, owned
  PortalResponse() = default;
  PortalResponse(const PortalResponse&) = delete;
  PortalResponse& operator=(const PortalResponse&) = delete;
  ~PortalResponse();
};

// A fresh token for handle_token or session_handle_token, unique in this process.
std::string NewPortalToken();

// Calls `method` of `interface` with `arguments` (their options must carry
// `handle_token`) and waits at most `seconds` for the Request's Response.
// Throws lorvex::RuntimeError when the call fails, the portal goes away, the
// bus closes or no answer comes in time; `step` names the call in the report.
// When `session_closed` turns true while it waits (the desktop closed the
// session), it returns with code 2, as for a Response that reports a failure.
void CallPortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                       GVariant* arguments, const std::string& handle_token, int seconds,
                       const std::string& step, PortalResponse& response,
                       const bool* session_closed = nullptr);

}  // namespace lorvex::wayland
