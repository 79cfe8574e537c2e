#!/usr/bin/env bash
# One clock per session: a second launch brings the running clock's hidden window back and ends
# with status 0 without a window of its own; without a session bus, a second clock starts as
# it always did.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }

map_state() { timeout 5 xwininfo -id "$1" | awk '/Map State/ {print $3}'; }
clock_windows() { timeout 5 xdotool search --onlyvisible --name '^Tockwell v1\.08$' 2>/dev/null | wc -l; }

start_clock
first=$clock first_window=$window
timeout 5 xdotool windowunmap "$first_window"
[[ $(map_state "$first_window") == IsUnMapped ]] || fail "the window could not be hidden"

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
