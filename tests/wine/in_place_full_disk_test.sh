#!/usr/bin/env bash
# A list written in place (its folder refuses new files, here an immutable one) on a disk that is
# full: the write fails with "Zu wenig Speicherplatz." and the list stays as it was, byte for
# byte. The disk is a small ext2 image on a loop device, so the test needs root; it is skipped
# where it cannot mount one.
# in_place_full_disk_test.sh WINE_RUN PREFIX LAUNCH PROGRAM
set -u
wine_run=$1 prefix=$2 launch=$3 program=$4
export LC_ALL=C
work=$(mktemp -d)
disk=$work/disk
game=$disk/game
cleanup() {
  chattr -i "$game" 2>/dev/null
  umount "$disk" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$disk"
truncate -s 2M "$work/image"
if ! mkfs.ext2 -q -F "$work/image" >/dev/null 2>&1 || ! mount -o loop "$work/image" "$disk" 2>/dev/null; then
  echo "skipped: no small file system can be mounted here"
  exit 77
fi
mkdir "$game"
failed=0

run() { (cd "$game" && "$wine_run" "$prefix" "$launch" "$program" "$@"); }

# A list longer than a memory page (4 KiB): the first part of a write over it fits in its blocks.
for points in 100 200 300 400 500 600; do
  run hs_eintrag '\s.txt' "$(printf "P$points%.0s" $(seq 150))" $points >/dev/null 2>&1
done
rm -f "$game/.s.txt.swfhelper-lock"
chattr +i "$game"
cp "$game/s.txt" "$work/before"
# Fill the disk; a few bytes more in the list's last block may still fit, a 3000-byte name not.
dd if=/dev/zero of="$disk/fill" bs=1k 2>/dev/null
name=$(printf 'N%.0s' $(seq 3000))
run hs_eintrag '\s.txt' "$name" 900 >"$work/out" 2>"$work/err"
status=$?
if [ $status != 1 ] || [ "$(cat "$work/err")" != 'swfhelper: Zu wenig Speicherplatz.' ]; then
  echo "FAIL: exit status $status, stderr '$(cat "$work/err")'"
  failed=1
fi
if ! cmp -s "$work/before" "$game/s.txt"; then
  echo "FAIL: the list changed: $(wc -c <"$work/before") bytes before, $(wc -c <"$game/s.txt") after"
  failed=1
fi
[ "$(ls -A "$game")" = s.txt ] || { echo "FAIL: folder holds $(ls -A "$game" | tr '\n' ' ')"; failed=1; }
# With room again the same entry is made in place.
rm -f "$disk/fill"
run hs_eintrag '\s.txt' "$name" 900 >/dev/null 2>&1 || { echo "FAIL: no entry with room"; failed=1; }
grep -qF "&n1=$name&p1=900&" "$game/s.txt" || { echo "FAIL: the entry is not in the list"; failed=1; }
[ $failed = 0 ] && echo "passed"
exit $failed
