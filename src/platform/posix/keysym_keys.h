// Keysyms to the virtual-key codes the core reads, for both Linux backends:
// X11's keysyms and xkbcommon's are the same numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace lorvex::keysyms {

struct VirtualKeys {
  int specific = 0;  // 0: a key the program does not use
  int generic = 0;   // the side-less key of a left/right pair, 0 when none
};

VirtualKeys VirtualKeysOf(std::uint32_t keysym);

// On a layout without Latin letters a letter key is known by its place, as
// Windows gives such keys the virtual-key code of their US place. XKB names
// the places: AD04 is the key of R on a US keyboard, whatever the layout
// prints on it; the bracket, minus and equals keys likewise. 0 for a place
// that holds none of the program's keys.
int LetterAtPlace(std::string_view place);

}  // namespace lorvex::keysyms
