#!/usr/bin/env bash
# A folder where nothing may be created (a CD-ROM, a read-only share, a folder under Program
# Files where only the list is writable; here an immutable folder, which even root may not add
# to): no lock file and no temporary file can be made there. A list that may be written is
# written in place, under a lock on the list itself; a command that only reads succeeds; a list
# that may not be written is refused as always.
# read_only_folder_test.sh WINE_RUN PREFIX LAUNCH PROGRAM HOLDER
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 launch=$3 program=$4 holder=$5
export LC_ALL=C
work=$(mktemp -d) || exit 1
game=$work/game
trap 'chattr -i "$game" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$game"
passed=0 failed=0

run() { (cd "$game" && "$wine_run" "$prefix" "$launch" "$program" "$@"); }

run hs_eintrag '\s.txt' Anna 500 >/dev/null 2>&1
rm -f "$game/.s.txt.swfhelper-lock"
cp "$game/s.txt" "$work/before"
if ! chattr +i "$game" 2>/dev/null || touch "$game/probe" 2>/dev/null; then
  echo "skipped: this file system has no immutable folders"
  exit 77
fi

# check LABEL STATUS STDERR ENTRY ARGUMENT...: the run's exit status and report; the list holds
# ENTRY afterwards, or is unchanged when ENTRY is "-"; nothing else appears in the folder.
check() {
  local label=$1 want_status=$2 want_err=$3 entry=$4 problems=()
  shift 4
  run "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
  [ "$(cat "$work/err")" = "$want_err" ] || problems+=("stderr '$(cat "$work/err")'")
  if [ "$entry" = - ]; then
    cmp -s "$work/before" "$game/s.txt" || problems+=("the list was changed")
  else
    grep -qF "$entry" "$game/s.txt" || problems+=("no '$entry' in: $(head -c 80 "$game/s.txt")")
  fi
  [ "$(ls -A "$game")" = s.txt ] || problems+=("folder holds: $(ls -A "$game" | tr '\n' ' ')")
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $label:"
    printf '  %s\n' "${problems[@]}"
  fi
}

denied='swfhelper: Dateizugriff verweigert.'
check check_an_existing_list 0 '' - hs_check '\s.txt'
check check_a_missing_list 1 "$denied" - hs_check '\m.txt'

# A run that holds the list's own lock makes another wait and give up.
"$wine_run" "$prefix" "$holder" "Z:${game//\//\\}\\s.txt" "Z:${work//\//\\}\\release" \
  >"$work/holder" 2>&1 &
holder_pid=$!
for ((tries = 0; tries < 1200; tries++)); do
  # the helper's whole line (a part of it would read as another answer)
  [[ "$(cat "$work/holder" && echo .)" == *$'\n.' ]] && break
  sleep 0.1
done
if [ "$(tr -d '\r' <"$work/holder")" = locked ]; then
  check held_list_waits 1 'swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.' - \
    hs_eintrag '\s.txt' Bob 900
else
  failed=$((failed + 1))
  echo "FAIL: the helper did not lock the list: $(cat "$work/holder")"
fi
touch "$work/release"
wait $holder_pid

check enter_in_place 0 '' '&n1=Bob&p1=900&' hs_eintrag '\s.txt' Bob 900
check enter_a_lower_one 0 '' '&n2=Anna&p2=500&' hs_eintrag '\s.txt' Cleo 100
grep -qF '&n3=Cleo&p3=100&' "$game/s.txt" || { failed=$((failed + 1)); echo "FAIL: no Cleo"; }
# Cut to its new length: the reset list is shorter than the one-entry list before.
check reset_in_place 0 '' '&n1=&p1=0&' hs_reset '\s.txt'
[ "$(wc -c <"$game/s.txt")" -lt "$(wc -c <"$work/before")" ] ||
  { failed=$((failed + 1)); echo "FAIL: the reset list was not cut"; }
cp "$game/s.txt" "$work/before"
chmod 0444 "$game/s.txt"  # the read-only attribute, as Windows shows it
check enter_into_a_read_only_list 1 "$denied" - hs_eintrag '\s.txt' Dora 700

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
