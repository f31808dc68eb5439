#!/usr/bin/env bash
# trevani-setup.exe under Wine on the X display, as a user starts it: --version prints the
# version and ends with status 0 without a window; started plainly, its window "Trevani Glove
# Set-up" comes up with the program's icon, writes no project file by opening, and Escape ends
# the program with it.
#
#   trevani_setup_exe_test.sh TREVANI_SETUP_EXE VERSION WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
setup=$1 version=$2 wine=$3

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display

work=$(mktemp -d)
app_pid=
trap cleanup_app_run EXIT
wait_step=0.2
title='^Trevani Glove Set-up$'

# --version: the line, status 0, and no window on the way.
status=0
(cd "$work" && timeout 60 "$wine" "$setup" --version) >"$work/version.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--version ended with status $status: $(cat "$work/version.out")"
tr -d '\r' <"$work/version.out" | grep -qx "trevani-setup $version" ||
  fail "--version printed: $(cat "$work/version.out")"
if xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; then
  fail "--version opened a window"
fi

# The window, on a Windows directory without a project file.
rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
(cd "$work" && exec "$wine" "$setup") >"$work/app.out" 2>&1 &
app_pid=$!
await_window "$title" "Trevani Glove Set-up" "$work/app.out"
expect_app_icon "$window"
[ ! -e "$WINEPREFIX/drive_c/windows/zervo.ini" ] || fail "opening the window wrote a project file"

# Escape closes the window, and the program ends with it.
xdotool mousemove --window "$window" 40 40
xdotool key --window "$window" Escape
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 30 ended || fail "trevani-setup.exe did not end when its window was closed"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "trevani-setup.exe ended with status $status: $(cat "$work/app.out")"
echo "ok: --version printed \"trevani-setup $version\", the window came up with its icon, Escape ended it"
