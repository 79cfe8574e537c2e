#!/usr/bin/env bash
# Runs a build's tests once. A failed test labelled "servers" (it talks to a real display, sound
# server, speech service or Wine, which a loaded machine can stall) gets one more run; any other
# failed test fails at once. Tests that passed only at their second run are named on the output
# and added to the file $TOCKWELL_RERUN_LOG, if set: each is a fault to find, not to live with.
# Usage: scripts/ctest-with-reruns.sh BUILD_DIR [CTEST_ARGUMENTS...]
set -uo pipefail
dir=$1
shift

ctest --test-dir "$dir" --output-on-failure "$@" && exit 0

failed=$(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | sort -u)
[[ -n $failed ]] || exit 1
servers=$(ctest --test-dir "$dir" -N -L servers | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u)
others=$(comm -23 <(echo "$failed") <(echo "$servers"))
if [[ -n $others ]]; then
  echo "Failed, and not run again since they need no server:" >&2
  sed 's/^/  /' <<<"$others" >&2
  exit 1
fi

echo "== running the failed server tests once more: $(tr '\n' ' ' <<<"$failed")"
ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@" || exit 1
echo "Passed only at the second run:"
sed 's/^/  /' <<<"$failed"
if [[ -n ${TOCKWELL_RERUN_LOG:-} ]]; then
  sed "s|^|$dir: |" <<<"$failed" >>"$TOCKWELL_RERUN_LOG"
fi
