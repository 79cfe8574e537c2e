#!/usr/bin/env bash
# The one list of Debian 12 packages the project needs, by purpose.
# Usage: scripts/deps.sh GROUP...   (groups: build run demo test package windows bench)
# pulseaudio is left out where PipeWire serves as the sound server: apt would remove PipeWire.
set -euo pipefail

declare -A groups
# gettext extracts and compiles the catalogs; appstream gives the rules by which msgfmt
# translates the metainfo.
groups[build]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsqlite3-dev
  libwxgtk3.2-dev libgtk-3-dev libsdl2-mixer-dev libspeechd-dev libglib2.0-dev libx11-dev
  libpulse-dev gettext appstream"
groups[run]="libwxgtk3.2-1 libsdl2-mixer-2.0-0 libspeechd2 libsqlite3-0 libpulse0
  speech-dispatcher speech-dispatcher-espeak-ng fonts-liberation"
# The clock on a virtual display with a sound server of its own, where there is no desktop.
groups[demo]="xvfb x11-utils imagemagick pulseaudio dbus-daemon"
# clang-format-14 checks the C++ files' format (scripts/check-format.sh); desktop-file-utils
# checks the autostart entry; systemd gives systemd-analyze, whose calendar parser reads back the
# wake timer's event; mutter (GNOME's compositor) and weston are the Wayland desktops the windows
# are tested on; man-db's man checks the manual page as lintian does; locales has the sources from
# which the tests make the locales they run the clock in (tests/support/with_locales.sh). The test
# sessions' fonts are fonts-liberation's and fonts-dejavu-core's alone (tests/support/session.sh).
groups[test]="sqlite3 xvfb x11-utils xdotool pulseaudio pulseaudio-utils speech-dispatcher
  speech-dispatcher-espeak-ng libfaketime sox libsox-fmt-mp3 lame clang libclang-rt-14-dev
  fonts-liberation fonts-dejavu-core imagemagick procps dbus-daemon libglib2.0-bin python3-gi
  at-spi2-core python3-pyatspi desktop-file-utils systemd mutter weston man-db locales fontconfig
  clang-format-14"
groups[package]="dpkg-dev lintian desktop-file-utils appstream"
# wixl (built from Debian's msitools source) makes the MSI; msitools' msiinfo reads it back.
# fonts-wine has Wine's own fonts (Marlett for the caption buttons and menu marks, Symbol, the
# bitmap System fonts), which tests/windows/prefix_fonts.sh puts in the tests' Wine prefixes.
groups[windows]="g++-mingw-w64-x86-64-posix wine64 googletest xvfb pulseaudio pulseaudio-utils
  speech-dispatcher imagemagick dbus-daemon cmake ninja-build dpkg-dev sox lame msitools
  wixl gettext fonts-wine"
# perf and valgrind (callgrind) trace where the start goes, as bench/README.md describes;
# xsettingsd and notification-daemon, with mutter, make the idle benchmark's desktop.
groups[bench]="x11-apps stress-ng hyperfine strace linux-perf valgrind xsettingsd
  notification-daemon mutter x11-utils"

wanted=()
for group in "$@"; do
  [[ -n ${groups[$group]+x} ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
  # shellcheck disable=SC2206
  wanted+=(${groups[$group]})
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
missing=()
for package in "${wanted[@]}"; do
  if [[ $package == pulseaudio ]] && { installed pipewire-pulse || installed pipewire-audio; }; then
    continue
  fi
  installed "$package" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
