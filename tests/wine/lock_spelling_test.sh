#!/usr/bin/env bash
# One list, one lock, however its path is spelt: while a helper holds the lock of the list under
# one spelling (long name, 8.3 short name, another case, another drive letter for the same
# folder), a run of the program under another spelling waits for it and gives up with the lock
# message after its bounded wait, leaving the list as it was.
# lock_spelling_test.sh WINE_RUN PREFIX LAUNCH PROGRAM HOLDER
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 launch=$3 program=$4 holder=$5
export LC_ALL=C
work=$(mktemp -d) || exit 1
drive=
cleanup() {
  [ -n "$drive" ] && rm -f "$prefix/dosdevices/$drive"
  rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0
game=$work/game
mkdir -p "$game"
locked_message='swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.'

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

run() { (cd "$game" && "$wine_run" "$prefix" "$launch" "$program" "$@"); }

run hs_eintrag '\bestenliste.txt' Anna 500 >/dev/null 2>&1
long=$(windows_path "$game/bestenliste.txt")
short=$("$wine_run" "$prefix" "$holder" --short "$long" | tr -d '\r')
if [ -z "$short" ] || [ "$short" = "$long" ]; then
  echo "FAIL: no 8.3 name for $long ('$short')"
  exit 1
fi
short_name=${short##*\\}
# Another drive letter for the parent folder, as subst or a mapped drive gives it.
for letter in m n o p q r s t u v w x y; do
  if [ ! -e "$prefix/dosdevices/$letter:" ]; then
    drive=$letter:
    ln -s "$work" "$prefix/dosdevices/$drive"
    break
  fi
done
[ -n "$drive" ] || { echo "FAIL: no free drive letter"; exit 1; }
cp "$game/bestenliste.txt" "$work/before"

# line_done FILE: FILE ends with a whole line (the helper's answer, never a part of it).
line_done() { [[ "$(cat "$1" 2>/dev/null && echo .)" == *$'\n.' ]]; }

# case LABEL HOLDER_SPELLING LIST_ARGUMENT: the run (in the folder, by its long name) names the
# list as LIST_ARGUMENT while the helper holds it under HOLDER_SPELLING.
case_() {
  local label=$1 spelling=$2 argument=$3 dir=$work/$1 problems=()
  mkdir -p "$dir"
  "$wine_run" "$prefix" "$holder" "$spelling" "$(windows_path "$dir/release")" >"$dir/holder" 2>&1 &
  local holder_pid=$! tries=0
  while ! line_done "$dir/holder" && [ $tries -lt 1200 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ "$(tr -d '\r' <"$dir/holder")" = locked ]; then
    run hs_eintrag "$argument" Bob 900 >"$dir/out" 2>"$dir/err"
    local status=$?
    [ $status = 1 ] || problems+=("exit status $status, expected 1")
    [ "$(cat "$dir/err")" = "$locked_message" ] || problems+=("stderr '$(cat "$dir/err")'")
    cmp -s "$work/before" "$game/bestenliste.txt" || problems+=("the list was changed")
  else
    problems+=("the helper did not get the lock: $(cat "$dir/holder")")
  fi
  touch "$dir/release"
  wait $holder_pid
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $label: held as $spelling, run with $argument"
    printf '  %s\n' "${problems[@]}"
  fi
  cp "$work/before" "$game/bestenliste.txt"
}

case_ long_name_holds_short_name_waits "$long" "\\$short_name"
case_ short_name_holds_long_name_waits "$short" '\bestenliste.txt'
case_ other_drive_holds_long_name_waits "${drive^^}\\game\\bestenliste.txt" '\bestenliste.txt'
case_ other_case_holds_short_name_waits "${long^^}" "\\$short_name"

# Nothing held: the same run goes through.
run hs_eintrag "\\$short_name" Bob 900 >/dev/null 2>&1
if grep -q '&n1=Bob&p1=900&' "$game/bestenliste.txt"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL unlocked run: $(head -c 80 "$game/bestenliste.txt")"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
