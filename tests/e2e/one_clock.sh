#!/usr/bin/env bash
# One clock per session: a second launch brings the running clock's hidden window back and ends
# with status 0 without a window of its own; without a session bus, a second clock starts as
# it always did.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }

map_state() { timeout 5 xwininfo -id "$1" | awk '/Map State/ {print $3}'; }
clock_windows() { timeout 5 xdotool search --onlyvisible --name '^Tockwell v1\.08$' 2>/dev/null | wc -l; }

if on_wayland; then
  # The second launch passes its launcher's token, the one leave a Wayland window has to come
  # forward, and the first clock presents its window with it.
  start_clock
  status=0
  XDG_ACTIVATION_TOKEN=tockwell-second-launch timeout 30 "$program" >>"$work/clock.log" 2>&1 ||
    status=$?
  [[ $status -eq 0 ]] || fail "the second launch ended with status $status"
  for _ in $(seq 50); do
    grep -qE 'xdg_activation_v1@[0-9]+\.activate\("tockwell-second-launch"' "$work/clock.log" &&
      break
    sleep 0.1
  done
  grep -qE 'xdg_activation_v1@[0-9]+\.activate\("tockwell-second-launch"' "$work/clock.log" ||
    fail "the first clock did not come forward with the second launch's token"
  [[ $(timeout 10 "$atspi_tool" "$clock" windows | grep -c "Tockwell v1.08") -eq 1 ]] ||
    fail "not one clock window"
  key alt+x
  expect_clock_ends_with 0
  echo "one clock: a second launch brought the first forward with its token and ended with 0"
  exit 0
fi

start_clock
first=$clock first_window=$window
timeout 5 xdotool windowunmap "$first_window"
[[ $(map_state "$first_window") == IsUnMapped ]] || fail "the window could not be hidden"

# The service manager's start for the alarm beside a running clock: it ends at once, and the
# hidden window stays hidden.
alarm_status=0
timeout 30 "$program" --alarm=1800000000 >>"$work/clock.log" 2>&1 || alarm_status=$?
[[ $alarm_status -eq 0 ]] || fail "the start for the alarm ended with status $alarm_status"
# A raise would be asked before the start ended; half a second lets the window manager map it.
sleep 0.5
[[ $(map_state "$first_window") == IsUnMapped ]] || fail "the start for the alarm showed the running clock"
[[ $(clock_windows) -eq 0 ]] || fail "the start for the alarm opened a window"

second_status=0
timeout 30 "$program" >>"$work/clock.log" 2>&1 || second_status=$?
[[ $second_status -eq 0 ]] || fail "the second launch ended with status $second_status"
for _ in $(seq 50); do
  [[ $(map_state "$first_window") == IsViewable ]] && break
  sleep 0.1
done
[[ $(map_state "$first_window") == IsViewable ]] || fail "the second launch left the first clock's window hidden"
[[ $(clock_windows) -eq 1 ]] || fail "$(clock_windows) clock windows, not 1"
kill -0 "$first" || fail "the first clock ended"

clock=$first
kill -TERM "$first"
expect_clock_ends_with 0

# Without a bus each launch is a clock of its own.
export DBUS_SESSION_BUS_ADDRESS=disabled:
start_clock
first=$clock
trap 'status=$?; kill -KILL "$first" 2>/dev/null || true; (exit $status); end_scenario' EXIT
start_clock
[[ $(clock_windows) -eq 2 ]] || fail "without a session bus: $(clock_windows) clock windows, not 2"
key alt+x
expect_clock_ends_with 0
clock=$first
kill -TERM "$first"
expect_clock_ends_with 0
echo "one clock: a second launch raised the first and ended with 0; without a bus a second clock starts"
