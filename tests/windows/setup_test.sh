#!/usr/bin/env bash
# The Windows setup program under Wine, as a user's silent install would run it: "/S" puts the
# programs under Program Files, the Start-menu entries and the uninstall key in place; the
# installed trevani.exe and trevani-setup.exe open their windows; the uninstaller with "/S" takes
# all of it away again.
#
#   setup_test.sh SETUP_EXE VERSION WINE
# Needs WINEPREFIX and DISPLAY (an X server without a window manager, such as Xvfb).
set -euo pipefail
setup=$1 version=$2 wine=$3

# shellcheck source=tests/windows/wine_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_lib.sh"
need_wine_display
[ -f "$setup" ] || fail "no setup program $setup"
# Wine would turn the Start-menu entry into a desktop entry in the user's home: not here.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

dir="$WINEPREFIX/drive_c/Program Files/Trevani"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Trevani.lnk"
setup_menu="$(dirname "$menu")/Trevani Glove Set-up.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trevani'
work=$(mktemp -d)
app_pid=
trap cleanup_app_run EXIT
wait_step=0.2

# One value of the uninstall key, as reg.exe prints it ("    Name    REG_SZ    value").
key_value() {
  "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

[ ! -e "$dir" ] || fail "$dir is there before the install"
"$wine" "$setup" /S >"$work/setup.out" 2>&1 || fail "setup /S failed: $(cat "$work/setup.out")"
for file in trevani.exe zervo-project.exe trevani-setup.exe uninstall.exe; do
  [ -f "$dir/$file" ] || fail "no $file in Program Files/Trevani: $(ls "$dir" 2>&1)"
done
cmp -s "$dir/trevani.exe" "$(dirname "$setup")/app/trevani.exe" ||
  fail "the installed trevani.exe is not the one built"
cmp -s "$dir/trevani-setup.exe" "$(dirname "$setup")/tools/trevani-setup/trevani-setup.exe" ||
  fail "the installed trevani-setup.exe is not the one built"
[ -f "$menu" ] || fail "no Start-menu entry Trevani.lnk"
[ -f "$setup_menu" ] || fail "no Start-menu entry \"Trevani Glove Set-up.lnk\""
# Each entry starts its own program.
for entry in "$menu:trevani.exe" "$setup_menu:trevani-setup.exe"; do
  target=$(python3 "$(dirname "${BASH_SOURCE[0]}")/shortcut_target.py" "${entry%:*}") ||
    fail "cannot read $(basename "${entry%:*}")"
  [ "$target" = "C:\\Program Files\\Trevani\\${entry##*:}" ] ||
    fail "$(basename "${entry%:*}") starts $target"
done

[ "$(key_value DisplayName)" = "Trevani" ] || fail "DisplayName: $(key_value DisplayName)"
[ "$(key_value DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(key_value DisplayVersion)"
[ "$(key_value Publisher)" = "'Your company name'" ] || fail "Publisher: $(key_value Publisher)"
[ "$(key_value DisplayIcon)" = 'C:\Program Files\Trevani\trevani.exe,0' ] ||
  fail "DisplayIcon: $(key_value DisplayIcon)"
[ "$(key_value UninstallString)" = '"C:\Program Files\Trevani\uninstall.exe"' ] ||
  fail "UninstallString: $(key_value UninstallString)"
echo "installed: $(ls "$dir" | tr '\n' ' '), Start-menu entries, uninstall key"

# The installed program opens its window (on a Windows directory without a project file).
rm -f "$WINEPREFIX/drive_c/windows/zervo.ini"
(cd "$work" && exec "$wine" "$dir/trevani.exe") >"$work/app.out" 2>&1 &
app_pid=$!
find_window() { xdotool search --onlyvisible --name '^Zervo 2\.0 - Trevani$' >/dev/null 2>&1; }
wait_for 60 find_window || fail "the installed trevani.exe opened no window: $(cat "$work/app.out")"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
wait_for 20 bash -c '! xdotool search --onlyvisible --name "^Zervo 2\.0 - Trevani$" >/dev/null 2>&1' ||
  fail "the window stayed after the program ended"

# So does the installed set-up window.
(cd "$work" && exec "$wine" "$dir/trevani-setup.exe") >"$work/setup-window.out" 2>&1 &
app_pid=$!
find_setup_window() { xdotool search --onlyvisible --name '^Trevani Glove Set-up$' >/dev/null 2>&1; }
wait_for 60 find_setup_window ||
  fail "the installed trevani-setup.exe opened no window: $(cat "$work/setup-window.out")"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
wait_for 20 bash -c '! xdotool search --onlyvisible --name "^Trevani Glove Set-up$" >/dev/null 2>&1' ||
  fail "the set-up window stayed after the program ended"

# The uninstaller copies itself away and returns at once; what it removes goes within seconds.
"$wine" "$dir/uninstall.exe" /S >"$work/uninstall.out" 2>&1 ||
  fail "uninstall /S failed: $(cat "$work/uninstall.out")"
gone() { [ ! -e "$dir" ] && [ ! -e "$menu" ] && [ ! -e "$setup_menu" ]; }
wait_for 60 gone || fail "left after uninstall: $(ls -A "$dir" 2>&1) $([ -e "$menu" ] && echo Trevani.lnk)$([ -e "$setup_menu" ] && echo " Trevani Glove Set-up.lnk")"
key_gone() { ! "$wine" reg query "$key" >/dev/null 2>&1; }
wait_for 20 key_gone || fail "the uninstall key is left"
echo "ok: setup /S installed, both programs opened their windows, uninstall /S removed files, entries and key"
