#!/usr/bin/env bash
# The Wayland end-to-end suite against the package as a user of a newer
# desktop gets it: the .deb of this build installed with apt in a Debian root
# (scripts/debian-root: trixie has GNOME 48, testing GNOME 50), and the suite
# run there against the installed /usr/bin/lorvex on that release's GNOME
# session. The root is left as it was: the install lives in the run's
# overlay and goes with it.
#
#   installed_test.sh <release> <build dir> <source dir> <suite executable> [gtest args]
#
# LORVEX_E2E_DESKTOP names the root's desktop the suite runs on (gnome when
# unset; sway and labwc, in testing, run the cases every desktop shares).
# The cases' results go to <build dir>/Testing/installed-<release>.xml
# (installed-<release>-<desktop>.xml for sway and labwc).
set -euo pipefail
release=$1
build=$(realpath "$2")
source=$(realpath "$3")
suite=$(realpath "$4")
shift 4
desktop=${LORVEX_E2E_DESKTOP:-gnome}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the Debian $release root needs root (chroot, mounts): run this as root, as CI does"
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps test (packages cmake dpkg-dev)"
done
[ -x "$build/bin/lorvex-wayland" ] || fail "this build made no lorvex-wayland: the package would have no Wayland backend"

work=$(mktemp -d /tmp/lorvex-installed-XXXXXX)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/lorvex_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb: $(ls "$work")"
rm -rf "$work/_CPack_Packages"

# Not run on a desktop, each with its reason (the suite on GNOME 43 runs them):
# - GNOME 48 and GNOME 50, every case with a second monitor (two monitors, a
#   monitor unplugged): mutter 48's and 50's screen cast of a virtual
#   monitor often sends no frame, or none after the first, for one of the
#   two, also on the harness's own cast (mutter's interface, no portal, no
#   Lorvex). The harness then sees that monitor stale or black and cannot
#   answer the dialog there (the dialog not found, a tile or the switch seen
#   unchanged after its click), and Lorvex shows that monitor black until it
#   changes.
second_monitor="Desktops/EveryDesktopOnTwoMonitors.*:LorvexOnWayland.KeysKeepWorkingWhenTheMonitorUnderThePointerGoes:PortalLayer.MovesOffEveryMonitorAreRefusedAndThatPlaceIsBlack:PortalLayer.AMonitorUnpluggedEndsTheSessionWithTheReport"
case $release in
trixie) gnome=48 ;;
testing) gnome=50 ;;
*) fail "no Debian root $release: trixie or testing" ;;
esac
case $desktop in
gnome)
  only=""
  not_here=$second_monitor
  echo "not run on GNOME $gnome: $not_here (cases with a second monitor: mutter $gnome sends no frames for one of two virtual monitors)"
  ;;
sway | labwc)
  [ "$release" = testing ] || fail "$desktop runs in the Debian testing root only (sway 1.12, labwc 0.20)"
  # The cases every desktop shares; the others are GNOME's (mutter, the portal).
  only="Desktops/*"
  not_here=""
  ;;
*) fail "LORVEX_E2E_DESKTOP=$desktop: gnome, sway or labwc" ;;
esac

results=$build/Testing/installed-$release${only:+-$desktop}.xml
mkdir -p "$(dirname "$results")"
rm -f "$results"
# In the root: apt installs the package (its dependencies from the root's own
# packages), /usr/bin is made read-only as it is for a user (Lorvex then
# keeps its settings in the user's folder, not beside itself), and the suite
# starts the installed launcher in place.
inside='set -e
cd "$1"; deb=$2; results=$3; suite=$4; filter=$5; desktop=$6; shift 6
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >apt.log 2>&1 ||
  { cat apt.log >&2; echo "FAIL: apt-get install $deb" >&2; exit 1; }
echo "installed: $(dpkg-query -W -f "\${Package} \${Version}, Depends: \${Depends}" lorvex)"
case $desktop in
gnome) echo "desktop: mutter $(dpkg-query -W -f "\${Version}" mutter), xdg-desktop-portal-gnome $(dpkg-query -W -f "\${Version}" xdg-desktop-portal-gnome)" ;;
*) echo "desktop: $desktop $(dpkg-query -W -f "\${Version}" "$desktop")" ;;
esac
mount --bind /usr/bin /usr/bin
mount -o remount,ro,bind /usr/bin
status=0
LORVEX_E2E_INSTALLED=/usr/bin/lorvex LORVEX_E2E_DESKTOP=$desktop "$suite" --gtest_output="xml:$results" \
  --gtest_filter="$filter" "$@" || status=$?
# The screenshots of failed cases, kept beside the results (this /tmp goes with the run).
shots=${results%.xml}-shots
rm -rf "$shots"
for shot in /tmp/lorvex-*.ppm; do
  [ -e "$shot" ] || continue
  mkdir -p "$shots"
  cp "$shot" "$shots/"
done
[ ! -d "$shots" ] || echo "screenshots of the failures: $shots"
exit "$status"'
"$source/scripts/debian-root" "$release" run -b "$build" -b "$work" -- \
  sh -c "$inside" sh "$work" "./$(basename "$deb")" "$results" "$suite" "$only-$not_here" "$desktop" "$@"
