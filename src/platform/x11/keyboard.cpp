// Keys as states, the way the core reads them. A quick tap between two ticks
// is latched, so the next tick sees it down once; a held key repeats as
// presses (Xkb detectable auto-repeat), which re-arm a key that a click has
// written back as up.
#include "platform/x11/keyboard.h"

#include "platform/api.h"
#include "platform/posix/keysym_keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>

#include "platform/x11/focus.h"

namespace lorvex::x11 {
namespace {

using api::kKeyboardStateSize;
constexpr std::uint8_t kDown = api::kKeyDown;
constexpr std::uint8_t kToggled = 0x01;

std::uint8_t keys[kKeyboardStateSize] = {};
// Latch: the event count at which the key was last pressed, 0 when none.
unsigned long latched_at[kKeyboardStateSize] = {};
unsigned long event_count = 0;
unsigned long tick_started_at = 0;
// The key each keycode pressed, so its release lifts the same key.
int pressed_key[256] = {};
// Events of the program's own making still to come, per keycode.
int own_releases[256] = {};
int own_presses[256] = {};

using KeyPair = keysyms::VirtualKeys;

KeyPair FromKeysym(KeySym keysym) {
  return keysyms::VirtualKeysOf(static_cast<std::uint32_t>(keysym));
}

// On a layout without Latin letters (its keysyms lie beyond Latin-1) a letter
// key is known by its place, as Windows gives such keys the virtual-key code
// of their US place. XKB names the places: AD04 is the key of R on a US
// keyboard, whatever the layout prints on it.
int LetterByPlace(const XKeyEvent& event) {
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
    return 0;
  }
  const char* place = keyboard->names->keys[event.keycode].name;
  struct Place {
    const char name[5];
    int key;
  };
  static constexpr Place kPlaces[] = {
      {"AB03", api::VK_C}, {"AC03", api::VK_D}, {"AD10", api::VK_P}, {"AD04", api::VK_R}};
  for (const Place& p : kPlaces) {
    if (std::equal(p.name, p.name + XkbKeyNameLength, place)) return p.key;
  }
  return 0;
}

// The generic key of a pair is down while either side is.
int OtherSide(int specific) {
  switch (specific) {
    case api::VK_LSHIFT:
      return api::VK_RSHIFT;
    case api::VK_RSHIFT:
      return api::VK_LSHIFT;
    case api::VK_LCONTROL:
      return api::VK_RCONTROL;
    case api::VK_RCONTROL:
      return api::VK_LCONTROL;
    case api::VK_LMENU:
      return api::VK_RMENU;
    case api::VK_RMENU:
      return api::VK_LMENU;
    default:
      return 0;
  }
}

void Press(int key) {
  if ((keys[key] & kDown) == 0) keys[key] ^= kToggled;
  keys[key] |= kDown;
  latched_at[key] = event_count;
}

void Release(int key) { keys[key] &= static_cast<std::uint8_t>(~kDown); }

bool Latched(int key) { return latched_at[key] != 0; }

// The key's state as the core sees it: down, or pressed since the last tick.
std::uint8_t Seen(int key) {
  return Latched(key) ? static_cast<std::uint8_t>(keys[key] | kDown) : keys[key];
}

// Under some keyboard layouts the keypad gives its digit only at level 1.
KeySym KeysymOf(const XKeyEvent& event) {
  KeySym keysym = XLookupKeysym(const_cast<XKeyEvent*>(&event), 0);
  if (FromKeysym(keysym).specific == 0) keysym = XLookupKeysym(const_cast<XKeyEvent*>(&event), 1);
  return keysym;
}

}  // namespace

void KeyEvent(const XKeyEvent& event) {
  const unsigned code = event.keycode & 0xFF;
  int& own = event.type == KeyPress ? own_presses[code] : own_releases[code];
  if (own > 0) {
    --own;
    return;
  }
  ++event_count;
  if (event.type == KeyPress) {
    const KeySym keysym = KeysymOf(event);
    KeyPair pair = FromKeysym(keysym);
    if (pair.specific == 0 && keysym > 0xFF && keysym != NoSymbol) pair = {LetterByPlace(event), 0};
    if (pair.specific == 0) return;
    pressed_key[code] = pair.specific;
    Press(pair.specific);
    if (pair.generic != 0) Press(pair.generic);
    return;
  }
  const int key = pressed_key[code];
  if (key == 0) return;
  pressed_key[code] = 0;
  Release(key);
  const int other = OtherSide(key);
  const KeyPair pair = FromKeysym(KeysymOf(event));
  if (other != 0 && pair.generic != 0 && (keys[other] & kDown) == 0) Release(pair.generic);
}

void ClearKeys() {
  for (int key = 0; key < kKeyboardStateSize; ++key) {
    keys[key] &= kToggled;
    latched_at[key] = 0;
  }
  for (int& key : pressed_key) key = 0;
  for (int& count : own_releases) count = 0;
  for (int& count : own_presses) count = 0;
}

void IgnoreOwnKeyEvents(unsigned keycode) {
  ++own_releases[keycode & 0xFF];
  ++own_presses[keycode & 0xFF];
}

void TickStarts() { tick_started_at = event_count; }

void TickEnded() {
  // Latches the tick has seen are used up; a press during the tick (its
  // message pump) still counts for the next one.
  for (unsigned long& at : latched_at) {
    if (at != 0 && at <= tick_started_at) at = 0;
  }
}

}  // namespace lorvex::x11

namespace lorvex::api {

using namespace lorvex::x11;

std::int32_t GetKeyboardState(std::uint8_t* pbKeyState) {
  // The keys a menu kept after a click come back before the tick reads them.
  FocusBeforeKeys();
  for (int key = 0; key < kKeyboardStateSize; ++key) pbKeyState[key] = Seen(key);
  return 1;
}

std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState) {
  for (int key = 0; key < kKeyboardStateSize; ++key) {
    const std::uint8_t written = lppbKeyState[key];
    if ((written & kDown) == 0) {
      // Written up: up until the keyboard reports the key again, latch too.
      keys[key] = written;
      latched_at[key] = 0;
    } else if ((Seen(key) & kDown) == 0) {
      keys[key] = written;  // written down while up: down, as asked
    } else {
      // Down or latched already: a latched key read back as down must not
      // turn into a held one.
      keys[key] = static_cast<std::uint8_t>((keys[key] & kDown) | (written & ~kDown));
    }
  }
  return 1;
}

std::int16_t GetKeyState(std::int32_t nVirtKey) {
  if (nVirtKey < 0 || nVirtKey >= kKeyboardStateSize) return 0;
  const std::uint8_t state = Seen(nVirtKey);
  // As on Windows: a down key reads 0xFF80 (sign bit and bit 7), bit 0 the toggle.
  const int value = ((state & kDown) != 0 ? 0xFF80 : 0) | (state & kToggled);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace lorvex::api
