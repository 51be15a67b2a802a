#!/bin/sh
# Builds the release program and the floor, then measures swfhelper against them and the Python
# peer; prints the tables of bench/README.md and writes them to build/bench/results.md.
#
#   bench/run.sh              the whole run (the usual lists, then the 100 and 200 MiB lists)
#   bench/run.sh --no-large   the usual lists only
#
# Environment: SWFHELPER=path measures that program instead of building one; BENCH_WORK=dir
# chooses the working directory (default build/bench/work, on the disk the repository is on);
# PEER_PYTHON=path chooses the interpreter for the peer (default /usr/bin/python3).
# Needs cmake, ninja, a C compiler with a static libc, valgrind, hyperfine and /usr/bin/time
# (Debian: apt-get install cmake ninja-build gcc valgrind hyperfine time).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/bench"
mkdir -p "$out"

program=${SWFHELPER:-}
if [ -z "$program" ]; then
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSWFHELPER_TESTS=OFF >/dev/null
  ninja -C "$root/build/release" swfhelper >/dev/null
  program="$root/build/release/swfhelper"
fi
cc -O2 -static -o "$out/floor" "$root/bench/floor.c"

peer_python=${PEER_PYTHON:-/usr/bin/python3}
[ -x "$peer_python" ] || peer_python=$(command -v python3)

exec "$peer_python" "$root/bench/measure.py" --program "$program" --floor "$out/floor" \
  --peer "$root/bench/peer.py" --peer-python "$peer_python" \
  --work "${BENCH_WORK:-$out/work}" --out "$out/results.md" "$@"
