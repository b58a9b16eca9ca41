// Keysyms to the virtual-key codes the core reads, for both Linux backends:
// X11's keysyms and xkbcommon's are the same numbers.
#pragma once

#include <cstdint>

namespace lorvex::keysyms {

struct VirtualKeys {
  int specific = 0;  // 0: a key the program does not use
  int generic = 0;   // the side-less key of a left/right pair, 0 when none
};

VirtualKeys VirtualKeysOf(std::uint32_t keysym);

}  // namespace lorvex::keysyms
