// The key table between ticks: a tap counts once, a held key in every tick,
// a key written back as up stays up until it is pressed (or repeats) again,
// and the focus leaving lifts everything.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/wayland/key_latches.h"

namespace {

namespace api = lorvex::api;
using lorvex::wayland::KeyLatches;
using lorvex::wayland::VirtualKeysOf;

bool Down(const KeyLatches& keys, int key) { return (keys.Seen(key) & api::kKeyDown) != 0; }

// Steps: "+code" press, "-code" release, "tick" a whole tick that reads
// `key` (its result is recorded), "up" the tick writes `key` back as up
// (as after a click), "leave" the focus leaves.
struct Script {
  const char* name;
  int key;
  std::vector<std::string> steps;
  std::vector<bool> seen;  // what each "tick" read
};

unsigned CodeOf(int key) {
  switch (key) {
    case api::VK_RIGHT:
      return KEY_RIGHT;
    case api::VK_SPACE:
      return KEY_SPACE;
    default:
      return 0;
  }
}

std::vector<bool> RunScript(const Script& script) {
  KeyLatches keys;
  std::vector<bool> seen;
  const unsigned code = CodeOf(script.key);
  const auto virtual_keys =
      VirtualKeysOf(script.key == api::VK_SPACE ? XKB_KEY_space : XKB_KEY_Right);
  for (const std::string& step : script.steps) {
    if (step == "+") {
      keys.Pressed(code, virtual_keys);
    } else if (step == "-") {
      keys.Released(code);
    } else if (step == "leave") {
      keys.Clear();
    } else if (step == "tick" || step == "up") {
      keys.TickStarts();
      seen.push_back(Down(keys, script.key));
      if (step == "up") {
        std::uint8_t state[api::kKeyboardStateSize] = {};
        for (int k = 0; k < api::kKeyboardStateSize; ++k) state[k] = keys.Seen(k);
        state[script.key] &= 0x7F;
        keys.Write(state);
      }
      keys.TickEnded();
    }
  }
  return seen;
}

TEST(WaylandKeyLatches, TapsHoldsWriteBacksAndFocusLoss) {
  const Script scripts[] = {
      {"a tap between ticks counts once",
       api::VK_RIGHT,
       {"tick", "+", "-", "tick", "tick"},
       {false, true, false}},
      {"two taps between ticks count once",
       api::VK_RIGHT,
       {"+", "-", "+", "-", "tick", "tick"},
       {true, false}},
      {"a held key acts every tick",
       api::VK_RIGHT,
       {"+", "tick", "tick", "tick", "-", "tick"},
       {true, true, true, false}},
      {"written up, a held key stays up",
       api::VK_SPACE,
       {"+", "up", "tick", "tick"},
       {true, false, false}},
      {"written up, a repeat brings it down",
       api::VK_SPACE,
       {"+", "up", "tick", "+", "tick"},
       {true, false, true}},
      {"written up, a new tap counts",
       api::VK_SPACE,
       {"+", "-", "up", "tick", "+", "-", "tick"},
       {true, false, true}},
      {"the focus leaving lifts a held key",
       api::VK_RIGHT,
       {"+", "tick", "leave", "tick"},
       {true, false}},
      {"the focus leaving drops a latched tap",
       api::VK_RIGHT,
       {"+", "-", "leave", "tick"},
       {false}},
      {"a release without its press changes nothing", api::VK_RIGHT, {"-", "tick"}, {false}},
  };
  for (const Script& script : scripts) EXPECT_EQ(RunScript(script), script.seen) << script.name;
}

TEST(WaylandKeyLatches, APressDuringATickCountsInTheNext) {
  KeyLatches keys;
  const auto right = VirtualKeysOf(XKB_KEY_Right);
  keys.TickStarts();
  EXPECT_FALSE(Down(keys, api::VK_RIGHT));
  keys.Pressed(KEY_RIGHT, right);  // while the tick runs (its DoEvents)
  keys.Released(KEY_RIGHT);
  keys.TickEnded();
  keys.TickStarts();
  EXPECT_TRUE(Down(keys, api::VK_RIGHT));
  keys.TickEnded();
  keys.TickStarts();
  EXPECT_FALSE(Down(keys, api::VK_RIGHT));
}

TEST(WaylandKeyLatches, TheSidelessKeyIsDownWhileEitherSideIs) {
  KeyLatches keys;
  keys.Pressed(KEY_LEFTSHIFT, VirtualKeysOf(XKB_KEY_Shift_L));
  keys.Pressed(KEY_RIGHTSHIFT, VirtualKeysOf(XKB_KEY_Shift_R));
  keys.Released(KEY_LEFTSHIFT);
  keys.TickStarts();
  keys.TickEnded();
  EXPECT_TRUE(Down(keys, api::VK_SHIFT));
  EXPECT_FALSE(Down(keys, api::VK_LSHIFT));
  EXPECT_TRUE(Down(keys, api::VK_RSHIFT));
  keys.Released(KEY_RIGHTSHIFT);
  keys.TickStarts();
  keys.TickEnded();
  EXPECT_FALSE(Down(keys, api::VK_SHIFT));
  EXPECT_FALSE(Down(keys, api::VK_RSHIFT));
}

}  // namespace
