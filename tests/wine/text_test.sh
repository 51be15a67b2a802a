#!/usr/bin/env bash
# Names outside the ANSI code page, under Wine with the system (ANSI code page) and the user
# locale set apart: folders, command lines with look-alikes of quotes and digits, the date of
# another user locale, program names in a double-byte code page, a box above a topmost window,
# and the batch recipe of docs/windows.md.
# text_test.sh WINE_RUN PREFIX LAUNCH PROGRAM LOCALES DOCS
#   PREFIX is a Wine prefix of its own: runs in several locales there never meet the other tests'.
#   LOCALES is a folder for the Linux locales the cases need (made with localedef when missing).
#
# Wine takes the system locale and the ANSI code page from LC_CTYPE and the user locale from
# LC_MESSAGES (LANG when unset); LC_ALL overrides both, and LC_TIME changes nothing.
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 launch=$3 program=$4 locales=$5 docs=$6
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

mkdir -p "$locales"
for locale in de_DE pl_PL bg_BG ja_JP; do
  [ -e "$locales/$locale.UTF-8" ] || localedef -i $locale -f UTF-8 "$locales/$locale.UTF-8" ||
    { echo "FAIL: cannot make the locale $locale"; exit 1; }
done
# Makes the prefix and starts Wine's own processes, detached from the tests' output.
"$wine_run" "$prefix" cmd /c exit >/dev/null 2>&1 || { echo "FAIL: no Wine prefix"; exit 1; }

# in_locale SYSTEM USER COMMAND...: runs a Windows program with that system and user locale.
in_locale() {
  local system=$1 user=$2
  shift 2
  env -u LC_ALL -u LANGUAGE LANG=C LOCPATH="$locales" LC_CTYPE="${system}.UTF-8" \
    LC_MESSAGES="${user}.UTF-8" WINEPREFIX="$prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES=mscoree,mshtml= wine "$@"
}

