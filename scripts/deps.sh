#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any of them is missing.
#   scripts/deps.sh build   compiler, CMake, Ninja
#   scripts/deps.sh test    the above plus GoogleTest and clang-format
#   scripts/deps.sh fuzz    the above plus clang and its libFuzzer and sanitizer runtimes
set -euo pipefail

packages=(g++ cmake ninja-build)
for group in "$@"; do
  case "$group" in
    build) ;;
    test) packages+=(googletest libgtest-dev clang-format) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
