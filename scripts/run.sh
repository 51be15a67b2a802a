#!/usr/bin/env bash
# Builds swfhelper (installing the build tools when missing) and runs it in the current
# directory with the given arguments, e.g.: scripts/run.sh hs_eintrag /scores.txt Anna 420
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSWFHELPER_TESTS=OFF >/dev/null
cmake --build "$root/build/release" >/dev/null
exec "$root/build/release/swfhelper" "$@"
