# The Windows build on this Linux machine: MinGW-w64 for the compiler, a static wxMSW built from
# the source of Debian's own wxWidgets package, GoogleTest built from Debian's googletest
# sources, and Wine to run what comes out. Sourced after common.sh.

WIN_HOST=x86_64-w64-mingw32
# The posix thread model: the default win32 one has no std::mutex or std::thread.
WIN_CC=$WIN_HOST-gcc-posix
WIN_CXX=$WIN_HOST-g++-posix
# wxMSW and GoogleTest for Windows take long to build and change only with the machine's
# packages, so they are built once into a cache outside the work tree and reused by every
# build of the program on this machine.
WIN_DEPS=${TREVANI_WIN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/trevani/windows}

# Makes apt able to fetch source packages from the archives it already uses: each source entry
# of type "deb" gets a "deb-src" twin, in a file of our own. Nothing when apt already has them.
enable_source_entries() {
  if apt-get source --print-uris -qq wxwidgets3.2 >/dev/null 2>&1; then
    return 0
  fi
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    case $file in */trevani-src-*) continue ;; esac
    grep -q '^Types:.*\bdeb\b' "$file" || continue
    say "source entries for $(basename "$file")"
    sed -e 's/^Types:.*$/Types: deb-src/' "$file" |
      "${sudo[@]}" tee "/etc/apt/sources.list.d/trevani-src-$(basename "$file")" >/dev/null
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    say "source entries for sources.list"
    grep '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
      "${sudo[@]}" tee /etc/apt/sources.list.d/trevani-src-sources.list >/dev/null
  fi
  "${sudo[@]}" apt-get update -qq
}

# The static wxMSW is built for release: without the toolkit's debug checks (wxDEBUG_LEVEL 0), so
# that a failed check of the toolkit can never open its debug box in a released program. The
# folder's name carries that, so a cache of the older kind beside it is left alone.
WXMSW=wxmsw-release

# Builds a static, minimal wxMSW (base and core) into <dir>/$WXMSW/install once (about 40 minutes
# of CPU on this kind of machine); later calls reuse it.
build_wxmsw() {
  local dir=$1
  local prefix=$dir/$WXMSW/install
  local stamp=$dir/$WXMSW/built.stamp
  [ -f "$stamp" ] && return 0
  local started=$SECONDS
  local src=$dir/wxmsw/src tree
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'wxwidgets3.2-*' 2>/dev/null | head -n 1)
  if [ -z "$tree" ]; then
    enable_source_entries
    rm -rf "$src"
    mkdir -p "$src"
    say "wxMSW: fetching the wxwidgets3.2 source package"
    (cd "$src" && apt-get source -qq wxwidgets3.2 >/dev/null 2>&1) || {
      echo "apt-get source wxwidgets3.2 failed" >&2
      return 1
    }
    tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n 1)
    [ -n "$tree" ] || {
      echo "no wxwidgets3.2 source tree in $src" >&2
      return 1
    }
  fi
  rm -rf "$prefix" "$dir/$WXMSW/build"
  mkdir -p "$dir/$WXMSW/build"
  # Debian's source leaves out the bundled zlib, libpng, libjpeg, libtiff and expat; the program
  # needs none of them (its icon is a Windows resource).
  say "wxMSW: configuring"
  (cd "$dir/$WXMSW/build" && "$tree/configure" --host="$WIN_HOST" --prefix="$prefix" \
    CC="$WIN_CC" CXX="$WIN_CXX" \
    --with-msw --disable-shared --enable-unicode --disable-debug_info --disable-debug_flag \
    --disable-webview --disable-mediactrl --disable-stc --disable-ribbon --disable-propgrid \
    --disable-aui --disable-richtext --disable-xrc --disable-html --disable-htmlhelp \
    --disable-webrequest --disable-sound --disable-svg --without-opengl --without-libtiff \
    --without-libjpeg --without-liblzma --without-libcurl --without-expat --without-zlib \
    --without-libpng --with-regex=builtin \
    >"$dir/$WXMSW/configure.log" 2>&1) || {
    echo "wxMSW configure failed, see $dir/$WXMSW/configure.log" >&2
    return 1
  }
  say "wxMSW: building (a few minutes)"
  (cd "$dir/$WXMSW/build" && make -j "$(nproc)" >"$dir/$WXMSW/make.log" 2>&1 &&
    make install >>"$dir/$WXMSW/make.log" 2>&1) || {
    echo "wxMSW build failed, see $dir/$WXMSW/make.log" >&2
    return 1
  }
  touch "$stamp"
  say "wxMSW: built in $((SECONDS - started)) s"
}

