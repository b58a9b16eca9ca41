// A Windows test window that records the mouse buttons pressed and released
// on it, one line each ("left down", "left up", ...) appended to a file.
// Under Wine, injected clicks reach only Wine's own windows, so the Wine
// suite cannot use an X client as its click target.
// With "drag" it is an ordinary window that records the left button's
// messages at their client points: "down <x> <y>", "move <x> <y>" for each
// WM_MOUSEMOVE with MK_LBUTTON, and "up <x> <y>"; after "ready" it notes its
// client area's screen origin ("origin <x> <y>").
//   click_target.exe <record file> <x> <y> <width> <height> [activate | menu | drag]
// By default it never takes the focus. With "activate" it is an ordinary
// window that a click brings to the foreground, and each press is recorded
// with its screen position ("left down <x> <y>"); with "menu" a right button
// press also opens a TrackPopupMenu menu of three items, whose choice is
// recorded ("chose <n>", 0 when none). A menu nobody chooses from closes
// itself after a while ("menu timeout"): under Wine the menu of a window
// activated by an injected click gets no keys.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE* record = nullptr;
enum class Mode { kNoActivate, kActivate, kMenu, kDrag } mode = Mode::kNoActivate;
constexpr UINT_PTR kMenuTimer = 1;

void Note(const char* what) {
  std::fprintf(record, "%s\n", what);
  std::fflush(record);
}

void NotePress(const char* what, HWND window, LPARAM lparam) {
  if (mode == Mode::kNoActivate) {
    Note(what);
    return;
  }
  POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(window, &at);
  std::fprintf(record, "%s %ld %ld\n", what, at.x, at.y);
  std::fflush(record);
}

// Opened beside the pointer, so the button's release does not land on an item.
void OpenMenu(HWND window, LPARAM lparam) {
  POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(window, &at);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "First");
  AppendMenuA(menu, MF_STRING, 2, "Second");
  AppendMenuA(menu, MF_STRING, 3, "Third");
  SetForegroundWindow(window);
  SetTimer(window, kMenuTimer, 500, nullptr);
  const BOOL chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x + 4, at.y + 4, 0, window, nullptr);
  PostMessageA(window, WM_NULL, 0, 0);
  KillTimer(window, kMenuTimer);
  DestroyMenu(menu);
  char text[32];
  std::snprintf(text, sizeof text, "chose %d", chosen);
  Note(text);
}

void NoteAt(const char* what, LPARAM lparam) {
  std::fprintf(record, "%s %d %d\n", what, static_cast<short>(LOWORD(lparam)),
               static_cast<short>(HIWORD(lparam)));
  std::fflush(record);
}

// The drag mode's record; true when the message was one of its own.
bool NoteDrag(UINT message, WPARAM wparam, LPARAM lparam) {
  if (mode != Mode::kDrag) return false;
  switch (message) {
    case WM_LBUTTONDOWN:
      NoteAt("down", lparam);
      return true;
    case WM_MOUSEMOVE:
      if ((wparam & MK_LBUTTON) != 0) NoteAt("move", lparam);
      return true;
    case WM_LBUTTONUP:
      NoteAt("up", lparam);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (NoteDrag(message, wparam, lparam)) return 0;
  switch (message) {
    case WM_LBUTTONDOWN:
      NotePress("left down", window, lparam);
      return 0;
    case WM_LBUTTONUP:
      Note("left up");
      return 0;
    case WM_RBUTTONDOWN:
      NotePress("right down", window, lparam);
      if (mode == Mode::kMenu) OpenMenu(window, lparam);
      return 0;
    case WM_RBUTTONUP:
      Note("right up");
      return 0;
    case WM_MBUTTONDOWN:
      NotePress("middle down", window, lparam);
      return 0;
    case WM_MBUTTONUP:
      Note("middle up");
      return 0;
    // Keep the target from taking the focus: the keys belong to Lorvex.
    case WM_MOUSEACTIVATE:
      if (mode != Mode::kNoActivate) return DefWindowProcA(window, message, wparam, lparam);
      return MA_NOACTIVATE;
    case WM_TIMER:
      if (wparam != kMenuTimer) return DefWindowProcA(window, message, wparam, lparam);
      KillTimer(window, kMenuTimer);
      Note("menu timeout");
      EndMenu();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 2;
  if (argc == 7) {
    mode = std::strcmp(argv[6], "menu") == 0   ? Mode::kMenu
           : std::strcmp(argv[6], "drag") == 0 ? Mode::kDrag
                                               : Mode::kActivate;
  }
  record = std::fopen(argv[1], "a");
  if (record == nullptr) return 2;
  WNDCLASSA target{};
  target.lpfnWndProc = TargetProc;
  target.hInstance = GetModuleHandleA(nullptr);
  target.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  target.lpszClassName = "LorvexClickTarget";
  RegisterClassA(&target);
  // By default a popup: no frame, exactly where the test puts it, never
  // activated. Else an ordinary window with a frame, as other programs have.
  const bool plain = mode == Mode::kNoActivate;
  HWND window = CreateWindowExA(plain ? WS_EX_NOACTIVATE : 0, target.lpszClassName,
                                "Lorvex click target", plain ? WS_POPUP : WS_OVERLAPPEDWINDOW,
                                std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                std::atoi(argv[5]), nullptr, nullptr, target.hInstance, nullptr);
  ShowWindow(window, plain ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
  Note("ready");
  if (mode == Mode::kDrag) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::fprintf(record, "origin %ld %ld\n", origin.x, origin.y);
    std::fflush(record);
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
