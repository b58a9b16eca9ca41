#include "platform/wayland/key_map.h"

#include "platform/api.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace lorvex::wayland {

VirtualKeys VirtualKeysOf(xkb_keysym_t keysym) {
  switch (keysym) {
    case XKB_KEY_Escape:
      return {api::VK_ESCAPE, 0};
    case XKB_KEY_Shift_L:
      return {api::VK_LSHIFT, api::VK_SHIFT};
    case XKB_KEY_Shift_R:
      return {api::VK_RSHIFT, api::VK_SHIFT};
    case XKB_KEY_Control_L:
      return {api::VK_LCONTROL, api::VK_CONTROL};
    case XKB_KEY_Control_R:
      return {api::VK_RCONTROL, api::VK_CONTROL};
    case XKB_KEY_Alt_L:
    case XKB_KEY_Meta_L:
      return {api::VK_LMENU, api::VK_MENU};
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift:
      return {api::VK_RMENU, api::VK_MENU};
    case XKB_KEY_space:
      return {api::VK_SPACE, 0};
    case XKB_KEY_Left:
      return {api::VK_LEFT, 0};
    case XKB_KEY_Up:
      return {api::VK_UP, 0};
    case XKB_KEY_Right:
      return {api::VK_RIGHT, 0};
    case XKB_KEY_Down:
      return {api::VK_DOWN, 0};
    // The keypad with Num Lock on and off.
    case XKB_KEY_KP_8:
    case XKB_KEY_KP_Up:
      return {api::VK_NUMPAD8, 0};
    case XKB_KEY_KP_6:
    case XKB_KEY_KP_Right:
      return {api::VK_NUMPAD6, 0};
    case XKB_KEY_KP_2:
    case XKB_KEY_KP_Down:
      return {api::VK_NUMPAD2, 0};
    case XKB_KEY_KP_4:
    case XKB_KEY_KP_Left:
      return {api::VK_NUMPAD4, 0};
    default:
      return {};
  }
}

VirtualKeys VirtualKeysOfKey(xkb_keymap* keymap, xkb_state* state, std::uint32_t code) {
  if (keymap == nullptr || state == nullptr) return {};
  const xkb_keycode_t key = code + 8;  // xkb keycodes are evdev codes + 8
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, key);
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms) != 1) continue;
    const VirtualKeys keys = VirtualKeysOf(syms[0]);
    if (keys.specific != 0) return keys;
  }
  return {};
}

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

}  // namespace lorvex::wayland
