#!/usr/bin/env bash
# The hicolor icons made at build time: valid PNG files (ImageMagick decodes
# them and checks every CRC), the 16 and 32 pixel by pixel the images of the
# icon source (as icon.cmake hands them to the X window), the 48 and 256
# those images scaled by 3 and 8 with square blocks and no smoothing.
#
#   icons_test.sh <generated dir of data/>
set -euo pipefail
generated=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v convert >/dev/null || fail "convert is missing: install imagemagick (scripts/install-deps test)"

rgba() { convert -regard-warnings "$1" -depth 8 rgba:- | od -An -v -tx1 | tr -d ' \n'; }
# The image of `side` from the ARGB initializer, as RGBA hex.
source_rgba() {
  grep -v '^//' "$generated/lorvex-icon-argb.inc" | tr -d ' \n' |
    tr ',' '\n' | awk -v side="$1" '
      NR == 1 { n = 0 }
      { items[n++] = $0 }
      END {
        at = 0
        while (at < n) {
          w = items[at] + 0; h = items[at + 1] + 0
          if (w == side) {
            for (i = 0; i < w * h; i++) {
              v = substr(items[at + 2 + i], 3)
              printf "%s%s%s%s", substr(v, 3, 2), substr(v, 5, 2), substr(v, 7, 2), substr(v, 1, 2)
            }
            exit
          }
          at += 2 + w * h
        }
      }' | tr 'A-F' 'a-f'
}

for size in 16 32 48 256; do
  png=$generated/icons/${size}x${size}/apps/lorvex.png
  [ -f "$png" ] || fail "no $png"
  [ "$(identify -format '%w %h %[channels]' "$png")" = "$size $size srgba" ] ||
    fail "$png: $(identify -format '%w %h %[channels]' "$png")"
done
icon=$generated/icons
for side in 16 32; do
  expected=$(source_rgba "$side")
  [ ${#expected} -eq $((side * side * 8)) ] || fail "could not read the $side image from the source data"
  [ "$(rgba "$icon/${side}x${side}/apps/lorvex.png")" = "$expected" ] ||
    fail "the ${side}x${side} icon differs from the drawn image"
done
for pair in 48:16:300 256:32:800; do
  IFS=: read -r size side percent <<<"$pair"
  # -sample takes the nearest pixel: by a whole factor, square blocks.
  expected=$(convert "$icon/${side}x${side}/apps/lorvex.png" -sample "$percent%" -depth 8 rgba:- |
    od -An -v -tx1 | tr -d ' \n')
  [ "$(rgba "$icon/${size}x${size}/apps/lorvex.png")" = "$expected" ] ||
    fail "the ${size}x${size} icon is not the ${side}x${side} image in blocks of $((percent / 100))"
done
echo "icons 16, 32 as drawn; 48, 256 in whole blocks"
