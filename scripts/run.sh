#!/usr/bin/env bash
# Builds swfhelper with the release preset (installing the build tools when missing) and runs it
# in the current directory with the given arguments, e.g.: scripts/run.sh hs_eintrag /scores.txt
# Anna 420. The preset's tests are configured too (so the folder's cache is the preset's own, for
# ctest --preset release as well), but only the program is built.
#
# scripts/run.sh play [OPTIONS] [MOVIE.swf]: builds swfhelper-play the same way, installs the
# Flash runtime and builds the demo quiz, then plays MOVIE.swf in the browser (the demo quiz when
# no movie is named). OPTIONS are swfhelper-play's, e.g. --no-browser.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "play" ]; then
  shift
  "$root/scripts/deps.sh" build test play
  "$root/scripts/ruffle.sh"
  (
    cd "$root"
    cmake --preset release -DSWFHELPER_PLAY=ON >/dev/null
    cmake --build --preset release --target swfhelper-play >/dev/null
  )
  last="${*: -1}"
  if [ $# -eq 0 ] || [[ ! "${last,,}" == *.swf ]]; then
    mkdir -p "$root/build/demo/Quiz"
    node "$root/src/play/demo/quiz.mjs" "$root/build/demo/Quiz/quiz.swf"
    set -- "$@" "$root/build/demo/Quiz/quiz.swf"
  fi
  exec "$root/build/release/src/play/swfhelper-play" "$@"
fi

"$root/scripts/deps.sh" build test
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset release --target swfhelper >/dev/null
)
exec "$root/build/release/swfhelper" "$@"
