#!/bin/sh
# Runs inside dbus-run-session: PipeWire, WirePlumber and headless mutter on
# the monitors in $MONITORS (default one of 1024x768); the portals are started
# by the bus on demand. Writes READY to $XDG_RUNTIME_DIR/session-ready once
# mutter serves its D-Bus interfaces, then waits.
R=$XDG_RUNTIME_DIR
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
pipewire >"$R/pipewire.log" 2>&1 &
# WirePlumber started before PipeWire's socket exists gives up ("Failed to
# connect to PipeWire"), and then no stream is ever linked.
i=0; while [ ! -S "$R/pipewire-0" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done
wireplumber >"$R/wireplumber.log" 2>&1 &
set --
for m in ${MONITORS:-1024x768}; do set -- "$@" --virtual-monitor "$m"; done
mutter --headless --wayland --no-x11 "$@" --wayland-display wayland-0 >"$R/compositor.log" 2>&1 &
i=0; while [ ! -S "$R/wayland-0" ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i+1)); done
export WAYLAND_DISPLAY=wayland-0
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE HOME XDG_STATE_HOME 2>/dev/null
i=0; until gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner org.gnome.Mutter.ScreenCast 2>/dev/null | grep -q true; do
  sleep 0.05; i=$((i+1)); [ $i -gt 400 ] && break; done
echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" > "$R/session-env"
echo READY > "$R/session-ready"
wait
