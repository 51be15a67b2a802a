#!/usr/bin/env bash
# Builds swfhelper with the release preset (installing the build tools when missing) and runs it
# in the current directory with the given arguments, e.g.: scripts/run.sh hs_eintrag /scores.txt
# Anna 420. The preset's tests are configured too (so the folder's cache is the preset's own, for
# ctest --preset release as well), but only the program is built.
#
# scripts/run.sh play [OPTIONS] [MOVIE.swf | PROJECTOR.exe | FOLDER | IMAGE (.iso .cue .zip ...)]:
# builds swfhelper-play the same way, installs the Flash runtime and builds the demo quiz, then
# plays what is named in the browser (the demo quiz when nothing is named). OPTIONS are
# swfhelper-play's, e.g. --no-browser.
#
# scripts/run.sh web: builds swfhelper-web (preset web), installs the Flash runtime and puts the
# demo site together in build/web/site (the demo quiz on a static page), then serves it on
# loopback with a plain static server and prints the address (port: SWFHELPER_WEB_PORT, default
# 8023). Ctrl+C ends it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "web" ]; then
  "$root/scripts/deps.sh" build web
  "$root/scripts/ruffle.sh"
  (
    cd "$root"
    cmake --preset web >/dev/null
    cmake --build --preset web >/dev/null
  )
  site="$root/build/web/site"
  rm -rf "$site"
  node "$root/src/web/demo/make_site.mjs" "$site" "$root/build/web/src/web" \
    "$root/build/ruffle/node_modules/@ruffle-rs/ruffle"
  port="${SWFHELPER_WEB_PORT:-8023}"
  echo "Die Demo: http://127.0.0.1:$port/ (Strg+C beendet den Server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
fi

if [ "${1:-}" = "play" ]; then
  shift
  "$root/scripts/deps.sh" build test play
  "$root/scripts/ruffle.sh"
  (
    cd "$root"
    cmake --preset release -DSWFHELPER_PLAY=ON >/dev/null
    cmake --build --preset release --target swfhelper-play >/dev/null
  )
  # The demo quiz only when no movie, projector or folder is named (options with a value skip it).
  named=0
  skip=0
  for arg in "$@"; do
    if [ "$skip" -eq 1 ]; then
      skip=0
    elif [ "$arg" = "--" ]; then
      named=1
      break
    else
      case "$arg" in
        --port | --data | --runtime | --root | --helper-name) skip=1 ;;
        -*) ;;
        *) named=1 ;;
      esac
    fi
  done
  if [ "$named" -eq 0 ]; then
    mkdir -p "$root/build/demo/Quiz"
    node "$root/src/demo/quiz.mjs" "$root/build/demo/Quiz/quiz.swf"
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
