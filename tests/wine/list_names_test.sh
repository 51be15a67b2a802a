#!/usr/bin/env bash
# What a folder shared with Linux may hold under a list's name, and what a run of the Windows
# program makes of it: a file whose name differs only in case beside the list, the old list that a
# replace moved aside, a Linux link to the list or to nothing, a folder. Nothing may be lost, and a
# name that cannot be written is refused before anything is made beside it.
# list_names_test.sh WINE_RUN PREFIX LAUNCH PROGRAM [LINUX_PROGRAM]
set -u
wine_run=$1 prefix=$2 launch=$3 program=$4 linux_program=${5:-}
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
denied='swfhelper: Dateizugriff verweigert.'

# A list of one entry, as the program writes it.
list_of() {
  printf '&n1=%s&p1=%s&d1=16.12.2026\r\n' "$1" "$2"
  for ((i = 2; i <= 100; i++)); do printf '&n%d=&p%d=0&d%d=\r\n' $i $i $i; done
  printf '&ok=1\r\n'
}

# fresh: an empty folder $work/game (and $work/real) for the next case.
fresh() {
  rm -rf "$work/game" "$work/real"
  mkdir -p "$work/game" "$work/real"
}

# run STATUS STDERR ARGUMENT...: runs the program in $work/game; problems if status or report differ.
run() {
  local want_status=$1 want_err=$2
  shift 2
  (cd "$work/game" && "$wine_run" "$prefix" "$launch" "$program" "$@") >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
  [ "$(cat "$work/err")" = "$want_err" ] || problems+=("stderr '$(cat "$work/err")'")
}

expect() { eval "$1" || problems+=("not so: $1"); }

# holds FILE TEXT: FILE is a regular file holding TEXT.
holds() { [ -f "$1" ] && [ ! -L "$1" ] && grep -qF -- "$2" "$1"; }

# names FOLDER: the names in FOLDER, one line.
names() { (cd "$1" && ls -A | tr '\n' ' '); }

report() {
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1:"
    printf '  %s\n' "${problems[@]}"
  fi
}

# s.txt and S.TXT in one folder (made from Linux): an entry into S.TXT lands there, s.txt stays.
problems=()
fresh
list_of Anna 5 >"$work/game/s.txt"
list_of Bert 7 >"$work/game/S.TXT"
cp "$work/game/s.txt" "$work/lower"
run 0 '' hs_eintrag '\S.TXT' Carl 300
expect 'holds "$work/game/S.TXT" "&n1=Carl&p1=300&" && holds "$work/game/S.TXT" "&n2=Bert&p2=7&"'
expect 'cmp -s "$work/lower" "$work/game/s.txt"'
expect '[ "$(names "$work/game")" = ".S.TXT.swfhelper-lock S.TXT s.txt " ]'
report case_twin_beside_the_list

# The old list moved aside by a replace that did not finish, and no list: it is the list.
problems=()
fresh
list_of Bert 7 >"$work/game/.S.TXT.616-0-old.swfhelper-tmp"
run 0 '' hs_check '\S.TXT'
expect 'holds "$work/game/S.TXT" "&n1=Bert&p1=7&"'
expect '[ "$(names "$work/game")" = ".S.TXT.swfhelper-lock S.TXT " ]'
report a_list_moved_aside_is_put_back

# The Linux program on the same folder does the same.
if [ -n "$linux_program" ]; then
  problems=()
  fresh
  list_of Bert 7 >"$work/game/.S.TXT.616-0-old.swfhelper-tmp"
  (cd "$work/game" && "$linux_program" hs_check /S.TXT) >/dev/null 2>"$work/err" ||
    problems+=("exit status $?: $(cat "$work/err")")
  expect 'holds "$work/game/S.TXT" "&n1=Bert&p1=7&"'
  expect '[ "$(names "$work/game")" = ".S.TXT.swfhelper-lock S.TXT " ]'
  report the_linux_program_puts_it_back_too
fi

# The same beside a case twin, where it cannot take its name back: it stays, never removed.
problems=()
fresh
list_of Anna 5 >"$work/game/s.txt"
list_of Bert 7 >"$work/game/.S.TXT.616-0-old.swfhelper-tmp"
run 0 '' hs_check '\S.TXT'
expect 'holds "$work/game/.S.TXT.616-0-old.swfhelper-tmp" "&n1=Bert&p1=7&"'
run 0 '' hs_eintrag '\S.TXT' Carl 300
expect 'holds "$work/game/.S.TXT.616-0-old.swfhelper-tmp" "&n1=Bert&p1=7&"'
report a_list_moved_aside_beside_a_twin_stays

# Beside its list, a backup is a copy of a finished replace: removed, the list kept.
problems=()
fresh
list_of Anna 5 >"$work/game/s.txt"
list_of Old 1 >"$work/game/.s.txt.616-0-old.swfhelper-tmp"
run 0 '' hs_check '\s.txt'
expect 'holds "$work/game/s.txt" "&n1=Anna&p1=5&"'
expect '[ "$(names "$work/game")" = ".s.txt.swfhelper-lock s.txt " ]'
report a_backup_beside_its_list_goes

# A list that is a link (made from Linux): written at its target and locked there, as the Linux
# program does; the link stays a link.
problems=()
fresh
list_of Anna 5 >"$work/real/t.txt"
ln -s ../real/t.txt "$work/game/t.txt"
run 0 '' hs_eintrag '\t.txt' Win 3
expect '[ -L "$work/game/t.txt" ] && [ "$(readlink "$work/game/t.txt")" = ../real/t.txt ]'
expect 'holds "$work/real/t.txt" "&n1=Anna&p1=5&" && holds "$work/real/t.txt" "&n2=Win&p2=3&"'
expect '[ "$(names "$work/real")" = ".t.txt.swfhelper-lock t.txt " ]'
expect '[ "$(names "$work/game")" = "t.txt " ]'
report a_linked_list_is_written_at_its_target

# A link to nothing: refused, and it stays the link it was.
problems=()
fresh
ln -s ../real/none.txt "$work/game/d.txt"
run 1 "$denied" hs_eintrag '\d.txt' Win 3
expect '[ -L "$work/game/d.txt" ] && [ ! -e "$work/real/none.txt" ]'
expect '[ "$(names "$work/game")" = "d.txt " ] && [ -z "$(names "$work/real")" ]'
report a_dangling_link_is_not_replaced

# A folder in the list's place: refused before anything is made beside it.
problems=()
fresh
mkdir "$work/game/d"
run 1 "$denied" hs_reset '\d'
expect '[ "$(names "$work/game")" = "d " ] && [ -z "$(names "$work/game/d")" ]'
report a_folder_is_refused_leaving_nothing

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
