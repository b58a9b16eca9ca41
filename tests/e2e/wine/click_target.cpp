// A Windows test window that records the mouse buttons pressed and released
// on it, one line each ("left down", "left up", ...) appended to a file.
// Under Wine, injected clicks reach only Wine's own windows, so the Wine
// suite cannot use an X client as its click target.
//   click_target.exe <record file> <x> <y> <width> <height>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

FILE* record = nullptr;

void Note(const char* what) {
  std::fprintf(record, "%s\n", what);
  std::fflush(record);
}

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      Note("left down");
      return 0;
    case WM_LBUTTONUP:
      Note("left up");
      return 0;
    case WM_RBUTTONDOWN:
      Note("right down");
      return 0;
    case WM_RBUTTONUP:
      Note("right up");
      return 0;
    case WM_MBUTTONDOWN:
      Note("middle down");
      return 0;
    case WM_MBUTTONUP:
      Note("middle up");
      return 0;
    // Keep the target from taking the focus: the keys belong to Lorvex.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  record = std::fopen(argv[1], "a");
  if (record == nullptr) return 2;
  WNDCLASSA target{};
  target.lpfnWndProc = TargetProc;
  target.hInstance = GetModuleHandleA(nullptr);
  target.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  target.lpszClassName = "LorvexClickTarget";
  RegisterClassA(&target);
  // A popup: no frame, exactly where the test puts it, never activated.
  HWND window =
      CreateWindowExA(WS_EX_NOACTIVATE, target.lpszClassName, "Lorvex click target", WS_POPUP,
                      std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                      std::atoi(argv[5]), nullptr, nullptr, target.hInstance, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  Note("ready");
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
