#!/usr/bin/env bash
# Two trevani.exe under Wine: the first started on its glove from the command line, the later
# ones handing it --pause, --resume, --stop and a plain start, as a key binding would. The glove
# is the Linux zervo-sim reached as COM3, tilted all the time, to one side and then the other;
# the pointer is read with xdotool.
#
#   hands_free_exe_test.sh TREVANI_EXE ZERVO_PROJECT_EXE ZERVO_SIM WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
trevani=$1 project=$2 zervo_sim=$3 wine=$4

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid= sim_pid=
trap cleanup_glove_run EXIT

pointer_x() { xdotool getmouselocation --shell | sed -n 's/^X=//p'; }
# How far the pointer travels in 1.5 seconds, its steps added up (the tilt turns every 2.5 s).
# While a run moves the pointer at every packet, Wine's GetCursorPos gives back the position the
# run last set and not xdotool's moves (Wine looks at the X pointer again only once the program
# has left it alone for a while): the pointer goes on from where the run last put it, and may
# lie at an edge. The glove's turns take it away from there again.
moved() {
  local x last travelled=0
  xdotool mousemove 640 512
  sleep 0.2
  last=$(pointer_x)
  for _ in $(seq 15); do
    sleep 0.1
    x=$(pointer_x)
    travelled=$((travelled + (x > last ? x - last : last - x)))
    last=$x
  done
  echo "$travelled"
}
# The same once the run has got going: on a loaded machine Wine can take a few seconds after
# "ssss" before the first moves arrive, so up to five measurements are made.
moved_soon() {
  local m=0
  for _ in 1 2 3 4 5; do
    m=$(moved)
    [ "$m" -ge 20 ] && break
  done
  echo "$m"
}
# A second trevani.exe with the arguments given; prints its exit status.
second() {
  local status=0
  (cd "$work" && exec "$wine" "$trevani" "$@") >>"$work/second.out" 2>&1 || status=$?
  echo "$status"
}
windows() { xdotool search --onlyvisible --name '^Zervo 2\.0 - Trevani$' 2>/dev/null | wc -l; }
boxes() { xdotool search --onlyvisible --name '^Message$' 2>/dev/null | wc -l; }
one_window() { [ "$(windows)" = 1 ]; }

rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
"$wine" "$project" add "Test glove" --port 3 --hand right >"$work/add.txt" 2>&1 ||
  fail "zervo-project.exe add: $(cat "$work/add.txt")"

# At login: the user's Run key starts the glove's run; --off takes it away.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# zervo-project.exe has no trevani.exe beside it in the build: the one on the PATH.
WINEPATH=$("$wine" winepath -w "$(dirname "$trevani")" 2>/dev/null | tr -d '\r') \
  "$wine" "$project" autostart 1 >"$work/autostart.txt" 2>&1 ||
  fail "zervo-project.exe autostart 1: $(cat "$work/autostart.txt")"
"$wine" reg query "$run_key" /v Trevani 2>/dev/null | tr -d '\r' >"$work/run.txt"
grep -q 'trevani\.exe" --start 1$' "$work/run.txt" || fail "the Run key holds: $(cat "$work/run.txt")"
"$wine" "$project" autostart --off >"$work/autostart.txt" 2>&1 ||
  fail "zervo-project.exe autostart --off: $(cat "$work/autostart.txt")"
if "$wine" reg query "$run_key" /v Trevani >/dev/null 2>&1; then
  fail "autostart --off left the Run key's value"
fi

# With none running, a command for the running program fails.
status=$(second --toggle)
[ "$status" = 1 ] || fail "--toggle with none running: exit status $status"
[ "$(windows)" = 0 ] || fail "--toggle with none running opened a window"

for t in $(seq 0 5 170); do
  printf '%s tilt 40 0\n%s.5 tilt -40 0\n' "$t" "$((t + 2))"
done >"$work/timeline"
"$zervo_sim" --timeline "$work/timeline" --verbose >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
wait_for 10 test -s "$work/sim.out" || fail "zervo-sim did not start: $(cat "$work/sim.err")"
ln -sfn "$(head -n 1 "$work/sim.out")" "$WINEPREFIX/dosdevices/com3"

