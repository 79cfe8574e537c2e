#!/usr/bin/env bash
# A settings file that another process holds while the clock starts is never overwritten with
# the defaults: a short hold is waited out and the settings load; a hold that outlasts the
# retries is reported, and the close then saves nothing, since the user changed nothing.
#   reliability_script PROGRAM CLOSE_REQUEST_HELPER SCREENSHOT_FOLDER
source "$(dirname "$0")/../e2e/e2e_lib.sh"

create_settings
set_dword alarm_on 1
# A weekday for it: an alarm that no weekday lets ring is told in a box of its own at the start.
set_dword Mo 1
set_dword alarm_hour 6
before=$(sqlite3 "$db" "SELECT name || '=' || hex(data) FROM registry_value ORDER BY name")

hold() {  # seconds: another process holds the file that long, from now
  { echo "BEGIN EXCLUSIVE;"; sleep "$1"; echo "COMMIT;"; } | sqlite3 "$db" &
  holder=$!
  sleep 0.3
}

#      hold   reported at the start
rows=("3      no"
      "30     yes")
for row in "${rows[@]}"; do
  read -r seconds reported <<<"$row"
  hold "$seconds"
  start_clock
  if [[ $reported == yes ]]; then
    wait_window MFCTockwell "$clock" >/dev/null
    kill -TERM "$clock"  # closes the box, and with it the clock
  else
    sleep 0.5
    timeout 5 xdotool search --onlyvisible --all --pid "$clock" --name "^MFCTockwell$" >/dev/null &&
      fail "held $seconds s: a box came up although the settings loaded"
    key alt+x
  fi
  expect_clock_ends_with 0
  kill "$holder" 2>/dev/null || true  # the other process lets go
  wait "$holder" 2>/dev/null || true
  after=$(sqlite3 "$db" "SELECT name || '=' || hex(data) FROM registry_value ORDER BY name")
  [[ $after == "$before" ]] || fail "held $seconds s: the settings changed: $after"
  echo "held $seconds s at the start: reported: $reported; the user's settings kept"
done
