// The message loop: X events, and the timer on the same thread. DoEvents
// dispatches what is waiting but never fires the timer, so a tick never
// runs inside another.
#include <poll.h>

#include <chrono>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "platform/x11/focus.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/native_form.h"

namespace lorvex::x11 {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point next_tick{};
bool timer_armed = false;

bool IsOurs(Window window) {
  const NativeForm& n = Native();
  return window != 0 && (window == n.top || window == n.view);
}

void FocusLeft() {
  // Focus moving between the window and VIEW is no loss of focus.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(X().display, &focus, &revert);
  if (!IsOurs(focus)) ClearKeys();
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
      if (event.xfocus.mode != NotifyGrab) FocusLeft();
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
    case DestroyNotify:
      if (event.xdestroywindow.window == n.top) n.unloaded = true;
      break;
    default:
      break;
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

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 60000 ? 60000 : static_cast<int>(left.count());
}

void Tick(Form& form) {
  const auto interval = std::chrono::milliseconds(form.timer().Interval());
  next_tick += interval;
  // A late tick is not made up in a burst: the next one is an interval away.
  if (next_tick < Clock::now()) next_tick = Clock::now() + interval;
  TickStarts();
  RaiseTimerEvent(form);
  TickEnded();
  XFlush(X().display);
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
    while (!Native().unloaded) {
      DispatchPending();
      if (Native().unloaded) break;
      const bool armed = timer_armed && form.timer().Enabled();
      if (armed && Clock::now() >= next_tick) {
        Tick(form);
        continue;
      }
      XFlush(d);
      if (XEventsQueued(d, QueuedAlready) > 0) continue;
      pollfd connection{ConnectionNumber(d), POLLIN, 0};
      poll(&connection, 1, armed ? MillisecondsUntil(next_tick) : -1);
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
