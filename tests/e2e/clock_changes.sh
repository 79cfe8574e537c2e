#!/usr/bin/env bash
# The alarm across Prague's clock changes, heard on the sink: on the night the clocks go forward
# (2027-03-28, 02:00 -> 03:00) an alarm at 02:30 rings once, at 03:30 summer time, and not when
# 03:00 shows; on the night they go back (2027-10-31, 03:00 -> 02:00) it rings at the first
# 02:30 only, not at the second.
source "$(dirname "$0")/e2e_lib.sh"

arm_alarm 2 30 0 Su
faketime_file=$work/faketime

# Spring: the jump from 01:59:59 to 03:00:00 is watched, then the clock is moved on to just
# before 03:30:00.
start_recording
start_clock "$(offset_to "2027-03-28 01:59:57")"
sleep_until 5
move_clock_ahead $((29 * 60 + 55 - 3))
sleep 3
before_ring=$(mark)
sleep 4
rang=$(mark)
key space  # the ringing alarm has put the focus on "Stop sound"
sleep 0.5
stopped=$(mark)
sleep 1.5
stop_recording
is_silent 0 "$before_ring" || fail "sound when the clocks went forward, before 03:30 summer time"
! is_silent "$before_ring" "$rang" || fail "02:30 did not ring at 03:30 summer time"
is_silent "$(later_mark "$stopped" 0.3)" || fail "\"Stop sound\" did not silence it"
key alt+x
expect_clock_ends_with 0

# Autumn: the first 02:30 rings; an hour on, the second 02:30 stays silent.
start_recording
start_clock "$(offset_to "2027-10-31 02:29:56 CEST")"
sleep_until 3
before_ring=$(mark)
sleep 3
rang=$(mark)
key space
sleep 0.5
stopped=$(mark)
# From 02:30:03 summer time to 02:29:55 winter time, then through the second 02:30:00.
move_clock_ahead $((3600 - 8))
sleep 7
stop_recording
is_silent 0 "$before_ring" || fail "sound before the first 02:30"
! is_silent "$before_ring" "$rang" || fail "the first 02:30 did not ring"
is_silent "$(later_mark "$stopped" 0.3)" || fail "the second 02:30 rang, or \"Stop sound\" did not silence the first"
key alt+x
expect_clock_ends_with 0
echo "clock_changes: 02:30 rang at 03:30 summer time on the spring night and not at 03:00; on the autumn night at the first 02:30 and not at the second"
