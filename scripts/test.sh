#!/usr/bin/env bash
# Runs every test: installs what the tests need, builds with warnings as errors, runs the unit and
# end-to-end tests, runs them again under AddressSanitizer and UndefinedBehaviorSanitizer, runs
# each fuzz target for SWFHELPER_FUZZ_SECONDS (default 20), builds the Windows program (64- and
# 32-bit) and tests the 64-bit one under Wine on a virtual X display (boxes are photographed into
# build/mingw64/artifacts), builds the release packages twice and compares them (and checks the
# .deb with lintian), builds swfhelper-web twice and compares it, has a Flash runtime load the
# files the program writes and play movies in swfhelper-play's and swfhelper-web's pages, in
# headless Chromium and in Firefox ESR (tests/flash/run.sh), and checks formatting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/deps.sh" test fuzz windows packages play web

for preset in dev asan; do
  echo "== $preset: build and test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done

fuzz_seconds="${SWFHELPER_FUZZ_SECONDS:-20}"
echo "== fuzz: build, then run each target for $fuzz_seconds s from its corpus"
cmake --preset fuzz -DSWFHELPER_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j2

# After dev: the Windows tests run the end-to-end table built there against swfhelper.exe.
echo "== mingw64: build, and test under Wine"
cmake --preset mingw64 >/dev/null
cmake --build --preset mingw64
status=0
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset mingw64 -j2 || status=$?
# The tests end their Wine session themselves (windows.wine_session_end); this also ends it when
# the run was cut short.
WINEPREFIX="$root/build/mingw64/wine" wineserver -k 2>/dev/null || true
[ $status -eq 0 ] || exit $status

echo "== mingw32: build and check the program file"
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32
ctest --preset mingw32

echo "== packages: built twice in two directories, identical; lintian and mandoc clean"
scripts/packages.sh

echo "== web: swfhelper-web built twice in two directories, identical, and at most 150 KB gzip-compressed"
cmake --preset web >/dev/null
cmake --build --preset web
cmake --preset web -B build/web-again >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build build/web-again
for file in swfhelper-web.js swfhelper-sw.js; do
  cmp "build/web/src/web/$file" "build/web-again/src/web/$file"
done
web_js=build/web/src/web/swfhelper-web.js
web_gzip="$(gzip -9 -n -c "$web_js" | wc -c)"
echo "swfhelper-web.js: $(stat -c %s "$web_js") bytes, $web_gzip gzip-compressed"
[ "$web_gzip" -le 153600 ] || { echo "swfhelper-web.js is larger than 150 KB gzip-compressed" >&2; exit 1; }

echo "== Flash runtime loads what the program writes; swfhelper-play's and swfhelper-web's pages"
SWFHELPER_EXE="$root/build/dev/swfhelper" tests/flash/run.sh

echo "== format and whitespace"
scripts/lint.sh
