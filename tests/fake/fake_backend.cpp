// The recording backend: scripted pointer, keys and screen; every call recorded.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "fake.h"

#include "platform/backend.h"
#include "platform/dib_rows.h"
#include "platform/runtime.h"
#include "platform/toolkit.h"

namespace lorvex::fake {

// A function-local static, so the fake calls and every test share one State for the whole run;
// Reset assigns a fresh State into it rather than making a new object, so references taken earlier
// stay valid.
State& state() {
  static State s;
  return s;
}

namespace {

// Builds the record only when recording, so a test that turns it off sees
// only the allocations of the code under test.
void Record(const char* name, std::initializer_list<std::int64_t> args = {}) {
  // Returning before the vector and string are built means nothing is allocated while recording is
  // off.
  if (!state().record_calls) return;
  state().calls.push_back(Call{name, std::vector<std::int64_t>(args)});
}

// Resizes the image to width by height and sets every pixel to colour; the product is taken in
// size_t so sizes whose pixel count passes the 32-bit range are not cut short.
void Fill(Image& image, std::int32_t width, std::int32_t height, std::uint32_t colour) {
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
}

// Takes 64-bit coordinates so callers can add offsets and scaled steps without overflow; any point
// off the desktop reads as kBlack, which is where StretchBlt and BitBlt get their black outside
// it.
std::uint32_t DesktopPixel(std::int64_t x, std::int64_t y) {
  const Image& desktop = state().desktop;
  if (x < 0 || y < 0 || x >= desktop.width || y >= desktop.height) return kBlack;
  return desktop.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

}  // namespace

// The order matters: the state is cleared first, so the desktop below is painted at the default
// 1024 by 768 screen.
void Reset() {
  state() = State{};
  state().clipboard.reserve(64);  // the fake's own storage: no allocation in a tick
  RandomizeToFixedState();
  PaintDesktopPattern();
}

// Each channel is a linear function masked to one byte: red from x, green from y, blue from both.
// For (0, 0) that gives 0x0B0700; for (1, 0) red is 37 + 11 = 48, so 0x300705.
std::uint32_t PatternPixel(std::int32_t x, std::int32_t y) {
  return (static_cast<std::uint32_t>(x * 37 + 11) & 0xFF) << 16 |
         (static_cast<std::uint32_t>(y * 53 + 7) & 0xFF) << 8 |
         (static_cast<std::uint32_t>(x * 5 + y * 3) & 0xFF);
}

// Reads the screen size at call time, so changing screen_width or screen_height after Reset
// resizes the desktop only when this is called again.
void PaintDesktopPattern() {
  State& s = state();
  Fill(s.desktop, s.screen_width, s.screen_height, 0);
  for (std::int32_t y = 0; y < s.screen_height; ++y) {
    for (std::int32_t x = 0; x < s.screen_width; ++x) {
      s.desktop.pixels[static_cast<std::size_t>(y * s.screen_width + x)] = PatternPixel(x, y);
    }
  }
}

// Copies of the matching calls; while record_calls is off nothing new is added, so the list holds
// only what came before.
std::vector<Call> CallsNamed(const std::string& name) {
  std::vector<Call> found;
  for (const Call& call : state().calls) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

// Every recorded name in call order, duplicates kept.
std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const Call& call : state().calls) names.push_back(call.name);
  return names;
}

}  // namespace lorvex::fake

// ---- api.h -----------------------------------------------------------------

