// X11's key events into the shared key table: which keys an event means, and
// the program's own events left out. A held key repeats as presses (Xkb
// detectable auto-repeat), which re-arm a key that a click has written back
// as up.
#include "platform/x11/keyboard.h"

#include "platform/api.h"
#include "platform/posix/key_latches.h"
#include "platform/posix/keysym_keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/x11/focus.h"

namespace lorvex::x11 {
namespace {

using posix::Keys;

// Events of the program's own making still to come, per keycode.
int own_releases[256] = {};
int own_presses[256] = {};

// The XKB name of the key's place ("AD04"), empty when the server gives none.
std::string_view PlaceOf(const XKeyEvent& event) {
  static XkbDescPtr keyboard = nullptr;
  static Display* read_from = nullptr;
  if (keyboard == nullptr || read_from != event.display) {
    if (keyboard != nullptr) XkbFreeKeyboard(keyboard, 0, True);
    // The names alone: XkbGetKeyboard asks for more than some servers give.
    keyboard = XkbGetMap(event.display, 0, XkbUseCoreKbd);
    if (keyboard != nullptr && XkbGetNames(event.display, XkbKeyNamesMask, keyboard) != Success) {
      XkbFreeKeyboard(keyboard, 0, True);
      keyboard = nullptr;
    }
    read_from = event.display;
  }
  if (keyboard == nullptr || keyboard->names == nullptr || keyboard->names->keys == nullptr ||
      event.keycode < keyboard->min_key_code || event.keycode > keyboard->max_key_code) {
    return {};
  }
  const char* place = keyboard->names->keys[event.keycode].name;
  return std::string_view(place, strnlen(place, XkbKeyNameLength));
}

// Under some keyboard layouts the keypad gives its digit only at level 1.
KeySym KeysymOf(const XKeyEvent& event) {
  KeySym keysym = XLookupKeysym(const_cast<XKeyEvent*>(&event), 0);
  if (keysyms::VirtualKeysOf(static_cast<std::uint32_t>(keysym)).specific == 0)
    keysym = XLookupKeysym(const_cast<XKeyEvent*>(&event), 1);
  return keysym;
}

// The keys a press means; a letter on a layout without Latin letters (its
// keysyms lie beyond Latin-1) by its place.
keysyms::VirtualKeys KeysOf(const XKeyEvent& event) {
  const KeySym keysym = KeysymOf(event);
  const keysyms::VirtualKeys keys = keysyms::VirtualKeysOf(static_cast<std::uint32_t>(keysym));
  if (keys.specific != 0 || keysym <= 0xFF || keysym == NoSymbol) return keys;
  return {keysyms::LetterAtPlace(PlaceOf(event)), 0};
}

}  // namespace

void KeyEvent(const XKeyEvent& event) {
  const unsigned code = event.keycode & 0xFF;
  int& own = event.type == KeyPress ? own_presses[code] : own_releases[code];
  if (own > 0) {
    --own;
    return;
  }
  if (event.type == KeyPress) {
    Keys().Pressed(code, KeysOf(event));
  } else {
    Keys().Released(code);
  }
}

void ClearKeys() {
  Keys().Clear();
  for (int& count : own_releases) count = 0;
  for (int& count : own_presses) count = 0;
}

void IgnoreOwnKeyEvents(unsigned keycode) {
  ++own_releases[keycode & 0xFF];
  ++own_presses[keycode & 0xFF];
}

}  // namespace lorvex::x11

namespace lorvex::api {

std::int32_t GetKeyboardState(std::uint8_t* pbKeyState) {
  // The keys a menu kept after a click come back before the tick reads them.
  x11::FocusBeforeKeys();
  for (int key = 0; key < kKeyboardStateSize; ++key) pbKeyState[key] = posix::Keys().Seen(key);
  return 1;
}

std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState) {
  posix::Keys().Write(lppbKeyState);
  return 1;
}

std::int16_t GetKeyState(std::int32_t nVirtKey) { return posix::Keys().KeyState(nVirtKey); }

}  // namespace lorvex::api
