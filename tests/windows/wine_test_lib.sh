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

# The exit trap of a test that runs trevani.exe ($app_pid) on zervo-sim ($sim_pid) reached as
# COM3: ends both, takes away COM3 and the project file, and the test's folder $work.
# shellcheck disable=SC2154 # app_pid, sim_pid and work are the test's own
cleanup_glove_run() {
  local status=$?
  set +e
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -f "$WINEPREFIX/dosdevices/com3"
  rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
  rm -rf "$work"
  exit "$status"
}
