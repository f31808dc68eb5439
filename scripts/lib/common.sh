# Shared by the scripts: packages, builds and a virtual X server.

# What building and testing need, as Debian packages.
BUILD_PACKAGES=(build-essential cmake pkg-config libwxgtk3.2-dev libx11-dev libxtst-dev
  libx11-xcb-dev libxcb-xtest0-dev libasound2-dev libglib2.0-dev libgtest-dev libgmock-dev
  libbenchmark-dev libcli11-dev libayatana-appindicator3-dev)
TEST_PACKAGES=(xvfb xdotool x11-xserver-utils clang libclang-rt-14-dev dbus-daemon dbus-bin
  libglib2.0-bin mandoc man-db groff-base desktop-file-utils appstream lintian)
# Making the packages (scripts/package): the Debian package's checker and build flags.
PACKAGE_PACKAGES=(lintian dpkg-dev)
# The virtual mouse's cases on a real kernel: Debian's kernel booted by qemu, a busybox
# initramfs, an X server in the guest (dummy video, libinput, udev), and Wayland compositors
# there (sway with a seat from seatd, weston) with a client that logs what it is sent (wev).
KERNEL_PACKAGES=(qemu-system-x86 busybox-static kmod udev xserver-xorg-core
  xserver-xorg-video-dummy xserver-xorg-input-libinput sway seatd weston wev strace linux-perf)
# The demo on a machine without a display: a virtual X server, clicks, a pointer watcher
# (Debian's python3-xlib) and screenshots.
DEMO_PACKAGES=(xvfb xdotool python3-xlib imagemagick)
# The Windows build and its tests: MinGW-w64 (posix threads), Wine to run the result, dpkg-dev
# to unpack the wxWidgets source package, cmake for GoogleTest, NSIS for the setup program,
# python3 to read the programs' version resource.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 dpkg-dev cmake make libgtest-dev libcli11-dev xvfb xdotool x11-utils nsis python3)

say() { printf '==> %s\n' "$*" >&2; }

# Installs those of the named packages that are not installed yet; nothing when all are.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# Configures and builds into folder $1 with the CMake options that follow; BUILD_TARGETS, when
# set, names the only targets to build.
build_tree() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  local targets=()
  [ -n "${BUILD_TARGETS:-}" ] && targets=(--target ${BUILD_TARGETS})
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# Starts a virtual X server on a free display and exports DISPLAY; stopped when the shell exits.
XVFB_PID=
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
}
