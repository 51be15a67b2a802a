#!/usr/bin/env bash
# The boxes as a person sees them, on the X display: the program is started directly (no
# launcher), its box is found by its title, photographed, and closed with the Enter key. Wine's
# msgbox trace gives the box text. Checks: exactly one box per run, titled by the rule for the
# program file's name, with the expected text; the run ends once the box is closed; runs that
# show nothing never wait.
# message_box_test.sh WINE_RUN PREFIX PROGRAM ARTIFACTS VERSION [WEB_ADDRESS]
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 program=$3 artifacts=$4 version=$5 web=${6:-(keine Angabe)}
export LC_ALL=C
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no X display; run the tests under xvfb-run -a"
  exit 1
fi
for tool in xdotool import convert; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh windows)"; exit 1; }
done
mkdir -p "$artifacts"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

fail() {
  failed=$((failed + 1))
  echo "FAIL $*"
}

# Waits up to $2 seconds for process $1 to end; its exit status goes to $status.
wait_for_end() {
  local pid=$1 limit=$2 waited=0
  status=
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt $((limit * 10)) ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    status=timeout
    kill "$pid"
  fi
  wait "$pid"
  local code=$?
  [ "$status" = timeout ] || status=$code
}

# box LABEL EXE_NAME TITLE STATUS TEXT ARGUMENT...
#   Runs a copy of the program named EXE_NAME with the arguments, expects one box titled TITLE
#   whose text, as Wine's trace writes it (\r for CR, \00fc for u umlaut), is TEXT, and exit
#   status STATUS after the box is closed. Keeps a picture of the box as LABEL.png.
box() {
  local label=$1 name=$2 title=$3 want_status=$4 want_text=$5
  shift 5
  local dir="$work/$label"
  mkdir -p "$dir/w"
  cp "$program" "$dir/$name"
  (cd "$dir/w" && WINEDEBUG=-all,+msgbox exec "$wine_run" "$prefix" "$dir/$name" "$@") \
    >"$dir/out" 2>"$dir/trace" &
  local pid=$! windows="" tries=0
  while [ -z "$windows" ] && [ $tries -lt 1200 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
    tries=$((tries + 1))
    windows=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null)
  done
  if [ -z "$windows" ]; then
    wait_for_end $pid 1
    fail "$label: no box titled '$title' (exit status $status)"
    return
  fi
  sleep 0.5  # let it draw, for the picture (which nothing below judges)
  windows=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || echo "$windows")
  local window count
  window=$(echo "$windows" | head -n 1)
  count=$(echo "$windows" | wc -l)
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
  import -window root "$dir/screen.png" &&
    convert "$dir/screen.png" -crop "$((WIDTH + 40))x$((HEIGHT + 40))+$((X - 20))+$((Y - 20))" \
      +repage "$artifacts/$label.png"
  # Focus the box, then press Enter on the keyboard (a real key event: keys sent to a window
  # directly can stay queued in Wine and close the next run's box). There is no window manager,
  # so the focus may take more than one attempt.
  tries=0
  while xdotool search --name "^${title}\$" >/dev/null 2>&1 && [ $tries -lt 300 ]; do
    xdotool windowfocus "$window" 2>/dev/null
    sleep 0.05
    xdotool key Return 2>/dev/null
    sleep 0.2
    tries=$((tries + 1))
  done
  wait_for_end $pid 120
  local shown texts
  texts=$(sed -n 's/^.*trace:msgbox:MSGBOX_OnInit L"\(.*\)"$/\1/p' "$dir/trace")
  shown=$(grep -c 'trace:msgbox:MSGBOX_OnInit' "$dir/trace")
  local problems=()
  [ "$count" = 1 ] || problems+=("$count windows titled '$title'")
  [ "$shown" = 1 ] || problems+=("$shown boxes shown")
  [ "$texts" = "$want_text" ] || problems+=("text '$texts', expected '$want_text'")
  [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    fail "$label:"
    printf '  %s\n' "${problems[@]}"
  fi
}

# quiet LABEL STATUS ARGUMENT...: a run that shows nothing and ends by itself.
quiet() {
  local label=$1 want_status=$2
  shift 2
  local dir="$work/$label"
  mkdir -p "$dir/w"
  (cd "$dir/w" && WINEDEBUG=-all,+msgbox exec "$wine_run" "$prefix" "$program" "$@") \
    >"$dir/out" 2>"$dir/trace" &
  wait_for_end $! 120
  local shown
  shown=$(grep -c 'trace:msgbox:MSGBOX_OnInit' "$dir/trace")
  if [ "$status" = "$want_status" ] && [ "$shown" = 0 ]; then
    passed=$((passed + 1))
  else
    fail "$label: exit status $status (expected $want_status), $shown boxes"
  fi
}

about="Tool f\\00fcr Flash-Anwendungen\\rswfhelper $version, \\00a9 2026 die swfhelper-Entwickler, MIT-Lizenz\\rInternet: $web"
box about swfhelper.exe swfhelper 0 "$about"
box about_upper_case_name SWFHELPER.EXE Swfhelper 0 "$about"
box about_name_with_dots Quiz.Tool.exe Quiz 0 "$about"
# The wording is UTF-8 in the program, the quoted text ANSI from the command line: both show.
box error swfhelper.exe swfhelper 1 "'J\\00fcrgen' ist kein g\\00fcltiger Integerwert." \
  hs_eintrag '\s.txt' Bob Jürgen
quiet command_without_box 0 hs_reset '\s.txt'
quiet unknown_command_without_box 2 hs_rset '\s.txt'

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
