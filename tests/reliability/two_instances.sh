#!/usr/bin/env bash
# Two clocks on one settings file, each having loaded a different record: whichever closes last
# leaves its record in the file, whole; closed at the same moment, the file holds one of the two
# records whole, never a mix.
#   reliability_script PROGRAM CLOSE_REQUEST_HELPER SCREENSHOT_FOLDER
source "$(dirname "$0")/../e2e/e2e_lib.sh"
# With a session bus a second launch only raises the first clock; without one, two clocks run
# side by side on one file, which is what this checks.
export DBUS_SESSION_BUS_ADDRESS=disabled:

one="" two=""
trap 'status=$?; kill -KILL $one $two 2>/dev/null || true; (exit $status); end_scenario' EXIT

# Every value differs between the two, so a record made of both shows.
write_record() {  # alarm_on day talk suptalk hour minute second sound_file
  set_dword alarm_on "$1"
  for day in Mo Tu We Th Fr Sa Su; do set_dword "$day" "$2"; done
  set_dword talk "$3"
  set_dword suptalk "$4"
  set_dword alarm_hour "$5"
  set_dword alarm_min "$6"
  set_dword alarm_sec "$7"
  set_string sound_file "$8"
}
record() { sqlite3 "$db" "SELECT name || '=' || type || ':' || hex(data) FROM registry_value ORDER BY name"; }

# Starts the first clock on one record and the second on the other.
start_both() {
  write_record 1 1 1 1 6 30 0 "/music/first.mp3"
  first_record=$(record)
  start_clock
  one=$clock one_window=$window
  write_record 0 0 0 0 21 5 9 "/music/second.wav"
  second_record=$(record)
  start_clock
  two=$clock two_window=$window
}

close() {  # pid window
  "$close_request" "$2"
  clock=$1
  expect_clock_ends_with 0
}

expect_whole() {  # what
  [[ $(sqlite3 "$db" "PRAGMA integrity_check") == ok ]] || fail "$1: the file is damaged"
  [[ $(record | wc -l) -eq 14 ]] || fail "$1: $(record | wc -l) values, not 14"
}

create_settings

start_both
close "$two" "$two_window"
[[ $(record) == "$second_record" ]] || fail "the second clock's close did not save its record"
close "$one" "$one_window"
one="" two=""
expect_whole "first closed last"
[[ $(record) == "$first_record" ]] || fail "first closed last: its record did not win: $(record)"

start_both
close "$one" "$one_window"
close "$two" "$two_window"
one="" two=""
expect_whole "second closed last"
[[ $(record) == "$second_record" ]] || fail "second closed last: its record did not win: $(record)"

start_both
kill -TERM "$one" "$two"
clock=$one
expect_clock_ends_with 0
clock=$two
expect_clock_ends_with 0
one="" two=""
expect_whole "closed together"
[[ $(record) == "$first_record" || $(record) == "$second_record" ]] ||
  fail "closed together: a mix of the two records: $(record)"
echo "two instances: the one closed last wins, in either order; closed together, one record whole"