namespace lorvex::api {

using fake::Record;
using fake::state;

Handle GetDesktopWindow() {
  Record("GetDesktopWindow");
  return fake::kDesktopWindow;
}

// Only the desktop window has a device context here; any other handle gets 0, which StretchBlt and
// BitBlt reject as a source.
Handle GetDC(Handle hWnd) {
  Record("GetDC", {hWnd});
  return hWnd == fake::kDesktopWindow ? fake::kDesktopDC : 0;
}

// Recorded only: nothing moves, and the call always reports success.
std::int32_t SetWindowPos(Handle hWnd, Handle hWndInsertAfter, std::int32_t x, std::int32_t y,
                          std::int32_t cx, std::int32_t cy, std::int32_t wFlags) {
  Record("SetWindowPos", {hWnd, hWndInsertAfter, x, y, cx, cy, wFlags});
  return 1;
}

std::int32_t GetCursorPos(POINTAPI& lpPoint) {
  // The recorded arguments are the point's contents before the call, whatever the caller left in
  // it; when the cursor is unreadable the point is left unchanged and 0 returned.
  Record("GetCursorPos", {lpPoint.x, lpPoint.y});
  if (!state().cursor_readable) return 0;
  lpPoint = state().cursor;
  return 1;
}

std::int32_t SetCursorPos(std::int32_t x, std::int32_t y) {
  // The target is recorded but state().cursor is not moved, so a later GetCursorPos still gives
  // the scripted point.
  Record("SetCursorPos", {x, y});
  return 1;
}

std::int32_t GetKeyboardState(std::uint8_t* pbKeyState) {
  Record("GetKeyboardState");
  // The caller's buffer must hold all 256 bytes.
  std::copy(state().keys.begin(), state().keys.end(), pbKeyState);
  return 1;
}

std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState) {
  Record("SetKeyboardState");
  std::array<std::uint8_t, 256> written{};
  // Reads exactly 256 bytes from the caller; the snapshot is kept only while recording.
  std::copy(lppbKeyState, lppbKeyState + 256, written.begin());
  if (state().record_calls) state().written_keyboard_states.push_back(written);
  // A key written back as up reads up until the test holds it again.
  for (std::size_t key = 0; key < written.size(); ++key) {
    // Only bit 7 is cleared, and only for keys written as up; a key written as down is not pressed
    // by this, and the low bits stay.
    if ((written[key] & 0x80) == 0) state().keys[key] &= 0x7F;
  }
  return 1;
}

std::int16_t GetKeyState(std::int32_t nVirtKey) {
  Record("GetKeyState", {nVirtKey});
  // Down keys also carry the high bit, as the real call does; the tick must
  // look at bit 7 only.
  const bool down = (state().keys[static_cast<std::size_t>(nVirtKey & 0xFF)] & 0x80) != 0;
  return static_cast<std::int16_t>(down ? 0xFF80 : 0);
}

void mouse_event(std::int32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t cButtons,
                 std::int32_t dwExtraInfo) {
  Record("mouse_event", {dwFlags, dx, dy, cButtons, dwExtraInfo});
  // A flag word holding both LEFTDOWN and LEFTUP counts once each way and nets zero; the count can
  // go below zero when releases outnumber presses.
  if ((dwFlags & MOUSEEVENTF_LEFTDOWN) != 0) ++state().buttons_down;
  if ((dwFlags & MOUSEEVENTF_LEFTUP) != 0) --state().buttons_down;
}

std::int32_t OpenClipboard(Handle hWndNewOwner) {
  Record("OpenClipboard", {hWndNewOwner});
  // Fails while another program holds the clipboard and also when it is already open, so a second
  // open without a close is refused.
  if (state().clipboard_busy || state().clipboard_open) return 0;
  state().clipboard_open = true;
  return 1;
}

std::int32_t EmptyClipboard() {
  Record("EmptyClipboard");
  // All three formats are cleared together, and only while the clipboard is open.
  if (!state().clipboard_open) return 0;
  state().clipboard.clear();
  state().clipboard_dib.clear();
  state().clipboard_png.clear();
  return 1;
}

Handle SetClipboardData(std::uint32_t uFormat, const char16_t* text) {
  Record("SetClipboardData", {uFormat});
  if (!state().clipboard_open || uFormat != CF_UNICODETEXT) return 0;
  // Copies the text up to its terminating null; texts within the 64 units reserved at Reset fit
  // without reallocating.
  state().clipboard = text;
  return 1;
}

std::uint32_t RegisterClipboardFormatA(const char* lpszFormat) {
  // Not recorded; only the exact name "PNG" gets kPngFormat, any other name gets 0.
  return std::string_view(lpszFormat) == "PNG" ? fake::kPngFormat : 0;
}

