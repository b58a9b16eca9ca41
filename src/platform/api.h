// The operating-system calls the system makes, in the shape of the Windows
// API. Every backend implements all of them; handles are opaque values passed
// on as received. Include this before any operating-system header: some of
// these names are macros there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvex::api {

using Handle = std::intptr_t;

struct POINTAPI {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

inline constexpr Handle HWND_TOPMOST = -1;
inline constexpr std::int32_t SWP_NOSIZE = 0x01;
inline constexpr std::int32_t SWP_NOMOVE = 0x02;
inline constexpr std::int32_t SWP_SHOWWINDOW = 0x40;

inline constexpr std::int32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr std::int32_t MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr std::int32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr std::int32_t MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr std::int32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr std::int32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr std::int32_t MOUSEEVENTF_ABSOLUTE = 0x8000;

inline constexpr std::int32_t SRCCOPY = 0x00CC0020;

inline constexpr std::int32_t VK_SHIFT = 16;
inline constexpr std::int32_t VK_CONTROL = 17;
inline constexpr std::int32_t VK_MENU = 18;
inline constexpr std::int32_t VK_ESCAPE = 27;
inline constexpr std::int32_t VK_SPACE = 32;
inline constexpr std::int32_t VK_LEFT = 37;
inline constexpr std::int32_t VK_UP = 38;
inline constexpr std::int32_t VK_RIGHT = 39;
inline constexpr std::int32_t VK_DOWN = 40;
// Letters are their upper-case character codes; a backend reports a key by
// its place on the keyboard where the layout has no Latin letters.
inline constexpr std::int32_t VK_C = 'C';
inline constexpr std::int32_t VK_D = 'D';
inline constexpr std::int32_t VK_P = 'P';
inline constexpr std::int32_t VK_R = 'R';
inline constexpr std::int32_t VK_G = 'G';
inline constexpr std::int32_t VK_S = 'S';
inline constexpr std::int32_t VK_M = 'M';
inline constexpr std::int32_t VK_W = 'W';
inline constexpr std::int32_t VK_NUMPAD2 = 98;
inline constexpr std::int32_t VK_NUMPAD4 = 100;
inline constexpr std::int32_t VK_NUMPAD6 = 102;
inline constexpr std::int32_t VK_NUMPAD8 = 104;
inline constexpr std::int32_t VK_ADD = 0x6B;  // the keypad's
inline constexpr std::int32_t VK_SUBTRACT = 0x6D;
// The punctuation keys by their place on a US keyboard: = and +, - and _,
// [ and {, ] and }.
inline constexpr std::int32_t VK_OEM_PLUS = 0xBB;
inline constexpr std::int32_t VK_OEM_MINUS = 0xBD;
inline constexpr std::int32_t VK_OEM_4 = 0xDB;
inline constexpr std::int32_t VK_OEM_6 = 0xDD;
// The left/right variants a backend keeps besides the generic keys.
inline constexpr std::int32_t VK_LSHIFT = 0xA0;
inline constexpr std::int32_t VK_RSHIFT = 0xA1;
inline constexpr std::int32_t VK_LCONTROL = 0xA2;
inline constexpr std::int32_t VK_RCONTROL = 0xA3;
inline constexpr std::int32_t VK_LMENU = 0xA4;
inline constexpr std::int32_t VK_RMENU = 0xA5;

// The virtual screen: the rectangle that holds every monitor, in pixels.
inline constexpr std::int32_t SM_XVIRTUALSCREEN = 76;
inline constexpr std::int32_t SM_YVIRTUALSCREEN = 77;
inline constexpr std::int32_t SM_CXVIRTUALSCREEN = 78;
inline constexpr std::int32_t SM_CYVIRTUALSCREEN = 79;

struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;  // one past the last pixel column and row
  std::int32_t bottom = 0;
};

// A monitor's rectangle in the virtual screen, and the part of it not taken
// by panels and task bars.
struct MONITORINFO {
  std::uint32_t cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  std::uint32_t dwFlags = 0;
};
// The monitor that holds most of the window, else the nearest one.
inline constexpr std::uint32_t MONITOR_DEFAULTTONEAREST = 2;

// A colour as GetPixel gives it: red in the low byte, then green and blue.
using COLORREF = std::uint32_t;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// A device-independent bitmap's header, as GetDIBits takes it. The backends
// serve 32 bits a pixel, BI_RGB, at the bitmap's own size: each pixel then
// reads as 0x00RRGGBB. A negative height asks for the rows from the top down.
struct BITMAPINFOHEADER {
  std::uint32_t biSize = sizeof(BITMAPINFOHEADER);
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 32;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  std::uint32_t bmiColors[1] = {};  // unused at 32 bits a pixel
};
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t OBJ_BITMAP = 7;

