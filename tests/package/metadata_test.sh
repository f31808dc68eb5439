#!/usr/bin/env bash
# The files a desktop and a manual reader take from the installation pass their own validators:
#   metadata_test.sh pages PAGE...       each page lints clean and man shows it without a warning
#   metadata_test.sh desktop ENTRY...    desktop-file-validate
#   metadata_test.sh metainfo FILE       appstreamcli validate, without the network
set -euo pipefail
kind=$1
shift

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case $kind in
pages)
  for page in "$@"; do
    # mandoc's lint also reports style (lines over 80 bytes, a missing blank before a section).
    out=$(mandoc -Tlint "$page" 2>&1) || true
    [ -z "$out" ] || fail "mandoc -Tlint $page:"$'\n'"$out"
    out=$(groff -ww -man -z "$page" 2>&1)
    [ -z "$out" ] || fail "groff -ww $page:"$'\n'"$out"
    out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man -l $page:"$'\n'"$out"
    name=$(basename "$page" .1)
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man -l $page shows no NAME"
    echo "ok: $name"
  done
  ;;
desktop)
  for entry in "$@"; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry:"$'\n'"$out"
    [ -z "$out" ] || fail "desktop-file-validate $entry has hints:"$'\n'"$out"
    echo "ok: $entry"
  done
  ;;
metainfo)
  appstreamcli validate --no-net --no-color "$1" || fail "appstreamcli validate $1"
  ;;
*)
  fail "unknown check $kind"
  ;;
esac
