#!/bin/bash
# The run in the guest, after its init: the read-back cases of the virtual mouse, then the whole
# program on an X server of the guest's own, with the glove on a pseudo-terminal and then behind
# the USB serial adapter, then on the Wayland compositors sway and weston, with the pointer's
# paths measured beside them. Writes what each stage printed and the verdict into
# /results, then tells qemu the verdict through its debug-exit port (0 passed, 1 failed).
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home LANG=C.UTF-8
mkdir -p "$HOME"
build=$(sed -n 's/.*trevani.build=\([^ ]*\).*/\1/p' /proc/cmdline)
log=/results/log
: >"$log"
# The host's sign that the guest has reached user space and its run.
cat /proc/uptime >/results/started
failed=()
ip link set lo up 2>/dev/null || true
# Pseudo-terminals for the simulated glove, shared memory for the X clients.
mkdir -p /dev/pts /dev/shm
mount -t devpts -o ptmxmode=0666 devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
# The pointer benchmark's profile (--profile), which runs as nobody, sees the kernel's side too.
echo -1 >/proc/sys/kernel/perf_event_paranoid
echo 0 >/proc/sys/kernel/kptr_restrict

stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== $name" >>"$log"
  if "$@" >>"$log" 2>&1; then
    echo "=== $name: passed in $((SECONDS - start)) s" >>"$log"
  else
    echo "=== $name: FAILED (status $?) in $((SECONDS - start)) s" >>"$log"
    failed+=("$name")
    return 1
  fi
}

# A benchmark prints its figures into the log; what it finds decides nothing.
measure() {
  local name=$1
  shift
  echo "=== $name" >>"$log"
  "$@" >>"$log" 2>&1 || echo "=== $name: gave no figures (status $?)" >>"$log"
  return 0
}

# udev, for the desktops' libinput to find and tag the input devices.
udev_start() {
  [ -z "$udev" ] || return 0
  /lib/systemd/systemd-udevd --daemon || return 1
  udev=started
  udevadm trigger --action=add --subsystem-match=input
  udevadm settle --timeout=20
}

x_server() {
  udev_start || return 1
  cat >/tmp/xorg.conf <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024"
  EndSubSection
EndSection
# The glove's virtual mouse with exact steps (the flat acceleration profile), as the README
# tells users to set it; both buttons stay apart with nothing set.
Section "InputClass"
  Identifier "Trevani glove pointer"
  MatchProduct "Trevani glove pointer"
  MatchDevicePath "/dev/input/event*"
  Driver "libinput"
  Option "AccelProfile" "flat"
EndSection
CONF
  Xorg :0 -config /tmp/xorg.conf -noreset -nolisten tcp \
    -logfile /tmp/Xorg.0.log vt1 -novtswitch >/tmp/Xorg.out 2>&1 &
  xorg=$!
  local i
  for i in $(seq 1 300); do
    [ -S /tmp/.X11-unix/X0 ] && return 0
    sleep 0.1
  done
  echo "the X server did not start"
  cat /tmp/Xorg.out /tmp/Xorg.0.log
  return 1
}

x_run() {
  DISPLAY=:0 TREVANI_XORG_LOG=/tmp/Xorg.0.log NO_AT_BRIDGE=1 "$build/tests/kernel/uinput_x_test"
  local status=$?
  [ $status -eq 0 ] || grep -E "Trevani|\(EE\)" /tmp/Xorg.0.log
  return $status
}

# The wheels and the tablet through the uinput desktop, as an X client sees them.
x_devices() {
  DISPLAY=:0 TREVANI_XORG_LOG=/tmp/Xorg.0.log "$build/tests/kernel/virtual_devices_x_test"
  local status=$?
  [ $status -eq 0 ] || grep -E "Trevani|\(EE\)" /tmp/Xorg.0.log
  return $status
}

