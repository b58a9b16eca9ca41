// The message loop and the message pump. Both see every message before it is
// dispatched, so quick key taps are latched wherever they are taken.
#include "platform/backend.h"
#include "platform/win32/key_latches.h"
#include "platform/win32/native_form.h"

namespace lorvex::win32 {

namespace {

// Windows keeps the left and right Shift, Ctrl and Alt beside the generic
// keys; the messages carry the generic one.
std::uint32_t SideKey(WPARAM key, LPARAM data) {
  const bool extended = ((data >> 24) & 1) != 0;
  switch (key) {
    case VK_SHIFT:
      return ::MapVirtualKeyA(static_cast<UINT>((data >> 16) & 0xFF), MAPVK_VSC_TO_VK_EX);
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
    default:
      return 0;
  }
}

}  // namespace

void PreviewMessage(const MSG& message) {
  const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  const bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
  if (!down && !up) return;
  KeyLatches& keys = Keys();
  for (const std::uint32_t key :
       {static_cast<std::uint32_t>(message.wParam), SideKey(message.wParam, message.lParam)}) {
    if (key == 0) continue;
    if (down) keys.Pressed(key);
    if (up) keys.Released(key);
  }
}

void OnTimer(NativeForm& n) {
  // A timer message dispatched by the pump inside a tick, or while the error
  // report is up, runs nothing.
  if (n.in_tick || n.ending || n.form == nullptr) return;
  n.in_tick = true;
  Keys().TickStarts();
  RaiseTimerEvent(*n.form);
  Keys().TickEnded();
  n.in_tick = false;
}

}  // namespace lorvex::win32

namespace lorvex::backend {

int RunMessageLoop(Form&) {
  MSG message;
  BOOL got;
  while ((got = ::GetMessageA(&message, nullptr, 0, 0)) > 0) {
    win32::PreviewMessage(message);
    ::DispatchMessageA(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}

// The timer's messages go to the form's window, which OnTimer serves.
void TimerChanged(Timer& timer) {
  const HWND window = win32::Native().form_window;
  if (window == nullptr) return;
  if (timer.Enabled()) {
    ::SetTimer(window, win32::kTimerId, static_cast<UINT>(timer.Interval()), nullptr);
  } else {
    ::KillTimer(window, win32::kTimerId);
  }
}

}  // namespace lorvex::backend

namespace lorvex {

void DoEvents() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Leave the quit to the message loop, which ends the program.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    win32::PreviewMessage(message);
    ::DispatchMessageA(&message);
  }
}

}  // namespace lorvex
