#!/bin/sh
# The Wine session of the Windows tests, set up before them and ended after them (a test fixture):
#   wine_session.sh start WINE_RUN PREFIX LAUNCH   makes the prefix when new and starts Wine's
#                                                  server, services and desktop
#   wine_session.sh end PREFIX...                  ends every Wine process of each prefix
# Wine's own processes outlive the program that started them and keep its output open: a test
# reading a program's output to its end would wait for them, for as long as other tests keep them
# busy. Started here, with their output elsewhere, they are there before any test needs them, and
# the desktop is kept in use so that it does not end and start again between two programs.
set -eu
action=$1
shift
case $action in
  start)
    wine_run=$1 prefix=$2 launch=$3
    # Makes the prefix when new (cmake/wine-run.sh), then ends what an earlier run may have left.
    "$wine_run" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
    # Server and services (cmake/wine-run.sh starts them detached), then the desktop.
    "$wine_run" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
    ready=$prefix.desktop-ready
    rm -f "$ready"
    "$wine_run" "$prefix" "$launch" --keep-desktop "Z:$(printf '%s' "$ready" | tr / '\\')" \
      </dev/null >/dev/null 2>&1 &
    keeper=$!
    tries=0
    until [ -e "$ready" ]; do
      if ! kill -0 $keeper 2>/dev/null; then
        echo "FAIL: launch --keep-desktop ended"
        exit 1
      fi
      tries=$((tries + 1))
      if [ $tries -gt 1200 ]; then
        echo "FAIL: no desktop after 120 s"
        exit 1
      fi
      sleep 0.1
    done
    echo "Wine session ready in $prefix"
    ;;
  end)
    for prefix in "$@"; do
      [ -d "$prefix" ] || continue
      WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
      rm -f "$prefix.desktop-ready"
    done
    echo "Wine sessions ended"
    ;;
  *)
    echo "usage: wine_session.sh start WINE_RUN PREFIX LAUNCH | end PREFIX..." >&2
    exit 2
    ;;
esac