// The pictures a snapshot puts on the clipboard, by format.
Handle SetClipboardData(std::uint32_t uFormat, const void* data, std::size_t size) {
  Record("SetClipboardData", {uFormat});
  if (!state().clipboard_open || data == nullptr) return 0;
  // The bytes are copied, embedded NULs included, so the test keeps them after the caller's buffer
  // is gone; each format replaces only its own slot.
  const std::string bytes(static_cast<const char*>(data), size);
  if (uFormat == CF_DIB) {
    state().clipboard_dib = bytes;
  } else if (uFormat == fake::kPngFormat) {
    state().clipboard_png = bytes;
  } else {
    // An unknown format is still recorded above but stores nothing.
    return 0;
  }
  return 1;
}

std::int32_t CloseClipboard() {
  Record("CloseClipboard");
  // Clearing the flag is what lets the next OpenClipboard succeed.
  if (!state().clipboard_open) return 0;
  state().clipboard_open = false;
  return 1;
}

Handle SetFocus(Handle hWnd) {
  Record("SetFocus", {hWnd});
  return 0;
}

// Not recorded: a query, like the Screen object's properties.
std::int32_t GetSystemMetrics(std::int32_t nIndex) {
  // Indices other than the four virtual-screen ones answer 0.
  switch (nIndex) {
    case SM_XVIRTUALSCREEN:
      return state().virtual_left;
    case SM_YVIRTUALSCREEN:
      return state().virtual_top;
    case SM_CXVIRTUALSCREEN:
      return state().virtual_width;
    case SM_CYVIRTUALSCREEN:
      return state().virtual_height;
    default:
      return 0;
  }
}

// Nearest neighbour from the scripted desktop, black outside it.
std::int32_t StretchBlt(Handle hdc, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                        std::int32_t nHeight, Handle hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                        std::int32_t nSrcWidth, std::int32_t nSrcHeight, std::int32_t dwRop) {
  // Recorded before the checks, so rejected copies also appear in the calls.
  Record("StretchBlt",
         {hdc, x, y, nWidth, nHeight, hSrcDC, xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop});
  if (hdc != fake::kViewDC || hSrcDC != fake::kDesktopDC) return 0;
  if (nWidth <= 0 || nHeight <= 0 || nSrcWidth <= 0 || nSrcHeight <= 0) return 0;
  fake::Image& view = state().view;
  // Target points that fall outside the view are skipped, so only the overlap is drawn.
  for (std::int32_t dy = 0; dy < nHeight; ++dy) {
    for (std::int32_t dx = 0; dx < nWidth; ++dx) {
      const std::int32_t tx = x + dx;
      const std::int32_t ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= view.width || ty >= view.height) continue;
      // Integer scaling back to the source, widened to 64 bits before the multiply: with nWidth 2
      // and nSrcWidth 4, dx 0 and 1 read xSrc and xSrc + 2.
      const std::int64_t sx = xSrc + static_cast<std::int64_t>(dx) * nSrcWidth / nWidth;
      const std::int64_t sy = ySrc + static_cast<std::int64_t>(dy) * nSrcHeight / nHeight;
      view.pixels[static_cast<std::size_t>(ty * view.width + tx)] = fake::DesktopPixel(sx, sy);
    }
  }
  return 1;
}

// One to one from the scripted desktop, black outside it.
std::int32_t BitBlt(std::uint32_t* lpBits, std::int32_t nWidth, std::int32_t nHeight, Handle hSrcDC,
                    std::int32_t xSrc, std::int32_t ySrc, std::int32_t dwRop) {
  Record("BitBlt", {nWidth, nHeight, hSrcDC, xSrc, ySrc, dwRop});
  // The caller's buffer must hold nWidth times nHeight pixels, row by row; they are written as the
  // desktop's 0xRRGGBB with no byte swap, unlike GetPixel.
  if (hSrcDC != fake::kDesktopDC || lpBits == nullptr || nWidth <= 0 || nHeight <= 0) return 0;
  for (std::int32_t y = 0; y < nHeight; ++y) {
    for (std::int32_t x = 0; x < nWidth; ++x) {
      lpBits[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
             static_cast<std::size_t>(x)] =
          fake::DesktopPixel(std::int64_t{xSrc} + x, std::int64_t{ySrc} + y);
    }
  }
  return 1;
}

