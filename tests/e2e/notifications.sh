#!/usr/bin/env bash
# A ringing alarm reaches a user who is elsewhere: the hidden window comes back and a desktop
# notification names the alarm's time with a "Stop sound" button that silences it (on Wayland,
# the press lends the clock the token that brings its window forward); the notification goes
# when the sound stops, by the window's button or by closing the clock.
# The desktop's notification server is a fake one on the session's bus.
source "$(dirname "$0")/e2e_lib.sh"

arm_alarm 7 59 59 Mo Tu We Th Fr Sa Su
start_notification_server

map_state() { timeout 5 xwininfo -id "$1" | awk '/Map State/ {print $3}'; }

# 2026-12-14 is a Monday; the alarm second comes 12 s after the start, time enough for a
# sanitized build on a busy machine to show its window. The window is taken off the screen
# meanwhile, as minimising does.
start_recording
start_clock "2026-12-14 07:59:47"
if on_wayland; then
  # No program may take a Wayland window off the screen, nor bring one back by itself: the
  # server's token for the press on the button is what lets the window come forward.
  wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|  \| stop-sound,snooze,default$"
  id=$(last_id)
  rang=$(mark)
  invoke_action "$id" stop-sound "tockwell-token-$id"
  sleep 0.5
  grep -qE "xdg_activation_v1@[0-9]+\.activate\(\"tockwell-token-$id\"" "$work/clock.log" ||
    fail "the notification's activation token did not bring the window forward"
else
  timeout 5 xdotool windowunmap "$window"
  [[ $(map_state "$window") == IsUnMapped ]] || fail "the window could not be hidden"
  wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|  \| stop-sound,snooze,default$"
  sleep 0.5
  [[ $(map_state "$window") == IsViewable ]] || fail "the ringing alarm left its window hidden"
  id=$(last_id)
  rang=$(mark)
  invoke_action "$id" stop-sound
  sleep 0.5
fi
stopped=$(mark)
sleep 1
! is_silent "$(later_mark "$rang" -0.5)" "$rang" || fail "the alarm did not ring"
is_silent "$stopped" || fail "the notification's \"Stop sound\" did not silence the alarm"
stop_recording
# The server closed it itself when its button was used; the clock has nothing left to withdraw.
grep -q "^CloseNotification" "$notices" && fail "a closed notification was withdrawn again"
key alt+x
expect_clock_ends_with 0

# Withdrawn when the window's own "Stop sound" silences the alarm, and when the clock closes:
# the same calls on either display system, so on X11 alone.
on_wayland && ways=() || ways=(stop-button exit)
for way in "${ways[@]}"; do
  : >"$notices"
  start_clock "2026-12-14 07:59:49"
  wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 .*stop-sound"
  id=$(last_id)
  timeout 5 xdotool windowfocus "$window"
  if [[ $way == stop-button ]]; then
    key space  # the ringing alarm has put the focus on "Stop sound"
    wait_line "^CloseNotification $id$"
    key alt+x
  else
    key alt+x
  fi
  expect_clock_ends_with 0
  wait_line "^CloseNotification $id$"
done
echo "notifications: the alarm brought its window back and posted a notification; its \"Stop sound\" silenced the alarm; withdrawn on the window's \"Stop sound\" and on closing"
