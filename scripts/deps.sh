#!/usr/bin/env bash
# The one list of Debian 12 packages the project needs, by purpose.
# Usage: scripts/deps.sh GROUP...   (groups: build run test windows bench)
set -euo pipefail

declare -A groups
groups[build]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libsqlite3-dev
  libwxgtk3.2-dev libgtk-3-dev libsdl2-mixer-dev libspeechd-dev libglib2.0-dev libx11-dev"
groups[run]="speech-dispatcher speech-dispatcher-espeak-ng pulseaudio xvfb x11-utils imagemagick
  fonts-liberation"
groups[test]="sqlite3 xvfb x11-utils xdotool pulseaudio pulseaudio-utils speech-dispatcher
  speech-dispatcher-espeak-ng libfaketime sox libsox-fmt-mp3 lame clang libclang-rt-14-dev
  fonts-liberation imagemagick procps"
groups[windows]="g++-mingw-w64-x86-64-posix wine64 googletest xvfb pulseaudio pulseaudio-utils
  speech-dispatcher imagemagick"
groups[bench]="x11-apps stress-ng hyperfine strace"

wanted=()
for group in "$@"; do
  [[ -n ${groups[$group]+x} ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
  # shellcheck disable=SC2206
  wanted+=(${groups[$group]})
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