report() {
  if [ $# -eq 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1"
    shift
    printf '  %s\n' "$@"
  fi
}

today_de=$(date +%d.%m.%Y)
today_bg=$(date +%-d.%m.%Y)

# run LABEL SYSTEM USER FOLDER LOOKALIKE EXE LINE STATUS FILE CONTENT STDERR [LAUNCH_OPTION]
#   Runs a copy of the program named EXE (in the case's folder) with the raw command line LINE
#   (printf escapes) from the folder FOLDER (made, under the case's folder q/). FILE (under q/)
#   must hold CONTENT (printf escapes; "ABSENT": must not exist), stderr must be STDERR (what the
#   launcher reports: error boxes as "title: text"). LOOKALIKE, unless "-", is a folder made
#   beside FOLDER holding a list s.txt; it must be left exactly as it was.
run() {
  local label=$1 system=$2 user=$3 folder=$4 lookalike=$5 exe=$6 line status=$8 file=$9
  local content want_err=${11} option=${12-}
  line=$(printf "$7")
  content=$(printf "${10}")
  local dir="$work/$label" problems=()
  mkdir -p "$dir/q/$folder"
  cp "$program" "$dir/$exe"
  if [ "$lookalike" != - ]; then
    mkdir -p "$dir/q/$lookalike"
    printf '&n1=Alt&p1=1&d1=\r\n' >"$dir/q/$lookalike/s.txt"
    cp "$dir/q/$lookalike/s.txt" "$dir/lookalike.before"
  fi
  (cd "$dir/q/$folder" && in_locale "$system" "$user" "$launch" $option --raw "$dir/$exe" \
    "$line" >"$dir/out" 2>"$dir/err")
  local actual=$?
  [ "$actual" = "$status" ] || problems+=("exit status $actual, expected $status")
  if [ "$content" = ABSENT ]; then
    [ ! -e "$dir/q/$file" ] || problems+=("$file exists")
  elif ! grep -qF -- "$content" "$dir/q/$file" 2>/dev/null; then
    problems+=("$file lacks '$(printf %q "$content")': $(head -c 80 "$dir/q/$file" 2>&1 | od -An -c | tr -s ' ' | head -3)")
  fi
  if [ "$lookalike" != - ]; then
    [ "$(ls -A "$dir/q/$lookalike")" = s.txt ] && cmp -s "$dir/lookalike.before" "$dir/q/$lookalike/s.txt" ||
      problems+=("the look-alike folder $lookalike was changed: $(ls -A "$dir/q/$lookalike")")
  fi
  local err
  err=$(cat "$dir/err")
  [ "$err" = "$want_err" ] || problems+=("stderr '$err', expected '$want_err'")
  report "$label" "${problems[@]}"
}

nan="' ist kein gültiger Integerwert."
# Polish letters on a German system (code page 1252 has ó, not Ł or ź): the folder is taken
# whole, never as its look-alike "Lódz".
run polish_folder de_DE de_DE 'Łódź' - quiz.exe 'quiz.exe hs_eintrag \\s.txt Anna 5' 0 \
  'Łódź/s.txt' '&n1=Anna&p1=5&' ''
run polish_folder_beside_its_lookalike de_DE de_DE 'Łódź' 'Lódz' quiz.exe \
  'quiz.exe hs_eintrag \\s.txt Anna 5' 0 'Łódź/s.txt' '&n1=Anna&p1=5&' ''
run polish_user_folder de_DE pl_PL 'Users/Łukasz/Quiz' 'Users/Lukasz/Quiz' quiz.exe \
  'quiz.exe hs_reset \\s.txt' 0 'Users/Łukasz/Quiz/s.txt' '&n1=&p1=0&d1=\r\n' ''
# Japanese on a German system, and a folder of 150 Japanese characters on a Japanese system:
# fewer than 260 characters, but more than 260 bytes in code page 932.
run japanese_folder_on_a_german_system de_DE de_DE 'クイズ' - quiz.exe \
  'quiz.exe hs_eintrag \\s.txt Anna 5' 0 'クイズ/s.txt' '&n1=Anna&p1=5&' ''
long=$(printf 'あ%.0s' $(seq 50))
run long_japanese_folder ja_JP ja_JP "$long/$long/$long" - quiz.exe \
  'quiz.exe hs_eintrag \\s.txt Anna 5' 0 "$long/$long/$long/s.txt" '&n1=Anna&p1=5&' ''
# Look-alikes in the command line: a fullwidth quote is no quote, a fullwidth digit no digit
# (the box quotes the caller's own characters), a two-dot leader no "..".
run fullwidth_quotes de_DE de_DE w - quiz.exe 'quiz.exe hs_eintrag \\s.txt "Anna＂ 99999 ＂" 1' 0 \
  w/s.txt '&n1=Anna" 99999 "&p1=1&' ''
run fullwidth_digits de_DE de_DE w - quiz.exe 'quiz.exe hs_eintrag \\s.txt Anna ９９' 1 \
  w/s.txt '&n1=&p1=0&d1=\r\n' "quiz: '９９$nan"
run two_dot_leader de_DE de_DE w/x - quiz.exe 'quiz.exe hs_reset \\‥\\s.txt' 1 w/s.txt ABSENT \
  'quiz: Ungültiger Dateiname.'
# Names still go into the file in the ANSI code page, as the movies read them.
run ansi_name_on_a_polish_system pl_PL pl_PL w - quiz.exe 'quiz.exe hs_eintrag \\s.txt Łukasz 5' 0 \
  w/s.txt '&n1=\243ukasz&p1=5&' ''
# A Bulgarian user on a German system: the date has the user's order, and nothing the system's
# code page lacks (the Bulgarian picture ends in a narrow no-break space and "г.").
run bulgarian_user_german_system de_DE bg_BG w - quiz.exe 'quiz.exe hs_eintrag \\s.txt Jürgen 5' 0 \
  w/s.txt "&n1=J\\374rgen&p1=5&d1=$today_bg\\r\\n" ''
run german_user de_DE de_DE w - quiz.exe 'quiz.exe hs_eintrag \\s.txt Jürgen 5' 0 \
  w/s.txt "&n1=J\\374rgen&p1=5&d1=$today_de\\r\\n" ''
# Box titles from program names whose code page 932 bytes hold a "\" (ソ) or an "A" (ア).
run title_with_a_backslash_byte ja_JP ja_JP w - 'ソフト.exe' 'x hs_eintrag \\s.txt Anna x' 1 \
  w/s.txt '&n1=&p1=0&' "ソフト: 'x$nan"
run title_with_capital_trail_bytes ja_JP ja_JP w - 'アイ.exe' 'x hs_eintrag \\s.txt Anna x' 1 \
  w/s.txt '&n1=&p1=0&' "アイ: 'x$nan"
run title_outside_the_code_page ja_JP ja_JP w - 'ÄRGER.EXE' 'x hs_eintrag \\s.txt Anna x' 1 \
  w/s.txt '&n1=&p1=0&' "Ärger: 'x$nan"
# A full-screen projector is topmost: the error box must come above it.
run box_above_a_topmost_window de_DE de_DE w - quiz.exe 'x hs_eintrag \\s.txt Anna x' 1 \
  w/s.txt '&n1=&p1=0&' "quiz: 'x$nan" --over-topmost

# The batch recipe of docs/windows.md, saved as it says (the OEM code page), started by
# cmd from another folder: the name arrives as the movie reads it.
batch_recipe() {
  local dir="$work/batch" problems=()
  mkdir -p "$dir/game" "$dir/elsewhere"
  cp "$program" "$dir/game/swfhelper.exe"
  awk '/<!-- batch recipe -->/ {found = 1; next} found && /^```bat/ {inside = 1; next}
       inside && /^```/ {exit} inside {printf "%s\r\n", $0}' "$docs" |
    iconv -f UTF-8 -t CP850 >"$dir/game/quiz.bat"
  grep -q 'Jürgen' <(iconv -f CP850 -t UTF-8 "$dir/game/quiz.bat") ||
    problems+=("no recipe with the name Jürgen under '<!-- batch recipe -->' in $docs")
  (cd "$dir/elsewhere" && in_locale de_DE de_DE cmd /c "$(in_locale de_DE de_DE winepath -w \
    "$dir/game/quiz.bat" 2>/dev/null)" >"$dir/out" 2>&1)
  grep -qF "$(printf '&n1=J\374rgen&p1=5&')" "$dir/game/scores.txt" 2>/dev/null ||
    problems+=("scores.txt: $(head -c 40 "$dir/game/scores.txt" 2>&1 | od -An -c | head -2)")
  [ ! -e "$dir/elsewhere/scores.txt" ] || problems+=("written in the caller's folder")
  report batch_recipe "${problems[@]}"
}
batch_recipe

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
