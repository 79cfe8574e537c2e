#!/usr/bin/env bash
# The alarm's options as the user meets them. The "Alarm options" dialog, opened from the
# context menu and filled in from the keyboard alone, leaves its values in the options' own key
# when the clock closes (its screenshot in English and German: options-LANG.png, under mutter
# options-mutter-LANG.png); a snooze of two minutes rings again at its second; a ring of one
# minute stops by itself and leaves its note on the desktop in the ring's own notification, which
# stays after the window; and a skipped ring stays silent while the next one rings, as the time
# display's description says. The desktop's notification server is a fake one on the session's
# bus.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }
# The display's description is read through the accessibility bus.
unset NO_AT_BRIDGE

arm_alarm 7 59 59 Mo Tu We Th Fr Sa Su
start_notification_server
faketime_file=$work/faketime
on_wayland && shot_prefix=options-$TOCKWELL_COMPOSITOR || shot_prefix=options

expect_option() {  # name value
  local held
  held=$(option_hex "$1")
  [[ $held == "$(dword_hex "$2")" ]] || fail "the option $1 holds ${held:-nothing}, not $2"
}
description() {  # the time display's, as a screen reader hears it after the time
  timeout 10 "$atspi_tool" "$clock" descriptions 2>/dev/null |
    sed -nE 's/^label\|[0-9]{2}:[0-9]{2}:[0-9]{2}\|//p' | head -n 1
}
expect_description() {  # text: waits up to 10 s for the display to say it
  for _ in $(seq 50); do
    [[ $(description) == "$1" ]] && return 0
    sleep 0.2
  done
  fail "the time display says \"$(description)\", not \"$1\""
}

# The dialog from the keyboard: the focus starts in the snooze length, each label's access key
# reaches its field, and Enter is OK.
for language in de en; do
  title=$(translated $language "Alarm options")
  LANGUAGE=$language start_clock
  context_menu_entry "$(access_key "$(translated $language "Alarm &options...")")"
  dialog=$(wait_window "$title")
  on_wayland || timeout 5 xdotool windowfocus "$dialog"
  sleep 0.7  # keys typed before the dialog has placed its focus would go astray
  screenshot "$dialog" "$screenshots/$shot_prefix-$language.png"
  if [[ $language == en ]]; then
    # GTK moves a horizontal slider down by Page Up, towards the left.
    key ctrl+a 2 alt+g Down Down alt+r Down alt+v Page_Up Page_Up Page_Up alt+h alt+o alt+s
    sleep 0.3
    key Return
  else
    key Escape
  fi
  window_gone "$title" || fail "the options dialog did not close ($language)"
  if on_wayland && [[ $language != en ]]; then
    # The title bar's close button bears GTK's own name in that language; "E&xit" is the clock's.
    exit_label=$(translated $language "E&xit")
    timeout 10 "$atspi_tool" "$clock" press "${exit_label//&/}" || fail "no button ${exit_label//&/}"
  else
    close_box
  fi
  expect_clock_ends_with 0
done
expect_option snooze_minutes 2
expect_option fade_seconds 30
expect_option ring_minutes 1
expect_option volume_percent 70
expect_option heard_when_muted 0
expect_option ring_once 1
set_option fade_seconds 0
set_option volume_percent 100
set_option heard_when_muted 1
set_option ring_once 0

# A snooze of two minutes: silent until its second, then the same file again. 2026-12-14 is a
# Monday; the alarm second comes 12 s after the start, time enough for a sanitized build on a
# busy machine to show its window.
set_option ring_minutes 0
start_recording
start_clock "$(offset_to "2026-12-14 07:59:47")"
wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|  \| stop-sound,snooze,default$"
rang=$(mark)
sleep 0.5
invoke_action "$(last_id)" snooze
wait_line "^Notify [0-9]+ [0-9]+ 0 Snoozed until 08:0[12]:[0-9]{2} "
snoozed=$(mark)
until=$(sed -nE 's/^Notify [0-9]+ [0-9]+ 0 Snoozed until ([0-9:]{8}) .*/\1/p' "$notices" | tail -n 1)
sleep 1
! is_silent "$rang" "$snoozed" || fail "the alarm did not ring"
is_silent "$(later_mark "$snoozed" 0.3)" || fail "\"Snooze\" did not silence the alarm"
quiet=$(mark)
move_clock_ahead 110  # ten seconds before the snoozed second
wait_line "^Notify [0-9]+ 0 2 Alarm at $until \|"
again=$(mark)
sleep 1
is_silent "$quiet" "$(later_mark "$quiet" 5)" || fail "sound before the snoozed second"
! is_silent "$again" || fail "the snoozed alarm did not ring at $until"
invoke_action "$(last_id)" stop-sound
stop_recording
close_box
expect_clock_ends_with 0

# Ring for one minute: the ring stops by itself a minute after it began, and its notification
# becomes the note that it rang unanswered, with no button, which stays after the window.
set_option snooze_minutes 10
set_option ring_minutes 1
: >"$notices"
start_recording
start_clock "$(offset_to "2026-12-14 07:59:47")"
wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|  \| stop-sound,snooze,default$"
id=$(last_id)
sleep 1
rang=$(mark)
move_clock_ahead 55  # about four seconds before the minute is up
sleep 1
! is_silent "$rang" || fail "the alarm stopped before its minute"
note="$(translated en "Unanswered alarm") | The alarm at 07:59:59 rang unanswered for 1 minute\. | "
wait_line "^Notify $id $id 1 $note$"
ended=$(mark)
sleep 1.5
stop_recording
is_silent "$(later_mark "$ended" 0.5)" || fail "the alarm rang on after its minute"
close_box
expect_clock_ends_with 0
! grep -q "^CloseNotification $id$" "$notices" || fail "the note was withdrawn: $(cat "$notices")"

# Skip the alarm of Monday 07:59:59: that second stays silent, and Tuesday's rings.
set_option ring_minutes 0
: >"$notices"
start_recording
start_clock "$(offset_to "2026-12-14 07:59:35")"
expect_description "Next alarm: Mon 07:59:59"
context_menu_entry k  # "S&kip the alarm of Mon 07:59:59"
expect_description "Next alarm: Tue 07:59:59"
sleep_until 27  # three seconds past the skipped second
skipped=$(mark)
is_silent 0 || fail "the skipped ring rang"
! grep -q " Alarm at " "$notices" || fail "the skipped ring was posted: $(cat "$notices")"
move_clock_ahead $((24 * 3600 - 12))
wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|"
sleep 1
! is_silent "$skipped" || fail "Tuesday's ring did not ring"
invoke_action "$(last_id)" stop-sound
stop_recording
close_box
expect_clock_ends_with 0
echo "alarm options: set from the keyboard and kept; a two-minute snooze rang at $until; a one-minute ring stopped by itself and left its note; a skipped ring stayed silent and the next one rang"
