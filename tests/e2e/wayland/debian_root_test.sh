#!/usr/bin/env bash
# What scripts/debian-root promises of a run: what it writes stays out of the
# kept root, and when it ends, also killed, none of its processes and none of
# its mounts is left.
#
#   debian_root_test.sh <source dir> <release>
set -euo pipefail
source=$(realpath "$1")
release=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the Debian $release root needs root (chroot, mounts): run this as root, as CI does"
case $release in
trixie) root=${LORVEX_TRIXIE_ROOT:-/var/tmp/lorvex-trixie} ;;
testing) root=${LORVEX_TESTING_ROOT:-/var/tmp/lorvex-testing} ;;
*) fail "no Debian root $release: trixie or testing" ;;
esac
# A sleep of a length no other process has, to find the run's processes by.
marker="sleep $((6000000 + $$))"
mounts() { awk -v r="$root" 'index($2, r "/") == 1 || $2 == r ".mnt"' /proc/self/mounts | wc -l; }
left() { pgrep -fx "$marker" | wc -l; }

# A run that writes into the root and leaves a process behind it.
"$source/scripts/debian-root" "$release" run -- sh -c "touch /lorvex-root-test; $marker & true" ||
  fail "debian-root $release run failed"
[ ! -e "$root/lorvex-root-test" ] || fail "a run's file reached the kept root"
[ "$(left)" -eq 0 ] || fail "a process of the run outlived it"
[ "$(mounts)" -eq 0 ] || fail "mounts of the run are left: $(grep "$root" /proc/self/mounts)"

# Runs stopped while they work, by TERM and by KILL.
for signal in TERM KILL; do
  "$source/scripts/debian-root" "$release" run -- sh -c "$marker & $marker" &
  run=$!
  for _ in $(seq 300); do [ "$(left)" -ge 2 ] && break; sleep 0.1; done
  [ "$(left)" -ge 2 ] || fail "the run did not start its processes"
  kill "-$signal" "$run"
  wait "$run" 2>/dev/null || true
  for _ in $(seq 50); do [ "$(left)" -eq 0 ] && break; sleep 0.1; done
  [ "$(left)" -eq 0 ] || fail "after $signal, processes of the run are left: $(pgrep -afx "$marker")"
  [ "$(mounts)" -eq 0 ] || fail "after $signal, mounts of the run are left: $(grep "$root" /proc/self/mounts)"
done
echo "a run changes nothing in $root and leaves no process or mount, also when stopped"