std::int32_t GetClientRect(Handle hWnd, RECT& lpRect) {
  // Answers only for the form's window and only once CreateNativeForm has stored the form; the
  // client size is truncated to whole pixels.
  if (hWnd != fake::kFormWindow || state().form == nullptr) return 0;
  lpRect = RECT{0, 0, static_cast<std::int32_t>(state().form->ClientWidth()),
                static_cast<std::int32_t>(state().form->ClientHeight())};
  return 1;
}

// The window at the scripted place, its frame around the client area.
std::int32_t GetWindowRect(Handle hWnd, RECT& lpRect) {
  RECT client;
  if (GetClientRect(hWnd, client) == 0) return 0;
  const fake::State& s = state();
  // Example: a window at (10, 20) with a 300 by 200 client area and a 16 by 39 frame gives the
  // rectangle (10, 20) to (326, 259).
  lpRect = RECT{s.window_left, s.window_top, s.window_left + client.right + s.frame_width,
                s.window_top + client.bottom + s.frame_height};
  return 1;
}

Handle MonitorFromWindow(Handle hwnd, std::uint32_t) {
  // With monitor_known false the answer is 0, which GetMonitorInfoA then refuses.
  return hwnd == fake::kFormWindow && state().monitor_known ? fake::kMonitor : 0;
}

std::int32_t GetMonitorInfoA(Handle hMonitor, MONITORINFO& lpmi) {
  if (hMonitor != fake::kMonitor) return 0;
  // The monitor and its work area are both the whole primary screen, so no room is kept for a
  // taskbar.
  lpmi.rcMonitor = RECT{0, 0, state().screen_width, state().screen_height};
  lpmi.rcWork = lpmi.rcMonitor;
  return 1;
}

// Not recorded, unlike GetPixel; returns the colour as given.
COLORREF SetPixel(Handle hdc, std::int32_t x, std::int32_t y, COLORREF color) {
  fake::Image& view = state().view;
  if (hdc != fake::kViewDC || x < 0 || y < 0 || x >= view.width || y >= view.height) {
    return CLR_INVALID;
  }
  view.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(view.width) +
              static_cast<std::size_t>(x)] =
      (color >> 16 & 0xFF) | (color & 0xFF00) | (color & 0xFF) << 16;
  return color;
}

// VIEW's off-screen image, as a COLORREF (red in the low byte).
COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y) {
  Record("GetPixel", {hdc, x, y});
  const fake::Image& view = state().view;
  if (hdc != fake::kViewDC || x < 0 || y < 0 || x >= view.width || y >= view.height) {
    return CLR_INVALID;
  }
  const std::uint32_t rgb = view.at(x, y);
  // The inverse of SetPixel's swap; anything above the low 24 bits of the stored pixel is dropped.
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// VIEW's image is its own bitmap: the device context stands for both.
Handle GetCurrentObject(Handle hdc, std::uint32_t type) {
  Record("GetCurrentObject", {hdc, static_cast<std::int64_t>(type)});
  return type == OBJ_BITMAP && hdc == fake::kViewDC ? hdc : 0;
}

std::int32_t GetDIBits(Handle hdc, Handle hbm, std::uint32_t uStartScan, std::uint32_t cLines,
                       void* lpvBits, BITMAPINFO& lpbmi, std::uint32_t uUsage) {
  Record("GetDIBits", {hdc, hbm, uStartScan, cLines});
  const fake::Image& view = state().view;
  // The bitmap handle must be the view's DC itself, as GetCurrentObject hands out; CopyDibRows
  // gets a callback that writes one view row of stored pixels, and its result is returned as is.
  if (hdc != fake::kViewDC || hbm != hdc || uUsage != DIB_RGB_COLORS) return 0;
  return CopyDibRows(lpbmi, view.width, view.height, uStartScan, cLines, lpvBits,
                     [&](std::int32_t row, std::uint32_t* out) {
                       for (std::int32_t x = 0; x < view.width; ++x) out[x] = view.at(x, row);
                     });
}

}  // namespace lorvex::api

