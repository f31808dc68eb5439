#!/bin/busybox sh
# /init of the guest's initramfs: loads the modules, mounts the host's root (shared read-only
# over 9p) under a writable layer in memory, hides the host's work trees but the ones named, and
# hands over to the run script named on the kernel's command line.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

die() {
  echo "guest init: $*"
  poweroff -f
}

# The modules the host put in, in the order they load (virtio_ring before virtio).
for module in $(cat /modules); do
  modprobe "$module" || die "cannot load $module"
done

script= keep= results=
for word in $(cat /proc/cmdline); do
  case "$word" in
    trevani.script=*) script=${word#trevani.script=} ;;
    trevani.keep=*) keep=${word#trevani.keep=} ;;
    trevani.hide=*) hide=${word#trevani.hide=} ;;
  esac
done
[ -n "$script" ] || die "no trevani.script on the command line"

options=trans=virtio,version=9p2000.L,msize=262144
mkdir -p /host /layer /newroot
mount -t 9p -o "$options,ro" hostroot /host || die "cannot mount the host's root"
mount -t tmpfs tmpfs /layer
mkdir -p /layer/upper /layer/work
mount -t overlay overlay -o lowerdir=/host,upperdir=/layer/upper,workdir=/layer/work /newroot ||
  die "cannot mount the overlay"
for dir in tmp run var/tmp; do mount -t tmpfs tmpfs "/newroot/$dir"; done
chmod 1777 /newroot/tmp /newroot/var/tmp
mkdir -p /newroot/results
mount -t 9p -o "$options" results /newroot/results || die "cannot mount the results folder"
# Other work trees are not the guest's business: an empty folder over their parent, and the
# trees the run needs put back from the host.
if [ -n "$hide" ]; then
  mount -t tmpfs tmpfs "/newroot$hide"
  for dir in $(echo "$keep" | tr ',' ' '); do
    mkdir -p "/newroot$dir"
    mount --bind "/host$dir" "/newroot$dir"
  done
fi
for dir in dev proc sys; do mount --move "/$dir" "/newroot/$dir"; done
exec switch_root /newroot /bin/bash "$script"
