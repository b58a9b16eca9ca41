// Keysyms to the virtual-key codes the core reads, the same table as on X11.
#pragma once

#include <xkbcommon/xkbcommon.h>

namespace lorvex::wayland {

struct VirtualKeys {
  int specific = 0;  // 0: a key the program does not use
  int generic = 0;   // the side-less key of a left/right pair, 0 when none
};

VirtualKeys VirtualKeysOf(xkb_keysym_t keysym);

// For a left/right key, the other side's code; 0 for any other key.
int OtherSide(int specific);

}  // namespace lorvex::wayland
