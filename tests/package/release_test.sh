#!/usr/bin/env bash
# The release as people get it: the .deb made by CPack from this build is
# clean for lintian (no error, no warning) and carries the MIT licence in a
# machine-readable copyright file, the Windows .zip carries it as
# LICENSE.txt, and every place that shows the version shows the project's:
# the package, `lorvex --version` (with its licence
# line), the Debian changelog, the AppStream release, the manual page,
# CHANGELOG.md's newest release, and lorvex.exe's version resource.
#
#   release_test.sh <build dir> <source dir> <lorvex.exe>
set -euo pipefail
build=$1
source=$2
exe=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb lintian strings unzip; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: run scripts/install-deps test (packages dpkg-dev lintian binutils unzip)"
done
[ -f "$exe" ] || fail "no $exe: build the Windows build first (scripts/test does)"

work=$(mktemp -d /tmp/lorvex-release-XXXXXX)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$work/package/lorvex_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/package")"

# ---- lintian ------------------------------------------------------------------------
# Errors and warnings fail (and so does lintian failing to run at all).
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian (status $lintian_status): $(cat "$work/lintian.log")"

# ---- The licence --------------------------------------------------------------------
dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/lorvex
copyright=$doc/copyright
[ -f "$copyright" ] || fail "the package has no /usr/share/doc/lorvex/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's copyright format: $(head -n 1 "$copyright")"
# Every Files paragraph names a licence that has a paragraph of its text.
for licence in $(sed -n 's/^License: \(.*\)$/\1/p' "$copyright" | sort -u); do
  awk -v name="$licence" '
    /^License: / && $2 == name { text = 1; next }
    text && /^ / { lines++ }
    text && !/^ / { text = 0 }
    END { exit lines > 0 ? 0 : 1 }' "$copyright" ||
    fail "the copyright file has no text for licence $licence"
done
grep -qx 'License: MIT' "$copyright" || fail "the copyright file does not license Lorvex under MIT"
# The licence text is LICENSE's, line for line.
awk '/^License: MIT$/ { text = 1; next } text && !/^ / { text = 0 } text' "$copyright" |
  sed 's/^ //; s/^\.$//' >"$work/copyright-mit"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | diff - "$work/copyright-mit" >&2 ||
  fail "the copyright file's MIT text differs from LICENSE"

# The Windows .zip, made by CPack from the Windows build (three folders above
# lorvex.exe): LICENSE as LICENSE.txt, beside the program.
windows_build=$(cd "$(dirname "$exe")/../../.." && pwd)
cpack --config "$windows_build/CPackConfig.cmake" -B "$work/zip" >"$work/cpack-zip.log" 2>&1 ||
  fail "cpack in $windows_build: $(cat "$work/cpack-zip.log")"
zip=$work/zip/lorvex-${version}-windows-x64.zip
[ -f "$zip" ] || fail "no $zip; cpack made: $(ls "$work/zip")"
unzip -p "$zip" "lorvex-${version}-windows-x64/LICENSE.txt" | cmp -s - "$source/LICENSE" ||
  fail "the .zip has no LICENSE.txt holding LICENSE: $(unzip -l "$zip")"
# The listing whole before it is searched: no pipe for grep -q to close early.
listing=$(unzip -l "$zip")
grep -q " lorvex-${version}-windows-x64/lorvex.exe$" <<<"$listing" ||
  fail "the .zip has no lorvex.exe: $listing"

# ---- One version ----------------------------------------------------------------------
shown=()
check() {  # check <where> <what it shows>
  shown+=("$1: $2")
  [ "$2" = "$version" ] || fail "$1 shows version '$2', the project's is $version"
}
check "the package" "$(dpkg-deb -f "$deb" Version)"
"$work/root/usr/bin/lorvex" --version >"$work/version.txt" || fail "lorvex --version failed"
check "lorvex --version" "$(sed -n '1s/^lorvex //p' "$work/version.txt")"
sed -n 2p "$work/version.txt" | grep -q 'MIT License' ||
  fail "lorvex --version does not say the licence: $(cat "$work/version.txt")"
[ "$(wc -l <"$work/version.txt")" -eq 2 ] || fail "lorvex --version: $(cat "$work/version.txt")"
check "the Debian changelog" "$(gzip -dc "$doc/changelog.gz" | sed -n '1s/^lorvex (\(.*\)) .*/\1/p')"
metainfo=$work/root/usr/share/metainfo/io.github.lorvex.Lorvex.metainfo.xml
release=$(grep -o '<release [^>]*>' "$metainfo" | head -n 1)
check "the AppStream release" "$(sed -n 's/.*version="\([^"]*\)".*/\1/p' <<<"$release")"
grep -q '<project_license>MIT</project_license>' "$metainfo" ||
  fail "the AppStream file's project licence is not MIT"
check "the manual page" "$(gzip -dc "$work/root/usr/share/man/man1/lorvex.1.gz" |
  sed -n 's/^\.TH LORVEX 1 "[^"]*" "Lorvex \([^"]*\)".*/\1/p')"
newest=$(grep -m 1 '^## \[' "$source/CHANGELOG.md")
check "CHANGELOG.md's newest release" "$(sed -n 's/^## \[\([^]]*\)\].*/\1/p' <<<"$newest")"
# The release date too: CHANGELOG.md's is AppStream's.
changelog_date=${newest##* - }
[ "$(sed -n 's/.*date="\([^"]*\)".*/\1/p' <<<"$release")" = "$changelog_date" ] ||
  fail "the AppStream release date ($release) is not CHANGELOG.md's ($newest)"
# lorvex.exe: the version strings of its version resource (UTF-16), which
# follow their names.
for name in FileVersion ProductVersion; do
  check "lorvex.exe's $name" "$(strings -el "$exe" | grep -A 1 -x "$name" | sed -n 2p)"
done
printf '%s\n' "${shown[@]}"
echo "lintian clean, MIT licence in the package, version $version everywhere"
