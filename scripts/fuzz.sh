#!/usr/bin/env bash
# Builds the settings fuzzer with clang and runs it for a bounded time from an empty corpus.
# Usage: scripts/fuzz.sh [SECONDS]   (15 by default; packages: scripts/deps.sh build test)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
build=build/fuzz
echo "== fuzzing the settings passes (${seconds} s)"
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOCKWELL_WERROR=ON \
  -DTOCKWELL_BUILD_APP=OFF -DTOCKWELL_FUZZ=ON -DTOCKWELL_SANITIZE=ON >/dev/null
cmake --build "$build" -j "${TOCKWELL_JOBS:-$(nproc)}" --target settings_fuzzer
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
if ! "$build/tests/fuzz/settings_fuzzer" -max_total_time="$seconds" -max_len=4096 "$corpus" \
  >"$build/fuzz.log" 2>&1; then
  tail -40 "$build/fuzz.log"
  exit 1
fi
tail -1 "$build/fuzz.log"
