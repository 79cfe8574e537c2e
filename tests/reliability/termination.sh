#!/usr/bin/env bash
# A termination request always ends the clock with its settings saved: with the context menu
# open, and with a second signal arriving while the save waits for a file that another
# process holds.
#   reliability_script PROGRAM CLOSE_REQUEST_HELPER SCREENSHOT_FOLDER
source "$(dirname "$0")/../e2e/e2e_lib.sh"

create_settings

# The clock's visible windows: its main window, and the menu while that is open.
windows_of_clock() { timeout 5 xdotool search --onlyvisible --all --pid "$clock" 2>/dev/null | wc -l; }

# 1. The context menu is open when the signal comes.
start_clock
timeout 5 xdotool click 3
for _ in $(seq 50); do
  [[ $(windows_of_clock) -ge 2 ]] && break
  sleep 0.1
done
[[ $(windows_of_clock) -ge 2 ]] || fail "the context menu did not open"
set_dword talk 1  # behind the clock's back: only a save at the close puts it back
kill -TERM "$clock"
expect_clock_ends_with 0
[[ $(value_hex talk) == 00000000 ]] || fail "the settings were not saved with the menu open"
echo "context menu open: closed and exited with 0, settings saved"

# 2. Another process holds the file when the clock saves; a second signal comes meanwhile.
start_clock
set_dword talk 1
holder_done=$work/holder.done
{
  echo "BEGIN EXCLUSIVE;"
  sleep 3
  echo "COMMIT;"
} | { sqlite3 "$db"; touch "$holder_done"; } &
holder=$!
sleep 0.5
kill -TERM "$clock"
sleep 0.7
kill -0 "$clock" 2>/dev/null || fail "the clock ended before the held file was free"
kill -TERM "$clock"
expect_clock_ends_with 0
wait "$holder"
[[ $(value_hex talk) == 00000000 ]] || fail "the save did not land once the file was free"
[[ $(sqlite3 "$db" "PRAGMA integrity_check") == ok ]] || fail "the settings file is damaged"
echo "second signal during a waiting save: the save ended and the clock exited with 0"
