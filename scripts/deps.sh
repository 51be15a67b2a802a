#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any of them is missing.
#   scripts/deps.sh build   compiler, CMake, Ninja
#   scripts/deps.sh test    the above plus GoogleTest and clang-format
#   scripts/deps.sh windows the Windows build (MinGW-w64) and what its tests run on: 64-bit Wine,
#                           an X display with a keyboard tool and screenshots, GoogleTest sources,
#                           and the German locale (no 32-bit Wine: no i386 architecture is added)
#   scripts/deps.sh fuzz    the above plus clang and its libFuzzer and sanitizer runtimes
#   scripts/deps.sh play    swfhelper-play: the HTTP and JSON libraries, zlib, liblzma, Nettle
#                           (SHA-256; GnuTLS, which the HTTP library loads, needs it anyway), a CD
#                           image tool and FUSE mounter for its tests, and Node
#                           with npm for the runtime (scripts/ruffle.sh) and the demo movie
#   scripts/deps.sh web     swfhelper-web: emscripten, Python for scripts/run.sh web's static
#                           server, Node for the demo movie
#   scripts/deps.sh packages what CPack needs for the .deb (dpkg-shlibdeps, file) and the
#                           checks of the packages (lintian, mandoc, desktop-file-validate)
set -euo pipefail

packages=(g++ cmake ninja-build)
german_locale=no
for group in "$@"; do
  case "$group" in
    build) ;;
    test) packages+=(googletest libgtest-dev clang-format) ;;
    windows)
      packages+=(mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest
        wine wine64 xvfb xauth xdotool imagemagick locales)
      german_locale=yes
      ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    play)
      packages+=(libmicrohttpd-dev nlohmann-json3-dev zlib1g-dev liblzma-dev nettle-dev)
      # CD images (ISO 9660, BIN/CUE, NRG) and archives (zip, 7z) read in place.
      packages+=(libiso9660-dev libcdio-dev libarchive-dev)
      # What the tests build images and archives with.
      packages+=(xorriso p7zip-full)
      # A CD image mounted at two places in the tests (no iso9660 driver needed: FUSE).
      packages+=(genisoimage fuseiso)
      # A Node from elsewhere brings its own npm, and Debian's npm package cannot go beside it.
      command -v node >/dev/null 2>&1 || packages+=(nodejs)
      command -v npm >/dev/null 2>&1 || packages+=(npm)
      ;;
    web)
      packages+=(emscripten python3)
      command -v node >/dev/null 2>&1 || packages+=(nodejs)
      ;;
    packages) packages+=(dpkg-dev file lintian mandoc desktop-file-utils) ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Windows tests run under Wine with a German user locale, which Wine takes from de_DE.UTF-8.
if [ "$german_locale" = yes ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
