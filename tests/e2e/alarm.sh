#!/usr/bin/env bash
# The alarm rings at its second on a day whose flag is on, "Stop sound" silences it, and the
# same alarm on a day whose flag is off stays silent.
source "$(dirname "$0")/e2e_lib.sh"

arm_alarm 7 59 59 Mo Tu We Th Fr Sa Su

# 2026-12-14 is a Monday; the alarm second comes 4 s after the start.
start_recording
launched=$(mark)
start_clock "2026-12-14 07:59:55"
sleep_until 6.5
before_stop=$(mark)
key space  # the ringing alarm has put the focus on "Stop sound"
sleep 0.3
stopped=$(mark)
sleep 2
stop_recording
is_silent "$launched" "$(later_mark "$launched" 3.5)" || fail "sound before the alarm second"
! is_silent "$(later_mark "$launched" 4.5)" "$before_stop" || fail "the alarm did not ring"
is_silent "$(later_mark "$stopped" 0.5)" || fail "\"Stop sound\" did not silence the alarm"
key alt+x
expect_clock_ends_with 0

set_dword Mo 0
start_recording
start_clock "2026-12-14 07:59:55"
sleep_until 7
stop_recording
is_silent 0 || fail "the alarm rang on a day whose flag is off"
key alt+x
expect_clock_ends_with 0
echo "alarm: rang on Monday with Mo on, stopped on \"Stop sound\", silent with Mo off"
