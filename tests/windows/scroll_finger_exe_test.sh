#!/usr/bin/env bash
# trevani.exe under Wine with a finger map, end to end: the simulated glove (the Linux
# zervo-sim as COM3) bends the `scroll` finger and tilts the hand, then bends the `middle`
# finger; a window of the test (wheel_recorder.exe) lies under the pointer and writes down the
# wheel messages and middle presses that reach it. A tilt that would move the pointer down
# scrolls down (negative deltas), one that would move it right scrolls right (positive); the
# pointer stays where it is meanwhile.
#
#   scroll_finger_exe_test.sh TREVANI_EXE ZERVO_PROJECT_EXE WHEEL_RECORDER_EXE ZERVO_SIM WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
trevani=$1 project=$2 recorder=$3 zervo_sim=$4 wine=$5

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid='' sim_pid='' recorder_pid=''
finish() {
  local status=$?
  set +e
  [ "$status" = 0 ] || echo "the window saw: $(tr '\n' ' ' <"$work/seen.txt")" >&2
  end_process "$recorder_pid"
  (exit "$status")
  cleanup_glove_run
}
trap finish EXIT

pointer() { xdotool getmouselocation --shell | sed -n 's/^\([XY]\)=/\1 /p' | tr '\n' ' '; }

rm -f "$WINEPREFIX/drive_c/windows/zervo.ini" "$WINEPREFIX/drive_c/windows/feel.ini"
"$wine" "$project" add "Test glove" --port 3 --hand right >"$work/add.txt" 2>&1 ||
  fail "zervo-project.exe add: $(cat "$work/add.txt")"
"$wine" "$project" fingers 1 --finger 3 scroll --finger 4 middle >"$work/fingers.txt" 2>&1 ||
  fail "zervo-project.exe fingers: $(cat "$work/fingers.txt")"

# The hand open first (a run with a map acts only once it has seen it open); then the scroll
# finger bent, the hand tilted as the pointer would go down, level, as it would go right,
# level, the finger opened; then the middle finger bent and opened.
cat >"$work/timeline" <<'TIMELINE'
0.0 tilt 0 0
0.0 bend 0 0 0 0 0
3.0 bend 0 0 60 0 0
3.5 tilt 0 45
5.5 tilt 0 0
6.0 tilt -40 0
8.0 tilt 0 0
8.5 bend 0 0 0 0 0
9.5 bend 0 0 0 60 0
10.0 bend 0 0 0 0 0
TIMELINE

# The recorder's window, away from where trevani.exe's window opens, and the pointer on it.
"$wine" "$recorder" "Z:${work//\//\\}\\seen.txt" 600 400 500 400 >"$work/recorder.out" 2>&1 &
recorder_pid=$!
wait_for 60 grep -q ready "$work/seen.txt" 2>/dev/null ||
  fail "the recorder's window did not open: $(cat "$work/recorder.out")"

start_sim "$work/timeline"

(cd "$work" && exec "$wine" "$trevani" --start 1) >"$work/app.out" 2>&1 &
app_pid=$!
wait_for 60 grep -q "received ssss" "$work/sim.err" || fail "--start 1 started no run"
xdotool mousemove 850 600
sleep 2
read -r _ x0 _ y0 <<<"$(pointer)"
wait_for 20 grep -q "middle up" "$work/seen.txt" ||
  fail "no middle press and release reached the window: $(cat "$work/seen.txt")"
read -r _ x1 _ y1 <<<"$(pointer)"
[ "$x1,$y1" = "$x0,$y0" ] || fail "the pointer moved from $x0,$y0 to $x1,$y1"

down=0 up=0 right=0 left=0 fractions=0
while read -r what delta; do
  case $what in
  wheel | hwheel)
    [ $((delta % 120)) = 0 ] || fractions=$((fractions + 1))
    ;;
  esac
  case $what in
  wheel) if [ "$delta" -lt 0 ]; then down=$((down - delta)); else up=$((up + delta)); fi ;;
  hwheel) if [ "$delta" -gt 0 ]; then right=$((right + delta)); else left=$((left - delta)); fi ;;
  esac
done < <(tr -d '\r' <"$work/seen.txt")
echo "wheel: $down down, $up up; horizontal: $right right, $left left (1/120 lines);" \
  "$fractions deltas of a fraction of a line"
[ "$up" = 0 ] || fail "a tilt downward scrolled up by $up"
[ "$left" = 0 ] || fail "a tilt to the right scrolled left by $left"
# 2 s at the reach or beyond are 40 lines at the fastest 20 lines a second (4800): within a
# quarter of them.
for way in down right; do
  if [ "${!way}" -lt 3600 ] || [ "${!way}" -gt 6000 ]; then
    fail "2 s at the reach scrolled $way by ${!way} (1/120 lines), not about 4800"
  fi
done
[ "$fractions" -gt 0 ] || fail "every delta was a whole line: no fractions of WHEEL_DELTA"
[ "$(grep -c '^middle' "$work/seen.txt")" = 2 ] || fail "middle: $(grep '^middle' "$work/seen.txt")"
echo "ok: the scroll finger scrolled down and right, the middle finger pressed and released"