// ---- toolkit services and backend hooks -------------------------------------

namespace lorvex {

using fake::Record;
using fake::state;

float Screen::Width() {
  // Twips are pixels times twips per pixel: the default 1024 pixels at 15 give 15360.
  return static_cast<float>(state().screen_width) * state().twips_per_pixel_x;
}
float Screen::Height() {
  return static_cast<float>(state().screen_height) * state().twips_per_pixel_y;
}
float Screen::TwipsPerPixelX() { return state().twips_per_pixel_x; }
float Screen::TwipsPerPixelY() { return state().twips_per_pixel_y; }

// Empty after Reset unless a test sets it.
std::string App::Path() { return state().app_path; }

void DoEvents() {
  Record("DoEvents");
  // A timer event is raised on the stored form before DoEvents returns, so a handler that calls
  // DoEvents runs the timer handler again inside itself.
  if (state().message_pump_raises_timer && state().form != nullptr) {
    RaiseTimerEvent(*state().form);
  }
}

void Unload(Form&) {
  Record("Unload");
  // The flag is what stops RunMessageLoop before its next tick; the form pointer stays set.
  state().unloaded = true;
}

namespace backend {

void CreateNativeForm(Form& form, const WindowDefinition&) {
  state().form_created = true;
  // The pointer is kept until Reset, so the form must outlive every later DoEvents and
  // GetClientRect call.
  state().form = &form;
}
void FormSizeChanged(Form&) {}
void FormCaptionChanged(Form& form) {
  Record("SetCaption");
  // Like Record, the caption list grows only while recording is on.
  if (state().record_calls) state().captions.push_back(form.Caption());
}
// Counted, not recorded.
void TimerChanged(Timer&) { ++state().timer_changes; }
void PictureBoxChanged(PictureBox&) {}
void ShapeChanged(Shape&) {}

// Every form and picture box get the same fixed handles, so the fake serves one form and one view.
Handle FormHwnd(const Form&) { return fake::kFormWindow; }
Handle PictureBoxHdc(const PictureBox&) { return fake::kViewDC; }
Handle PictureBoxHwnd(const PictureBox&) { return fake::kViewWindow; }

void PictureBoxCls(PictureBox& view) {
  Record("Cls");
  // Sized here rather than at layout: layouts near the 16-bit limits would
  // otherwise ask for gigabytes that no tick test draws into.
  fake::Fill(state().view, static_cast<std::int32_t>(view.ScaleWidth()),
             static_cast<std::int32_t>(view.ScaleHeight()), fake::kButtonFace);
}

void PictureBoxRefresh(PictureBox&) { Record("Refresh"); }

// The memory is left unknown: a test's answer does not hang on the machine's.
PictureRoom PictureRoomOf() { return PictureRoom{state().picture_bytes, 0}; }

[[noreturn]] void ReportErrorAndEnd(const RuntimeError& error) {
  Record("ReportError");
  // Throwing means control never returns, as noreturn demands; a test catches ProgramEnded to see
  // status 1 and the report text.
  throw fake::ProgramEnded{1, error.Report()};
}

void ShowForm(Form&) { Record("ShowForm"); }

int RunMessageLoop(Form& form) {
  // Unloaded is tested before each tick, so the tick that calls Unload is the last one run.
  for (int i = 0; i < state().ticks_in_message_loop && !state().unloaded; ++i) {
    if (!state().keys_in_ticks.empty()) {
      // With per-tick keys given, every tick starts from no keys down; a tick past the end of the
      // list skips the timer event as well.
      state().keys = {};
      if (static_cast<std::size_t>(i) >= state().keys_in_ticks.size()) continue;
      for (std::int32_t key : state().keys_in_ticks[static_cast<std::size_t>(i)]) {
        // Each listed key must be in 0 to 255; only bit 7 is set.
        state().keys[static_cast<std::size_t>(key)] |= 0x80;
      }
    }
    RaiseTimerEvent(form);
  }
  // Always 0, however the loop ended.
  return 0;
}

}  // namespace backend
}  // namespace lorvex
