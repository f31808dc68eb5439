#!/usr/bin/env bash
# trevani.exe's command line and its autostart entry under Wine: a mistake on the command line
# goes to standard error and opens no box (which would wait for a click that a user at a key
# binding cannot give); zervo-project.exe autostart writes the absolute path of trevani.exe into
# the Run key, refuses when it finds none, and check fails an entry whose program is not there.
#
#   command_line_exe_test.sh TREVANI_EXE ZERVO_PROJECT_EXE WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
trevani=$1 project=$2 wine=$3

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid=
trap cleanup_app_run EXIT
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
shown() { { xdotool search --onlyvisible --name '.' 2>/dev/null || true; } | wc -l; }

# --- a command-line mistake: the toolkit's usage on standard error, no box --------------------
before=$(shown)
(cd "$work" && exec "$wine" "$trevani" --start abc) >"$work/out.txt" 2>"$work/err.txt" &
app_pid=$!
boxes=0
for _ in $(seq 1 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  [ "$(shown)" -gt "$before" ] && boxes=1
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "trevani.exe --start abc still runs after 30 s (a box?)"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$boxes" = 0 ] || fail "trevani.exe --start abc showed a window"
[ "$status" != 0 ] || fail "trevani.exe --start abc: exit status 0"
tr -d '\r' <"$work/err.txt" | grep -q "'abc' is not a correct numeric value for option 'start'" ||
  fail "the error is not on standard error: $(cat "$work/err.txt")"

# --- autostart: the absolute path of trevani.exe ------------------------------------------------
rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
"$wine" "$project" add "Test glove" --port 3 --hand right >"$work/add.txt" 2>&1 ||
  fail "zervo-project.exe add: $(cat "$work/add.txt")"
# The build's zervo-project.exe has no trevani.exe beside it: found on the PATH, or not at all.
status=0
"$wine" "$project" autostart 1 >"$work/autostart.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "autostart with no trevani.exe to find: exit status $status"
grep -q "neither beside zervo-project.exe nor on the PATH" "$work/autostart.txt" ||
  fail "autostart with no trevani.exe to find says: $(cat "$work/autostart.txt")"
if "$wine" reg query "$run_key" /v Trevani >/dev/null 2>&1; then
  fail "a refused autostart wrote the Run key"
fi

folder=$("$wine" winepath -w "$(dirname "$trevani")" 2>/dev/null | tr -d '\r')
WINEPATH=$folder "$wine" "$project" autostart 1 >"$work/autostart.txt" 2>&1 ||
  fail "zervo-project.exe autostart 1: $(cat "$work/autostart.txt")"
"$wine" reg query "$run_key" /v Trevani 2>/dev/null | tr -d '\r' >"$work/run.txt"
expected="\"$folder\\trevani.exe\" --start 1"
grep -qiF -- "$expected" "$work/run.txt" ||
  fail "the Run key holds $(cat "$work/run.txt"), not $expected"
"$wine" "$project" check >"$work/check.txt" 2>&1 || true
grep -q "ok    autostart: trevani --start 1 at login" "$work/check.txt" ||
  fail "check of the written entry: $(cat "$work/check.txt")"

# --- check: an entry whose program has gone -----------------------------------------------------
"$wine" reg add "$run_key" /v Trevani /t REG_SZ /f /d '"C:\gone\trevani.exe" --start 1' \
  >/dev/null 2>&1 || fail "cannot write the Run key"
status=0
"$wine" "$project" check >"$work/check.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "check of an entry whose program has gone: exit status $status"
tr -d '\r' <"$work/check.txt" | grep -qF 'runs C:\gone\trevani.exe, which does not exist' ||
  fail "check of an entry whose program has gone: $(cat "$work/check.txt")"
"$wine" "$project" autostart --off >/dev/null 2>&1 || fail "autostart --off"
rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
echo "ok: the command-line error on standard error without a box; the Run key's absolute path"
