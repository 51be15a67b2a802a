#!/usr/bin/env bash
# A folder where nothing may be created (a CD-ROM, a read-only share; here an immutable folder,
# which even root may not add to): no lock file can be made there, so runs go on without the
# lock. A command that only reads succeeds; one that writes reports what it always did.
# read_only_folder_test.sh WINE_RUN PREFIX LAUNCH PROGRAM
set -u
wine_run=$1 prefix=$2 launch=$3 program=$4
export LC_ALL=C
work=$(mktemp -d)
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

# check LABEL STATUS STDERR ARGUMENT...: the run's exit status and report; the folder unchanged.
check() {
  local label=$1 want_status=$2 want_err=$3 problems=()
  shift 3
  run "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
  [ "$(cat "$work/err")" = "$want_err" ] || problems+=("stderr '$(cat "$work/err")'")
  cmp -s "$work/before" "$game/s.txt" || problems+=("the list was changed")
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
check check_an_existing_list 0 '' hs_check '\s.txt'
check enter_into_a_list 1 "$denied" hs_eintrag '\s.txt' Bob 900
check check_a_missing_list 1 "$denied" hs_check '\m.txt'

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
