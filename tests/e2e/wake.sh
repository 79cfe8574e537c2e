#!/usr/bin/env bash
# The alarm without the window: the user's service manager gets one enabled timer, kept as unit
# files, that starts the clock a minute before the next ring (the next allowed day, across a
# change to summer time) and wakes the computer; moved when Settings change the time, removed
# when the alarm goes off, and left in place when the clock closes. A manager that refuses the
# wake is told to the user once, when they switch the alarm on, and the alarm still rings.
# The screen saver is inhibited while the alarm is due and ringing and released at "Stop sound"
# and at closing. The context menu's "&Start at log-in" writes a valid autostart entry naming
# this program and removes it again. The service manager, the screen saver and the notification
# server are fakes on the session's bus.
source "$(dirname "$0")/e2e_lib.sh"

support=$(dirname "$0")/../support
manager=""
saver=""
end_wake_scenario() {
  local status=$?
  [[ -n $manager ]] && kill "$manager" 2>/dev/null
  [[ -n $saver ]] && kill "$saver" 2>/dev/null
  # The library's ending reads the status from $?, and errexit must not end things here.
  set +e
  (exit "$status")
  end_scenario
}
trap end_wake_scenario EXIT

start_fake() {  # variable script [options]: starts a fake and sets the variable to its pid
  local -n pid=$1
  local line
  exec {ready}< <(exec "$support/$2" "${@:3}")
  pid=$!
  read -r -t 10 -u "$ready" line && [[ $line == ready ]] || fail "$2 did not start"
}

