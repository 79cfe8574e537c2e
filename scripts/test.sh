#!/usr/bin/env bash
# Installs what the tests need, then runs three tracks side by side, each in a private session
# of its own (display, sound server, speech service, bus): the plain build and its tests, the
# sanitized build and its tests, and the fuzzing followed by the Windows build under Wine. Most
# of a test run waits for real seconds (an alarm, a snooze, a compositor), so two cores serve
# the three at once. Each track's output goes to a log that is shown when the track ends; the
# run fails when any track fails. Leaves no process behind.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build test package windows
# Before the builds: a file that clang-format would change fails the run at once, by its name.
scripts/check-format.sh

export TOCKWELL_JOBS=${TOCKWELL_JOBS:-$(nproc)}
# libspeechd reads the speech service's list of voices with strstr over the rest of the reply;
# checked, every call reads that rest whole, and espeak-ng's 13,000 voices then take minutes.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_strstr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs=$(mktemp -d)
# A server test that passed only at its second run is listed at the very end, whatever happens.
export TOCKWELL_RERUN_LOG=$logs/reruns
: >"$TOCKWELL_RERUN_LOG"
tracks=()
finish() {
  local status=$?
  trap - EXIT INT TERM
  # An interrupted run takes its tracks (and their sessions) down with it.
  for pid in "${tracks[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "== tests that needed a second run:"
  if [[ -s $TOCKWELL_RERUN_LOG ]]; then sed 's/^/  /' "$TOCKWELL_RERUN_LOG"; else echo "  none"; fi
  rm -rf "$logs"
  return "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_track() {  # name, command...: runs the command in the background, its output in a log
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 &
  tracks+=($!)
  names+=("$name")
  echo "== track $name started"
}
names=()
start_track release scripts/test-linux.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
start_track sanitize scripts/test-linux.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DTOCKWELL_SANITIZE=ON
start_track fuzz-windows bash -c 'scripts/fuzz.sh && scripts/test-windows.sh'

failed=()
started=$SECONDS
for i in "${!tracks[@]}"; do
  status=0
  wait "${tracks[$i]}" || status=$?
  echo "== track ${names[$i]}: $( ((status == 0)) && echo passed || echo "FAILED ($status)"), $((SECONDS - started)) s since the start"
  cat "$logs/${names[$i]}.log"
  ((status == 0)) || failed+=("${names[$i]}")
done
tracks=()
if ((${#failed[@]} > 0)); then
  echo "== failed tracks: ${failed[*]}" >&2
  exit 1
fi
echo "== all tracks passed"
