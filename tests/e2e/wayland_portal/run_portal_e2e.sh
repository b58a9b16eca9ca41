#!/bin/sh
# The portal session end to end: for each case a fresh headless GNOME session
# (its own D-Bus bus, runtime folder and home), the probe, and the harness
# answering the desktop's dialog; the session's whole process group is ended
# afterwards (the bus starts the portals, which would outlive it otherwise).
# Usage: run_portal_e2e.sh BUILD_DIR
BIN=$(cd "$1" && pwd); HERE=$(cd "$(dirname "$0")" && pwd)
missing=""
for t in mutter pipewire wireplumber dbus-run-session gdbus /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gnome; do
  command -v "$t" >/dev/null 2>&1 || [ -x "$t" ] || missing="$missing $t"
done
if [ -n "$missing" ]; then
  echo "FAIL missing:$missing; install: apt-get install mutter pipewire wireplumber dbus-daemon dbus-bin libglib2.0-bin xdg-desktop-portal xdg-desktop-portal-gnome (scripts/install-deps test)"
  exit 1
fi
rc=0
run_case() {  # CASE ANSWER MONITORS MONITOR-COUNT
  T=$(mktemp -d /tmp/lorvex-portal.XXXXXX)
  export XDG_RUNTIME_DIR=$T/run HOME=$T/home XDG_STATE_HOME=$T/home/.local/state
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"; chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY
  MONITORS=$3 setsid dbus-run-session -- sh "$HERE/session-inner.sh" >"$T/session.log" 2>&1 & SP=$!
  i=0; while [ ! -f "$XDG_RUNTIME_DIR/session-ready" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
  if [ ! -f "$XDG_RUNTIME_DIR/session-ready" ]; then
    echo "FAIL $1: the headless GNOME session did not start"; cat "$XDG_RUNTIME_DIR/compositor.log"; rc=1
  else
    . "$XDG_RUNTIME_DIR/session-env"; export DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=wayland-0
    if [ "$1" = removed ]; then  # a second monitor of the harness's own, to unplug later
      "$BIN/wayland_mutter_answer" monitor >"$T/monitor.log" 2>&1 & MP=$!
      i=0; until grep -q MONITOR "$T/monitor.log" || [ $i -gt 200 ]; do sleep 0.05; i=$((i+1)); done
    fi
    (cd "$T" && ANSWER_MONITORS=$4 exec "$BIN/wayland_mutter_answer" "$2" "$T/dialog.ppm" >"$T/answer.log") &
    timeout 120 "$BIN/wayland_portal_probe" "$BIN/wayland_portal_testwin" "$1" >"$T/probe.log" 2>&1 & PP=$!
    if [ "$1" = removed ]; then
      i=0; until grep -q WATCHING "$T/probe.log" || [ $i -gt 1200 ]; do sleep 0.05; i=$((i+1)); done
      kill $MP
    fi
    wait $PP || { echo "FAIL $1: probe exit status $?"; rc=1; }
    grep -v WATCHING "$T/probe.log"
    i=0; until grep -q ANSWERED "$T/answer.log" || [ $i -gt 100 ]; do sleep 0.05; i=$((i+1)); done
    grep -q ANSWERED "$T/answer.log" || { echo "FAIL $1: the dialog was not answered"; rc=1; }
  fi
  kill -TERM -$SP 2>/dev/null; sleep 0.5; kill -KILL -$SP 2>/dev/null
  [ $rc = 0 ] && rm -rf "$T" || echo "INFO kept $T"
}
# No portal on the bus at all, and a portal whose desktop backend offers no
# remote desktop (it cannot start without a compositor): both end at once.
refused_case() {  # CASE TEXT [bus config]
  T=$(mktemp -d /tmp/lorvex-portal.XXXXXX); mkdir -p "$T/services"
  cat >"$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=$T</listen><servicedir>$T/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
  config=""; [ "$1" = noportal ] && config="--config-file=$T/bus.conf"
  (export XDG_RUNTIME_DIR=$T HOME=$T XDG_CURRENT_DESKTOP=none; unset DISPLAY WAYLAND_DISPLAY
   exec setsid dbus-run-session $config -- timeout 60 "$BIN/wayland_portal_probe" --refused "$2") \
    >"$T/probe.log" 2>&1 & PP=$!
  wait $PP || { echo "FAIL $1: probe exit status $?"; rc=1; }
  grep -E "^(PASS|FAIL|INFO)" "$T/probe.log"
  kill -TERM -$PP 2>/dev/null; sleep 0.3; kill -KILL -$PP 2>/dev/null
  [ $rc = 0 ] && rm -rf "$T" || echo "INFO kept $T"
}
refused_case noportal xdg-desktop-portal
refused_case nointerface "X11 build"
run_case share share 1024x768 1
run_case two share "1024x768 800x600" 2
run_case removed share 1024x768 2
run_case cancel cancel 1024x768 1
exit $rc
