#include "platform/wayland/keyboard.h"

#include "platform/api.h"
#include "platform/posix/key_latches.h"

#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/connection.h"
#include "platform/wayland/focus.h"
#include "platform/wayland/key_map.h"
#include "platform/wayland/native_form.h"

namespace lorvex::wayland {
namespace {

using posix::Keys;

wl_keyboard* keyboard = nullptr;
xkb_context* context = nullptr;
xkb_keymap* keymap = nullptr;
xkb_state* state = nullptr;
std::uint32_t last_press_serial = 0;
bool focused = false;

int repeat_fd = -1;
std::int32_t repeat_rate = 25, repeat_delay = 600;  // until the compositor says
std::uint32_t repeating = 0;                        // the evdev code, 0 when none

constexpr std::uint32_t kEvdevOffset = 8;  // xkb keycodes are evdev codes + 8

void ArmRepeat(std::uint32_t code) {
  if (repeat_fd < 0) return;
  itimerspec spec{};
  if (code != 0 && repeat_rate > 0) {
    const long interval_ns = 1000000000L / repeat_rate;
    spec.it_value.tv_sec = repeat_delay / 1000;
    spec.it_value.tv_nsec = (repeat_delay % 1000) * 1000000L;
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    spec.it_interval.tv_sec = interval_ns / 1000000000L;
    spec.it_interval.tv_nsec = interval_ns % 1000000000L;
  }
  repeating = spec.it_value.tv_nsec != 0 || spec.it_value.tv_sec != 0 ? code : 0;
  timerfd_settime(repeat_fd, 0, &spec, nullptr);
}

VirtualKeys KeysOf(std::uint32_t code) { return VirtualKeysOfKey(keymap, state, code); }

void Keymap(void*, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  if (context == nullptr) context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* fresh =
      xkb_keymap_new_from_string(context, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (fresh == nullptr) return;
  if (state != nullptr) xkb_state_unref(state);
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  keymap = fresh;
  state = xkb_state_new(keymap);
}

void Enter(void*, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array*) {
  // Keys already down when the focus came are not ours: they stay up.
  focused = IsOurSurface(surface);
  if (focused) FocusCame(serial);
}

void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
  focused = false;
  ArmRepeat(0);
  Keys().Clear();
  FocusLeft();
}

void Key(void*, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t code,
         std::uint32_t key_state) {
  if (!focused) return;
  if (key_state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    last_press_serial = serial;
    Keys().Pressed(code, KeysOf(code));
    const bool repeats =
        keymap != nullptr && xkb_keymap_key_repeats(keymap, code + kEvdevOffset) != 0;
    ArmRepeat(repeats ? code : 0);
  } else {
    Keys().Released(code);
    if (code == repeating) ArmRepeat(0);
  }
}

void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
               std::uint32_t locked, std::uint32_t group) {
  if (state != nullptr) xkb_state_update_mask(state, depressed, latched, locked, 0, 0, group);
}

void RepeatInfo(void*, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  repeat_rate = rate;
  repeat_delay = delay;
}

const wl_keyboard_listener kKeyboardListener = {Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};

void Capabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
  // The wlroots route asks for the seat's pointer once it has one.
  W().seat_capabilities = capabilities;
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && keyboard == nullptr) {
    keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard, &kKeyboardListener, nullptr);
  } else if (!has_keyboard && keyboard != nullptr) {
    wl_keyboard_release(keyboard);
    keyboard = nullptr;
    Leave(nullptr, nullptr, 0, nullptr);
  }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {Capabilities, SeatName};

}  // namespace

void WatchSeat(wl_seat* seat) {
  if (repeat_fd < 0) repeat_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  wl_seat_add_listener(seat, &kSeatListener, nullptr);
}

int KeyRepeatFd() { return repeat_fd; }

void KeyRepeatExpired() {
  std::uint64_t expirations = 0;
  if (read(repeat_fd, &expirations, sizeof expirations) <= 0 || repeating == 0 || !focused) return;
  // One repeat however many expired: the key is down, as one press says.
  Keys().Pressed(repeating, KeysOf(repeating));
}

bool KeyboardFocused() { return focused; }

std::uint32_t LastKeyPressSerial() { return last_press_serial; }

}  // namespace lorvex::wayland

namespace lorvex::api {

using posix::Keys;

std::int32_t GetKeyboardState(std::uint8_t* pbKeyState) {
  for (int key = 0; key < kKeyboardStateSize; ++key) pbKeyState[key] = Keys().Seen(key);
  return 1;
}

std::int32_t SetKeyboardState(const std::uint8_t* lppbKeyState) {
  Keys().Write(lppbKeyState);
  return 1;
}

std::int16_t GetKeyState(std::int32_t nVirtKey) { return Keys().KeyState(nVirtKey); }

}  // namespace lorvex::api
