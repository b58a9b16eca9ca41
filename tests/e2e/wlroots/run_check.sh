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
# Whether the desktop gives the keys back to a window that asks with a token:
# labwc as shipped, sway with `focus_on_window_activation focus`.
activation=yes
if [ "$desktop" = sway ] && ! printf '%s\n' "$@" | grep -qx "focus_on_window_activation focus"; then
  activation=no
fi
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
# sway names its socket wayland-1, labwc wayland-0.
for _ in $(seq 100); do
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? 2>/dev/null | head -1)
  [ -n "$socket" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  sleep 0.1
done
export WAYLAND_DISPLAY=$socket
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
layout_now() {
  ask layout
  while [ "$answer" != end ] && [ "$answer" != "(no answer)" ]; do
    echo "$answer"
    IFS= read -r -t 20 answer <&"${HAND[0]}" || answer=end
  done
}
layout=$(layout_now)
echo "layout: $(echo $layout)"

# Another program's window under the pointer's spot (100, 600), for the
# clicks: it logs the buttons it gets and its keyboard focus.
pattern=$(dirname "$hand")/../wayland/wl_pattern_client
if [ "$desktop" = labwc ]; then
  "$pattern" 0 0 >"$work/pattern.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q READY "$work/pattern.log" && break; sleep 0.1; done
  grep -q READY "$work/pattern.log" || echo "FAIL the other window did not start: $(cat "$work/pattern.log")"
fi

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
KEY_P=25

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

if [ "$desktop" = sway ] && [ $activation = yes ]; then
  across() {
    local ok=0
    ask move 1279 400; pointer_at 1279 400 || ok=1; refocus
    key $KEY_RIGHT; pointer_at 1280 400 || ok=1
    # Lorvex's own move took the keys to the other output's workspace
    # (focus follows the mouse); it asks them back.
    # On an empty workspace of the other output, every move gives sway's
    # focus to it again: a key waits for the keys' return.
    sleep 0.8; focused
    key $KEY_RIGHT; pointer_at 1281 400 || ok=1
    sleep 0.8
    key $KEY_LEFT; pointer_at 1280 400 || ok=1
    sleep 0.8; focused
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

# The picture: the snapshot (S) against the desktop's own pixels, block for
# block. Lorvex's own key brings the pointer there (on sway, crossing to
# another output, the keys come back to it by activation).
snapshot_matches() {  # X Y [fromhere]: pointer there (by Lorvex's Down key), snapshot, compare
  local x=$1 y=$2 before
  [ $# -gt 2 ] || {
  ask move "$x" $((y - 1)); pointer_at "$x" $((y - 1)) || return 1; refocus
  key $KEY_DOWN; pointer_at "$x" "$y" || return 1; sleep 0.8
  }
  before=$(ls "$HOME/Pictures" | wc -l)
  key $KEY_S
  for _ in $(seq 50); do [ "$(ls "$HOME/Pictures" | wc -l)" -gt "$before" ] && break; sleep 0.1; done
  local png=$(ls -t "$HOME/Pictures"/*.png 2>/dev/null | head -1)
  [ -n "$png" ] || { echo "  no snapshot in $HOME/Pictures" >&2; return 1; }
  ask pixels $((x - 15)) $((y - 15)) 31 31
  python3 "$(dirname "$0")/compare_snapshot.py" "$png" 8 31 "$x" "$y" "$layout" "$answer"
}
if [ "$desktop" = sway ] && [ $activation = yes ]; then
  # Lorvex's own Right key takes the pointer across.
  across_snapshot() {
    ask move 1279 300; pointer_at 1279 300 || return 1; refocus
    key $KEY_RIGHT; pointer_at 1280 300 || return 1; sleep 0.8
    snapshot_matches 1280 300 fromhere
  }
  check "picture block for block across two outputs" across_snapshot
fi
check "picture black beyond the desktop's edge" snapshot_matches 3 5
[ "$desktop" = labwc ] && check "picture block for block" snapshot_matches 301 201

# A monitor plugged in below the first while Lorvex runs, then unplugged:
# the keys reach it, the picture comes from it, and once it is gone the
# pointer stays on what is left.
if [ "$desktop" = sway ] && [ $activation = yes ]; then
  plugged() {
    local ok=0
    swaymsg create_output >/dev/null
    local third=$(swaymsg -t get_outputs | python3 -c 'import json,sys; print(sorted(o["name"] for o in json.load(sys.stdin))[-1])')
    swaymsg output "$third" pos 0 720 >/dev/null; sleep 0.5
    echo "  plugged $third at 0 720" >&2
    snapshot_matches 100 720 || ok=1
    swaymsg output "$third" unplug >/dev/null; sleep 0.5
    ask move 100 718; pointer_at 100 718 || ok=1; refocus
    key $KEY_DOWN; pointer_at 100 719 || ok=1
    # Below it now lies the gap beside the taller second output.
    key $KEY_DOWN; sleep 0.5; pointer_at 100 719 || ok=1
    return $ok
  }
  check "a monitor plugged in and unplugged while it runs" plugged
fi

# The clipboard: P puts the position there as text, S the picture as image/png.
clipboard() {
  local ok=0 text
  ask move 301 200; pointer_at 301 200 || return 1; refocus
  key $KEY_LEFT; pointer_at 300 200 || return 1
  key $KEY_P; sleep 0.5
  text=$(timeout 5 wl-paste --no-newline 2>&1)
  case $text in *300*200*) ;; *) echo "  the clipboard holds \"$text\"" >&2; ok=1 ;; esac
  key $KEY_S; sleep 0.8
  timeout 5 wl-paste --list-types | grep -qx image/png || { echo "  no image/png on the clipboard: $(timeout 5 wl-paste --list-types | tr '\n' ' ')" >&2; ok=1; }
  return $ok
}
check "clipboard: P's text and S's image/png" clipboard

# A click (Space) at the pointer into another window (labwc) or the bare
# desktop (sway), then the keys: back with Lorvex where the desktop honours
# the activation token, the caption's hint where it does not.
click_then_keys() {  # EXPECT: back | hint
  local ok=0
  ask move 101 600; pointer_at 101 600 || return 1; refocus
  key $KEY_LEFT; pointer_at 100 600 || return 1
  key $KEY_SPACE; sleep 1.5
  if [ "$desktop" = labwc ]; then
    grep -Eq "BUTTON 272 1 100\.[0-9]+ 600\.[0-9]+" "$work/pattern.log" ||
      { echo "  the window got no click at (100, 600): $(grep BUTTON "$work/pattern.log" | tail -2 | tr '\n' ' ')" >&2; ok=1; }
  fi
  key $KEY_RIGHT
  if [ "$1" = back ]; then
    pointer_at 101 600 || { echo "  the keys did not come back after the click" >&2; ok=1; }
  else
    sleep 1
    ask pos
    [ "$answer" = "pos 100 600" ] || { echo "  a key moved the pointer: $answer" >&2; ok=1; }
    swaymsg -t get_tree | grep -q '"name": "Lorvex.*click here for the keys' ||
      { echo "  the caption shows no hint" >&2; ok=1; }
  fi
  return $ok
}
if [ "$desktop" = labwc ]; then
  check "click at the pointer, then the keys stay with Lorvex" click_then_keys back
elif [ $activation = yes ]; then
  check "click, then the keys come back (focus_on_window_activation focus)" click_then_keys back
else
  check "click, then the caption's hint (sway's default configuration)" click_then_keys hint
fi

# sway floats the fixed-size window with its own title bar, the caption in it.
if [ "$desktop" = sway ]; then
  floating() {
    swaymsg -t get_tree | python3 -c 'import json,sys
def walk(n):
    if n.get("app_id") == "lorvex":
        ok = n.get("type") == "floating_con" and n.get("border") == "normal" and n.get("name", "").startswith("Lorvex")
        print("  %s %s border %s, \"%s\"" % (n.get("type"), n.get("rect"), n.get("border"), n.get("name")), file=sys.stderr)
        sys.exit(0 if ok else 1)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin)); sys.exit(1)'
  }
  check "the window floats, with sway's title bar and the caption" floating
fi

echo "--- lorvex output:"; cat "$work/lorvex.out"
refocus
key $KEY_ESC
for _ in $(seq 50); do alive || break; sleep 0.1; done
check "Esc ends lorvex" bash -c "! kill -0 $lorvex 2>/dev/null"
exit $failed
