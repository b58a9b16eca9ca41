// Keys through a real keymap: the evdev codes a compositor sends, read
// under the layouts and lock states a user may have, give the virtual keys
// the core acts on.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

#include "platform/api.h"
#include "platform/wayland/key_map.h"

namespace {

using lorvex::wayland::VirtualKeys;
using lorvex::wayland::VirtualKeysOfKey;
namespace api = lorvex::api;

class Keymap {
 public:
  explicit Keymap(const char* layout) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_ != nullptr) state_ = xkb_state_new(keymap_);
  }
  ~Keymap() {
    if (state_ != nullptr) xkb_state_unref(state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;
  bool ok() const { return state_ != nullptr; }
  // Holds a modifier or lock by name ("Shift", "Mod2" for Num Lock).
  void Set(const char* modifier, bool locked) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, modifier);
    const xkb_mod_mask_t mask = 1u << index;
    xkb_state_update_mask(state_, locked ? 0 : mask, 0, locked ? mask : 0, 0, 0, 0);
  }
  VirtualKeys Of(unsigned code) const { return VirtualKeysOfKey(keymap_, state_, code); }

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

struct Case {
  const char* layout;
  const char* modifier;  // held (or locked) while the key goes down; null for none
  bool locked;
  unsigned code;
  int specific;
  int generic;
};

TEST(WaylandKeyMap, EvdevKeysGiveTheVirtualKeysUnderEveryLayoutAndLock) {
  const Case cases[] = {
      {"us", nullptr, false, KEY_LEFT, api::VK_LEFT, 0},
      {"us", nullptr, false, KEY_UP, api::VK_UP, 0},
      {"us", nullptr, false, KEY_RIGHT, api::VK_RIGHT, 0},
      {"us", nullptr, false, KEY_DOWN, api::VK_DOWN, 0},
      // Shift is how the user asks for 16 pixels: the arrow stays an arrow.
      {"us", "Shift", false, KEY_RIGHT, api::VK_RIGHT, 0},
      {"us", nullptr, false, KEY_SPACE, api::VK_SPACE, 0},
      {"us", nullptr, false, KEY_ESC, api::VK_ESCAPE, 0},
      {"us", nullptr, false, KEY_LEFTSHIFT, api::VK_LSHIFT, api::VK_SHIFT},
      {"us", nullptr, false, KEY_RIGHTSHIFT, api::VK_RSHIFT, api::VK_SHIFT},
      {"us", nullptr, false, KEY_LEFTCTRL, api::VK_LCONTROL, api::VK_CONTROL},
      {"us", nullptr, false, KEY_RIGHTCTRL, api::VK_RCONTROL, api::VK_CONTROL},
      {"us", nullptr, false, KEY_LEFTALT, api::VK_LMENU, api::VK_MENU},
      {"us", nullptr, false, KEY_RIGHTALT, api::VK_RMENU, api::VK_MENU},
      // AltGr is the right Alt on European layouts.
      {"de", nullptr, false, KEY_RIGHTALT, api::VK_RMENU, api::VK_MENU},
      {"de", nullptr, false, KEY_LEFT, api::VK_LEFT, 0},
      {"fr", nullptr, false, KEY_SPACE, api::VK_SPACE, 0},
      // The keypad with Num Lock off and on.
      {"us", nullptr, false, KEY_KP8, api::VK_NUMPAD8, 0},
      {"us", "Mod2", true, KEY_KP8, api::VK_NUMPAD8, 0},
      {"us", nullptr, false, KEY_KP6, api::VK_NUMPAD6, 0},
      {"us", "Mod2", true, KEY_KP6, api::VK_NUMPAD6, 0},
      {"us", nullptr, false, KEY_KP2, api::VK_NUMPAD2, 0},
      {"us", "Mod2", true, KEY_KP4, api::VK_NUMPAD4, 0},
      // The letter keys, also with Shift; on a layout without Latin letters
      // by their place.
      {"us", nullptr, false, KEY_R, api::VK_R, 0},
      {"us", "Shift", false, KEY_C, api::VK_C, 0},
      {"de", nullptr, false, KEY_P, api::VK_P, 0},
      {"fr", nullptr, false, KEY_D, api::VK_D, 0},
      {"ru", nullptr, false, KEY_R, api::VK_R, 0},
      {"ru", "Shift", false, KEY_C, api::VK_C, 0},
      {"ru", nullptr, false, KEY_P, api::VK_P, 0},
      {"ru", nullptr, false, KEY_D, api::VK_D, 0},
      {"us", "Shift", false, KEY_M, api::VK_M, 0},
      {"ru", nullptr, false, KEY_M, api::VK_M, 0},
      {"us", nullptr, false, KEY_W, api::VK_W, 0},
      {"ru", nullptr, false, KEY_W, api::VK_W, 0},
      {"ru", nullptr, false, KEY_T, 0, 0},
      // Keys the program does not use.
      {"us", nullptr, false, KEY_A, 0, 0},
      {"us", nullptr, false, KEY_KP5, 0, 0},
      {"us", nullptr, false, KEY_ENTER, 0, 0},
      {"us", nullptr, false, KEY_LEFTMETA, 0, 0},
  };
  for (const Case& c : cases) {
    Keymap keymap(c.layout);
    ASSERT_TRUE(keymap.ok()) << "no xkb keymap for layout " << c.layout
                             << ": install xkb-data (scripts/install-deps test)";
    if (c.modifier != nullptr) keymap.Set(c.modifier, c.locked);
    const VirtualKeys keys = keymap.Of(c.code);
    EXPECT_EQ(keys.specific, c.specific)
        << c.layout << " code " << c.code << (c.modifier ? std::string(" with ") + c.modifier : "");
    EXPECT_EQ(keys.generic, c.generic) << c.layout << " code " << c.code;
  }
}

TEST(WaylandKeyMap, NoKeymapYetGivesNoKey) {
  EXPECT_EQ(VirtualKeysOfKey(nullptr, nullptr, KEY_RIGHT).specific, 0);
}

}  // namespace
