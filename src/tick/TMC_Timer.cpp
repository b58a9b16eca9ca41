// One tick: the keyboard drives the pointer, then the view shows the desktop
// around it. Keys are read as states, not events, so a held key acts in
// every tick. TMC_Timer reads as the tick runs: each step once, in order.
#include <cstdint>

#include "platform/api.h"
#include "platform/runtime.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

using api::kKeyDown;

struct Click {
  std::int32_t press;
  std::int32_t release;
  std::int32_t key;  // the trigger's snapshot entry
};

constexpr Click kLeftClick{api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_LEFTDOWN,
                           api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_LEFTUP, api::VK_SPACE};
constexpr Click kRightClick{api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_RIGHTDOWN,
                            api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_RIGHTUP, api::VK_MENU};
constexpr Click kMiddleClick{api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_MIDDLEDOWN,
                             api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_MIDDLEUP,
                             api::VK_CONTROL};

bool Down(const std::uint8_t* keyboard, std::int32_t key) {
  return (keyboard[key] & kKeyDown) != 0;
}

bool KeyStateDown(std::int32_t key) { return (api::GetKeyState(key) & kKeyDown) != 0; }

// The pointer's range in whole pixels, served by the platform: the virtual
// screen over every monitor. Twips would round away pixels at scales where a
// pixel is not a whole number of twips (7.5 at 192 DPI).
struct ScreenBounds {
  std::int32_t left, top;
  std::int32_t right, bottom;  // one past the last pixel column and row
};

ScreenBounds VirtualScreen() {
  const std::int32_t left = api::GetSystemMetrics(api::SM_XVIRTUALSCREEN);
  const std::int32_t top = api::GetSystemMetrics(api::SM_YVIRTUALSCREEN);
  return ScreenBounds{left, top, Add32(left, api::GetSystemMetrics(api::SM_CXVIRTUALSCREEN)),
                      Add32(top, api::GetSystemMetrics(api::SM_CYVIRTUALSCREEN))};
}

// The screen, the pointer and the keyboard as the tick reads them once, at
// its start.
struct TickInput {
  ScreenBounds screen{};
  api::POINTAPI point{};  // where this tick's picture is drawn around
  // A pointer that could not be read (on another screen) is not the tick's
  // to move; one that no key moves is left where the mouse put it.
  bool pointer_known = false;
  api::POINTAPI read{};
  std::uint8_t keyboard[api::kKeyboardStateSize] = {};
};

TickInput ReadInput() {
  TickInput input;
  input.screen = VirtualScreen();
  input.pointer_known = api::GetCursorPos(input.point) != 0;
  input.read = input.point;
  api::GetKeyboardState(input.keyboard);
  return input;
}

// Esc ends the program; whether it did.
bool EscapeKey(frmMain& form, const TickInput& input) {
  if (!Down(input.keyboard, api::VK_ESCAPE)) return false;
  form.TMC.SetEnabled(false);
  Unload(form);
  return true;
}

// The arrows and the keypad move the point by one pixel, or sixteen with
// Shift, within the virtual screen.
void MoveKeys(TickInput& input) {
  const ScreenBounds& screen = input.screen;
  const std::uint8_t* keyboard = input.keyboard;
  api::POINTAPI& point = input.point;
  const std::int16_t step = Down(keyboard, api::VK_SHIFT) ? 16 : 1;
  // The upper limits are one past the last pixel themselves; each test
  // clamps only on the side it moves towards.
  if (Down(keyboard, api::VK_NUMPAD8) || Down(keyboard, api::VK_UP)) {
    point.y = Sub32(point.y, step);
    if (point.y < screen.top) point.y = screen.top;
  }
  if (Down(keyboard, api::VK_NUMPAD6) || Down(keyboard, api::VK_RIGHT)) {
    point.x = Add32(point.x, step);
    if (point.x >= screen.right) point.x = screen.right;
  }
  if (Down(keyboard, api::VK_NUMPAD2) || Down(keyboard, api::VK_DOWN)) {
    point.y = Add32(point.y, step);
    if (point.y >= screen.bottom) point.y = screen.bottom;
  }
  if (Down(keyboard, api::VK_NUMPAD4) || Down(keyboard, api::VK_LEFT)) {
    point.x = Sub32(point.x, step);
    if (point.x < screen.left) point.x = screen.left;
  }
}

