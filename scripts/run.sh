#!/usr/bin/env bash
# Builds swfhelper with the release preset (installing the build tools when missing) and runs it
# in the current directory with the given arguments, e.g.: scripts/run.sh hs_eintrag /scores.txt
# Anna 420. The preset's tests are configured too (so the folder's cache is the preset's own, for
# ctest --preset release as well), but only the program is built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" build test
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset release --target swfhelper >/dev/null
)
exec "$root/build/release/swfhelper" "$@"
