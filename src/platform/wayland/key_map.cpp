#include "platform/wayland/key_map.h"

#include "platform/api.h"
#include "platform/posix/keysym_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace lorvex::wayland {

namespace {

// A letter on a layout without Latin letters (its keysyms lie beyond
// Latin-1), by its place.
VirtualKeys LetterByPlace(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t key) {
  const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, key);
  const char* place = xkb_keymap_key_get_name(keymap, key);
  if (keysym <= 0xFF || place == nullptr) return {};
  return {keysyms::LetterAtPlace(place), 0};
}

}  // namespace

VirtualKeys VirtualKeysOfKey(xkb_keymap* keymap, xkb_state* state, std::uint32_t code) {
  if (keymap == nullptr || state == nullptr) return {};
  const xkb_keycode_t key = code + 8;  // xkb keycodes are evdev codes + 8
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, key);
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms) != 1) continue;
    const VirtualKeys keys = keysyms::VirtualKeysOf(syms[0]);
    if (keys.specific != 0) return keys;
  }
  return LetterByPlace(keymap, state, key);
}

}  // namespace lorvex::wayland
