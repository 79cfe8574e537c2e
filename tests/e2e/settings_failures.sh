#!/usr/bin/env bash
# Settings that cannot be kept are told, never taken for a first start, and the alarm of a damaged
# file outlives it until the user has seen that it was lost; the boxes are read through the
# accessibility bus, as a screen reader reads them.
# - The configuration folder another user's, as after a graphical program run once with sudo: the
#   start says that the settings cannot be kept and why, a change made in Settings is told lost at
#   the close, the next start says it again, and a termination tells it without a box (standard
#   error and a notification).
# - A damaged file with the alarm on: the box says where the old file was kept; the service
#   manager's timer for the user's alarm stays while the box is open and goes once it is closed;
#   closed by a termination with the box unread, the clock leaves the timer, and the clock that the
#   timer's command starts shows the box again and rings the alarm at its second.
# The service manager and the notification server are fakes on the session's bus.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }
unset NO_AT_BRIDGE

support=$(dirname "$0")/../support
manager=""
end_failures_scenario() {
  local status=$?
  [[ -n $manager ]] && kill "$manager" 2>/dev/null
  set +e
  (exit "$status")
  end_scenario
}
trap end_failures_scenario EXIT

# The texts of the alerts that the clock shows, a line each, their line breaks read as spaces.
alerts() { timeout 20 "$atspi_tool" "$clock" alerts 2>/dev/null || true; }
expect_alert() {  # text (its line breaks as spaces): waits up to 20 s for an alert that says it
  for _ in $(seq 40); do
    grep -qxF -- "$1" <<<"$(alerts)" && return 0
    sleep 0.5
  done
  fail "no alert saying \"$1\"; the alerts say: $(alerts)"
}
# Closes the box on top: the one opened last, over any that it came over.
close_alert() {
  local box
  wait_window MFCTockwell "$clock" >/dev/null
  box=$(timeout 5 xdotool search --onlyvisible --all --pid "$clock" --name "^MFCTockwell\$" |
    tail -n 1)
  timeout 5 xdotool windowfocus "$box"
  sleep 0.3
  key Return
}
change_the_sound_file() {
  open_settings
  key Tab Tab ctrl+a  # OK, Cancel, then the sound file
  timeout 5 xdotool type --delay 5 "$1"
  key Return
  window_gone Settings || fail "OK did not close the settings dialog"
  timeout 5 xdotool windowfocus "$window"
  sleep 0.3
}

start_notification_server

# ~/.config belongs to another user, and the clock runs as root without its power to write
# anywhere, as a user does.
config=$XDG_CONFIG_HOME
mkdir -p "$config"
chown nobody "$config"
chmod 0755 "$config"
real_program=$program
program=setpriv
extra_arguments=(--bounding-set=-dac_override,-dac_read_search -- "$real_program")
folder=$config/tockwell
cannot_make="the settings folder $folder: Permission denied"
start_clock
expect_alert "Your settings cannot be kept: $cannot_make. The clock runs on its defaults, and what you change in Settings is lost when it closes."
close_alert
window_gone MFCTockwell || fail "the box did not close"
change_the_sound_file "/music/kept nowhere.mp3"
key alt+x
expect_alert "The settings could not be saved: $cannot_make."
close_alert
expect_clock_ends_with 0
[[ ! -e $folder ]] || fail "the settings folder was made after all"

: >"$notices"
start_clock
expect_alert "Your settings cannot be kept: $cannot_make. The clock runs on its defaults, and what you change in Settings is lost when it closes."
close_alert
window_gone MFCTockwell || fail "the box did not close at the second start"
change_the_sound_file "/music/kept nowhere either.mp3"
kill -TERM "$clock"
expect_clock_ends_with 0
grep -qF "MFCTockwell: The settings could not be saved: $cannot_make." "$work/clock.log" ||
  fail "the save that failed at the termination is not on standard error"
wait_line "^Notify [0-9]+ 0 1 Tockwell could not save its settings \| The settings could not be saved: "
echo "another user's configuration folder: told at each start and at the close, without a box at a termination"

