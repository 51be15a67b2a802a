#!/bin/sh
# Runs a Windows program of this build under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# PREFIX is the build's own Wine prefix, made on first use. Its windows are unmanaged, so Wine
# never waits for a window manager (there is none on a test display). Wine's diagnostics stay
# off stderr, the Mono and Gecko installers stay away, and the user locale is German, the locale
# the program's date format is tested for (it needs the de_DE.UTF-8 locale: scripts/deps.sh).
# Programs that show windows need an X display: run the tests under xvfb-run -a.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL="${SWFHELPER_WINE_LOCALE:-de_DE.UTF-8}"

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.swfhelper-ready" ]; then
    wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&-
    touch "$prefix/.swfhelper-ready"
  fi
  # Wine's own processes (its server, services, the desktop) outlive the program. Started by the
  # program they would hold on to its output, and whoever reads that (ctest) would wait for them:
  # start them here, detached from it (and from the lock), when they are not running yet.
  if wineserver -p 10 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
