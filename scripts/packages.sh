#!/usr/bin/env bash
# Builds the release packages twice, in two build directories under different paths, and checks
# that every artifact is the same byte for byte: the Linux program, the .deb, the .tar.gz, both
# Windows programs and their .zip files. Then checks the .deb with lintian (no error, no warning),
# the manual page with mandoc and the desktop file with desktop-file-validate. Prints the SHA-256
# of every artifact of both builds.
#
#   scripts/packages.sh [WORK_DIR]     (default build/reproducible)
#
# The packages name an example publisher (a release names its real one, docs/release.md).
# Needs what scripts/deps.sh test windows packages play web installs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:-$root/build/reproducible}"
identity=(-DSWFHELPER_WEB_ADDRESS=https://swfhelper.example.net
          "-DSWFHELPER_PACKAGE_CONTACT=swfhelper Maintainer <maintainer@swfhelper.example.net>")
rm -rf "$work"
# The packages carry the Flash runtime for swfhelper-play, pinned and checked, and the .tar.gz
# swfhelper-web.
"$root/scripts/ruffle.sh"
(cd "$root" && cmake --preset web >/dev/null && cmake --build --preset web >/dev/null)

# One build of everything, in $1; lists its artifacts, relative to $1, in $1/artifacts.txt.
build() {
  local dir=$1 preset
  for preset in package package-mingw64 package-mingw32; do
    cmake --preset "$preset" -B "$dir/$preset" "${identity[@]}" >/dev/null
    # Quiet, but a failing build shows why.
    cmake --build "$dir/$preset" >"$dir/$preset.log" 2>&1 ||
      { tail -n 40 "$dir/$preset.log" >&2; exit 1; }
    (cd "$dir/$preset" && cpack >/dev/null)
  done
  (cd "$dir" && ls package/swfhelper package/src/play/swfhelper-play package/tgz/swfhelper-play \
     package/*.deb package/*.tar.gz \
     package-mingw64/swfhelper.exe package-mingw64/*.zip \
     package-mingw32/swfhelper.exe package-mingw32/*.zip) >"$dir/artifacts.txt"
}

# Two paths of different lengths, so that a path that leaks in changes offsets too.
first="$work/a"
second="$work/second-build/b"
echo "== packages: build in $first"
build "$first"
echo "== packages: build again in $second"
build "$second"

status=0
while read -r artifact; do
  a=$(sha256sum <"$first/$artifact" | cut -d' ' -f1)
  b=$(sha256sum <"$second/$artifact" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then
    echo "same      $a  $artifact"
  else
    echo "DIFFERENT $a  $artifact (first build)"
    echo "          $b  $artifact (second build)"
    status=1
  fi
done <"$first/artifacts.txt"
if ! cmp -s "$first/artifacts.txt" "$second/artifacts.txt"; then
  echo "FAIL: the builds made different artifacts"
  status=1
fi

echo "== lintian"
deb=$(ls "$first"/package/*.deb)
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) || status=1
printf '%s\n' "$lintian_out" | grep -v 'running with root privileges' || true
echo "== mandoc -T lint"
mandoc -T lint "$root/man/swfhelper.1" "$first/package/man/swfhelper.1" \
  "$root/man/swfhelper-play.1" "$first/package/man/swfhelper-play.1" || status=1
echo "== desktop-file-validate"
desktop-file-validate "$root/packaging/swfhelper-play.desktop" || status=1

[ $status -eq 0 ] && echo "ok: two builds, identical artifacts; lintian, mandoc and the desktop file clean"
exit $status
