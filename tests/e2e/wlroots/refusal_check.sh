#!/bin/bash
# A wlroots desktop too old for the route (Debian 12's sway 1.7: no cursor
# sessions) and no D-Bus session: the built lorvex-wayland ends at once with
# status 1 and a report that names what the desktop lacks and where Lorvex
# runs; LORVEX_WAYLAND_ROUTE=wlroots says the same, an unknown route is named.
#   refusal_check.sh LORVEX_WAYLAND     (as root it runs sway as nobody:
#                                        sway refuses to run as root)
set -u
program=$1
command -v sway >/dev/null || { echo "FAIL: sway is missing: run scripts/install-deps test (package sway)"; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
  work=$(mktemp -d /tmp/lorvex-refusal.XXXXXX)
  cp "$program" "$work/lorvex-wayland"
  chown -R 65534:65534 "$work"
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$0" "$work/lorvex-wayland"
fi
work=$(dirname "$program")
export XDG_RUNTIME_DIR=$work/run HOME=$work WLR_BACKENDS=headless WLR_RENDERER=pixman
export WLR_LIBINPUT_NO_DEVICES=1
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY
printf 'xwayland disable\n' >"$work/sway.conf"
sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway=$!
trap 'kill $sway 2>/dev/null' EXIT
for _ in $(seq 100); do
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? 2>/dev/null | head -1)
  [ -n "$socket" ] && break
  sleep 0.1
done
[ -n "$socket" ] || { echo "FAIL: sway did not start: $(tail -3 "$work/sway.log")"; exit 1; }
export WAYLAND_DISPLAY=$socket
failed=0
refused() {  # NAME ROUTE TEXT...: status 1 and each TEXT in the report
  local name=$1 route=$2 output status
  shift 2
  output=$(cd "$work" && LORVEX_WAYLAND_ROUTE=$route timeout 30 ./lorvex-wayland 2>&1)
  status=$?
  local ok=0
  [ $status -eq 1 ] || ok=1
  for text in "$@"; do case $output in *"$text"*) ;; *) ok=1 ;; esac; done
  if [ $ok -eq 0 ]; then echo "PASS $name"; else echo "FAIL $name (status $status): $output"; failed=1; fi
}
echo "$(sway --version)"
refused "refused on sway 1.7 without D-Bus" "" "lacks" "ext_image_copy_capture_manager_v1" \
  "ext_output_image_capture_source_manager_v1" "no D-Bus session bus" "sway 1.12 and labwc 0.20" \
  "run-time error 68"
refused "LORVEX_WAYLAND_ROUTE=wlroots refused there" wlroots "asks for the wlroots route" \
  "ext_image_copy_capture_manager_v1"
refused "an unknown route named" bogus '"bogus"' "wlroots or portal"
exit $failed
