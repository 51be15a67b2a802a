#!/usr/bin/env bash
# Runs every test: installs what the tests need, builds with warnings as errors, runs the unit and
# end-to-end tests, runs them again under AddressSanitizer and UndefinedBehaviorSanitizer, has a
# Flash runtime load the files the program writes, and checks formatting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/deps.sh" test

for preset in dev asan; do
  echo "== $preset: build and test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done

echo "== Flash runtime loads what the program writes"
SWFHELPER_EXE="$root/build/dev/swfhelper" tests/flash/run.sh

echo "== format and whitespace"
scripts/lint.sh
