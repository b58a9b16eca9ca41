#include "platform/wayland/key_map.h"

#include "platform/api.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>

namespace lorvex::wayland {

VirtualKeys VirtualKeysOf(xkb_keysym_t keysym) { return keysyms::VirtualKeysOf(keysym); }

namespace {

// On a layout without Latin letters (its keysyms lie beyond Latin-1) a letter
// key is known by its place, as Windows gives such keys the virtual-key code
// of their US place. XKB names the places: AD04 is the key of R on a US
// keyboard, whatever the layout prints on it.
VirtualKeys LetterByPlace(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t key) {
  const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, key);
  const char* place = xkb_keymap_key_get_name(keymap, key);
  if (keysym <= 0xFF || place == nullptr) return {};
  static constexpr struct {
    const char* name;
    int key;
  } kPlaces[] = {
      {"AB03", api::VK_C}, {"AC03", api::VK_D}, {"AD10", api::VK_P}, {"AD04", api::VK_R}};
  for (const auto& p : kPlaces) {
    if (std::strcmp(p.name, place) == 0) return {p.key, 0};
  }
  return {};
}

}  // namespace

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
  return LetterByPlace(keymap, state, key);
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
