#!/usr/bin/env bash
# Flash runtime tests: installs what they need when missing, then runs, in each browser engine,
# flash_test.mjs (files written by swfhelper, loaded by the runtime), play_test.mjs
# (swfhelper-play's page), play_session_test.mjs (its session against another loopback
# server), play_links_test.mjs (what a movie's getURL may open),
# play_image_test.mjs (swfhelper-play on disc images and archives) and web_test.mjs
# (swfhelper-web on a static site; SWFHELPER_WEB_DIR, default build/web/src/web). The engines:
# Chromium (driven by playwright-core) and Firefox ESR, Debian's default browser (driven by
# puppeteer-core over WebDriver BiDi); both from Debian's packages, no browser is ever downloaded.
#
#   SWFHELPER_EXE       the helper (default: build/dev/swfhelper under the repository root)
#   SWFHELPER_PLAY_EXE  swfhelper-play (default: src/play/swfhelper-play in the helper's build)
#   SWFHELPER_BROWSERS  the engines to run in (default: "chromium firefox")
#   CHROMIUM            Chromium (default: /usr/bin/chromium, installed with apt-get when missing)
#   FIREFOX             Firefox (default: /usr/bin/firefox-esr, installed with apt-get when missing)
#
# Exits non-zero on any failure; prints each engine's totals, and the last line of the output is
# "N passed, N failed" (all suites in all engines together).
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

# The browsers from the system's packages; the tests never let a driver fetch a browser.
engines="${SWFHELPER_BROWSERS:-chromium firefox}"
for engine in $engines; do
  case "$engine" in
    chromium)
      chromium="${CHROMIUM:-/usr/bin/chromium}"
      if [ ! -x "$chromium" ]; then
        apt_install chromium
        [ -x "$chromium" ] || fail_setup "no browser at $chromium"
      fi
      export CHROMIUM="$chromium"
      ;;
    firefox)
      firefox="${FIREFOX:-/usr/bin/firefox-esr}"
      if [ ! -x "$firefox" ]; then
        apt_install firefox-esr
        [ -x "$firefox" ] || fail_setup "no browser at $firefox"
      fi
      export FIREFOX="$firefox"
      ;;
    *) fail_setup "SWFHELPER_BROWSERS: unknown engine $engine (chromium, firefox)" ;;
  esac
done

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
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 timeout 300 \
    npm install --no-audit --no-fund --ignore-scripts --no-save >/dev/null) || fail_setup "npm install"
  pinned_ok || fail_setup "node_modules does not hold the versions in package.json"
fi

# Relative program paths are taken from the caller's directory; the defaults from the root.
if [ -n "${SWFHELPER_EXE:-}" ]; then
  exe="$(realpath -m -- "$SWFHELPER_EXE")"
else
  exe="$root/build/dev/swfhelper"
fi
[ -x "$exe" ] || fail_setup "no program at $exe (build it first, or set SWFHELPER_EXE)"
if [ -n "${SWFHELPER_PLAY_EXE:-}" ]; then
  play_exe="$(realpath -m -- "$SWFHELPER_PLAY_EXE")"
else
  play_exe="$(dirname "$exe")/src/play/swfhelper-play"
fi
[ -x "$play_exe" ] || fail_setup "no swfhelper-play at $play_exe (build the target swfhelper-play, or set SWFHELPER_PLAY_EXE)"

cd "$here" || fail_setup "cd $here"
export SWFHELPER_EXE="$exe" SWFHELPER_PLAY_EXE="$play_exe" PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1
passed=0
failed=0
status=0
# Runs one test script with a time bound; adds its closing "N passed, N failed" to the totals.
run_part() {
  local limit="$1" script="$2" log rc line
  log="$(mktemp)"
  timeout -k 10 "$limit" node "$script" | tee "$log"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  line="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)"
  rm -f "$log"
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "$script stopped after $limit s"
    failed=$((failed + 1))
  elif [ -z "$line" ]; then
    echo "$script ended ($rc) without its closing line"
    failed=$((failed + 1))
  else
    passed=$((passed + ${line%% passed*}))
    line="${line#* passed, }"
    failed=$((failed + ${line%% failed}))
  fi
}

for engine in $engines; do
  export SWFHELPER_BROWSER="$engine"
  engine_start=$SECONDS
  before_passed=$passed
  before_failed=$failed
  echo "== $engine: files written by swfhelper, loaded by the runtime"
  run_part 300 flash_test.mjs
  echo "== $engine: swfhelper-play: movies in its page, driven as a person would"
  run_part 900 play_test.mjs
  echo "== $engine: swfhelper-play: its session against another user's loopback server"
  run_part 600 play_session_test.mjs
  echo "== $engine: swfhelper-play: what a movie may open (getURL)"
  run_part 600 play_links_test.mjs
  echo "== $engine: swfhelper-play: the same game from a folder, ISO, BIN/CUE, zip and 7z"
  run_part 900 play_image_test.mjs
  echo "== $engine: swfhelper-web: movies on a static site, the helper in the browser"
  run_part 900 web_test.mjs
  echo "$engine: $((passed - before_passed)) passed, $((failed - before_failed)) failed ($((SECONDS - engine_start)) s)"
done
echo "$passed passed, $failed failed"
exit "$status"
