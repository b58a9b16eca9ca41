// The readout, copy and drag keys, and how every key that acts once a press
// is taken from the tick's key snapshot.
#include <cstdint>

#include "platform/api.h"
#include "platform/toolkit.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

using api::kKeyDown;

// The left button goes down or up where the pointer is (the tick's point
// passed along, as a click does); the keyboard then goes back to the window,
// as after a click.
void Button(frmMain& form, api::POINTAPI point, std::int32_t flag) {
  api::mouse_event(api::MOUSEEVENTF_ABSOLUTE | flag, point.x, point.y, 0, 0);
  form.Precision.dragging = flag == api::MOUSEEVENTF_LEFTDOWN;
  DoEvents();
  api::SetFocus(form.VIEW.hWnd());
}

}  // namespace

void PrecisionKeys(frmMain& form, api::POINTAPI point, std::uint8_t* keyboard) {
  PrecisionState& state = form.Precision;
  bool acted = false;
  // Space lets go of a drag instead of clicking.
  if (state.dragging && (Take(keyboard, api::VK_D) || Take(keyboard, api::VK_SPACE))) {
    Button(form, point, api::MOUSEEVENTF_LEFTUP);
    acted = true;
  } else if (Take(keyboard, api::VK_D)) {
    Button(form, point, api::MOUSEEVENTF_LEFTDOWN);
    acted = true;
  }
  if (Take(keyboard, api::VK_R)) {
    state.readout = !state.readout;
    acted = true;
  }
  if (Take(keyboard, api::VK_C)) {
    CopyColour(form);
    acted = true;
  }
  if (Take(keyboard, api::VK_P)) {
    CopyPosition(form);
    acted = true;
  }
  if (acted) KeysUsed(keyboard);
}

bool Take(std::uint8_t* keyboard, std::int32_t key) {
  if ((keyboard[key] & kKeyDown) == 0) return false;
  keyboard[key] = static_cast<std::uint8_t>(keyboard[key] & ~kKeyDown);
  return true;
}

void KeysUsed(std::uint8_t* keyboard) {
  // Alt or Ctrl held with one of these keys is not a right or middle click.
  Take(keyboard, api::VK_MENU);
  Take(keyboard, api::VK_CONTROL);
  api::SetKeyboardState(keyboard);
}

void frmMain::ReleaseHeldButton() {
  if (!Precision.dragging) return;
  const api::POINTAPI at = Precision.shown_at;
  api::mouse_event(api::MOUSEEVENTF_ABSOLUTE | api::MOUSEEVENTF_LEFTUP, at.x, at.y, 0, 0);
  Precision.dragging = false;
}

}  // namespace lorvex
