#!/usr/bin/env bash
# Runs every test: installs what the tests need, builds with warnings as errors, runs the unit and
# end-to-end tests, runs them again under AddressSanitizer and UndefinedBehaviorSanitizer, runs
# each fuzz target for SWFHELPER_FUZZ_SECONDS (default 20), and checks formatting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/deps.sh" test fuzz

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

echo "== format and whitespace"
scripts/lint.sh