void MakeClick(frmMain& form, const Click& click, api::POINTAPI point, std::uint8_t* keyboard) {
  api::mouse_event(click.press, point.x, point.y, 0, 0);
  api::mouse_event(click.release, point.x, point.y, 0, 0);
  // The key now reads up until the keyboard reports it down again, so a held
  // key clicks again only when it repeats.
  keyboard[click.key] = static_cast<std::uint8_t>(keyboard[click.key] & 0x7F);
  api::SetKeyboardState(keyboard);
  DoEvents();
  api::SetFocus(form.VIEW.hWnd());
}

// At most one click a tick, at the point; the first match wins, and Alt and
// Ctrl are asked only when needed (a key the other steps used reads up).
void ClickKeys(frmMain& form, TickInput& input) {
  if (Down(input.keyboard, api::VK_SPACE)) {
    MakeClick(form, kLeftClick, input.point, input.keyboard);
  } else if (KeyStateDown(api::VK_MENU)) {
    MakeClick(form, kRightClick, input.point, input.keyboard);
  } else if (KeyStateDown(api::VK_CONTROL)) {
    MakeClick(form, kMiddleClick, input.point, input.keyboard);
  }
}

// The pointer put where the keys moved the point, after the click.
void PlacePointer(const TickInput& input) {
  const api::POINTAPI point = input.point;
  if (input.pointer_known && (point.x != input.read.x || point.y != input.read.y)) {
    api::SetCursorPos(point.x, point.y);
  }
}

// The square around the point stretched over VIEW's image; from here on it
// is the picture VIEW shows.
void StretchView(frmMain& form, api::POINTAPI point) {
  form.VIEW.Cls();
  const Handle hdc = form.VIEW.hDC();
  const float scale_width = form.VIEW.ScaleWidth();
  const float scale_height = form.VIEW.ScaleHeight();
  const std::int16_t side = Sub16(Mul16(form.ViewSize, 2), 1);
  const std::int16_t half = Sub16(form.ViewSize, 1);
  const std::int32_t source_x = Sub32(point.x, half);
  const std::int32_t source_y = Sub32(point.y, half);
  api::StretchBlt(hdc, 0, 0, RoundToInt32(scale_width), RoundToInt32(scale_height), form.DesktopDC,
                  source_x, source_y, side, side, api::SRCCOPY);
  form.Precision.shown_at = point;
  form.Precision.picture_shown = true;
}

// VIEW's image shown, and BOX's outline in a new colour.
void ShowView(frmMain& form) {
  form.VIEW.Refresh();
  const float r1 = Rnd(1);
  const float r2 = Rnd(1);
  const float r3 = Rnd(1);
  const std::int16_t red = RoundToInt16(CheckedSingle(r1 * 255.0f));
  const std::int16_t green = RoundToInt16(CheckedSingle(r2 * 255.0f));
  const std::int16_t blue = RoundToInt16(CheckedSingle(r3 * 255.0f));
  form.BOX.SetBorderColor(ComposeColor(red, green, blue));
}

}  // namespace

// An error ends the program with its report: a drag's button is let go first.
void frmMain::TMC_Timer() try {
  TickInput input = ReadInput();
  if (EscapeKey(*this, input)) return;
  // The keys, each set in its turn; a key one set used reads up from then on.
  MoveKeys(input);
  MarkKeys(*this, input.point, input.keyboard);
  PrecisionKeys(*this, input.point, input.keyboard);
  ViewKeys(*this, input.keyboard);
  ClickKeys(*this, input);
  PlacePointer(input);
  // The view drawn around the point.
  StretchView(*this, input.point);
  DrawGrid(*this);
  DrawMarkOutlines(*this, input.point);
  ShowView(*this);
  // What follows the drawing: it reads the picture this tick drew.
  TakeSnapshot(*this);
  FinishSaves();
  WriteBackSettings();
  ShowCaption(*this);
} catch (...) {
  ReleaseHeldButton();
  throw;
}

}  // namespace lorvex
