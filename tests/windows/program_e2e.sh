#!/usr/bin/env bash
# MFCTockwell.exe as a user meets it under Wine, on the session's display and sound server:
# the first start writes the defaults into the registry, the three windows come up (screenshots
# kept), an alarm that cannot sound says so, and closing saves the settings.
# Usage: program_e2e.sh WINE PROGRAM POST_MESSAGE SCREENSHOT_DIR
set -euo pipefail
wine=$1 program=$2 post=$3 shots=$4
key='HKCU\Software\Quillon\Tockwell'
main='Tockwell v1.08'
mkdir -p "$shots"

fail() { echo "FAIL: $*" >&2; exit 1; }
# The Windows side prints CRLF line ends.
value() { "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { print $3 }'; }
set_dword() { "$wine" reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1; }
post() { "$wine" "$post" "$@" >/dev/null 2>&1; }
shot() { timeout 10 import -window root "$shots/$1.png" || echo "no screenshot $1" >&2; }

program_pid=
stop_program() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
}
trap stop_program EXIT

start() {
  "$wine" "$program" >/dev/null 2>&1 &
  program_pid=$!
  post "$main" 0 || fail "the main window did not come up"
}

# Waits for the program to end by itself; it must not need more than ten seconds.
await_exit() {
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid" || true; program_pid=; return 0; }
    sleep 0.1
  done
  fail "the program did not end after $1"
}

echo "== first start writes the defaults"
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true
start
declare -A defaults=([alarm_on]=0x0 [alarm_hour]=0x7 [alarm_min]=0x0 [alarm_sec]=0x0
  [Mo]=0x0 [Tu]=0x0 [We]=0x0 [Th]=0x0 [Fr]=0x0 [Sa]=0x0 [Su]=0x0 [talk]=0x0 [suptalk]=0x0
  [sound_file]=rock_classic.mp3)
count=$("$wine" reg query "$key" | tr -d '\r' | grep -cE '^\s+\S+\s+REG_')
[[ $count -eq 14 ]] || fail "the key holds $count values, not 14"
for name in "${!defaults[@]}"; do
  [[ $(value "$name") == "${defaults[$name]}" ]] || fail "$name is '$(value "$name")', not ${defaults[$name]}"
done
sleep 1
shot main

echo "== the window menu's entry opens the about box; Settings opens the settings"
post "$main" 0x0112 0x10
post 'About MFCTockwell' 0 || fail "no about box"
sleep 0.5
shot about
post 'About MFCTockwell' 0x0111 1
post "$main" 0x0111 1
post 'Settings' 0 || fail "no settings dialog"
sleep 0.5
shot settings
post 'Settings' 0x0111 2

echo "== closing saves"
# Loaded by now: what the key holds after the close is what the program wrote.
set_dword alarm_hour 9
"$wine" reg delete "$key" /v talk /f >/dev/null 2>&1
sleep 0.5
post "$main" 0x0010  # WM_CLOSE
await_exit "WM_CLOSE"
[[ $(value alarm_hour) == 0x7 ]] || fail "alarm_hour is $(value alarm_hour) after closing, not the loaded 0x7"
[[ $(value talk) == 0x0 ]] || fail "talk was not written back at closing"

echo "== an alarm a few seconds ahead that cannot sound says so, and the clock goes on"
# One import, so that the alarm is still ahead when the window comes up.
at=$(date -d "@$(($(date +%s) + 6))" '+%H %M %S')
read -r hour minute second <<<"$at"
settings=$shots/alarm.reg
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quillon\\Tockwell]\r\n'
  for name in alarm_on Mo Tu We Th Fr Sa Su; do printf '"%s"=dword:00000001\r\n' "$name"; done
  printf '"alarm_hour"=dword:%08x\r\n"alarm_min"=dword:%08x\r\n"alarm_sec"=dword:%08x\r\n' \
    "$((10#$hour))" "$((10#$minute))" "$((10#$second))"
  printf '"sound_file"="C:\\\\alarm.mp3"\r\n'
} >"$settings"
"$wine" reg import "$settings" >/dev/null 2>&1 || fail "cannot import $settings"
start
post MFCTockwell 0 || fail "no sound error box after the alarm time"
sleep 0.5
shot sound_error
post MFCTockwell 0x0111 1
post "$main" 0x0111 2  # E&xit
await_exit "E&xit"
[[ $(value alarm_on) == 0x1 ]] || fail "the alarm settings did not survive"
echo "screenshots in $shots"