# The user's folder again, an alarm on Mondays at 07:30, and the manager's timer for it.
program=$real_program
extra_arguments=()
chown root "$config"
chmod 0700 "$config"
exec {ready}< <(exec "$support/fake_service_manager.py")
manager=$!
read -r -t 10 -u "$ready" line && [[ $line == ready ]] || fail "the service manager did not start"
timers() {
  /usr/bin/python3 - <<'EOF'
from gi.repository import Gio

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
for name, state, event in bus.call_sync(
        "org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.tockwell.TestServiceManager",
        "Timers", None, None, 0, 5000, None).unpack()[0]:
    print("Timer", name, state, event)
EOF
}
wait_timers() {  # expected: waits up to 10 s for the manager's timers to be exactly these
  local got
  for _ in $(seq 100); do
    got=$(timers)
    [[ $got == "$1" ]] && return 0
    sleep 0.1
  done
  fail "timers: expected \"$1\", got \"$got\""
}
ring_at=$(date -d "2026-12-14 07:30:00" +%s)
armed="Timer tockwell-alarm.timer active $(date -u -d "@$((ring_at - 60))" '+%Y-%m-%d %H:%M:%S UTC')"
arm_alarm 7 30 0 Mo
start_clock "2026-12-14 06:00:00"
wait_timers "$armed"
key alt+x
expect_clock_ends_with 0

# Damaged since; the clock started by hand an hour before the alarm.
printf 'not a settings file\n' >"$db"
damaged() {  # where the old file was kept
  echo "The settings file was damaged and could not be read; it was kept as $1. The clock starts on its defaults, so the alarm is off until you set it again in Settings."
}
start_clock "2026-12-14 06:30:00"
expect_alert "$(damaged "$db.damaged")"
sleep 2  # ticks go on under the box
[[ $(timers) == "$armed" ]] || fail "the timer of the user's alarm went before the box was read: $(timers)"
close_alert
wait_timers ""
key alt+x
expect_clock_ends_with 0
echo "damaged file: the box names the copy; the user's timer stays until the box is closed"

# Again, and this time a termination closes the box unread: the timer stays, and the clock that
# its command starts shows the box again and rings at 07:30:00.
arm_alarm 7 30 0 Mo
start_clock "2026-12-14 06:00:00"
wait_timers "$armed"
key alt+x
expect_clock_ends_with 0
printf 'damaged again\n' >"$db"
start_clock "2026-12-14 06:30:00"
expect_alert "$(damaged "$db.damaged.2")"
kill -TERM "$clock"
expect_clock_ends_with 0
[[ $(timers) == "$armed" ]] || fail "the termination withdrew the timer of the unseen damage: $(timers)"
[[ $(<"$db.damaged") == "not a settings file" ]] || fail "the first copy was not kept"
started_for=$(sed -nE 's/^ExecStart=".*" (--alarm=[0-9]+)$/\1/p' \
  "$XDG_CONFIG_HOME/systemd/user/tockwell-alarm.service")
[[ $started_for == "--alarm=$ring_at" ]] || fail "the service starts the clock for $started_for"
extra_arguments=("$started_for")
: >"$notices"
start_clock "2026-12-14 07:29:55"
expect_alert "$(damaged "$db.damaged.2")"
wait_line "^Notify [0-9]+ [0-9]+ 2 Alarm at 07:30:00 "
invoke_action "$(sed -nE 's/^Notify ([0-9]+) [0-9]+ 2 Alarm at .*/\1/p' "$notices" | tail -n 1)" stop-sound
# The defaults' sound file is missing: the tone rang in its place, with its own box over this one.
expect_alert "Unrecognized sound file format.  Please choose another sound file."
close_alert
expect_alert "$(damaged "$db.damaged.2")"
close_alert
wait_timers ""
key alt+x
expect_clock_ends_with 0
echo "damaged file, its box unread at a termination: the timer stays, and the clock it starts tells it again and rings"
