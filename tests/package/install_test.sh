#!/usr/bin/env bash
# The Debian package end to end: made by CPack from this build, installed
# with dpkg, `lorvex` started from PATH on Xvfb by an ordinary user who cannot
# write the binary's folder, its settings found in that user's settings
# folder, and the package removed without a trace.
#
#   install_test.sh <build dir> [<made .deb>]
#
# As root (as in CI) the package is installed for real and purged after;
# otherwise (or with LORVEX_INSTALL_ROOT=throwaway) into a throwaway root
# with dpkg --root, the binary's folder made read-only.
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps Xvfb xdpyinfo setpriv flock desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: run scripts/install-deps test (packages dpkg-dev xvfb x11-utils util-linux desktop-file-utils appstream man-db)"
done

work=$(mktemp -d /tmp/lorvex-package-XXXXXX)
chmod 755 "$work"
pids=()
installed=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "$installed" = real ]; then dpkg -P lorvex >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The package ----------------------------------------------------------------
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
if [ $# -ge 2 ]; then
  mkdir -p "$work/package"
  cp "$2" "$work/package/lorvex_${version}_amd64.deb"
else
  cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
fi
deb=$work/package/lorvex_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/package")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libx11-6 libxext6 libxtst6 libxdamage1 libxrandr2 libxi6 libx11-xcb1 libxft2; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qx "$lib" ||
    fail "Depends lacks $lib: $depends"
done
# libpng is loaded when a picture is written, so the package names it (under
# either of Debian's names for it) where the scan of linked libraries cannot.
tr ',' '\n' <<<"$depends" | grep -qE '^ *libpng16-16(t64)? ' ||
  fail "Depends lacks libpng16: $depends"
# Only lower bounds: an upper bound (as a private symbol of the C library
# brings) keeps the package off every newer release it runs on.
tr ',' '\n' <<<"$depends" | grep -E '\(<<? ' &&
  fail "Depends has an upper bound, so it installs on no newer release: $depends"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/bin/lorvex /usr/bin/lorvex-x11 /usr/share/applications/lorvex.desktop \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/lorvex.png \
  /usr/share/metainfo/io.github.lorvex.Lorvex.metainfo.xml /usr/share/man/man1/lorvex.1.gz \
  /usr/share/doc/lorvex/README.md; do
  grep -qx "$file" "$work/contents" || fail "the package lacks $file"
done
# The Wayland backend, when this build made it.
if [ -x "$build/bin/lorvex-wayland" ]; then
  grep -qx /usr/bin/lorvex-wayland "$work/contents" || fail "the package lacks /usr/bin/lorvex-wayland"
fi

# ---- Install ----------------------------------------------------------------------
mode=${LORVEX_INSTALL_ROOT:-}
[ -n "$mode" ] || { [ "$(id -u)" -eq 0 ] && mode=real || mode=throwaway; }
user_command=()
if [ "$mode" = real ]; then
  [ "$(id -u)" -eq 0 ] || fail "a real install needs root"
  # One real install at a time on this machine: another build's run of this
  # test (the sanitized build's, or another clone's) installs and purges the
  # same package. The lock goes when this script ends, after the purge.
  exec 9>/run/lock/lorvex-package-install.lock
  flock -w 500 9 || fail "another run of this test held /run/lock/lorvex-package-install.lock for 500 s"
  if dpkg-query -W -f='${Status}' lorvex 2>/dev/null | grep -q installed; then
    fail "a lorvex package is installed already; this test does not touch it"
  fi
  root=""
  # Another dpkg or apt run may hold the lock for a while.
  for _ in $(seq 60); do
    if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then installed=real; break; fi
    grep -q "lock" "$work/dpkg.log" || break
    sleep 5
  done
  [ "$installed" = real ] || fail "dpkg -i: $(cat "$work/dpkg.log")"
  # An ordinary user: nobody, with a home of its own for the test.
  user_command=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  home=$work/home
  mkdir -p "$home"
  chown nobody:nogroup "$home"
else
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # dpkg wants to see ldconfig and start-stop-daemon, which an ordinary PATH lacks.
  PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" dpkg --root="$root" --force-not-root --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
    fail "dpkg --root -i: $(cat "$work/dpkg.log")"
  installed=throwaway
  chmod a-w "$root/usr/bin"
  home=$work/home
  mkdir -p "$home"
fi
bin=$root/usr/bin
[ -x "$bin/lorvex" ] || fail "no $bin/lorvex after the install"
desktop-file-validate "$root/usr/share/applications/lorvex.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.lorvex.Lorvex.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.log")"
MANWIDTH=80 man -l "$root/usr/share/man/man1/lorvex.1.gz" 2>"$work/man.log" | grep -q "EXIT STATUS" ||
  fail "man -l: $(cat "$work/man.log")"
