#!/usr/bin/env bash
# Stuck services: the speech service, then the sound server, frozen (SIGSTOP) for 20 s across a
# whole hour that is spoken and an alarm due at that hour. Reports the longest gap between two
# seconds drawn in the window (display_log, preloaded), when the alarm was first heard on the
# sink after it was due (speech frozen) or after the server was thawed (sound frozen), and how
# long the clock took to end on SIGTERM. The clock runs under libfaketime with a whole-second
# offset: its 08:00:00 begins when a real second does, 15 s after the start.
# Usage: bench/stuck_services.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
build=${1:?usage: bench/stuck_services.sh BUILD_DIR}
if [[ -z ${TOCKWELL_SESSION:-} ]]; then
  cmake --build "$build" --target MFCTockwell display_log sink_onset >/dev/null
fi
rerun_in_session "$0" "$@"

onset_program=$PWD/$build/bench/sink_onset
display_log=$PWD/$build/bench/libdisplay_log.so
set -- "$PWD/$build/app/MFCTockwell" "" /tmp
source tests/e2e/e2e_lib.sh

arm_alarm 8 0 0 Mo
set_dword talk 1
alarm_day=$(date -d "2026-12-14 08:00:00" +%s)  # a Monday, in the scenario's TZ

now() { date +%s.%N; }
sleep_to() { sleep "$(awk -v t="$1" -v n="$(now)" 'BEGIN {print (t > n) ? t - n : 0}')"; }
since() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }

for frozen in speech sound; do
  case $frozen in
    speech) service=$TOCKWELL_SPEECH_SERVICE_PID ;;
    sound) service=$TOCKWELL_SOUND_SERVER_PID ;;
  esac
  due=$(($(date +%s) + 15))
  offset=$((alarm_day - due))
  drawn=$work/drawn-$frozen
  "$onset_program" "$TOCKWELL_TEST_SINK.monitor" 40 >"$work/onset" 2>"$work/onset.log" &
  listener=$!
  for _ in $(seq 100); do
    grep -q ready "$work/onset.log" && break
    sleep 0.02
  done
  env LD_PRELOAD="/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 $display_log" \
    FAKETIME="$([[ $offset -ge 0 ]] && printf +)$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    TOCKWELL_DISPLAY_LOG="$drawn" "$program" >>"$work/clock.log" 2>&1 &
  clock=$!
  wait_window "Tockwell v1.08" "$clock" >/dev/null

  sleep_to $((due - 10))
  kill -STOP "$service"
  sleep_to $((due + 10))
  kill -CONT "$service"
  thawed=$(now)
  if [[ $frozen == sound ]]; then
    # A frozen server delays the listener's samples, and it reports them as played when they were
    # mixed: the clock's stream on the server marks the start instead.
    kill "$listener" 2>/dev/null || true
    heard=""
    for _ in $(seq 250); do
      if timeout 5 pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Tockwell"'; then
        heard=$(now)
        break
      fi
      sleep 0.02
    done
  else
    heard=$(cat "$work/onset" 2>/dev/null || true)
  fi
  wait "$listener" 2>/dev/null || true
  sleep_to $((due + 15))
  ending=$(now)
  end_process "$clock"
  ended=$(now)
  clock=""

  # The first drawing of each text, in order, and the longest wait from one to the next.
  gap=$(awk '!($2 in seen) { seen[$2] = 1; if (last != "") { d = $1 - last; if (d > max) max = d }
             last = $1 } END { printf "%.3f", max }' "$drawn")
  texts=$(awk '{print $2}' "$drawn" | sort -u | wc -l)
  if [[ -z $heard ]]; then
    onset="never"
  elif [[ $frozen == speech ]]; then
    onset="$(since "$due" "$heard") s after it was due"
  else
    onset="(its stream on the server) $(since "$thawed" "$heard") s after the server was thawed"
  fi
  echo "$frozen frozen from 10 s before to 10 s after 08:00:00: $texts seconds drawn," \
    "longest gap between two ${gap} s; alarm heard $onset; SIGTERM to exit $(since "$ending" "$ended") s"
done
