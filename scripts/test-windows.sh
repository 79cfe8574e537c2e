#!/usr/bin/env bash
# Cross-builds the Windows pieces with MinGW-w64 and runs their tests under Wine, in a private
# prefix inside the build folder with one persistent wineserver, inside a private session (the
# windows need a display, the program a sound server). Leaves no process behind.
# Arguments go to CTest (for example -R windows_alarm_sound). TOCKWELL_JOBS caps the parallel
# jobs of the build and of CTest (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${TOCKWELL_SESSION:-} ]]; then
  scripts/deps.sh windows
  # SDL2, mpg123 and SDL2_mixer for MinGW, built once and cached outside the clone.
  scripts/windows-deps.sh >/dev/null
  exec tests/support/session.sh "$0" "$@"
fi
jobs=${TOCKWELL_JOBS:-$(nproc)}
mingw_deps=$(scripts/windows-deps.sh)

build=build/windows
mkdir -p "$build/wineprefix"
export WINEPREFIX=$PWD/$build/wineprefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install Mono or Gecko
# Wine gives its processes the user's display language of the locale: the tests of exact texts
# are of the English ones, whatever this machine's language, and the tests in other languages
# give Wine's process its own (tests/windows/as_user.sh).
export LC_ALL=C.UTF-8
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}
trap stop_wine EXIT
trap 'exit 130' INT TERM HUP

# One server for the whole run: every test start would otherwise spawn and tear down its own.
# A server left over from an interrupted run of this prefix goes first.
stop_wine
"$wineserver" -p
[[ -f $WINEPREFIX/system.reg ]] || echo "Preparing the Wine prefix in $WINEPREFIX"
# Plain wineboot: Wine boots a fresh server's prefix itself (wineboot --init) at its first
# process, and a second --init starts a second service manager beside the first, whose service
# starts (the Task Scheduler's too) then time out or find the service database locked.
"$wine" wineboot >/dev/null 2>&1
tests/windows/prefix_fonts.sh "$WINEPREFIX"
# Without a window manager, Wine waits up to two seconds for one at every window that closes;
# unmanaged windows close at once.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# The build runs the test programs (test discovery), so Wine is up first. Libraries of another
# key would stay in the cache's find results, hence a fresh start when the prefix changes.
fresh=()
grep -qxF "TOCKWELL_MINGW_DEPS:PATH=$mingw_deps" "$build/CMakeCache.txt" 2>/dev/null || fresh=(--fresh)
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOCKWELL_BUILD_APP=OFF -DTOCKWELL_WERROR=ON \
  -DTOCKWELL_MINGW_DEPS="$mingw_deps" -DCMAKE_PREFIX_PATH="$mingw_deps" >/dev/null
cmake --build "$build" -j "$jobs"
scripts/package-windows.sh "$build" >/dev/null
scripts/ctest-with-reruns.sh "$build" -j "$jobs" "$@"