if [ "$mode" = real ]; then
  [ "$(man -w lorvex 2>&1)" = /usr/share/man/man1/lorvex.1.gz ] || fail "man lorvex: $(man -w lorvex 2>&1)"
fi

# ---- Run as the ordinary user, from PATH --------------------------------------------
run_as_user() {
  "${user_command[@]}" env -i PATH="$bin:/usr/bin:/bin" HOME="$home" "$@"
}
[ "$(run_as_user sh -c 'command -v lorvex')" = "$bin/lorvex" ] || fail "lorvex is not on PATH"
[ "$(run_as_user lorvex --version | head -n 1)" = "lorvex $version" ] || fail "lorvex --version"
if [ "$(run_as_user id -u)" -ne 0 ]; then
  run_as_user sh -c "touch '$bin/probe'" 2>/dev/null && fail "the user can write $bin"
fi

for number in $(seq 400 499); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || break
done
Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# exec, so that the PID is lorvex's own once setpriv and env have run.
(exec "${user_command[@]}" env -i PATH="$bin:/usr/bin:/bin" HOME="$home" DISPLAY=":$number" \
  lorvex >"$work/lorvex.out" 2>&1) &
lorvex_pid=$!
pids+=("$lorvex_pid")
settings=$home/.config/lorvex/Lorvex.ini
expected=$'[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16'
for _ in $(seq 200); do
  [ -f "$settings" ] && [ "$(cat "$settings")" = "$expected" ] && break
  kill -0 "$lorvex_pid" 2>/dev/null || break
  sleep 0.1
done
[ -f "$settings" ] || fail "no settings in $settings; lorvex said: $(cat "$work/lorvex.out")"
[ "$(cat "$settings")" = "$expected" ] || fail "$settings holds: $(cat "$settings")"
[ "$(stat -c %U "$settings")" = "$(run_as_user id -un)" ] || fail "$settings is not the user's"
kill -0 "$lorvex_pid" 2>/dev/null || fail "lorvex ended: $(cat "$work/lorvex.out")"
[ ! -e "$bin/Lorvex.ini" ] || fail "settings written beside the binary"
kill "$lorvex_pid"
wait "$lorvex_pid" 2>/dev/null || true

# ---- Remove -------------------------------------------------------------------------
if [ "$mode" = real ]; then
  dpkg -P lorvex >"$work/dpkg.log" 2>&1 || fail "dpkg -P: $(cat "$work/dpkg.log")"
  installed=""
  dpkg-query -W -f='${Status}' lorvex 2>/dev/null | grep -q installed && fail "still installed"
else
  chmod u+w "$root/usr/bin"
  PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" dpkg --root="$root" --force-not-root -P lorvex >"$work/dpkg.log" 2>&1 ||
    fail "dpkg --root -P: $(cat "$work/dpkg.log")"
  installed=""
fi
while read -r file; do
  [ -z "$file" ] || [ "$file" = / ] && continue
  [ -d "$root$file" ] && continue  # shared folders such as /usr/share stay
  [ ! -e "$root$file" ] || fail "$root$file is left after the package was removed"
done <"$work/contents"
for folder in /usr/share/doc/lorvex; do
  [ ! -e "$root$folder" ] || fail "$root$folder is left after the package was removed"
done
echo "package $(basename "$deb") installed ($mode), run from PATH as $(run_as_user id -un), settings in $settings, removed"