(cd "$work" && exec "$wine" "$trevani" --start 1) >"$work/app.out" 2>&1 &
app_pid=$!
wait_for 60 one_window || fail "no window: $(cat "$work/app.out")"
wait_for 20 grep -q "received ssss" "$work/sim.err" || fail "--start 1 started no run"
xdotool mousemove 400 300
m=$(moved_soon)
[ "$m" -ge 20 ] || fail "the run of --start 1 moved the pointer by $m pixels only"

status=$(second --pause)
[ "$status" = 0 ] || fail "--pause: exit status $status $(cat "$work/second.out")"
sleep 0.5
m=$(moved)
[ "$m" = 0 ] || fail "the paused run moved the pointer by $m pixels"
grep -q "received eeee" "$work/sim.err" && fail "the pause stopped the glove's stream"

status=$(second --resume)
[ "$status" = 0 ] || fail "--resume: exit status $status"
sleep 0.5
m=$(moved_soon)
[ "$m" -ge 20 ] || fail "the resumed run moved the pointer by $m pixels only"

status=$(second)
[ "$status" = 0 ] || fail "a second plain trevani.exe: exit status $status"
sleep 0.5
[ "$(windows)" = 1 ] || fail "two windows after a second plain start"

status=$(second --stop)
[ "$status" = 0 ] || fail "--stop: exit status $status"
wait_for 10 grep -q "received eeee" "$work/sim.err" || fail "--stop sent no \"eeee\""

# A command that cannot be carried out is refused to the second program; no box piles up.
for _ in 1 2 3; do
  status=$(second --start 9)
  [ "$status" = 1 ] || fail "--start 9 (no such glove): exit status $status"
done
sleep 1
[ "$(boxes)" = 0 ] || fail "--start 9 (no such glove) opened a box"
kill -0 "$app_pid" 2>/dev/null || fail "trevani.exe ended: $(cat "$work/app.out")"

# A glove that says nothing (one packet in ten seconds): a --stop ends the run at once, and a
# --pause sent right after it is answered at once, so the window did not wait on the glove's
# read. The figures hold what the Wine programs take to start; the bounds are generous, the
# link's four-second read is not.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
start_sim 0.1 --rate
status=$(second --start 1)
[ "$status" = 0 ] || fail "--start 1 on the silent glove: exit status $status"
wait_for 20 grep -q "received ssss" "$work/sim.err" || fail "--start 1 started no run"
# The glove's one packet comes with "ssss"; the read after it ends by its time-out 4 s later,
# and the next one would run to 8 s: the stop comes early in that one.
sleep 4.3
# "eeee" is looked for while the commands run.
(wait_step=0.01 wait_for 10 grep -q "received eeee" "$work/sim.err" && now_ms >"$work/eeee.ms") &
watcher=$!
asked=$(now_ms)
status=$(second --stop)
stopped=$(now_ms)
[ "$status" = 0 ] || fail "--stop on the silent glove: exit status $status"
status=$(second --pause)
paused=$(now_ms)
[ "$status" = 0 ] || fail "--pause after the --stop: exit status $status"
wait "$watcher" || fail "--stop sent no eeee"
eeee=$(cat "$work/eeee.ms")
echo "silent glove: stop_command_ms=$((stopped - asked)) pause_command_ms=$((paused - stopped))" \
  "stop_to_eeee_ms=$((eeee - asked))"
[ $((eeee - asked)) -lt 3000 ] ||
  fail "eeee came $((eeee - asked)) ms after the --stop: the read's time-out was waited out"
[ $((paused - asked)) -lt 3500 ] ||
  fail "--stop and --pause took $((paused - asked)) ms: the window waited on the glove"
echo "ok: --start ran the glove, --pause held the pointer, --resume moved it, --stop sent eeee," \
  "--start 9 was refused without a box, a silent glove's --stop and the next command at once"
