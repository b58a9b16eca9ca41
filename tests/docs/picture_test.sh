#!/usr/bin/env bash
# The README's picture is what scripts/picture makes from this build: the
# demo desktop and Lorvex's window, pixel for pixel. It fails when the window,
# the view or the demo desktop changed and the picture was not remade.
#
#   picture_test.sh <source dir> <lorvex> <demo_scene>
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v compare >/dev/null && command -v identify >/dev/null || fail "compare is missing: install imagemagick (scripts/install-deps test)"
committed=$source/docs/lorvex-at-work.png
[ -f "$committed" ] || fail "no $committed: make it with scripts/picture"
work=$(mktemp -d /tmp/lorvex-picture-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$source/scripts/picture" --lorvex "$2" --scene "$3" --output "$work/made.png" >/dev/null
[ "$(identify -format '%wx%h' "$committed")" = "$(identify -format '%wx%h' "$work/made.png")" ] ||
  fail "the picture's size changed: remake docs/lorvex-at-work.png with scripts/picture"
differing=$(compare -metric AE "$committed" "$work/made.png" "$work/difference.png" 2>&1 || true)
if [ "$differing" != 0 ]; then
  # Kept in the test's working folder (in the build) to look at.
  mkdir -p picture-difference && cp "$work/made.png" "$work/difference.png" picture-difference/
  fail "$differing pixels differ from docs/lorvex-at-work.png (the picture made now and the difference are in $PWD/picture-difference): if the change is meant, remake it with scripts/picture and commit it"
fi
echo "docs/lorvex-at-work.png is what scripts/picture makes from this build"