# Builds GoogleTest and GoogleMock for Windows from Debian's googletest sources into
# <dir>/gtest/install, once.
build_win_gtest() {
  local dir=$1 toolchain=$2
  local prefix=$dir/gtest/install
  local stamp=$dir/gtest/built.stamp
  [ -f "$stamp" ] && return 0
  local started=$SECONDS
  rm -rf "$dir/gtest"
  mkdir -p "$dir/gtest"
  say "GoogleTest for Windows: building"
  cmake -S /usr/src/googletest -B "$dir/gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF \
    >"$dir/gtest/build.log" 2>&1 &&
    cmake --build "$dir/gtest/build" -j "$(nproc)" >>"$dir/gtest/build.log" 2>&1 &&
    cmake --install "$dir/gtest/build" >>"$dir/gtest/build.log" 2>&1 || {
    echo "GoogleTest build failed, see $dir/gtest/build.log" >&2
    return 1
  }
  touch "$stamp"
  say "GoogleTest for Windows: built in $((SECONDS - started)) s"
}

# Configures and builds the Windows program into folder $1, with wxMSW and GoogleTest built
# into the cache once.
build_windows_tree() {
  local dir=$1
  shift
  local toolchain=$ROOT/cmake/mingw-w64.cmake
  mkdir -p "$dir" "$WIN_DEPS"
  build_wxmsw "$WIN_DEPS" || return 1
  build_win_gtest "$WIN_DEPS" "$toolchain" || return 1
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DwxWidgets_CONFIG_EXECUTABLE="$WIN_DEPS/$WXMSW/install/bin/wx-config" \
    -DCMAKE_PREFIX_PATH="$WIN_DEPS/gtest/install" -DTREVANI_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# Wine's 64-bit loader.
wine_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then
    echo /usr/lib/wine/wine64
  else
    command -v wine64 || command -v wine
  fi
}

# A Wine session for one run of the Windows tests: a fresh prefix, quiet Wine, one wineserver
# kept running until stop_wine_session (so that each test does not start its own), and an X
# server of its own (Wine needs one for the desktop and the window; it has no window manager).
WINE_XVFB_PID=
WINE_OLD_DISPLAY=
start_wine_session() {
  WINE_OLD_DISPLAY=${DISPLAY:-}
  export WINEPREFIX WINEDEBUG=-all
  WINEPREFIX=$(mktemp -d)
  wineserver -f -p </dev/null >/dev/null 2>&1 &
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" 2>/dev/null &
  WINE_XVFB_PID=$!
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || {
    echo "Xvfb did not start" >&2
    return 1
  }
  export DISPLAY=":$number"
  # The prefix is made once here, not by the first tests that happen to start together; without
  # the .NET and HTML engines, whose installers would ask on the display.
  WINEDLLOVERRIDES="mscoree=;mshtml=" "$(wine_loader)" wineboot --init >/dev/null 2>&1
}

stop_wine_session() {
  wineserver -k 2>/dev/null || true
  [ -n "$WINE_XVFB_PID" ] && kill "$WINE_XVFB_PID" 2>/dev/null
  WINE_XVFB_PID=
  [ -n "${WINEPREFIX:-}" ] && rm -rf "$WINEPREFIX"
  unset WINEPREFIX
  export DISPLAY=$WINE_OLD_DISPLAY
}

# The test programs that Wine failed to start in the last ctest run of the tree $1: a gtest case
# that failed without printing a line never reached its main (which names its filter first).
# Wine does this now and then on a busy machine, with no message; one name a line.
wine_silent_failures() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); gtest = 0 }
    /^Command: .*--gtest_filter=/ { gtest = 1 }
    /^Output:$/ { reading = 1; lines = -1; next }
    reading && /^<end of output>$/ { reading = 0 }
    reading { lines++ }
    /^Test Failed\.$/ { print (gtest && lines == 0 ? "silent " : "spoken ") name }
  ' "$1/Testing/Temporary/LastTest.log"
}

# Runs the Windows suite of the tree $1 (the rest: ctest's options). When every case that failed
# is one that Wine never started, those cases run once more, and the stage passes if they do;
# their names are printed either way. Any other failure fails the stage at once.
run_wine_suite() {
  local dir=$1
  shift
  ctest --test-dir "$dir" "$@" && return 0
  local failures
  failures=$(wine_silent_failures "$dir")
  if [ -z "$failures" ] || grep -q '^spoken ' <<<"$failures"; then
    return 1
  fi
  say "Wine started no program for these cases; they run once more:"
  sed 's/^silent /  /' <<<"$failures" >&2
  ctest --test-dir "$dir" --rerun-failed "$@"
}
