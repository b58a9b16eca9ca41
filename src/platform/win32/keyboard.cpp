// The key-state calls. A key reads down while the thread's real state says
// so and the window saw it go down while focused, or when it is latched for
// the running tick; with the focus elsewhere every key reads up.
#include <array>
#include <cstdint>

#include "platform/win32/focus.h"
#include "platform/win32/key_latches.h"
#include "platform/win32/native_form.h"

namespace lorvex::api {
namespace {

// Keys that read down only through a latch in the last snapshot: they must
// not be written back as down, or the thread would hold a released key.
std::array<bool, kKeyboardStateSize> latched_only{};

bool WindowHasFocus() {
  const HWND focus = ::GetFocus();
  const win32::NativeForm& n = win32::Native();
  return focus != nullptr && (focus == n.form_window || focus == n.view_window);
}

}  // namespace

std::int32_t GetKeyboardState(std::uint8_t* pbKeyState) {
  // A click's foreground window or menu is dealt with before the keys are read.
  win32::FocusBeforeKeys();
  const BOOL ok = ::GetKeyboardState(pbKeyState);
  const bool focused = WindowHasFocus();
  const win32::KeyLatches& keys = win32::Keys();
  for (std::uint32_t key = 0; key < kKeyboardStateSize; ++key) {
    std::uint8_t& entry = pbKeyState[key];
    const bool held = focused && (entry & kKeyDown) != 0 && keys.Held(key);
    const bool latched = focused && keys.Seen(key);
    latched_only[key] = latched && !held;
    entry = static_cast<std::uint8_t>((entry & ~kKeyDown) | (held || latched ? kKeyDown : 0));
  }
  return ok;
}

std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState) {
  std::uint8_t written[kKeyboardStateSize];
  for (std::uint32_t key = 0; key < kKeyboardStateSize; ++key) {
    written[key] = lppbKeyState[key];
    if (latched_only[key]) written[key] = static_cast<std::uint8_t>(written[key] & ~kKeyDown);
    if ((lppbKeyState[key] & kKeyDown) == 0) win32::Keys().WrittenUp(key);
  }
  return ::SetKeyboardState(written);
}

std::int16_t GetKeyState(std::int32_t nVirtKey) {
  if (!WindowHasFocus()) return 0;
  const SHORT state = ::GetKeyState(nVirtKey);
  const auto key = static_cast<std::uint32_t>(nVirtKey);
  const win32::KeyLatches& keys = win32::Keys();
  const bool held = (state & kKeyDown) != 0 && keys.Held(key);
  // Down reads as Windows gives it: the sign bits and bit 7 set.
  if (held || keys.Seen(key)) return static_cast<std::int16_t>(state | 0xFF80);
  return static_cast<std::int16_t>(state & 0x0001);  // the toggle alone
}

}  // namespace lorvex::api
