// The key-state calls: the thread's real key states, seen only while the
// window has the focus, with the latched quick taps added.
#include <array>
#include <cstdint>

#include "platform/win32/key_latches.h"
#include "platform/win32/native.h"

namespace lorvex::api {
namespace {

// Keys that read down only through a latch in the last snapshot: they must
// not be written back as down, or the thread would hold a released key.
std::array<bool, kKeyboardStateSize> latched_only{};

bool WindowHasFocus() {
  const HWND focus = ::GetFocus();
  const win32::Native& n = win32::native();
  return focus != nullptr && (focus == n.form_window || focus == n.view_window);
}

}  // namespace

std::int32_t GetKeyboardState(std::uint8_t* pbKeyState) {
  const BOOL ok = ::GetKeyboardState(pbKeyState);
  const bool focused = WindowHasFocus();
  for (std::uint32_t key = 0; key < kKeyboardStateSize; ++key) {
    std::uint8_t& entry = pbKeyState[key];
    if (!focused) entry = static_cast<std::uint8_t>(entry & ~kKeyDown);
    latched_only[key] = focused && (entry & kKeyDown) == 0 && win32::key_latches().Seen(key);
    if (latched_only[key]) entry = static_cast<std::uint8_t>(entry | kKeyDown);
  }
  return ok;
}

std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState) {
  std::uint8_t written[kKeyboardStateSize];
  for (std::uint32_t key = 0; key < kKeyboardStateSize; ++key) {
    written[key] = lppbKeyState[key];
    if (latched_only[key]) written[key] = static_cast<std::uint8_t>(written[key] & ~kKeyDown);
    if ((lppbKeyState[key] & kKeyDown) == 0) win32::key_latches().Release(key);
  }
  return ::SetKeyboardState(written);
}

std::int16_t GetKeyState(std::int32_t nVirtKey) {
  if (!WindowHasFocus()) return 0;
  const SHORT state = ::GetKeyState(nVirtKey);
  const auto key = static_cast<std::uint32_t>(nVirtKey);
  // A latched key reads as a held one does: the sign bits and bit 7 set.
  if (win32::key_latches().Seen(key)) return static_cast<std::int16_t>(state | 0xFF80);
  return state;
}

}  // namespace lorvex::api
