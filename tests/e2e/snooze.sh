#!/usr/bin/env bash
# Snooze: the alarm notification's "Snooze" silences the alarm, and a low-urgency notice names
# the snoozed second; with the clock's time moved ten minutes ahead (libfaketime reads it from a
# file) the same file rings again, named by its own second. The context menu's entry snoozes
# too, and "Stop sound" during a snooze, the notice's own or the window's, prevents that ring.
# The desktop's notification server is a fake one on the session's bus.
source "$(dirname "$0")/e2e_lib.sh"

arm_alarm 7 59 59 Mo Tu We Th Fr Sa Su
start_notification_server
faketime_file=$work/faketime

snooze_line="^Notify [0-9]+ [0-9]+ 0 Snoozed until 08:10:0[0-9] \|  \| stop-sound,default$"
snoozed_until() { sed -nE 's/^Notify [0-9]+ [0-9]+ 0 Snoozed until ([0-9:]{8}) .*/\1/p' "$notices" | tail -n 1; }
alarms_posted() { grep -c " Alarm at " "$notices" || true; }

# 2026-12-14 is a Monday; the alarm second comes 12 s after the start, time enough for a
# sanitized build on a busy machine to show its window.
start_recording
start_clock "$(offset_to "2026-12-14 07:59:47")"
wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|  \| stop-sound,snooze,default$"
rang=$(mark)
sleep 0.5
invoke_action "$(last_id)" snooze
wait_line "$snooze_line"
snoozed=$(mark)
until=$(snoozed_until)
notice=$(last_id)
sleep 1
! is_silent "$rang" "$snoozed" || fail "the alarm did not ring"
is_silent "$(later_mark "$snoozed" 0.3)" || fail "\"Snooze\" did not silence the alarm"

# Ten seconds before the snoozed second.
quiet=$(mark)
move_clock_ahead 590
wait_line "^CloseNotification $notice$"
wait_line "^Notify [0-9]+ 0 2 Alarm at $until \|  \| stop-sound,snooze,default$"
again=$(mark)
sleep 1
is_silent "$quiet" "$(later_mark "$quiet" 5)" || fail "sound before the snoozed second"
! is_silent "$again" || fail "the snoozed alarm did not ring at $until"
timeout 5 xdotool windowfocus "$window"
key space  # the ringing alarm has put the focus on "Stop sound"
sleep 0.5
stopped=$(mark)
sleep 1
is_silent "$stopped" || fail "\"Stop sound\" did not silence the snoozed ring"
stop_recording
key alt+x
expect_clock_ends_with 0

# Snoozed from the context menu (Shift+F10, then the entry's access key), then cancelled.
for way in notification button; do
  : >"$notices"
  start_clock "$(offset_to "2026-12-14 07:59:49")"
  wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 .*stop-sound"
  timeout 5 xdotool windowfocus "$window"
  key shift+F10
  sleep 0.5
  key n
  wait_line "$snooze_line"
  notice=$(last_id)
  if [[ $way == notification ]]; then
    invoke_action "$notice" stop-sound
  else
    key Tab Tab space  # the focus is back on "Settings"; "Stop sound" is the third tab stop
    wait_line "^CloseNotification $notice$"
  fi
  sleep 0.5
  start_recording
  # Past the snoozed second: a snooze still pending would ring at once, as a late ring.
  move_clock_ahead 605
  sleep 3
  stop_recording
  is_silent 0 || fail "the snoozed alarm rang after \"Stop sound\" ($way)"
  [[ $(alarms_posted) -eq 1 ]] || fail "a second alarm was posted ($way): $(cat "$notices")"
  key alt+x
  expect_clock_ends_with 0
done
echo "snooze: the notification's \"Snooze\" silenced the alarm and it rang again ten minutes on, at $until; the context menu snoozed; \"Stop sound\" of the notice and of the window cancelled the snoozed ring"
