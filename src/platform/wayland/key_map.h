// An evdev key to the virtual-key codes the core reads, through the keymap
// and the same keysym table as on X11.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

#include "platform/posix/keysym_keys.h"

namespace lorvex::wayland {

using VirtualKeys = keysyms::VirtualKeys;

// The keys of the evdev key `code` under the keymap: its level-1 keysym in
// the key's current layout, so that Shift or Num Lock does not turn an arrow
// into another key; level 2 where level 1 means nothing to the program (some
// layouts give the keypad's digits only there).
VirtualKeys VirtualKeysOfKey(xkb_keymap* keymap, xkb_state* state, std::uint32_t code);

}  // namespace lorvex::wayland
