#!/usr/bin/env bash
# Installs the Flash runtime that swfhelper-play serves: Ruffle's web build from the npm registry,
# pinned to one version and checked against its integrity hash before anything is unpacked.
#   scripts/ruffle.sh [DIR]   into DIR/node_modules/@ruffle-rs/ruffle (default DIR: build/ruffle)
# A re-run finds it in place and does nothing (so it works offline). swfhelper-play built in this
# tree finds it there; elsewhere give the folder with --runtime or SWFHELPER_RUFFLE_DIR.
set -euo pipefail

version=0.6.0
integrity=sha512-P2X1zDENBoiLt2ZjPcsUzaDxoR7fVF2e1U/bi7hbIAQEjkykxljSoG8AgbywHvlVVzL9Y5tIZMRqDwIm31jgPA==

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$root/build/ruffle}"
target="$dest/node_modules/@ruffle-rs/ruffle"
stamp="$target/.swfhelper-integrity"

if [ -f "$target/ruffle.js" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$integrity" ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  "$root/scripts/deps.sh" play
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "Installing the Flash runtime (@ruffle-rs/ruffle $version) into $target"
(cd "$work" && npm pack --silent --no-audit --no-fund "@ruffle-rs/ruffle@$version" >/dev/null)
tarball="$work/ruffle-rs-ruffle-$version.tgz"
actual="sha512-$(node -e '
  const data = require("fs").readFileSync(process.argv[1]);
  process.stdout.write(require("crypto").createHash("sha512").update(data).digest("base64"));
' "$tarball")"
if [ "$actual" != "$integrity" ]; then
  echo "ruffle.sh: the downloaded runtime is not the pinned one" >&2
  echo "  expected $integrity" >&2
  echo "  got      $actual" >&2
  exit 1
fi

rm -rf "$target"
mkdir -p "$target"
tar -xzf "$tarball" -C "$target" --strip-components=1 --no-same-owner
[ -f "$target/ruffle.js" ] || { echo "ruffle.sh: no ruffle.js in the package" >&2; exit 1; }
echo "$integrity" >"$stamp"