# What the fakes recorded, a line each: "RestartUnit NAME", "StopUnit NAME", "EnableUnitFiles
# NAME", "DisableUnitFiles NAME", "Reload", "Timer NAME STATE EVENT", "Inhibit APPLICATION", "UnInhibit COOKIE",
# "Inhibition COOKIE".
recorded() {  # manager-calls | timers | saver-calls | inhibitions
  /usr/bin/python3 - "$1" <<'EOF'
import sys
from gi.repository import Gio

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
what = sys.argv[1]


def ask(service, path, interface, method):
    return bus.call_sync(service, path, interface, method, None, None, 0, 5000, None).unpack()[0]


if what == "manager-calls":
    for _, method, parameters in ask("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                     "org.tockwell.TestServiceManager", "AllCalls"):
        if method in ("RestartUnit", "StopUnit"):
            print(method, parameters[0])
        elif method in ("EnableUnitFiles", "DisableUnitFiles"):
            print(method, *parameters[0])
        elif method == "Reload":
            print(method)
elif what == "timers":
    for name, state, event in ask("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                  "org.tockwell.TestServiceManager", "Timers"):
        print("Timer", name, state, event)
elif what == "saver-calls":
    for _, method, parameters in ask("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                     "org.tockwell.TestScreenSaver", "AllCalls"):
        print(method, parameters[0])
elif what == "inhibitions":
    for cookie, _, _ in ask("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                            "org.tockwell.TestScreenSaver", "Inhibitions"):
        print("Inhibition", cookie)
EOF
}

saver_calls() { recorded saver-calls | cut -d' ' -f1 | tr '\n' ' '; }  # the methods on one line

wait_recorded() {  # what expected: waits up to 10 s for the fake's lines to be exactly these
  local got
  for _ in $(seq 100); do
    got=$(recorded "$1")
    [[ $got == "$2" ]] && return 0
    sleep 0.1
  done
  fail "$1: expected \"$2\", got \"$got\""
}

# The wake timer's calendar event for a ring at that local date and time.
wake_event() { date -u -d "@$(($(date -d "$1" +%s) - 60))" '+%Y-%m-%d %H:%M:%S UTC'; }
timer=tockwell-alarm.timer
units=$XDG_CONFIG_HOME/systemd/user

# Opens Settings, moves the focus that many tab stops on from OK (the alarm time is the third,
# "Alarm On" the fourth), presses the key there, and goes back to OK.
edit_settings() {  # tab-stops key
  open_settings
  local stops
  for ((stops = 0; stops < $1; ++stops)); do key Tab; done
  key "$2"
  sleep 0.3
  for ((stops = 0; stops < $1; ++stops)); do key shift+Tab; done
  key space
  window_gone Settings || fail "OK did not close the settings dialog"
}

entry_is() {  # there | gone: waits up to 10 s for the autostart entry to be so
  for _ in $(seq 100); do
    if [[ $1 == there ]]; then [[ -f $entry ]] && return 0; else [[ ! -e $entry ]] && return 0; fi
    sleep 0.1
  done
  return 1
}

start_fake manager fake_service_manager.py
start_fake saver fake_screen_saver.py
start_notification_server

# An alarm on Mondays only, the clock started on Saturday 2027-03-27: the next ring comes after
# Sunday's change to summer time, so its offset from UTC is not today's.
arm_alarm 7 30 0 Mo
: >"$notices"
start_clock "2027-03-27 10:00:00"
wait_recorded timers "Timer $timer active $(wake_event "2027-03-29 07:30:00")"
grep -qx "WakeSystem=true" "$units/$timer" || fail "the timer does not wake the system: $(cat "$units/$timer")"
[[ -L $units/timers.target.wants/$timer ]] || fail "the timer is not enabled: $(recorded manager-calls)"
[[ -z $(recorded inhibitions) ]] || fail "the screen saver is inhibited while the alarm is idle"

# An hour later through the dialog: the timer's file is written again, reloaded and restarted.
asked=$(recorded manager-calls | wc -l)
edit_settings 3 Up
wait_recorded timers "Timer $timer active $(wake_event "2027-03-29 08:30:00")"
recorded manager-calls | tail -n +"$((asked + 1))" | tr '\n' '|' |
  grep -qE "^Reload\|EnableUnitFiles $timer\|RestartUnit $timer\|$" ||
  fail "the timer was not moved: $(recorded manager-calls)"

# Off, then on again: stopped, then armed without a word to the user.
edit_settings 4 space
wait_recorded timers ""
recorded manager-calls | tail -n 3 | tr '\n' '|' | grep -qx "StopUnit $timer|DisableUnitFiles $timer|Reload|" ||
  fail "switching off did not stop and disable the timer: $(recorded manager-calls)"
[[ ! -e $units/$timer && ! -e $units/tockwell-alarm.service ]] || fail "switching off left the unit files"
edit_settings 4 space
wait_recorded timers "Timer $timer active $(wake_event "2027-03-29 08:30:00")"

# Start at log-in, on and off again.
entry=$XDG_CONFIG_HOME/autostart/org.quillon.Tockwell.desktop
context_menu_entry s
entry_is there || fail "\"Start at log-in\" wrote no autostart entry"
desktop-file-validate "$entry" || fail "the autostart entry is not valid: $(cat "$entry")"
# The command a launcher runs, as GLib reads the entry: how many arguments, then each on a line.
launched=$(/usr/bin/python3 - "$entry" <<'EOF'
import sys
from gi.repository import GLib

entry = GLib.KeyFile()
entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
_, argv = GLib.shell_parse_argv(entry.get_string("Desktop Entry", "Exec"))
print(len(argv), *argv, sep="\n")
EOF
)
[[ $launched == "1"$'\n'"$(readlink -f "$program")" ]] ||
  fail "the autostart entry does not start exactly $program: $(grep '^Exec=' "$entry")"
context_menu_entry s
entry_is gone || fail "choosing \"Start at log-in\" again left the autostart entry"

key alt+x
expect_clock_ends_with 0
sleep 0.5
wait_recorded timers "Timer $timer active $(wake_event "2027-03-29 08:30:00")"
grep -qx "ExecStart=\"$(readlink -f "$program")\" --alarm=$(($(date -d "$(wake_event "2027-03-29 08:30:00")" +%s) + 60))" "$units/tockwell-alarm.service" ||
  fail "the service does not start this program for its alarm: $(cat "$units/tockwell-alarm.service")"
grep -q "will not wake" "$notices" && fail "a wake the manager took was told as refused"

# A manager that refuses, as systemd before 254 does for a user. The alarm is switched on in
# Settings on a Monday a minute and a half before it is due.
kill "$manager"
wait "$manager" 2>/dev/null || true
start_fake manager fake_service_manager.py --refuse-wake
set_dword alarm_on 0
set_dword alarm_hour 7
set_dword alarm_min 59
set_dword alarm_sec 59
faketime_file=$work/faketime
# The sink is recorded for as long as the clock runs: the sound library of a clock that ends just
# as the recording stops can leave a query of the sound server unfinished, which a sanitized
# build reports as a leak.
start_recording
start_clock "$(offset_to "2026-12-14 07:58:30")"
edit_settings 4 space
wait_line "^Notify [0-9]+ 0 1 The alarm will not wake this computer \|"
[[ -z $(recorded inhibitions) ]] || fail "the screen saver is inhibited before the wake instant"

# Ten seconds before the ring: the clock holds the computer awake from the minute before it.
offset_to "2026-12-14 07:59:49" >"$faketime_file"
wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 \|"
rang=$(mark)
# A second on, ticks have passed since the ring began.
sleep 1
[[ $(recorded inhibitions | wc -l) -eq 1 ]] || fail "no inhibition while ringing: $(recorded saver-calls)"
invoke_action "$(sed -nE 's/^Notify ([0-9]+) 0 2 Alarm at .*/\1/p' "$notices")" stop-sound
wait_recorded inhibitions ""
stopped=$(mark)
! is_silent "$rang" "$stopped" || fail "the alarm did not ring with the wake refused"
[[ $(grep -c "will not wake" "$notices") -eq 1 ]] ||
  fail "the refusal was not told exactly once: $(cat "$notices")"
# One hold from the wake to the stop, without a lapse at the ring.
[[ $(saver_calls) == "Inhibit UnInhibit " ]] ||
  fail "not one hold from the wake to \"Stop sound\": $(recorded saver-calls)"
key alt+x
expect_clock_ends_with 0
stop_recording

# Closed while ringing: the inhibition goes with the clock.
faketime_file=""
: >"$notices"
start_clock "2026-12-14 07:59:52"
wait_line "^Notify [0-9]+ 0 2 Alarm at 07:59:59 .*"
sleep 1
[[ $(recorded inhibitions | wc -l) -eq 1 ]] || fail "no inhibition while ringing"
key alt+x
expect_clock_ends_with 0
wait_recorded inhibitions ""
[[ $(saver_calls) == "Inhibit UnInhibit Inhibit UnInhibit " ]] ||
  fail "not one hold from the start to the close: $(recorded saver-calls)"
# Killed with the alarm two minutes ahead: the request stays with the manager, and the command
# of its service, run as the manager runs it at the timer's instant, starts a clock that rings.
: >"$notices"
start_clock "2026-12-14 07:58:00"
wait_recorded timers "Timer $timer active $(wake_event "2026-12-14 07:59:59")"
kill -KILL "$clock"
wait "$clock" 2>/dev/null || true
clock=""
sleep 0.5
wait_recorded timers "Timer $timer active $(wake_event "2026-12-14 07:59:59")"
started_by_manager=$(sed -nE 's/^ExecStart="(.*)" --alarm=[0-9]+$/\1/p' "$units/tockwell-alarm.service")
started_for=$(sed -nE 's/^ExecStart=".*" (--alarm=[0-9]+)$/\1/p' "$units/tockwell-alarm.service")
[[ -x $started_by_manager ]] || fail "the service runs no program: $(cat "$units/tockwell-alarm.service")"
program=$started_by_manager
extra_arguments=("$started_for")
start_recording
start_clock "2026-12-14 07:59:50"
wait_line "^Notify [0-9]+ [0-9]+ [0-9]+ Alarm at 07:59:59 "
rang=$(mark)
sleep 1
! is_silent "$rang" || fail "the clock that the manager started did not ring"

# Snoozed, then closed by accident: the snoozed ring stays with the manager, and the clock it
# starts takes the snooze up and rings it.
invoke_action "$(sed -nE 's/^Notify ([0-9]+) [0-9]+ 2 Alarm at 07:59:59 .*/\1/p' "$notices" | tail -n 1)" snooze
wait_line "^Notify [0-9]+ [0-9]+ 0 Snoozed until [0-9:]{8} "
until=$(sed -nE 's/^Notify [0-9]+ [0-9]+ 0 Snoozed until ([0-9:]{8}) .*/\1/p' "$notices" | tail -n 1)
key alt+x
expect_clock_ends_with 0
snooze_ring=$(date -d "2026-12-14 $until" +%s)
snooze_start=$((snooze_ring - 60))
grep -qx "ExecStart=\"$started_by_manager\" --snooze=$snooze_ring" "$units/tockwell-alarm.service" ||
  fail "the snoozed ring was not left with the manager: $(cat "$units/tockwell-alarm.service")"
: >"$notices"
extra_arguments=("--snooze=$snooze_ring")
start_clock "$(date -d "@$((snooze_start + 51))" '+%Y-%m-%d %H:%M:%S')"
wait_line "^Notify [0-9]+ [0-9]+ 2 Alarm at $until "
again=$(mark)
sleep 1
! is_silent "$again" || fail "the snooze that the manager started the clock for did not ring"
key alt+x
expect_clock_ends_with 0
stop_recording

# Closed in Prague, started by the manager after a move to New York: the ring it was asked for
# (07:59:59 in Prague, 01:59:59 in New York) is not the alarm's any more. Nothing rings, nothing
# is snoozed or told, and the timer moves to 07:59:59 in New York.
: >"$notices"
prague_ring=$(date -d "2026-12-14 07:59:59" +%s)
extra_arguments=("--alarm=$prague_ring")
start_recording
export TZ=America/New_York
# Late by most of the minute, so that the ring it was asked for comes soon.
start_clock "$(date -d "@$((prague_ring - 5))" '+%Y-%m-%d %H:%M:%S')"
wait_recorded timers "Timer $timer active $(wake_event "2026-12-14 07:59:59")"
sleep_until 8
grep -q "Alarm at\|Snoozed until\|was missed" "$notices" &&
  fail "a start for a ring that is no longer the alarm's rang or told: $(cat "$notices")"
is_silent 0 || fail "a start for a ring that is no longer the alarm's rang"
key alt+x
expect_clock_ends_with 0
stop_recording
export TZ=Europe/Prague

# No service manager at all: closing with the alarm on says, once, that it will not ring while
# the clock is closed, and the notice stays when the window has gone.
kill "$manager"
wait "$manager" 2>/dev/null || true
manager=""
: >"$notices"
extra_arguments=()
start_clock "2026-12-14 06:00:00"
# The bus answers for a missing name at once; a second is for a loaded machine.
sleep 1
grep -q "will not" "$notices" && fail "a refusal at the start was told: $(cat "$notices")"
key alt+x
expect_clock_ends_with 0
wait_line "^Notify [0-9]+ 0 1 The alarm will not ring while Tockwell is closed \|"
sleep 0.5
[[ $(grep -c "while Tockwell is closed" "$notices") -eq 1 ]] || fail "not told exactly once: $(cat "$notices")"
grep -q "^CloseNotification" "$notices" && fail "the notice went with the window: $(cat "$notices")"

echo "wake: a start for a ring that a zone move made no longer the alarm's rang nothing and moved the timer; an enabled timer at $(wake_event "2027-03-29 07:30:00") for Monday's ring, moved on a new time, removed when off, kept at close and after a kill, and its service started a clock that rang, a snooze closed by accident too; without a manager the close says the alarm will not ring; a refusal told once and the alarm rang; the screen saver held while ringing and released at \"Stop sound\" and at close; the autostart entry written and removed"
