#!/usr/bin/env bash
# Installs what the clock needs, builds it and starts it.
# Without a display it runs the clock for a few seconds on a virtual one and saves a screenshot.
# TOCKWELL_BUILD_DIR chooses the build folder (build/release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOCKWELL_BUILD_DIR:-build/release}
# The virtual display's extras only where there is no display to show the clock on.
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  scripts/deps.sh build run
else
  scripts/deps.sh build run demo
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOCKWELL_WERROR=OFF >/dev/null
# The catalogs too: the program finds them in share/locale beside its bin folder, as an installed
# one does (build/release/share/locale for build/release/app), and speaks English without them.
cmake --build "$build" --target MFCTockwell tockwell_catalogs -j "$(nproc)"
program=$PWD/$build/app/MFCTockwell

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$program"
fi

screenshot=$PWD/$build/tockwell-window.png
echo "No display: starting the clock on a virtual display for a few seconds."
# The session's English is for the tests: the clock speaks the user's language, in the
# machine's fonts, as on a desktop.
export TOCKWELL_PROGRAM=$program TOCKWELL_SCREENSHOT=$screenshot TOCKWELL_LANGUAGE=${LANGUAGE:-}
tests/support/session.sh --machine-fonts bash -c '
  if [[ -n $TOCKWELL_LANGUAGE ]]; then export LANGUAGE=$TOCKWELL_LANGUAGE; else unset LANGUAGE; fi
  "$TOCKWELL_PROGRAM" &
  clock=$!
  window=""
  for _ in $(seq 50); do
    window=$(timeout 5 xwininfo -root -tree | awk "/\"Tockwell v1.08\"/ {print \$1; exit}")
    [[ -n $window ]] && break
    sleep 0.1
  done
  status=1
  if [[ -n $window ]]; then
    sleep 2
    timeout 10 import -window "$window" "$TOCKWELL_SCREENSHOT" && status=0
  fi
  kill -TERM "$clock"
  wait "$clock" || status=1
  exit $status
'
echo "The clock ran and closed; a screenshot of its window is at $screenshot"
