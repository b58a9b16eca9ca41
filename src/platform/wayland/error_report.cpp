// The toolkit's error report on Wayland: the text on standard error, and a
// desktop notification for a user who started Lorvex from a menu and sees
// no terminal, then exit status 1. A Wayland client cannot place a modal
// dialog of its own, and has no font to draw one with; the desktop's
// notification service shows the text as the desktop shows any. Where no
// service answers, within a short wait, standard error alone is the report.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/report_text.h"
#include "platform/runtime.h"
#include "platform/wayland/desktop.h"
#include "platform/wayland/notification.h"

namespace lorvex::wayland {
namespace {

// The longest the report waits for the notification service.
constexpr std::chrono::milliseconds kNotifyWithin{2000};
// A value in the notification is cut to this; standard error has it whole.
constexpr std::size_t kLongestValue = 120;

}  // namespace
}  // namespace lorvex::wayland

namespace lorvex::backend {

void ReportErrorAndEnd(const RuntimeError& error) {
  std::fprintf(stderr, "Lorvex: %s\n", error.Report().c_str());
  std::fflush(stderr);
  // No button stays pressed on the desktop after we are gone.
  try {
    wayland::TheDesktop().Stop();
  } catch (...) {
  }
  wayland::NotifyDesktop(ShortenValues(error.Report(), wayland::kLongestValue),
                         wayland::kNotifyWithin);
  // Nothing more of the program runs: no unload, no static clean-up.
  std::_Exit(1);
}

}  // namespace lorvex::backend