inline constexpr std::uint32_t CF_DIB = 8;
inline constexpr std::uint32_t CF_UNICODETEXT = 13;

inline constexpr int kKeyboardStateSize = 256;
inline constexpr std::uint8_t kKeyDown = 0x80;

// user32
Handle GetDesktopWindow();
Handle GetDC(Handle hWnd);
std::int32_t SetWindowPos(Handle hWnd, Handle hWndInsertAfter, std::int32_t x, std::int32_t y,
                          std::int32_t cx, std::int32_t cy, std::int32_t wFlags);
std::int32_t GetCursorPos(POINTAPI& lpPoint);
std::int32_t SetCursorPos(std::int32_t x, std::int32_t y);
std::int32_t GetKeyboardState(std::uint8_t* pbKeyState);          // 256 entries
std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState);  // 256 entries
std::int16_t GetKeyState(std::int32_t nVirtKey);
void mouse_event(std::int32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t cButtons,
                 std::int32_t dwExtraInfo);
Handle SetFocus(Handle hWnd);
std::int32_t GetSystemMetrics(std::int32_t nIndex);  // 0 for an index a backend does not serve
// The window's rectangle with its frame, in screen pixels, and its client
// area's (left and top 0). A backend that cannot tell the frame gives the
// client area for both.
std::int32_t GetWindowRect(Handle hWnd, RECT& lpRect);
std::int32_t GetClientRect(Handle hWnd, RECT& lpRect);
Handle MonitorFromWindow(Handle hwnd, std::uint32_t dwFlags);  // 0 when unknown
std::int32_t GetMonitorInfoA(Handle hMonitor, MONITORINFO& lpmi);
// The clipboard, in the order Windows asks for: open (owned by a window of
// the program), empty (the program becomes its owner), set, close. One
// difference: SetClipboardData takes the text itself, NUL-terminated, where
// Windows takes a global memory handle holding it; the core has no memory
// calls, so the backend makes that handle.
std::int32_t OpenClipboard(Handle hWndNewOwner);
std::int32_t EmptyClipboard();
Handle SetClipboardData(std::uint32_t uFormat, const char16_t* text);  // 0 on failure
std::int32_t CloseClipboard();
// A picture for the clipboard: the bytes of the format (a packed DIB for
// CF_DIB, a PNG file for the registered "PNG"), where Windows takes a
// global memory handle. 0 for a format the backend does not serve.
Handle SetClipboardData(std::uint32_t uFormat, const void* data, std::size_t size);
std::uint32_t RegisterClipboardFormatA(const char* lpszFormat);  // 0 on failure

// gdi32
std::int32_t StretchBlt(Handle hdc, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                        std::int32_t nHeight, Handle hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                        std::int32_t nSrcWidth, std::int32_t nSrcHeight, std::int32_t dwRop);
// The colour of one pixel of the device context's image; CLR_INVALID outside it.
COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y);
// Sets one pixel of the device context's image; returns the colour set,
// CLR_INVALID outside the image.
COLORREF SetPixel(Handle hdc, std::int32_t x, std::int32_t y, COLORREF color);
// The source device context's pixels of a rectangle, one to one, into a
// top-down 32-bit DIB section's bits: 0x00RRGGBB, row by row. One difference:
// Windows takes a memory device context holding the section, this takes its
// bits (nWidth x nHeight entries); the core has no memory calls, so the
// backend makes that context. From the desktop the rectangle lies within the
// virtual screen. 0 on failure.
std::int32_t BitBlt(std::uint32_t* lpBits, std::int32_t nWidth, std::int32_t nHeight, Handle hSrcDC,
                    std::int32_t xSrc, std::int32_t ySrc, std::int32_t dwRop);
// The bitmap selected into the device context (OBJ_BITMAP); 0 for none.
Handle GetCurrentObject(Handle hdc, std::uint32_t type);
// Copies `cLines` rows of the bitmap, from row `uStartScan` in the order the
// header asks, into `lpvBits` in the header's format, in one call. Returns the
// rows copied, 0 on failure (a format or size the backend does not serve).
std::int32_t GetDIBits(Handle hdc, Handle hbm, std::uint32_t uStartScan, std::uint32_t cLines,
                       void* lpvBits, BITMAPINFO& lpbmi, std::uint32_t uUsage);

// kernel32
std::int32_t GetPrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                      const char* lpDefault, char* lpReturnedString,
                                      std::int32_t nSize, const char* lpFileName);
std::int32_t WritePrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                        const char* lpString, const char* lpFileName);

}  // namespace lorvex::api
