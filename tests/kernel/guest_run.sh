#!/bin/bash
# The run in the guest, after its init: the read-back cases of the virtual mouse, then the whole
# program on an X server of the guest's own, with the glove on a pseudo-terminal and then behind
# the USB serial adapter. Writes what each stage printed and the verdict into
# /results, then tells qemu the verdict through its debug-exit port (0 passed, 1 failed).
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home LANG=C.UTF-8
mkdir -p "$HOME"
build=$(sed -n 's/.*trevani.build=\([^ ]*\).*/\1/p' /proc/cmdline)
log=/results/log
: >"$log"
failed=()
ip link set lo up 2>/dev/null || true
# Pseudo-terminals for the simulated glove, shared memory for the X clients.
mkdir -p /dev/pts /dev/shm
mount -t devpts -o ptmxmode=0666 devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm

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

x_server() {
  /lib/systemd/systemd-udevd --daemon || return 1
  udevadm trigger --action=add --subsystem-match=input
  udevadm settle --timeout=20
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

stage "read-back" "$build/tests/kernel/uinput_readback_test"
stage "X server" x_server && { stage "program on X" x_run; stage "USB adapter" usb_adapter; }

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
