# shellcheck shell=bash
# What the Wine shell tests share: sourced by them after `set -euo pipefail`.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every test runs a Windows program on an X display under a Wine prefix of its own.
need_wine_display() {
  [ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set"
  [ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
}

# Waits up to $1 seconds for the command after it to succeed, looking again every
# $wait_step seconds (0.1 unless the test sets it).
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep "${wait_step:-0.1}"
  done
}

# Ends the test's process $1 if it is still there, and waits for it; nothing when $1 is empty.
end_process() {
  [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
}

# The exit trap of a test that runs one Windows program ($app_pid): ends it and takes away the
# test's folder $work.
# shellcheck disable=SC2154 # app_pid and work are the test's own
cleanup_app_run() {
  local status=$?
  set +e
  end_process "$app_pid"
  rm -rf "$work"
  exit "$status"
}

# The exit trap of a test that runs trevani.exe ($app_pid) on zervo-sim ($sim_pid) reached as
# COM3: ends both, takes away COM3 and the project file, and the test's folder $work.
# shellcheck disable=SC2154 # app_pid, sim_pid and work are the test's own
cleanup_glove_run() {
  local status=$?
  set +e
  end_process "$app_pid"
  end_process "$sim_pid"
  rm -f "$WINEPREFIX/dosdevices/com3"
  rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
  rm -rf "$work"
  exit "$status"
}

# Sets $window to the first shown window whose title matches the pattern $1; false if none.
find_shown_window() {
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

# Waits up to 60 seconds for a shown window whose title matches the pattern $1, and sets
# $window to it; otherwise fails, saying that no window titled $2 came and what the program
# printed (the file $3).
await_window() {
  wait_for 60 find_shown_window "$1" || fail "no window titled \"$2\": $(cat "$3")"
}

# The frame's icon is the resource "APP_ICON": both of its images reach the X window $1.
expect_app_icon() {
  local icons
  icons=$(xprop -id "$1" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
  [ "$icons" = "Icon (32 x 32) Icon (16 x 16) " ] || fail "the window's icons are: $icons"
}

# zervo-project.exe ($project under $wine) with the arguments after the name $1, in the test's
# folder, its output in $work/$1.out and .err (its lines end in CR LF: read without the CR); its
# exit status in $status.
# shellcheck disable=SC2154 # project, wine and work are the test's own
run() {
  local name=$1
  shift
  status=0
  (cd "$work" && exec "$wine" "$project" "$@") </dev/null >"$work/$name.out" 2>"$work/$name.err" ||
    status=$?
  sed -i 's/\r$//' "$work/$name.out" "$work/$name.err"
}
# The last run, named $2, ended with the status $1.
expect_status() {
  [ "$status" -eq "$1" ] || fail "$2: exit status $status, not $1: $(cat "$work/$2.out" "$work/$2.err")"
}
# The file $1 of the test's folder holds the text $2.
expect_in() {
  grep -qF -- "$2" "$work/$1" || fail "$1 lacks '$2': $(cat "$work/$1")"
}

# The glove as COM3, with the values of the file $1 (zervo-sim's --timeline, or the option $2
# with $1 as its value: --replay FILE, --rate N), in place of the one started before.
# shellcheck disable=SC2154 # zervo_sim and sim_pid are the test's own
start_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  fi
  : >"$work/sim.out"
  "$zervo_sim" "${2:---timeline}" "$1" --verbose >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  wait_for 10 test -s "$work/sim.out" || fail "zervo-sim did not start: $(cat "$work/sim.err")"
  ln -sfn "$(head -n 1 "$work/sim.out")" "$WINEPREFIX/dosdevices/com3"
}
