// The message loop: X events, and the timer on the same thread. It sleeps in
// poll on the connection until the next tick or an event, and asks Xlib to
// read only when the socket has data (each such ask is a system call). Where
// an interval is within a frame it sleeps to the tick alone (SleepsThrough).
// DoEvents dispatches what is waiting but never fires the timer, so a tick
// never runs inside another.
#include <poll.h>
#include <time.h>

#include <chrono>

#include "platform/backend.h"
#include "platform/posix/key_latches.h"
#include "platform/runtime.h"
#include "platform/x11/clipboard.h"
#include "platform/x11/focus.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/native_form.h"
#include "platform/x11/pointer.h"
#include "platform/x11/wire_events.h"

namespace lorvex::x11 {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point next_tick{};
bool timer_armed = false;

bool IsOurs(Window window) {
  const NativeForm& n = Native();
  return window != 0 && (window == n.top || window == n.view);
}

// The focus went to `new_focus`: unless that is one of ours, the keys are up
// (focus moving between the window and VIEW is no loss of focus).
void KeysLeaveWith(Window new_focus) {
  if (!IsOurs(new_focus)) ClearKeys();
}

Window FocusedWindow() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(X().display, &focus, &revert);
  return focus;
}

void Dispatch(XEvent& event) {
  NativeForm& n = Native();
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      if (IsOurs(event.xkey.window)) KeyEvent(event.xkey);
      break;
    case FocusOut:
      if (!IsOurs(event.xfocus.window)) break;
      if (event.xfocus.mode != NotifyGrab) KeysLeaveWith(FocusedWindow());
      FocusChanged(event.xfocus);
      break;
    case Expose:
      if (event.xexpose.window == n.view && event.xexpose.count == 0) ExposeView();
      break;
    case MapNotify:
      if (event.xmap.window == n.top) TakeFocusWithoutWindowManager(n.view);
      break;
    case ClientMessage:
      if (event.xclient.window == n.top && event.xclient.message_type == X().atoms.wm_protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == X().atoms.wm_delete_window) {
        // Closing the window unloads it; the program then ends normally.
        UnloadNative();
      }
      break;
    case MappingNotify:
      // The keyboard's layout changed: keysyms and modifiers are read anew.
      XRefreshKeyboardMapping(&event.xmapping);
      if (event.xmapping.request != MappingPointer) {
        if (X().modifiers != nullptr) XFreeModifiermap(X().modifiers);
        X().modifiers = XGetModifierMapping(X().display);
      }
      break;
    case SelectionRequest:
      SelectionRequested(event.xselectionrequest);
      break;
    case SelectionClear:
      SelectionCleared(event.xselectionclear);
      break;
    case PropertyNotify:
      TransferEvent(event);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == n.top) n.unloaded = true;
      TransferEvent(event);
      break;
    default:
      PointerEvent(event);
      break;
  }
}

// Sends what is buffered, without the read that XFlush adds (a system call
// that finds nothing, most times): the wait below reads when there is data.
// Xlib reads everything that came before a reply while it waits for one, so
// nothing is left unread behind the poll.
void SendRequests() { _XSend(X().display, nullptr, 0); }

// Events Xlib has already read; no system call.
void DispatchQueued() {
  Display* d = X().display;
  while (XEventsQueued(d, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    Dispatch(event);
  }
}

void DispatchPending() {
  Display* d = X().display;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    Dispatch(event);
  }
}

// Waits until the connection has data or `when` comes (never, unarmed), to
// the nanosecond: a wait rounded down to whole milliseconds would spin.
// Returns whether events came: the answer to the pointer's position asked
// ahead comes alone in most waits, and is none.
bool WaitForServerOrTimer(bool armed, Clock::time_point when) {
  pollfd connection{ConnectionNumber(X().display), POLLIN, 0};
  timespec timeout{};
  if (armed) {
    const auto left = when - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
    timeout.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  if (ppoll(&connection, 1, armed ? &timeout : nullptr, nullptr) <= 0) return false;
  return XEventsQueued(X().display, QueuedAfterReading) > 0;
}

// An interval no longer than a frame at 50 Hz: what is shown or answered an
// interval late is still on time.
constexpr std::chrono::milliseconds kWithinAFrame{20};

// Whether the loop sleeps to the next tick without watching the connection.
// The answer to the pointer's position asked ahead comes in every interval
// and would wake it for nothing: it is read at the tick. Events wait at most
// an interval, and the tick reads and dispatches them all, in order, before
// it runs (the keys' latches keep a tap between ticks). Longer intervals wake
// for each event, so a paste, the close button or an uncovered window are
// answered at once, not an interval of seconds later.
bool SleepsThrough(Form& form) {
  return std::chrono::milliseconds(form.timer().Interval()) <= kWithinAFrame;
}

// Sleeps until `when`, to the nanosecond.
void SleepUntil(Clock::time_point when) {
  const auto left = when - Clock::now();
  if (left <= Clock::duration::zero()) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  ppoll(nullptr, 0, &timeout, nullptr);
}

void Tick(Form& form) {
  const auto interval = std::chrono::milliseconds(form.timer().Interval());
  next_tick += interval;
  // A late tick is not made up in a burst: the next one is an interval away.
  if (next_tick < Clock::now()) next_tick = Clock::now() + interval;
  posix::Keys().TickStarts();
  RaiseTimerEvent(form);
  posix::Keys().TickEnded();
  // These go with the tick's drawing; their answers are read in the next tick.
  // A changing desktop read ahead is shown an interval late: only where that
  // is no longer than a frame at 50 Hz is the saved round trip worth it.
  if (interval <= kWithinAFrame) ReadScreenAhead();
  AskPointerAhead();
  SendRequests();
}

}  // namespace

void RestartTimer(const Timer& timer) {
  timer_armed = timer.Enabled();
  next_tick = Clock::now() + std::chrono::milliseconds(timer.Interval());
}

}  // namespace lorvex::x11

namespace lorvex::backend {

void TimerChanged(Timer& timer) { x11::RestartTimer(timer); }

int RunMessageLoop(Form& form) {
  using namespace x11;
  Display* d = X().display;
  try {
    // What came before the loop (start-up's round trips) is read once.
    XEventsQueued(d, QueuedAfterReading);
    bool data_came = false;
    bool waited = true;
    while (!Native().unloaded) {
      DispatchQueued();
      if (Native().unloaded) break;
      const bool armed = timer_armed && form.timer().Enabled();
      if (armed && Clock::now() >= next_tick) {
        // After a wake for data, what has come in since (a chord's later keys
        // follow its first within microseconds) counts in this tick too. A
        // tick that follows a tick that took longer than the interval is read
        // for too: the answers a tick takes from XCB leave the events that
        // came with them there, where only Xlib's reading finds them.
        if (data_came || !waited) {
          XEventsQueued(d, QueuedAfterReading);
          DispatchQueued();
          data_came = false;
          if (Native().unloaded) break;
        }
        Tick(form);
        waited = false;
        continue;
      }
      SendRequests();
      if (armed && SleepsThrough(form)) {
        SleepUntil(next_tick);
        data_came = true;  // unknown until read, at the tick
      } else {
        data_came = WaitForServerOrTimer(armed, next_tick) || data_came;
      }
      waited = true;
    }
  } catch (const RuntimeError& error) {
    ReportErrorAndEnd(error);
  }
  return 0;
}

}  // namespace lorvex::backend

namespace lorvex {

void DoEvents() {
  if (x11::X().display == nullptr) return;
  XFlush(x11::X().display);
  x11::DispatchPending();
}

}  // namespace lorvex
