#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for a bounded time: the settings passes from an
# empty corpus, the catalog reader seeded with the project's own catalogs.
# Usage: scripts/fuzz.sh   (packages: scripts/deps.sh build test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOCKWELL_WERROR=ON \
  -DTOCKWELL_BUILD_APP=OFF -DTOCKWELL_FUZZ=ON -DTOCKWELL_SANITIZE=ON >/dev/null
cmake --build "$build" -j "${TOCKWELL_JOBS:-$(nproc)}" --target settings_fuzzer catalog_fuzzer
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT

fuzz() {  # name seconds max-len seed-folder
  echo "== fuzzing: $1 ($2 s)"
  if ! "$build/tests/fuzz/$1" -max_total_time="$2" -max_len="$3" "$4" >"$build/$1.log" 2>&1; then
    tail -40 "$build/$1.log"
    exit 1
  fi
  tail -1 "$build/$1.log"
}

mkdir -p "$corpus/settings" "$corpus/catalogs"
fuzz settings_fuzzer 15 4096 "$corpus/settings"
for catalog in "$build"/share/locale/*/LC_MESSAGES/tockwell.mo; do
  cp "$catalog" "$corpus/catalogs/$(basename "$(dirname "$(dirname "$catalog")")").mo"
done
fuzz catalog_fuzzer 10 16384 "$corpus/catalogs"
