#!/usr/bin/env bash
# trevani.exe under Wine on a glove that says nothing (the Linux zervo-sim reached as COM3, one
# packet in ten seconds): a second program's --stop ends the run at once ("eeee" well before the
# link's four-second read would end), and a --pause sent right after it is answered at once, so
# the window did not freeze in the stop.
#
#   silent_glove_exe_test.sh TREVANI_EXE ZERVO_PROJECT_EXE ZERVO_SIM WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
trevani=$1 project=$2 zervo_sim=$3 wine=$4

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid= sim_pid=
trap cleanup_glove_run EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
second() {
  local status=0
  (cd "$work" && exec "$wine" "$trevani" "$@") >>"$work/second.out" 2>&1 || status=$?
  echo "$status"
}
windows() { xdotool search --onlyvisible --name '^Zervo 2\.0 - Trevani$' 2>/dev/null | wc -l; }
one_window() { [ "$(windows)" = 1 ]; }

rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
"$wine" "$project" add "Test glove" --port 3 --hand right >"$work/add.txt" 2>&1 ||
  fail "zervo-project.exe add: $(cat "$work/add.txt")"

"$zervo_sim" --rate 0.1 --verbose >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
wait_for 10 test -s "$work/sim.out" || fail "zervo-sim did not start: $(cat "$work/sim.err")"
ln -sfn "$(head -n 1 "$work/sim.out")" "$WINEPREFIX/dosdevices/com3"

(cd "$work" && exec "$wine" "$trevani" --start 1) >"$work/app.out" 2>&1 &
app_pid=$!
wait_for 60 one_window || fail "no window: $(cat "$work/app.out")"
wait_for 20 grep -q "received ssss" "$work/sim.err" || fail "--start 1 started no run"
# The glove's one packet comes with "ssss"; the read after it ends by its time-out 4 s later,
# and the next one would run to 8 s: the stop comes early in that one.
sleep 4.3

# What the Wine programs themselves take to start is in these figures: the bounds are generous,
# the link's read time-out is not.
asked=$(now_ms)
status=$(second --stop)
stopped=$(now_ms)
[ "$status" = 0 ] || fail "--stop: exit status $status $(cat "$work/second.out")"
status=$(second --pause)
paused=$(now_ms)
[ "$status" = 0 ] || fail "--pause: exit status $status $(cat "$work/second.out")"
wait_step=0.01 wait_for 10 grep -q "received eeee" "$work/sim.err" || fail "--stop sent no \"eeee\""
eeee=$(now_ms)
echo "stop_command_ms=$((stopped - asked)) pause_after_stop_ms=$((paused - stopped))" \
  "eeee_after_stop_ms=$((eeee - stopped))"
[ $((paused - stopped)) -lt 2000 ] ||
  fail "the --pause after the --stop took $((paused - stopped)) ms: the window waited on the glove"
[ $((eeee - stopped)) -lt 2000 ] ||
  fail "\"eeee\" came $((eeee - stopped)) ms after the --stop: the read's time-out was waited out"
kill -0 "$app_pid" 2>/dev/null || fail "trevani.exe ended: $(cat "$work/app.out")"
echo "ok: on a silent glove --stop sent eeee at once and the window answered the next command"
