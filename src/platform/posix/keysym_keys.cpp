/*
 * Turns a keysym into the program's virtual-key pair, and an XKB key place name into the virtual
 * key of its US letter or punctuation key, for layouts whose letter keys give no Latin keysym.
 * Both work from fixed tables, so they keep no state and may be called in any order.
 */
#include "platform/posix/keysym_keys.h"

#include <X11/keysym.h>

#include "platform/api.h"

namespace lorvex::keysyms {

VirtualKeys VirtualKeysOf(std::uint32_t keysym) {
  switch (keysym) {
    case XK_Escape:
      return {api::VK_ESCAPE, 0};
    // Each side of a Shift, Control or Alt pair gives its own side's key as `specific` and the
    // shared side-less key as `generic`. Every other key gives 0 as `generic`.
    case XK_Shift_L:
      return {api::VK_LSHIFT, api::VK_SHIFT};
    case XK_Shift_R:
      return {api::VK_RSHIFT, api::VK_SHIFT};
    case XK_Control_L:
      return {api::VK_LCONTROL, api::VK_CONTROL};
    case XK_Control_R:
      return {api::VK_RCONTROL, api::VK_CONTROL};
    case XK_Alt_L:
    case XK_Meta_L:
      return {api::VK_LMENU, api::VK_MENU};
    case XK_Alt_R:
    case XK_Meta_R:
    // A key mapped to ISO_Level3_Shift counts as the right Alt, so it lifts the same pair as
    // XK_Alt_R.
    case XK_ISO_Level3_Shift:
      return {api::VK_RMENU, api::VK_MENU};
    case XK_space:
      return {api::VK_SPACE, 0};
    case XK_Left:
      return {api::VK_LEFT, 0};
    case XK_Up:
      return {api::VK_UP, 0};
    case XK_Right:
      return {api::VK_RIGHT, 0};
    case XK_Down:
      return {api::VK_DOWN, 0};
    // The keypad with Num Lock on and off.
    case XK_KP_8:
    case XK_KP_Up:
      return {api::VK_NUMPAD8, 0};
    case XK_KP_6:
    case XK_KP_Right:
      return {api::VK_NUMPAD6, 0};
    case XK_KP_2:
    case XK_KP_Down:
      return {api::VK_NUMPAD2, 0};
    case XK_KP_4:
    case XK_KP_Left:
      return {api::VK_NUMPAD4, 0};
    // Letters whichever their case: Shift does not change the key.
    case XK_c:
    case XK_C:
      return {api::VK_C, 0};
    case XK_d:
    case XK_D:
      return {api::VK_D, 0};
    case XK_p:
    case XK_P:
      return {api::VK_P, 0};
    case XK_r:
    case XK_R:
      return {api::VK_R, 0};
    case XK_g:
    case XK_G:
      return {api::VK_G, 0};
    case XK_s:
    case XK_S:
      return {api::VK_S, 0};
    case XK_m:
    case XK_M:
      return {api::VK_M, 0};
    case XK_w:
    case XK_W:
      return {api::VK_W, 0};
    // The punctuation keys by their place: Shift does not change the key.
    case XK_equal:
    case XK_plus:
      return {api::VK_OEM_PLUS, 0};
    case XK_minus:
    case XK_underscore:
      return {api::VK_OEM_MINUS, 0};
    case XK_bracketleft:
    case XK_braceleft:
      return {api::VK_OEM_4, 0};
    case XK_bracketright:
    case XK_braceright:
      return {api::VK_OEM_6, 0};
    case XK_KP_Add:
      return {api::VK_ADD, 0};
    case XK_KP_Subtract:
      return {api::VK_SUBTRACT, 0};
    // Any keysym not listed gives {0, 0}, which marks a key the program does not use.
    default:
      return {};
  }
}

// A plain search of twelve fixed pairs. For example, "AD04" finds VK_R, while "AD05" or an empty
// view finds nothing and gives 0.
int LetterAtPlace(std::string_view place) {
  static constexpr struct {
    std::string_view name;
    int key;
  } kPlaces[] = {{"AB03", api::VK_C},     {"AC03", api::VK_D},         {"AD10", api::VK_P},
                 {"AD04", api::VK_R},     {"AC05", api::VK_G},         {"AC02", api::VK_S},
                 {"AB07", api::VK_M},     {"AD02", api::VK_W},         {"AD11", api::VK_OEM_4},
                 {"AD12", api::VK_OEM_6}, {"AE11", api::VK_OEM_MINUS}, {"AE12", api::VK_OEM_PLUS}};
  for (const auto& p : kPlaces) {
    // The match is exact and case-sensitive, so "ad04" does not match "AD04".
    if (p.name == place) return p.key;
  }
  return 0;
}

}  // namespace lorvex::keysyms
