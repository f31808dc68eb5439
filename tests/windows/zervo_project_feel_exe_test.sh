#!/usr/bin/env bash
# zervo-project.exe's feel command under Wine, with the simulated glove (the Linux zervo-sim) as
# COM3: feel.ini beside the project file in the Windows directory; the fitted values set, shown
# and refused out of range; check naming the way; --measure saving the centre and reach that the
# glove showed; Ctrl-C during --measure changing nothing; remove taking the glove's group along.
# The project file stays byte for byte as it was through every feel command.
#
#   zervo_project_feel_exe_test.sh ZERVO_PROJECT_EXE ZERVO_SIM WINE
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
feel=$WINEPREFIX/drive_c/windows/feel.ini
rm -f "$ini" "$feel"

expect_feel() {
  tr -d '\r' <"$feel" | sed -n "/^\[$1\]$/,/^\[/p" | grep -qx -- "$2" ||
    fail "feel.ini's glove $1 lacks $2: $(cat "$feel")"
}


run add add "hand" --port 3 --hand right
expect_status 0 add
run add_other add "other" --port 4 --hand left
expect_status 0 add_other
project_bytes=$(od -An -tx1 "$ini")

# ---- shown, set, refused, switched back
run show feel 1
expect_status 0 show
expect_in show.out 'Glove 1 "hand" moves by the classic rules'
[ ! -e "$feel" ] || fail "showing the feel wrote $feel"
run fitted feel 1 --fitted --reach-left 25 --slowest 20 --centre 5,-2
expect_status 0 fitted
expect_in fitted.out 'Glove 1 "hand" now moves by the fitted motion.'
expect_in fitted.out 'feel.ini'
expect_feel 1 "way=fitted"
expect_feel 1 "reach_left=25"
expect_feel 1 "centre_x=5"
run refused feel 1 --fastest 5001
expect_status 2 refused
expect_in refused.err "fastest 5001 is out of range: give 20 to 5000"
run check check
expect_in check.out 'ok    pointer of glove 1 "hand": moves by the fitted motion (dead zone 8, reach left 25,'
expect_in check.out 'ok    pointer of glove 2 "other": moves by the classic rules'
run classic feel 1 --classic
expect_status 0 classic
expect_feel 1 "way=classic"
expect_feel 1 "reach_left=25"

# ---- measure: a hand resting at (3, -2), then 30 degrees to the left of that
cat >"$work/hand" <<'TIMELINE'
0 tilt 3 -2
3 tilt 33 -2
3.6 tilt 3 -2
TIMELINE
start_sim "$work/hand"
run measure feel 1 --measure --seconds 5
expect_status 0 measure
expect_in measure.out "Now tilt as far as is comfortable"
expect_in measure.out "Measured for glove 1: centre 3.0,-2.0; reach left 30.0,"
expect_in measure.err "warning: reach right: the hand tilted only"
expect_feel 1 "way=fitted"
expect_feel 1 "centre_x=3"
expect_feel 1 "centre_y=-2"
expect_feel 1 "reach_left=30"
expect_feel 1 "reach_right=40"

# ---- Ctrl-C during measure: "eeee" sent, feel.ini as it was
start_sim "$work/hand"
saved=$(od -An -tx1 "$feel")
(cd "$work" && exec "$wine" "$project" feel 1 --measure) </dev/null >"$work/ctrl_c.out" 2>"$work/ctrl_c.err" &
app_pid=$!
wait_for 20 grep -q "Now tilt" "$work/ctrl_c.out" || fail "measure shows no steps: $(cat "$work/ctrl_c.err")"
kill -INT "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 1 ] || fail "measure after Ctrl-C: exit status $status: $(cat "$work/ctrl_c.err")"
sed -i 's/\r$//' "$work/ctrl_c.err"
expect_in ctrl_c.err "interrupted: the feel was not changed"
[ "$saved" = "$(od -An -tx1 "$feel")" ] || fail "Ctrl-C changed feel.ini"
wait_for 5 grep -q "received eeee" "$work/sim.err" || fail "Ctrl-C did not stop the glove"

[ "$project_bytes" = "$(od -An -tx1 "$ini")" ] || fail "a feel command changed the project file"

# ---- a group written twice: read without a box, the reason told, never saved over
good_feel=$(cat "$feel")
printf '[1]\r\nway=fitted\r\n[2]\r\nway=fitted\r\n[1]\r\nfastest=800\r\n' >"$feel"
damaged=$(od -An -tx1 "$feel")
run damaged_show feel 1
expect_status 0 damaged_show
expect_in damaged_show.out 'Glove 1 "hand" moves by the classic rules'
expect_in damaged_show.err "cannot be read (line 5: group [1] was begun before, on line 1)"
run damaged_set feel 1 --fastest 600
expect_status 1 damaged_set
expect_in damaged_set.err "it is not saved over"
[ "$damaged" = "$(od -An -tx1 "$feel")" ] || fail "a damaged feel.ini was saved over"
printf '%s\n' "$good_feel" >"$feel"

# ---- remove takes the glove's group along
run remove remove 1
expect_status 0 remove
tr -d '\r' <"$feel" | grep -qx '\[1\]' && fail "feel.ini keeps the removed glove: $(cat "$feel")"
echo "ok: feel shown, set, refused, checked, measured and cancelled under Wine"
