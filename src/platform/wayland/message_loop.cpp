// The event loop: the compositor's connection, the tick's timer, the key
// repeat and the desktop route's descriptors in one poll, on one thread.
// DoEvents dispatches what is waiting but never fires the timer, so a tick
// never runs inside another.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/posix/key_latches.h"
#include "platform/runtime.h"
#include "platform/wayland/clipboard.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/desktop.h"
#include "platform/wayland/keyboard.h"
#include "platform/wayland/native_form.h"

namespace lorvex::wayland {
namespace {

int tick_fd = -1;
bool timer_armed = false;
std::vector<pollfd> descriptors;  // made once; the portal's are added when it starts

// The tick's timer, the key repeat, the portal's and the clipboard's
// descriptors, after the compositor's: the indexes Ready takes.
void AddOthers(std::vector<pollfd>& fds) {
  fds.push_back({tick_fd, POLLIN, 0});
  fds.push_back({KeyRepeatFd(), POLLIN, 0});
  for (const int fd : TheDesktop().Fds()) fds.push_back({fd, POLLIN, 0});
  for (const int fd : ClipboardWriteFds()) fds.push_back({fd, POLLOUT, 0});
}

// Reads whatever the compositor has sent, waiting at most `timeout_ms`
// (-1: until something comes); returns the poll's answers in `descriptors`.
void WaitAndRead(int timeout_ms) {
  ReadEvents(descriptors, timeout_ms, AddOthers);
  WriteClipboard();
  DispatchPending();
}

bool Ready(std::size_t i) { return i < descriptors.size() && (descriptors[i].revents & POLLIN); }

void AfterDispatch() {
  NativeForm& n = Native();
  if (n.close_asked) UnloadNative();
  if (n.paint_pending) PaintWindow();
}

void Tick(Form& form) {
  std::uint64_t expirations = 0;
  // However many periods passed, one tick: a late one is not made up.
  if (read(tick_fd, &expirations, sizeof expirations) <= 0 || !form.timer().Enabled()) return;
  posix::Keys().TickStarts();
  RaiseTimerEvent(form);
  posix::Keys().TickEnded();
  wl_display_flush(W().display);
}

}  // namespace

void RestartTimer(const Timer& timer) {
  if (tick_fd < 0) tick_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  timer_armed = timer.Enabled();
  itimerspec spec{};
  if (timer_armed) {
    const long ms = timer.Interval() > 0 ? timer.Interval() : 1;
    spec.it_interval.tv_sec = ms / 1000;
    spec.it_interval.tv_nsec = (ms % 1000) * 1000000L;
    spec.it_value = spec.it_interval;
  }
  timerfd_settime(tick_fd, 0, &spec, nullptr);
}

}  // namespace lorvex::wayland

namespace lorvex::backend {

void TimerChanged(Timer& timer) { wayland::RestartTimer(timer); }

int RunMessageLoop(Form& form) {
  using namespace wayland;
  try {
    while (!Native().unloaded) {
      WaitAndRead(-1);
      TheDesktop().Dispatch();
      AfterDispatch();
      if (Native().unloaded) break;
      if (Ready(2)) KeyRepeatExpired();
      if (Ready(1)) Tick(form);
      AfterDispatch();
    }
    TheDesktop().Stop();
  } catch (const RuntimeError& error) {
    ReportErrorAndEnd(error);
  }
  wl_display_flush(W().display);
  return 0;
}

}  // namespace lorvex::backend

namespace lorvex {

void DoEvents() {
  if (wayland::W().display == nullptr) return;
  wayland::WaitAndRead(0);
  wayland::TheDesktop().Dispatch();
  wayland::AfterDispatch();
}

}  // namespace lorvex
