#!/bin/bash
# The wlroots route end to end, by hand, on a headless sway or labwc (pixman,
# no GPU, no D-Bus session): the built lorvex-wayland on it, driven by
# wl_hand's virtual keyboard and pointer, judged by the desktop's own cursor
# sessions and screen copies. Run it where the compositor is installed (the
# Debian testing root: scripts/ of the test desktops):
#   run_check.sh sway|labwc LORVEX_WAYLAND WL_HAND [sway config line...]
# Prints one PASS or FAIL line per check; exit status 1 when any failed.
set -u
desktop=$1 program=$2 hand=$3
shift 3
for tool in "$desktop" python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing: install it (package $tool)"; exit 1; }
done
work=$(mktemp -d /tmp/lorvex-wlroots.XXXXXX)
export XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p -m 0700 "$XDG_RUNTIME_DIR" "$HOME/Pictures" "$work/app"
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY
failed=0
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT
check() {  # check NAME CONDITION-TEXT: PASS when the command after it succeeds
  local name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; failed=1; fi
}

case $desktop in
sway)
  {
    echo "xwayland disable"
    echo "output HEADLESS-1 bg #336699 solid_color"
    echo "output HEADLESS-2 bg #993366 solid_color"
    for line in "$@"; do echo "$line"; done
  } >"$work/sway.conf"
  sway -c "$work/sway.conf" >"$work/desktop.log" 2>&1 &
  ;;
labwc)
  mkdir -p "$HOME/.config/labwc"
  labwc >"$work/desktop.log" 2>&1 &
  ;;
esac
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && break; sleep 0.1; done
export WAYLAND_DISPLAY=wayland-1
if [ "$desktop" = sway ]; then
  export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
  swaymsg create_output >/dev/null
  swaymsg output HEADLESS-2 pos 1280 0 >/dev/null
  swaymsg output HEADLESS-1 pos 0 0 >/dev/null
  swaymsg focus output HEADLESS-1 >/dev/null
fi

coproc HAND { "$hand" 2>"$work/hand.log"; }
pids+=($HAND_PID)
ask() {  # ask COMMAND: the hand's answer in $answer
  echo "$*" >&"${HAND[1]}"
  IFS= read -r -t 20 answer <&"${HAND[0]}" || answer="(no answer)"
}
layout=$(ask layout; while [ "$answer" != end ] && [ "$answer" != "(no answer)" ]; do echo "$answer"; IFS= read -r -t 20 answer <&"${HAND[0]}" || answer=end; done)
echo "layout: $(echo $layout)"

cp "$program" "$work/app/lorvex-wayland"
(cd "$work/app" && exec ./lorvex-wayland >"$work/lorvex.out" 2>&1) &
lorvex=$!
pids+=($lorvex)
sleep 2
alive() { kill -0 "$lorvex" 2>/dev/null; }
check "lorvex runs without a D-Bus session" alive

# Waits up to 5 s for the pointer at X Y (the desktop's own word).
pointer_at() {
  for _ in $(seq 50); do
    ask pos
    [ "$answer" = "pos $1 $2" ] && return 0
    sleep 0.1
  done
  echo "  pointer at ${answer#pos }, wanted $1 $2" >&2
  return 1
}
key() { ask key "$1"; }
# The hand's own moves give sway's focus to what lies under the pointer, as a
# person's mouse would: the keys go back to Lorvex as a person would give them.
refocus() {
  [ "$desktop" = sway ] && swaymsg '[app_id="lorvex"] focus' >/dev/null
  sleep 0.3
}
focused() {  # sway: the focused window's name, for the failure's story
  [ "$desktop" = sway ] && swaymsg -t get_tree | python3 -c 'import json,sys
def walk(n):
    if n.get("focused"): print("  focus:", n.get("type"), n.get("name"), file=sys.stderr)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))'
  return 0
}
KEY_RIGHT=106 KEY_LEFT=105 KEY_UP=103 KEY_DOWN=108 KEY_SHIFT=42 KEY_SPACE=57 KEY_S=31 KEY_ESC=1

# Moves, exact to the pixel, Shift's 16, across the outputs' border.
moves_exact() {
  local ok=0
  ask move 700 300; pointer_at 700 300 || ok=1; refocus
  key $KEY_RIGHT; pointer_at 701 300 || ok=1
  key $KEY_DOWN; pointer_at 701 301 || ok=1
  ask down $KEY_SHIFT; key $KEY_LEFT; ask up $KEY_SHIFT; pointer_at 685 301 || ok=1
  key $KEY_UP; pointer_at 685 300 || ok=1
  return $ok
}
check "moves exact (1 and Shift 16)" moves_exact

if [ "$desktop" = sway ]; then
  across() {
    local ok=0
    ask move 1279 400; pointer_at 1279 400 || ok=1; refocus
    key $KEY_RIGHT; pointer_at 1280 400 || ok=1
    # Lorvex's own move took the keys to the other output's workspace
    # (focus follows the mouse); it asks them back.
    sleep 0.6; focused
    key $KEY_RIGHT; pointer_at 1281 400 || ok=1
    key $KEY_LEFT; pointer_at 1280 400 || ok=1
    sleep 0.6; focused
    key $KEY_LEFT; pointer_at 1279 400 || ok=1
    return $ok
  }
  check "moves across two outputs" across
fi

# A move by the mouse is never undone by the next tick.
mouse_stays() {
  ask move 900 500; sleep 1; pointer_at 900 500
}
check "the mouse's move stands" mouse_stays

# The picture: the snapshot (S) against the desktop's own pixels, block for block.
snapshot_matches() {  # X Y: pointer there, snapshot, compare
  local x=$1 y=$2 before
  ask move "$x" "$y"; pointer_at "$x" "$y" || return 1; refocus
  before=$(ls "$HOME/Pictures" | wc -l)
  key $KEY_S
  for _ in $(seq 50); do [ "$(ls "$HOME/Pictures" | wc -l)" -gt "$before" ] && break; sleep 0.1; done
  local png=$(ls -t "$HOME/Pictures"/*.png 2>/dev/null | head -1)
  [ -n "$png" ] || { echo "  no snapshot in $HOME/Pictures" >&2; return 1; }
  ask pixels $((x - 15)) $((y - 15)) 31 31
  python3 "$(dirname "$0")/compare_snapshot.py" "$png" 8 31 "$x" "$y" "$layout" "$answer"
}
if [ "$desktop" = sway ]; then
  check "picture block for block across two outputs" snapshot_matches 1280 300
  check "picture black beyond the desktop's edge" snapshot_matches 2555 5
else
  check "picture block for block" snapshot_matches 300 200
  check "picture black beyond the desktop's edge" snapshot_matches 3 5
fi

echo "--- lorvex output:"; cat "$work/lorvex.out"
refocus
key $KEY_ESC
for _ in $(seq 50); do alive || break; sleep 0.1; done
check "Esc ends lorvex" bash -c "! kill -0 $lorvex 2>/dev/null"
exit $failed
