// The focus after the program's own click. The clicked window becomes the
// foreground window when its thread takes the click from its queue, after the
// click call has returned, and a window that is not in the foreground cannot
// take the keyboard focus back with SetFocus alone. So the tick after a click
// looks where the foreground went: back to the form it comes, unless the
// click opened a menu, which keeps the keys until it closes.
#include "platform/win32/focus.h"

#include <chrono>

namespace lorvex::win32 {
namespace {

using Clock = std::chrono::steady_clock;

// A foreground change this long after the click is the user's, not the click's.
constexpr std::chrono::milliseconds kClickFocusWindow{500};
// How long to wait for the clicked window's thread to take its messages.
constexpr UINT kThreadAnswerMs = 1000;

bool armed = false;       // the click's foreground change may still come
bool after_menu = false;  // a menu the click opened has the keys
Clock::time_point armed_until{};

bool IsOurs(HWND window) {
  const NativeForm& n = Native();
  return window != nullptr && (window == n.form_window || window == n.view_window);
}

bool MenuOpen(HWND foreground) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = ::GetWindowThreadProcessId(foreground, nullptr);
  constexpr DWORD kMenuModes = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
  return thread != 0 && ::GetGUIThreadInfo(thread, &info) && (info.flags & kMenuModes) != 0;
}

void BringBack() {
  const NativeForm& n = Native();
  if (n.form_window == nullptr) return;
  ::SetForegroundWindow(n.form_window);
  ::SetFocus(n.view_window);
}

// The foreground went elsewhere after the click: once the clicked window's
// thread has answered (so a menu it opens on the click is open), either the
// menu keeps the keys or the form takes them back.
void ForegroundMoved(HWND foreground) {
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutA(foreground, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kThreadAnswerMs, &ignored);
  const HWND now = ::GetForegroundWindow();
  if (IsOurs(now)) return;
  if (now != nullptr && MenuOpen(now)) {
    after_menu = true;
    return;
  }
  BringBack();
}

}  // namespace

HWND ReturnFocusAfterClick(HWND view) {
  armed = true;
  after_menu = false;
  armed_until = Clock::now() + kClickFocusWindow;
  const HWND foreground = ::GetForegroundWindow();
  if (!IsOurs(foreground) && foreground != nullptr) {
    armed = false;
    ForegroundMoved(foreground);
    return ::GetFocus();
  }
  return ::SetFocus(view);
}

void FocusBeforeKeys() {
  if (!armed && !after_menu) return;
  const HWND foreground = ::GetForegroundWindow();
  if (after_menu) {
    if (IsOurs(foreground)) {
      after_menu = false;
    } else if (foreground == nullptr || !MenuOpen(foreground)) {
      after_menu = false;
      BringBack();
    }
    return;
  }
  const bool in_time = Clock::now() <= armed_until;
  if (IsOurs(foreground) || foreground == nullptr) {
    armed = in_time;
    return;
  }
  armed = false;
  if (in_time) ForegroundMoved(foreground);
}

}  // namespace lorvex::win32
