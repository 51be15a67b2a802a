#!/usr/bin/env bash
# A list made hidden and system (as an installer or a user may do with attrib) keeps both when an
# entry is made; a new list gets neither. Wine keeps the attributes in the Linux file's
# user.DOSATTRIB; attrib sets one attribute per call there.
# attributes_test.sh WINE_RUN PREFIX LAUNCH PROGRAM
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 launch=$3 program=$4
export LC_ALL=C
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
game=$work/game
mkdir -p "$game"
failed=0

run() { (cd "$game" && "$wine_run" "$prefix" "$launch" "$program" "$@" >/dev/null 2>&1); }
attrib() { (cd "$game" && "$wine_run" "$prefix" cmd /c attrib "$@" 2>/dev/null | tr -d '\r'); }
# flags NAME: the attribute letters attrib shows for the file NAME in the folder.
flags() { attrib "$1" | awk '{ sub(/[A-Z]:\\.*$/, ""); gsub(/ /, ""); print }'; }

run hs_eintrag '\s.txt' Anna 500
run hs_eintrag '\n.txt' Anna 500
attrib +h s.txt >/dev/null
attrib +s s.txt >/dev/null
before=$(flags s.txt)
run hs_eintrag '\s.txt' Bob 900
after=$(flags s.txt)
case $before in *H*S* | *S*H*) ;; *) echo "FAIL: attrib did not set H and S: '$before'"; exit 1 ;; esac
if [ "$after" != "$before" ]; then
  echo "FAIL: attributes '$before' before the entry, '$after' after"
  failed=1
fi
grep -q '&n1=Bob&p1=900&' "$game/s.txt" || { echo "FAIL: no entry: $(head -c 60 "$game/s.txt")"; failed=1; }
case $(flags n.txt) in *H* | *S*) echo "FAIL: a new list has '$(flags n.txt)'"; failed=1 ;; esac
leftovers=$(cd "$game" && ls -A | grep -v -e '^s\.txt$' -e '^n\.txt$' -e 'swfhelper-lock$')
[ -z "$leftovers" ] || { echo "FAIL: left in the folder: $leftovers"; failed=1; }
[ $failed = 0 ] && echo "passed: $before kept"
exit $failed