# udev has seen the adapter that was there at boot and gives it its /dev/serial/by-id name;
# from here on it follows the adapter's comings and goings by itself.
usb_adapter() {
  udevadm trigger --action=add --subsystem-match=usb --subsystem-match=usb-serial \
    --subsystem-match=tty
  udevadm settle --timeout=20
  local i
  for i in $(seq 1 100); do
    ls /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_GLOVE01-* >/dev/null 2>&1 && break
    sleep 0.1
  done
  ls -l /dev/serial/by-id/
  DISPLAY=:0 TREVANI_XORG_LOG=/tmp/Xorg.0.log NO_AT_BRIDGE=1 "$build/tests/kernel/usb_adapter_test"
}

# The Wayland compositors one after the other, each alone with the virtual mouse.
stop_compositor() {
  local pid
  for pid in "$@"; do
    [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  done
  return 0
}

await_file() {
  local i
  for i in $(seq 1 "$2"); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# sway will not run as root: it, the program and the client run as nobody, with a seat from
# seatd (which opens the input devices for sway) and the uinput device open to all.
wayland_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp/nobody
  XDG_RUNTIME_DIR=/tmp/nobody-run)
sway_start() {
  stop_compositor "$xorg"
  xorg=
  udev_start || return 1
  chmod 666 /dev/uinput
  mkdir -p /tmp/nobody /tmp/nobody-run
  chown nobody:nogroup /tmp/nobody /tmp/nobody-run
  chmod 700 /tmp/nobody-run
  seatd -g nogroup -l error >/tmp/seatd.log 2>&1 &
  seatd=$!
  await_file /run/seatd.sock 100 || { echo "seatd did not start"; cat /tmp/seatd.log; return 1; }
  # The device's flat profile as the README gives it, and the client over the whole output.
  cat >/tmp/sway.conf <<'CONF'
xwayland disable
input "0:0:Trevani_glove_pointer" accel_profile flat
for_window [app_id="wev"] fullscreen enable
CONF
  chmod 644 /tmp/sway.conf
  "${wayland_user[@]}" WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 LIBSEAT_BACKEND=seatd sway -c /tmp/sway.conf >/tmp/sway.log 2>&1 &
  sway=$!
  local i
  for i in $(seq 1 300); do
    swaysock=$(ls /tmp/nobody-run/sway-ipc.*.sock 2>/dev/null)
    [ -n "$swaysock" ] && [ -S /tmp/nobody-run/wayland-1 ] && return 0
    sleep 0.1
  done
  echo "sway did not start"
  cat /tmp/sway.log
  return 1
}

sway_env() {
  "${wayland_user[@]}" WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$swaysock" TREVANI_COMPOSITOR=sway \
    TREVANI_DEVICE_QUERY="swaymsg -t get_inputs" TREVANI_DEVICE_NAME=0:0:Trevani_glove_pointer \
    TREVANI_WINDOWS_QUERY="swaymsg -t get_tree" "$@"
}

sway_run() {
  sway_env TREVANI_FLAT=1 "$build/tests/kernel/uinput_wayland_test"
  local status=$?
  [ $status -eq 0 ] || tail -n 40 /tmp/sway.log
  return $status
}

# The same steps with sway's own profile (libinput's adaptive one) for the device.
sway_default() {
  sway_env swaymsg 'input "0:0:Trevani_glove_pointer" accel_profile adaptive' &&
    sway_env TREVANI_FLAT=0 "$build/tests/kernel/uinput_wayland_test" --gtest_filter='*tiltSteps*'
}

sway_devices() {
  sway_env "$build/tests/kernel/virtual_devices_wayland_test"
  local status=$?
  [ $status -eq 0 ] || { sway_env swaymsg -t get_inputs; tail -n 40 /tmp/sway.log; }
  return $status
}

# weston 10 runs as root on the DRM device of qemu's standard VGA (it cannot use seatd), its
# kiosk shell showing the newest window over the whole output.
weston_start() {
  stop_compositor "$sway" "$seatd" "$xorg"
  sway= seatd= xorg=
  udev_start || return 1
  mkdir -p /tmp/weston-run
  chmod 700 /tmp/weston-run
  cat >/tmp/weston.ini <<'CONF'
[core]
shell=kiosk-shell.so
require-input=false
[libinput]
accel-profile=flat
CONF
  XDG_RUNTIME_DIR=/tmp/weston-run weston --backend=drm-backend.so --tty=2 --use-pixman \
    --socket=wayland-0 --config=/tmp/weston.ini --log=/tmp/weston.log >/tmp/weston.out 2>&1 &
  weston=$!
  local i
  for i in $(seq 1 90); do
    [ -S /tmp/weston-run/wayland-0 ] && return 0
    kill -0 "$weston" 2>/dev/null || break
    sleep 1
  done
  kill -0 "$weston" 2>/dev/null && echo "weston did not start within 90 s" || echo "weston ended"
  ls -l /dev/dri /tmp/weston-run 2>&1
  cat /tmp/weston.out /tmp/weston.log
  return 1
}

# weston's input devices are the event devices it holds open, by their kernel names: its log
# goes on naming a device after it has gone, the device of an earlier case among them.
weston_env() {
  local devices="ls -l /proc/$weston/fd | grep -o 'event[0-9]*' |
    sed 's|.*|/sys/class/input/&/device/name|' | xargs -r cat"
  env XDG_RUNTIME_DIR=/tmp/weston-run WAYLAND_DISPLAY=wayland-0 TREVANI_COMPOSITOR=weston \
    TREVANI_DEVICE_QUERY="$devices" TREVANI_DEVICE_NAME="Trevani glove pointer" "$@"
}

weston_run() {
  weston_env TREVANI_FLAT=1 "$build/tests/kernel/uinput_wayland_test"
  local status=$?
  [ $status -eq 0 ] || { grep -n -A6 Trevani /tmp/weston.log | head -n 40; cat /tmp/weston.out; }
  return $status
}

weston_devices() {
  weston_env "$build/tests/kernel/virtual_devices_wayland_test"
  local status=$?
  [ $status -eq 0 ] || { grep -n -A6 Trevani /tmp/weston.log | head -n 60; cat /tmp/weston.out; }
  return $status
}

# TREVANI_KERNEL_ONLY on the host (trevani.only here) names the parts to run, for instance
# "sway,weston". Without it all of them run.
only=$(sed -n 's/.*trevani.only=\([^ ]*\).*/\1/p' /proc/cmdline)
only=${only:-read-back,x,sway,weston}
part() { [[ ",$only," == *",$1,"* ]]; }

part read-back && stage "read-back" "$build/tests/kernel/uinput_readback_test"
bench=$build/bench/guest/guest_pointer_bench
# The host's options for the benchmark (TREVANI_GUEST_BENCH), one word each.
read -r -a bench_options </results/bench-options 2>/dev/null || bench_options=()
# The figures' lines of each path, written there also by the benchmark's runs as nobody.
mkdir -p -m 777 /tmp/bench
figures=/tmp/bench/pointer-figures
: >"$figures"
chmod 666 "$figures"
part x && stage "X server" x_server && {
  stage "program on X" x_run
  stage "USB adapter" usb_adapter
  stage "wheels and tablet on X" x_devices
  measure "the X path's cost" env DISPLAY=:0 NO_AT_BRIDGE=1 "$bench" x11 --packets 600 \
    --figures "$figures" "${bench_options[@]}"
}
part sway && stage "sway" sway_start && {
  stage "program on sway" sway_run
  stage "sway's own profile" sway_default
  stage "wheels and tablet on sway" sway_devices
  measure "the virtual mouse's cost" sway_env NO_AT_BRIDGE=1 "$bench" wayland --packets 600 \
    --figures "$figures" "${bench_options[@]}"
}
if [ -s "$figures" ]; then
  echo "=== the pointer's paths in this boot" >>"$log"
  cat "$figures" >>"$log"
fi
part weston && stage "weston" weston_start && {
  stage "program on weston" weston_run
  stage "wheels and tablet on weston" weston_devices
}
stop_compositor "$weston" "$sway" "$seatd" "$xorg"

if [ ${#failed[@]} -eq 0 ]; then
  echo pass >/results/verdict
  verdict='\000'
else
  echo "fail: ${failed[*]}" >/results/verdict
  verdict='\001'
fi
sync
printf "$verdict" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
poweroff -f
