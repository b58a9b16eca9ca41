// One tick: the keyboard drives the pointer, then the view shows the desktop
// around it. Keys are read as states, not events, so a held key acts in
// every tick.
#include <cstdint>

#include "platform/api.h"
#include "platform/runtime.h"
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

// Keyboard pointer control. Returns false when Esc has ended the program.
bool ControlPointer(frmMain& form, api::POINTAPI& point) {
  const ScreenBounds screen = VirtualScreen();
  point = api::POINTAPI{};
  // A pointer that could not be read (on another screen) is not the tick's
  // to move; one that no key moves is left where the mouse put it.
  const bool pointer_known = api::GetCursorPos(point) != 0;
  const api::POINTAPI read = point;
  std::uint8_t keyboard[api::kKeyboardStateSize] = {};
  api::GetKeyboardState(keyboard);

  if (Down(keyboard, api::VK_ESCAPE)) {
    form.TMC.SetEnabled(false);
    Unload(form);
    return false;
  }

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

  // The mark's keys, then the readout, copy and drag keys; a key they use
  // reads up from here on.
  MarkKeys(form, point, keyboard);
  PrecisionKeys(form, point, keyboard);

  // At most one click a tick; the first match wins, and Alt and Ctrl are
  // asked only when needed.
  if (Down(keyboard, api::VK_SPACE)) {
    MakeClick(form, kLeftClick, point, keyboard);
  } else if (KeyStateDown(api::VK_MENU)) {
    MakeClick(form, kRightClick, point, keyboard);
  } else if (KeyStateDown(api::VK_CONTROL)) {
    MakeClick(form, kMiddleClick, point, keyboard);
  }

  if (pointer_known && (point.x != read.x || point.y != read.y)) {
    api::SetCursorPos(point.x, point.y);
  }
  return true;
}

// Magnified view: the square around the pointer stretched over VIEW, the
// grid and the mark's outlines over it, and BOX in a new colour.
void ShowView(frmMain& form, api::POINTAPI point) {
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
  DrawGrid(form);
  DrawMarkOutlines(form, point);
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

void frmMain::TMC_Timer() {
  api::POINTAPI point;
  if (!ControlPointer(*this, point)) return;
  ShowView(*this, point);
}

}  // namespace lorvex
