#!/usr/bin/env bash
# Installs what the tests need, builds twice (plain and sanitized) and runs every test,
# then the Windows build under Wine. Leaves no process behind.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh build test package windows

configure_and_build() {  # build-dir, extra cmake arguments...
  local dir=$1
  shift
  # Warnings as errors for the project's own test run; a user's build only shows them.
  cmake -S . -B "$dir" -G Ninja -DTOCKWELL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" ${TARGET:+--target "$TARGET"}
}

configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTOCKWELL_SANITIZE=ON

# libspeechd reads the speech service's list of voices with strstr over the rest of the reply;
# checked, every call reads that rest whole, and espeak-ng's 13,000 voices then take minutes.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_strstr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A server test that passed only at its second run is listed at the very end, whatever happens.
TOCKWELL_RERUN_LOG=$(mktemp)
export TOCKWELL_RERUN_LOG
corpus=$(mktemp -d)
catalogs=$(mktemp -d)
report_reruns() {
  local status=$?
  rm -rf "$corpus" "$catalogs"
  echo "== tests that needed a second run:"
  if [[ -s $TOCKWELL_RERUN_LOG ]]; then sed 's/^/  /' "$TOCKWELL_RERUN_LOG"; else echo "  none"; fi
  rm -f "$TOCKWELL_RERUN_LOG"
  return "$status"
}
trap report_reruns EXIT

for dir in build/release build/sanitize; do
  echo "== tests: $dir"
  tests/support/session.sh scripts/ctest-with-reruns.sh "$dir" -j "$jobs"
done

echo "== fuzzing the settings passes (bounded)"
CXX=clang++ TARGET=settings_fuzzer configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=Debug \
  -DTOCKWELL_BUILD_APP=OFF -DTOCKWELL_FUZZ=ON -DTOCKWELL_SANITIZE=ON
if ! build/fuzz/tests/fuzz/settings_fuzzer -max_total_time=15 -max_len=4096 "$corpus" \
  >build/fuzz/fuzz.log 2>&1; then
  tail -40 build/fuzz/fuzz.log
  exit 1
fi
tail -1 build/fuzz/fuzz.log

echo "== fuzzing the catalog reader (bounded)"
CXX=clang++ TARGET=catalog_fuzzer configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=Debug \
  -DTOCKWELL_BUILD_APP=OFF -DTOCKWELL_FUZZ=ON -DTOCKWELL_SANITIZE=ON
for catalog in build/fuzz/share/locale/*/LC_MESSAGES/tockwell.mo; do
  cp "$catalog" "$catalogs/$(basename "$(dirname "$(dirname "$catalog")")").mo"
done
if ! build/fuzz/tests/fuzz/catalog_fuzzer -max_total_time=10 -max_len=16384 "$catalogs" \
  >build/fuzz/catalog-fuzz.log 2>&1; then
  tail -40 build/fuzz/catalog-fuzz.log
  exit 1
fi
tail -1 build/fuzz/catalog-fuzz.log

if [[ -x scripts/test-windows.sh ]]; then
  echo "== tests: Windows build under Wine"
  scripts/test-windows.sh
fi
