#!/usr/bin/env bash
# trevani.exe under Wine on the X display, end to end: a glove registered with zervo-project.exe
# in Wine's Windows directory, the simulated glove (the Linux zervo-sim) reached as COM3 through
# $WINEPREFIX/dosdevices/com3, the window found by its title and driven with xdotool. The window
# must carry the icon, tilt packets must move the X pointer, and Stop must send "eeee".
#
#   trevani_exe_test.sh TREVANI_EXE ZERVO_PROJECT_EXE ZERVO_SIM WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
trevani=$1 project=$2 zervo_sim=$3 wine=$4

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid= sim_pid=
trap cleanup_glove_run EXIT

pointer() { xdotool getmouselocation --shell | sed -n 's/^\([XY]\)=/\1 /p' | tr '\n' ' '; }

# The project file, written by the Windows tool itself into C:\windows\zervo.ini.
rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
"$wine" "$project" add "Test glove" --port 3 --hand right >"$work/add.txt" 2>&1 ||
  fail "zervo-project.exe add: $(cat "$work/add.txt")"
[ -s "$WINEPREFIX/drive_c/windows/zervo.ini" ] || fail "no zervo.ini in Wine's Windows directory"
"$wine" "$project" list >"$work/list.txt" 2>&1
grep -q "Test glove" "$work/list.txt" || fail "zervo-project.exe list: $(cat "$work/list.txt")"

# The glove: level for a second after "ssss", tilted for half a second, then level again.
cat >"$work/timeline" <<'EOF'
0.0 tilt 0 0
1.0 tilt 40 0
1.5 tilt 0 0
EOF
"$zervo_sim" --timeline "$work/timeline" --verbose >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
wait_for 10 test -s "$work/sim.out" || fail "zervo-sim did not start: $(cat "$work/sim.err")"
ln -sfn "$(head -n 1 "$work/sim.out")" "$WINEPREFIX/dosdevices/com3"

(cd "$work" && exec "$wine" "$trevani") >"$work/app.out" 2>&1 &
app_pid=$!
await_window '^Zervo 2\.0 - Trevani$' "Zervo 2.0 - Trevani" "$work/app.out"
expect_app_icon "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y, $WIDTH x $HEIGHT"

# The layout puts the list at the top and the two buttons, 20 pixels high, at the bottom, above
# the status line (about 22 pixels high).
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.3
}
click 20 30 # the first row, below the list's header
status_line=22
start_x=$((WIDTH / 2)) start_y=$((HEIGHT - status_line - 35))
click "$start_x" "$start_y"
if xdotool search --onlyvisible --name '^Message$' >/dev/null 2>&1; then
  fail "a message box came up instead of the run (no glove selected, or the port failed)"
fi
wait_for 10 grep -q "received ssss" "$work/sim.err" || fail "the glove got no \"ssss\""

# Level at first: the pointer stays where the click left it.
read -r _ x0 _ y0 <<<"$(pointer)"
sleep 2.5
read -r _ x1 _ y1 <<<"$(pointer)"
echo "pointer from $x0,$y0 to $x1,$y1"
moved=$((x1 > x0 ? x1 - x0 : x0 - x1))
[ "$moved" -ge 50 ] || fail "the tilt moved the pointer by $moved pixels only"
[ "$y1" -eq "$y0" ] || fail "a tilt on axis 0 moved the pointer vertically"
sleep 0.5
read -r _ x2 _ y2 <<<"$(pointer)"
[ "$x2,$y2" = "$x1,$y1" ] || fail "the pointer kept moving with the hand level ($x2,$y2)"

click "$start_x" $((HEIGHT - status_line - 14)) # Stop
wait_for 10 grep -q "received eeee" "$work/sim.err" || fail "Stop sent no \"eeee\""
kill -0 "$app_pid" 2>/dev/null || fail "trevani.exe ended: $(cat "$work/app.out")"
echo "ok: the tilt moved the pointer by $moved pixels, Stop sent eeee"
