// The Linux backends' key table between ticks: a tap counts once, a held key
// in every tick, a key written back as up stays up until it is pressed (or
// repeats) again, and the focus leaving lifts everything. Key codes are X11
// keycodes here; Wayland's evdev codes go through the same table.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/api.h"
#include "platform/posix/key_latches.h"

namespace {

namespace api = lorvex::api;
using lorvex::keysyms::VirtualKeysOf;
using lorvex::posix::KeyLatches;

// X11 keycodes of a US keyboard under evdev.
constexpr unsigned KEY_SPACE = 65, KEY_RIGHT = 114, KEY_LEFTSHIFT = 50, KEY_RIGHTSHIFT = 62;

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
  const auto virtual_keys = VirtualKeysOf(script.key == api::VK_SPACE ? XK_space : XK_Right);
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

TEST(KeyLatches, TapsHoldsWriteBacksAndFocusLoss) {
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

TEST(KeyLatches, APressDuringATickCountsInTheNext) {
  KeyLatches keys;
  const auto right = VirtualKeysOf(XK_Right);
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

// Shift down, a tick, then Right tapped and Shift let go before the next
// tick: that tick sees Right with Shift (sixteen pixels, not one), once.
// Right held when Shift is tapped gains nothing, nor a held Right from a
// later tap of another key.
TEST(KeyLatches, ShiftHeldAtAPressGoesWithItIntoItsTick) {
  KeyLatches keys;
  const auto shift = VirtualKeysOf(XK_Shift_L);
  const auto right = VirtualKeysOf(XK_Right);
  auto tick = [&] {
    keys.TickStarts();
    const std::pair<bool, bool> seen{Down(keys, api::VK_RIGHT), Down(keys, api::VK_SHIFT)};
    keys.TickEnded();
    return seen;
  };
  keys.Pressed(KEY_LEFTSHIFT, shift);
  EXPECT_EQ(tick(), std::make_pair(false, true));
  keys.Pressed(KEY_RIGHT, right);
  keys.Released(KEY_RIGHT);
  keys.Released(KEY_LEFTSHIFT);
  EXPECT_EQ(tick(), std::make_pair(true, true));
  EXPECT_EQ(tick(), std::make_pair(false, false));

  keys.Pressed(KEY_RIGHT, right);
  EXPECT_EQ(tick(), std::make_pair(true, false));
  keys.Released(KEY_RIGHT);
  keys.Pressed(KEY_LEFTSHIFT, shift);
  keys.Released(KEY_LEFTSHIFT);
  EXPECT_EQ(tick(), std::make_pair(false, true));
  EXPECT_EQ(tick(), std::make_pair(false, false));
}

TEST(KeyLatches, TheSidelessKeyIsDownWhileEitherSideIs) {
  KeyLatches keys;
  keys.Pressed(KEY_LEFTSHIFT, VirtualKeysOf(XK_Shift_L));
  keys.Pressed(KEY_RIGHTSHIFT, VirtualKeysOf(XK_Shift_R));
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

TEST(KeyLatches, GetKeyStateReadsAsOnWindows) {
  KeyLatches keys;
  EXPECT_EQ(keys.KeyState(api::VK_SPACE), 0);
  keys.Pressed(KEY_SPACE, VirtualKeysOf(XK_space));
  EXPECT_EQ(static_cast<std::uint16_t>(keys.KeyState(api::VK_SPACE)), 0xFF81);  // down, toggled
  keys.Released(KEY_SPACE);
  keys.TickStarts();
  keys.TickEnded();
  EXPECT_EQ(keys.KeyState(api::VK_SPACE), 1);
  EXPECT_EQ(keys.KeyState(-1), 0);
  EXPECT_EQ(keys.KeyState(api::kKeyboardStateSize), 0);
}

TEST(KeyLatches, LettersByTheirPlace) {
  const struct {
    const char* place;
    int key;
  } places[] = {{"AB03", api::VK_C},
                {"AC03", api::VK_D},
                {"AD10", api::VK_P},
                {"AD04", api::VK_R},
                {"AC05", api::VK_G},
                {"AC02", api::VK_S},
                {"AB07", api::VK_M},
                {"AD02", api::VK_W},
                {"AD11", api::VK_OEM_4},
                {"AD12", api::VK_OEM_6},
                {"AE11", api::VK_OEM_MINUS},
                {"AE12", api::VK_OEM_PLUS},
                {"AD0", 0},
                {"AD045", 0},
                {"AE01", 0},
                {"", 0}};
  for (const auto& p : places) EXPECT_EQ(lorvex::keysyms::LetterAtPlace(p.place), p.key) << p.place;
}

}  // namespace
