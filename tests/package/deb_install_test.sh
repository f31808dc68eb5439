#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from the build folder given, checked by
# lintian, installed with apt-get, its programs and manual page run from the installed files, then
# purged, after which none of its files is left. Its maintainer scripts load uinput and make udev
# apply the uinput rule when it comes and when it goes, and leave both alone in a chroot: seen
# through stand-ins for modprobe and udevadm that log their calls (the machine's own udev is not
# this test's to reload).
#   deb_install_test.sh BUILD_DIR
# Needs root; exits 77 (skipped) without it, or when a trevani package or program is already on
# the machine (it is not this test's to replace).
set -euo pipefail
build=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
if dpkg-query -W -f='${Status}' trevani 2>/dev/null | grep -qv '^unknown\|not-installed'; then
  skip "a trevani package is already installed"
fi
[ ! -e /usr/bin/trevani ] || skip "/usr/bin/trevani is already there"

work=$(mktemp -d)
installed= xvfb_pid=
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
cleanup() {
  local status=$?
  set +e
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$installed" ] && "${apt[@]}" purge trevani >/dev/null 2>&1
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/dist" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
debs=("$work"/dist/trevani_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "cpack made no trevani_<version>_amd64.deb: $(ls "$work/dist")"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "depends: $(dpkg-deb -f "$deb" Depends)"
[ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "no dependencies worked out from the programs"

# The package holds what `cmake --install` installs, under /usr.
cmake --install "$build" --prefix "$work/root" >/dev/null || fail "cmake --install failed"
(cd "$work/root" && find . ! -type d | sed 's|^\.|/usr|' | sort) >"$work/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/packaged"
missing=$(comm -23 "$work/installed" "$work/packaged")
[ -z "$missing" ] || fail "cmake --install installs, the package lacks: $missing"

lintian "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v '^running with root' "$work/lintian.txt" || true
! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"

# Stand-ins that log what the maintainer scripts ask of the kernel and of udev, with whether the
# package's rule was in place at that moment; udev answers as if it ran.
stubs=$work/stubs calls=$work/calls
mkdir -p "$stubs"
rule=/usr/lib/udev/rules.d/60-trevani-uinput.rules
cat >"$stubs/udevadm" <<STUB
#!/bin/sh
[ "\$1 \$2" = "control --ping" ] && exit 0
if [ -e $rule ]; then echo "udevadm \$* (rule present)"; else echo "udevadm \$* (rule absent)"; fi >>$calls
STUB
cat >"$stubs/modprobe" <<STUB
#!/bin/sh
echo "modprobe \$*" >>$calls
STUB
chmod 755 "$stubs/udevadm" "$stubs/modprobe"
: >"$calls"
# apt gives dpkg, and so the maintainer scripts, a PATH of its own (DPkg::Path).
stubbed=(-o "DPkg::Path=$stubs:/usr/sbin:/usr/bin:/sbin:/bin")
reload="udevadm control --reload-rules"
trigger="udevadm trigger --action=change --sysname-match=uinput"
expect_calls() { # what, expected lines (joined by |)
  local seen
  seen=$(paste -sd '|' "$calls")
  [ "$seen" = "$2" ] || fail "$1: expected the calls \"$2\", saw \"$seen\""
  : >"$calls"
}

(cd "$work/dist" && "${apt[@]}" "${stubbed[@]}" install --no-install-recommends "./$(basename "$deb")") \
  >"$work/install.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$work/install.log")"
installed=yes
dpkg -L trevani >"$work/files"
grep -qx "$rule" "$work/files" || fail "the package does not hold $rule"
expect_calls "apt-get install" "modprobe uinput|$reload (rule present)|$trigger (rule present)"

# The maintainer scripts themselves, on this machine (not a chroot) and in what ischroot says is
# one, for each way dpkg calls them. Only the package's removal takes the rule back.
dpkg-deb -e "$deb" "$work/control"
printf '#!/bin/sh\nexit 0\n' >"$work/chroot-ischroot"
chmod 755 "$work/chroot-ischroot"
while read -r script argument chroot expected; do
  [ "$expected" = - ] && expected=
  expected=${expected//RELOAD/$reload (rule present)}
  expected=${expected//TRIGGER/$trigger (rule present)}
  path=$stubs
  if [ "$chroot" = chroot ]; then
    mkdir -p "$work/in-chroot"
    ln -sf "$work/chroot-ischroot" "$work/in-chroot/ischroot"
    path=$work/in-chroot:$stubs
  fi
  PATH="$path:$PATH" sh "$work/control/$script" "$argument" </dev/null ||
    fail "$script $argument ($chroot) failed"
  expect_calls "$script $argument ($chroot)" "$expected"
done <<'CASES'
postinst configure  host    modprobe uinput|RELOAD|TRIGGER
postinst configure  chroot  -
postrm   remove     host    RELOAD|TRIGGER
postrm   purge      host    RELOAD|TRIGGER
postrm   upgrade    host    -
postrm   remove     chroot  -
postrm   purge      chroot  -
CASES
for path in /usr/bin/trevani /usr/bin/trevani-setup /usr/bin/zervo-project /usr/bin/zervo-sim \
  /usr/share/man/man1/trevani.1.gz /usr/share/man/man1/trevani-setup.1.gz \
  /usr/share/man/man1/zervo-project.1.gz /usr/share/man/man1/zervo-sim.1.gz \
  /usr/share/applications/trevani.desktop /usr/share/applications/trevani-setup.desktop \
  /usr/share/metainfo/io.github.trevani.Trevani.metainfo.xml /usr/share/doc/trevani/copyright \
  /usr/share/doc/trevani/README.md /usr/share/doc/trevani/user-guide.md \
  /usr/share/doc/trevani/screenshots/pointer.png; do
  grep -qx "$path" "$work/files" || fail "the package does not hold $path"
done
for size in 16 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/trevani.png" "$work/files" ||
    fail "no ${size}x${size} icon"
done

# The installed documents' links between each other lead to installed files.
for doc in /usr/share/doc/trevani/*.md; do
  for target in $(grep -o '](\([^)#]*\)' "$doc" | sed 's/^](//' | grep -v '^[a-z]*:'); do
    [ -e "/usr/share/doc/trevani/$target" ] ||
      fail "$(basename "$doc") links to $target, which the package does not install"
  done
done

# The installed programs, in a home of their own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
/usr/bin/zervo-project add "Packaged glove" --port 3 --hand left >"$work/add.txt" 2>&1 ||
  fail "zervo-project add: $(cat "$work/add.txt")"
/usr/bin/zervo-project list >"$work/list.txt" 2>&1 || fail "zervo-project list: $(cat "$work/list.txt")"
grep -q "Packaged glove" "$work/list.txt" || fail "zervo-project list: $(cat "$work/list.txt")"
/usr/bin/zervo-sim --version | grep -q "^zervo-sim [0-9]" || fail "zervo-sim --version"

MANWIDTH=80 man zervo-project >"$work/man.txt" 2>"$work/man.err" || fail "man zervo-project: $(cat "$work/man.err")"
grep -Eq "zervo-project +- +register, find, check" "$work/man.txt" ||
  fail "man zervo-project: $(head -n 5 "$work/man.txt")"
[ ! -s "$work/man.err" ] || fail "man zervo-project warns: $(cat "$work/man.err")"

# trevani needs a display even for --help: a virtual X server of its own.
fifo=$work/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
status=0
DISPLAY=:$number /usr/bin/trevani --help >"$work/help.txt" 2>&1 || status=$?
[ "$status" -eq 255 ] || fail "trevani --help ended with $status: $(cat "$work/help.txt")"
grep -q -- "--example" "$work/help.txt" || fail "trevani --help: $(cat "$work/help.txt")"
DISPLAY=:$number /usr/bin/trevani-setup --version >"$work/setup.txt" 2>&1 ||
  fail "trevani-setup --version: $(cat "$work/setup.txt")"
grep -q "^trevani-setup [0-9]" "$work/setup.txt" || fail "trevani-setup --version: $(cat "$work/setup.txt")"
grep -qx "Exec=trevani-setup" /usr/share/applications/trevani-setup.desktop ||
  fail "the set-up entry does not start trevani-setup"
MANWIDTH=80 man trevani-setup 2>/dev/null | grep -Eq "trevani-setup +- +find, add, calibrate" ||
  fail "man trevani-setup shows no name line"
# The manual pages name what the programs do now.
MANWIDTH=80 man trevani 2>/dev/null | grep -q "feel.ini" || fail "man trevani names no feel.ini"
MANWIDTH=80 man trevani 2>/dev/null | grep -q "fitted" || fail "man trevani names no fitted motion"
MANWIDTH=80 man trevani-setup 2>/dev/null | grep -q "Pointer" || fail "man trevani-setup has no Pointer dialog"

"${apt[@]}" "${stubbed[@]}" purge trevani >"$work/purge.log" 2>&1 ||
  fail "apt-get purge: $(tail -n 20 "$work/purge.log")"
installed=
# Removed and then purged: udev applied the rules without the package's rule, twice.
expect_calls "apt-get purge" "$reload (rule absent)|$trigger (rule absent)|$reload (rule absent)|$trigger (rule absent)"
left=()
while read -r path; do
  [ -d "$path" ] && continue # folders shared with other packages stay
  [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
[ ! -e /usr/share/doc/trevani ] || fail "/usr/share/doc/trevani is left after purge"
if dpkg-query -W -f='${Status}' trevani 2>/dev/null | grep -q 'installed\|config-files'; then
  fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' trevani)"
fi
echo "ok: installed $(wc -l <"$work/files") paths, ran, purged without a trace"
