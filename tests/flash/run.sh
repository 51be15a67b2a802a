#!/usr/bin/env bash
# Flash runtime test: installs what it needs when missing, then runs flash_test.mjs.
#
#   SWFHELPER_EXE   the program to test (default: build/dev/swfhelper under the repository root)
#   CHROMIUM        the browser (default: /usr/bin/chromium, installed with apt-get when missing)
#
# Exits non-zero on any failure; the last line of the output is "N passed, N failed".
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

fail_setup() {
  echo "flash test setup failed: $*" >&2
  echo "0 passed, 1 failed"
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else fail_setup "need root to run: $*"; fi
}

apt_updated=0
apt_install() {
  if [ "$apt_updated" -eq 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive timeout 600 apt-get update -qq || fail_setup "apt-get update"
    apt_updated=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive timeout 900 apt-get install -y -qq --no-install-recommends "$@" \
    >/dev/null || fail_setup "apt-get install $*"
}

# Node and npm.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  apt_install nodejs npm
fi

# Chromium from the system's packages; the test never lets playwright fetch a browser.
chromium="${CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  apt_install chromium
  [ -x "$chromium" ] || fail_setup "no browser at $chromium"
fi
export CHROMIUM="$chromium"

# The runtime and the browser driver, at the versions pinned in package.json.
pinned_ok() {
  (cd "$here" && node -e '
    const want = require("./package.json").dependencies;
    for (const [name, version] of Object.entries(want)) {
      let have;
      try { have = require(`./node_modules/${name}/package.json`).version; } catch { process.exit(1); }
      if (have !== version) process.exit(1);
    }' 2>/dev/null)
}
if ! pinned_ok; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 timeout 300 \
    npm install --no-audit --no-fund --ignore-scripts --no-save >/dev/null) || fail_setup "npm install"
  pinned_ok || fail_setup "node_modules does not hold the versions in package.json"
fi

# A relative SWFHELPER_EXE is taken from the caller's directory; the default from the root.
if [ -n "${SWFHELPER_EXE:-}" ]; then
  exe="$(realpath -m -- "$SWFHELPER_EXE")"
else
  exe="$root/build/dev/swfhelper"
fi
[ -x "$exe" ] || fail_setup "no program at $exe (build it first, or set SWFHELPER_EXE)"

cd "$here" || fail_setup "cd $here"
SWFHELPER_EXE="$exe" PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 timeout -k 10 150 node flash_test.mjs
rc=$?
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "flash test stopped after 150 s"
  echo "0 passed, 1 failed"
fi
exit "$rc"
