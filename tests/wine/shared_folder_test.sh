#!/usr/bin/env bash
# Machines that share only the files: the Windows program in two Wine prefixes (each with its own
# wineserver, like two PCs on one network share) and the Linux program, all at once on one simple
# list, one timed list and one config.dat in one folder. Afterwards each file must hold what a
# serial run of the same entries gives. Every entry has its own points and its own key, so that
# result does not depend on the order of the runs; the lists are compared byte for byte, the
# settings as a set of pairs (a new key goes to the end). A run may give up on the lock with the
# lock message (its wait is bounded, and a busy machine can keep a holder from the processor for
# longer): it must then have written nothing, and it is run again, as a movie would, until its
# entry is made (a few times at most). So is a run that Wine did not start (the launcher's status
# 125, or no word at all from it: the launcher reports every failure of the program it ran, and
# one that showed no box). Any other failure is one.
# shared_folder_test.sh WINE_RUN PREFIX SECOND_PREFIX LAUNCH PROGRAM LINUX_PROGRAM [ROUNDS]
# SWFHELPER_SHARED_SIDES="1 2" leaves the Linux program out of the runs at once.
set -u  # not -e: a run that fails is a result to judge; every case is run and reported
wine_run=$1 prefix=$2 second_prefix=$3 launch=$4 program=$5 linux_program=$6 rounds=${7:-8}
export LC_ALL=C
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"; WINEPREFIX="$second_prefix" wineserver -k 2>/dev/null' EXIT
workers=2  # per side
# The sides that run at once: 1 and 2 the two Wine prefixes, 3 the Linux program.
sides=${SWFHELPER_SHARED_SIDES:-1 2 3}

# The commands of one worker: side S (1..3), worker W, round I give the entry S.W.I.
commands() {
  local side=$1 worker=$2 i name points
  for ((i = 1; i <= rounds; i++)); do
    name=p$side-$worker-$i
    points=$((side * 1000 + worker * 100 + i))
    echo "hs_eintrag \\s.txt $name $points"
    echo "hs2_eintrag \\t.txt $name $points $i"
    echo "config k$side-$worker-$i $points"
  done
}

locked='swfhelper: Die Datei ist durch einen anderen Vorgang gesperrt.'

# worker SIDE WORKER: runs its commands one after another in the shared folder, noting failures.
worker() {
  local side=$1 worker=$2 status try output
  local log=$work/log-$side-$worker
  # A worker that cannot enter the shared folder must not run in the caller's.
  cd "$work/game" || { echo "side $side: cannot enter $work/game" >>"$log.failed"; return 1; }
  commands "$side" "$worker" | while read -r -a args; do
    for ((try = 1; try <= 5; try++)); do
      case $side in
        # Through the launcher, which reports a box (a failed run) on stderr and closes it.
        1) timeout 180 "$wine_run" "$prefix" "$launch" "$program" "${args[@]}" ;;
        2) timeout 180 "$wine_run" "$second_prefix" "$launch" "$program" "${args[@]}" ;;
        3) "$linux_program" "${args[@]}" && sleep 0.2 ;;  # keep pace with the Windows runs
      esac >"$work/out-$side-$worker" 2>&1
      status=$?
      cat "$work/out-$side-$worker" >>"$log"
      output=$(tr -d '\r' <"$work/out-$side-$worker")
      if [ $status = 1 ] && [ "$output" = "$locked" ]; then
        echo "side $side: ${args[*]}: gave up on the lock, run again" >>"$log.again"
      elif [ $side != 3 ] && { [ $status = 125 ] || { [ $status != 0 ] && [ -z "$output" ]; }; }; then
        # Wine could not start the launcher or the launcher the program (a heavily loaded
        # machine makes Wine fail so now and then): the program never ran.
        echo "side $side: ${args[*]}: not started (status $status), run again" >>"$log.unstarted"
      else
        break
      fi
    done
    [ $status = 0 ] ||
      echo "side $side: ${args[*]}: exit status $status: $(cat "$work/out-$side-$worker")" \
        >>"$log.failed"
  done
}

# The same entries one after another, by the Linux program, in a folder of their own.
mkdir -p "$work/serial/game" "$work/game"
(
  cd "$work/serial/game" || exit 1
  for side in $sides; do
    for ((w = 1; w <= workers; w++)); do
      commands $side $w | while read -r -a args; do "$linux_program" "${args[@]}"; done
    done
  done
) || { echo "FAIL: the serial runs"; exit 1; }

# Both Wine sessions up before the runs start, so that the runs overlap. The second one gets its
# desktop kept as the first has (wine_session.sh): without it, Wine starts the desktop for the
# first box and ends it after the last, and a box asked for while it starts or ends under load is
# not shown, so a failure (such as giving up on the lock) would pass without its message.
sh "$(dirname "$0")/wine_session.sh" start "$wine_run" "$second_prefix" "$launch" \
  >"$work/warm.log" 2>&1 ||
  { echo "FAIL: no Wine session in $second_prefix: $(cat "$work/warm.log")"; exit 1; }
mkdir -p "$work/warm"
for p in "$prefix" "$second_prefix"; do
  (cd "$work/warm" && timeout 180 "$wine_run" "$p" "$program" hs_check '\warm.txt') \
    >>"$work/warm.log" 2>&1 || { echo "FAIL: no Wine session in $p: $(cat "$work/warm.log")"; exit 1; }
done
pids=()
for side in $sides; do
  for ((w = 1; w <= workers; w++)); do
    worker $side $w &
    pids+=($!)
  done
done
wait "${pids[@]}"

failed=0
if cat "$work"/log-*.failed 2>/dev/null; then failed=1; fi
again=$(cat "$work"/log-*.again 2>/dev/null | wc -l)
echo "runs that gave up on the lock and were run again: $again"
unstarted=$(cat "$work"/log-*.unstarted 2>/dev/null | wc -l)
echo "runs that Wine did not start and were run again: $unstarted"
runs=$((rounds * workers * 3))
entries=$((rounds * workers * $(echo $sides | wc -w)))
# names FILE: the names in a list (n1= in a simple list, name1= in a timed one); pairs FILE: the
# pairs of a settings file; one a line, sorted.
names() { grep -oE '&(n|name)[0-9]+=[^&]*' "$1" | cut -d= -f2 | grep . | sort; }
pairs() { tr '&' '\n' <"$1" | tr -d '\r' | grep . | sort; }
compare() {
  local label=$1 kind=$2 expected=$3 actual=$4 lost
  lost=$(comm -23 <($kind "$expected") <($kind "$actual" 2>/dev/null) | wc -l)
  local same=yes
  if [ $kind = names ]; then
    cmp -s "$expected" "$actual" || same=no
  else
    [ "$(pairs "$expected")" = "$(pairs "$actual" 2>/dev/null)" ] || same=no
  fi
  echo "$label: $entries entries, $runs runs on each of the sides $sides, $lost entries lost"
  if [ $same = no ]; then
    echo "FAIL $label differs from the serial run"
    failed=1
  fi
}
compare "simple list" names "$work/serial/game/s.txt" "$work/game/s.txt"
compare "timed list" names "$work/serial/game/t.txt" "$work/game/t.txt"
compare "config.dat" pairs "$work/serial/gameconfig.dat" "$work/gameconfig.dat"
leftovers=$(cd "$work" && find . -name '*swfhelper-tmp*')
if [ -n "$leftovers" ]; then
  echo "FAIL temporary files left: $leftovers"
  failed=1
fi
[ $failed = 0 ] && echo "passed"
exit $failed
