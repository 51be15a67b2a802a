#!/usr/bin/env bash
# Raw command lines, byte for byte as a caller's CreateProcess passes them, against the program's
# own splitting rule. Each case runs in a fresh folder and is judged by the file the command
# writes, or by what the program reports (boxes and debugger lines, read by the launcher).
# command_line_test.sh WINE_RUN PREFIX LAUNCH PROGRAM
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 launch=$3 program=$4
export LC_ALL=C
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# check LABEL LINE STATUS FILE CONTENT [STDOUT_LINE_1] [STDERR]
#   LINE is the whole command line (printf escapes: \\ is one backslash, \t a tab); the program
#   runs in the folder w, so \s.txt is w/s.txt and the settings file is wconfig.dat.
#   FILE must contain CONTENT (printf escapes), or must not exist when CONTENT is "ABSENT";
#   FILE "-" checks no file. STDOUT_LINE_1 is the first line on stdout, STDERR all of stderr.
check() {
  local label=$1 line status=$3 file=$4 content want_out=${6-} want_err=${7-}
  line=$(printf "$2")
  content=$(printf "$5")
  local dir="$work/$label" problems=()
  mkdir -p "$dir/w"
  (cd "$dir/w" && "$wine_run" "$prefix" "$launch" --raw "$program" "$line" >"$dir/out" 2>"$dir/err")
  local actual=$?
  [ "$actual" = "$status" ] || problems+=("exit status $actual, expected $status")
  if [ "$file" != "-" ]; then
    if [ "$content" = "ABSENT" ]; then
      [ ! -e "$dir/$file" ] || problems+=("$file exists")
    elif ! grep -qF -- "$content" "$dir/$file" 2>/dev/null; then
      problems+=("$file lacks '$content': $(head -c 120 "$dir/$file" 2>&1)")
    fi
  fi
  local out err
  out=$(head -n 1 "$dir/out")
  err=$(cat "$dir/err")
  [ "$out" = "$want_out" ] || problems+=("stdout '$out', expected '$want_out'")
  [ "$err" = "$want_err" ] || problems+=("stderr '$err', expected '$want_err'")
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $label: $(printf '%q' "$line")"
    printf '  %s\n' "${problems[@]}"
  fi
}

list=w/s.txt
fresh='&n1=&p1=0&d1=\r\n&n2='
check quoted_blanks 'quiz.exe hs_eintrag \\s.txt "Anna Maria" 420' 0 $list '&n1=Anna Maria&p1=420&d1='
check quotes_mid_word 'quiz.exe hs_eintrag \\s.txt ab"c d"e 5' 0 $list '&n1=abc de&p1=5&'
check doubled_quote_adds_nothing 'quiz.exe hs_eintrag \\s.txt "a""b" 5' 0 $list '&n1=ab&p1=5&'
check unterminated_quote_runs_to_the_end 'quiz.exe hs_eintrag \\s.txt Anna "5  x' 1 - '' '' \
  "swfhelper: '5  x' ist kein gültiger Integerwert."
check empty_pair_before_the_command 'quiz.exe "" hs_reset \\s.txt' 0 $list "$fresh"
check two_empty_pairs 'quiz.exe """" hs_reset \\s.txt' 0 $list "$fresh"
check empty_pair_moves_the_points_up 'quiz.exe hs_eintrag \\s.txt Anna "" 5' 0 $list \
  '&n1=Anna&p1=5&'
check tabs_separate 'quiz.exe\ths_eintrag\t\\s.txt\tAnna\t5' 0 $list '&n1=Anna&p1=5&'
check control_bytes_separate 'quiz.exe hs_eintrag\001\\s.txt Anna 5' 0 $list '&n1=Anna&p1=5&'
check backslash_before_a_quote 'quiz.exe hs_eintrag \\s.txt a\\"b c" 5' 0 $list \
  '&n1=a\\b c&p1=5&'
check no_escape_inside_quotes 'quiz.exe hs_eintrag \\s.txt "a\\" 5' 0 $list '&n1=a\\&p1=5&'
check program_name_swallows_the_command '"quiz.exe"hs_reset \\s.txt' 2 $list ABSENT '' \
  "swfhelper: '\\s.txt' ist kein Befehl"
check lone_quote_at_the_end 'quiz.exe """' 0 $list ABSENT 'Tool für Flash-Anwendungen'
# The caller's bytes are ANSI (Windows-1252): u umlaut is the one byte 0xFC.
check ansi_name 'quiz.exe hs_eintrag \\s.txt Jürgen 5' 0 $list '&n1=J\374rgen&p1=5&'
check settings_with_blanks 'quiz.exe config "k x" "v  w"' 0 wconfig.dat '&k x=v  w'

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
