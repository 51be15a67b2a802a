#!/usr/bin/env bash
# Builds swfhelper (installing the build tools when missing) and runs it in the current
# directory with the given arguments, e.g.: scripts/run.sh hs_eintrag /scores.txt Anna 420
# (scripts/run.sh play [MOVIE.swf] plays a movie in the browser instead, see below).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# scripts/run.sh play [OPTIONS] [MOVIE.swf]: builds swfhelper-play, installs the Flash runtime
# and builds the demo quiz, then plays MOVIE.swf in the browser (the demo quiz when no movie is
# named). OPTIONS are swfhelper-play's, e.g. --no-browser.
if [ "${1:-}" = "play" ]; then
  shift
  "$root/scripts/deps.sh" build play
  "$root/scripts/ruffle.sh"
  cmake -S "$root" -B "$root/build/play" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFHELPER_TESTS=OFF \
    -DSWFHELPER_PLAY=ON >/dev/null
  cmake --build "$root/build/play" --target swfhelper-play >/dev/null
  last="${*: -1}"
  if [ $# -eq 0 ] || [[ ! "${last,,}" == *.swf ]]; then
    mkdir -p "$root/build/demo/Quiz"
    node "$root/src/play/demo/quiz.mjs" "$root/build/demo/Quiz/quiz.swf"
    set -- "$@" "$root/build/demo/Quiz/quiz.swf"
  fi
  exec "$root/build/play/src/play/swfhelper-play" "$@"
fi
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSWFHELPER_TESTS=OFF >/dev/null
cmake --build "$root/build/release" >/dev/null
exec "$root/build/release/swfhelper" "$@"
