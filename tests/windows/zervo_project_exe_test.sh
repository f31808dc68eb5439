#!/usr/bin/env bash
# zervo-project.exe under Wine, the glove commands end to end, with the simulated glove (the
# Linux zervo-sim) reached as COM3 through $WINEPREFIX/dosdevices/com3: detect finds it and
# prints the add that registers it; check names a glove whose port is not there, with its fix;
# monitor --record --seconds shows the packets and records them; calibrate --seconds against
# that recording replayed saves the swept ranges; q from a pipe ends calibrate; Ctrl-C during
# calibrate sends "eeee" and changes nothing.
#
#   zervo_project_exe_test.sh ZERVO_PROJECT_EXE ZERVO_SIM WINE
# Needs WINEPREFIX and DISPLAY.
set -euo pipefail
project=$1 zervo_sim=$2 wine=$3

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid= sim_pid=
trap cleanup_glove_run EXIT
ini=$WINEPREFIX/drive_c/windows/zervo.ini
rm -f "$ini"

# Fingers 1 to 4 open and close between known raw readings; finger 5 never moves.
cat >"$work/sweeps" <<'EOF'
0 raw 0 0 0 0 0 0 0 500
0 sweep 1 300 800 1
0 sweep 2 100 600 1
0 sweep 3 200 900 1
0 sweep 4 50 450 1
EOF
start_sim "$work/sweeps" --timeline

# ---- detect: the glove found among the prefix's ports, and the add that registers it
run detect detect
expect_status 0 detect
expect_in detect.out "COM3: a glove answered ("
expect_in detect.out 'zervo-project add "My glove" --port 3 --hand right'
grep -q -- "--device" "$work/detect.out" && fail "detect suggests a --device on Windows"
wait_for 5 grep -q "received eeee" "$work/sim.err" || fail "detect did not stop the glove"
run detect_missing detect COM40
expect_status 1 detect_missing
expect_in detect_missing.out "COM40: no such device ("

run add add "swept" --port 3 --hand right
expect_status 0 add
run add_gone add "gone" --port 9 --hand left
expect_status 0 add_gone

# ---- check: the glove on COM3 is fine, the one on COM9 has no port
run check check
expect_status 1 check
expect_in check.out 'ok    glove 1 "swept": COM3: a serial port that this user can open'
expect_in check.out 'FAIL  glove 2 "gone": COM9: no such device ('
expect_in check.out "      fix: plug the glove in (its port comes with its adapter); or find the port that the glove is on with zervo-project detect, then move the glove there: zervo-project edit 2 --port N"
expect_in check.out "ok    desktop: the input desktop"
expect_in check.out "Something above needs fixing before a run."

# ---- monitor: plain lines of packets (no console), the bytes recorded
run monitor monitor 1 --record sweep.rec --seconds 2.5
expect_status 0 monitor
expect_in monitor.out " packets  raw "
expect_in monitor.out "Recorded "
[ -s "$work/sweep.rec" ] || fail "monitor --record wrote nothing"
packets=$(sed -n 's/^Recorded \([0-9]*\) packets into sweep\.rec$/\1/p' "$work/monitor.out")
[ "${packets:-0}" -ge 150 ] || fail "monitor recorded ${packets:-no} packets in 2.5 s"

# ---- calibrate against the recording replayed: the ranges that the Linux build saves
start_sim "$work/sweep.rec" --replay
before=$(od -An -tx1 "$ini")
run calibrate calibrate 1 --seconds 2.5
expect_status 0 calibrate
expect_in calibrate.err "warning: finger 5 keeps its old range"
expect_in calibrate.out "finger 5: 0-1024 -> 0-1024 (kept)"
expect_in calibrate.out "Saved in "
run list list
ranges=$(sed -n '/^Glove 1:/,/^$/s/^  fingers: //p' "$work/list.out")
read -r -a got <<<"$ranges"
expected=(300-800 100-600 200-900 50-450 0-1024)
for f in 0 1 2 3 4; do
  IFS=- read -r low high <<<"${got[$f]}"
  IFS=- read -r want_low want_high <<<"${expected[$f]}"
  [ $((low - want_low)) -le 3 ] && [ $((want_low - low)) -le 3 ] &&
    [ $((high - want_high)) -le 3 ] && [ $((want_high - high)) -le 3 ] ||
    fail "finger $((f + 1)): saved ${got[$f]}, not about ${expected[$f]} (list: $ranges)"
done
grep -q "^  fingers: 0-1024 0-1024 0-1024 0-1024 0-1024$" "$work/list.out" ||
  fail "the other glove's ranges changed: $(cat "$work/list.out")"
[ "$before" != "$(od -An -tx1 "$ini")" ] || fail "calibrate saved nothing"

# ---- q through a pipe ends calibrate and saves, as Enter or q on the console does
status=0
(sleep 3 && echo q) | (cd "$work" && exec "$wine" "$project" calibrate 1) >"$work/keys.out" 2>"$work/keys.err" ||
  status=$?
sed -i 's/\r$//' "$work/keys.out" "$work/keys.err"
expect_status 0 keys
expect_in keys.out "Saved in "

# ---- Ctrl-C during calibrate: "eeee" sent, the project file as it was
saved=$(od -An -tx1 "$ini")
: >"$work/sim.err"
(cd "$work" && exec "$wine" "$project" calibrate 1) </dev/null >"$work/ctrl_c.out" 2>"$work/ctrl_c.err" &
app_pid=$!
wait_for 20 grep -q "packets" "$work/ctrl_c.out" || fail "calibrate shows no packets: $(cat "$work/ctrl_c.err")"
sleep 1
kill -INT "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 1 ] || fail "calibrate after Ctrl-C: exit status $status: $(cat "$work/ctrl_c.err")"
expect_in ctrl_c.err "interrupted: the ranges were not changed"
[ "$saved" = "$(od -An -tx1 "$ini")" ] || fail "Ctrl-C changed the project file"
wait_for 5 grep -q "received eeee" "$work/sim.err" || fail "Ctrl-C did not stop the glove"
echo "ok: detect, check, monitor ($packets packets), calibrate and Ctrl-C under Wine"
