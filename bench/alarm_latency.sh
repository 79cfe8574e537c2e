#!/usr/bin/env bash
# Alarm latency: from the start of the alarm second to the first non-silent sample on the sound
# server's sink, over ALARMS alarms, each in a fresh start of the clock. The clock runs under
# libfaketime with a whole-second offset, so its alarm second (Monday 07:30:00) begins exactly
# when a real second does, four to five seconds after the start.
# Usage: bench/alarm_latency.sh BUILD_DIR [ALARMS]    (ALARMS defaults to 12)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
build=${1:?usage: bench/alarm_latency.sh BUILD_DIR [ALARMS]}
alarms=${2:-12}
if [[ -z ${TOCKWELL_SESSION:-} ]]; then
  cmake --build "$build" --target MFCTockwell sink_onset >/dev/null
fi
rerun_in_session "$0" "$@"

onset_program=$PWD/$build/bench/sink_onset
set -- "$PWD/$build/app/MFCTockwell" "" /tmp
source tests/e2e/e2e_lib.sh

arm_alarm 7 30 0 Mo
alarm_day=$(date -d "2026-12-14 07:30:00" +%s)  # a Monday, in the scenario's TZ

for run in $(seq "$alarms"); do
  "$onset_program" "$TOCKWELL_TEST_SINK.monitor" 10 >"$work/onset" 2>"$work/onset.log" &
  listener=$!
  for _ in $(seq 100); do
    grep -q ready "$work/onset.log" && break
    sleep 0.02
  done
  alarm_second=$(($(date +%s) + 5))
  offset=$((alarm_day - alarm_second))
  start_clock "$([[ $offset -ge 0 ]] && printf +)$offset"
  if (($(date +%s) >= alarm_second)); then
    # It showed its window only after the alarm second: a machine too busy to start it in time
    # says nothing of the latency.
    echo "run $run: the clock took more than 4 s to show its window; not counted" >&2
    key alt+x
    expect_clock_ends_with 0
    wait "$listener" || true
    continue
  fi
  wait "$listener" || fail "run $run: nothing sounded"
  awk -v heard="$(cat "$work/onset")" -v due="$alarm_second" \
    'BEGIN {printf "%.1f\n", (heard - due) * 1000}' >>"$work/latencies"
  key alt+x
  expect_clock_ends_with 0
done

echo "Alarm latency, start of the alarm second to the first sound on the sink, $alarms alarms (ms):"
tr '\n' ' ' <"$work/latencies"
echo
echo "median $(median <"$work/latencies") ms, maximum $(maximum <"$work/latencies") ms"
