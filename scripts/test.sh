#!/usr/bin/env bash
# Runs every test: installs what the tests need, builds with warnings as errors, runs the unit and
# end-to-end tests, runs them again under AddressSanitizer and UndefinedBehaviorSanitizer, runs
# each fuzz target for SWFHELPER_FUZZ_SECONDS (default 20), builds the Windows program (64- and
# 32-bit) and tests the 64-bit one under Wine on a virtual X display (boxes are photographed into
# build/mingw64/artifacts), builds the release packages twice and compares them (and checks the
# .deb with lintian), has a Flash runtime load the files the program writes, and checks
# formatting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/deps.sh" test fuzz windows packages play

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

echo "== Flash runtime loads what the program writes"
SWFHELPER_EXE="$root/build/dev/swfhelper" tests/flash/run.sh

echo "== format and whitespace"
scripts/lint.sh
