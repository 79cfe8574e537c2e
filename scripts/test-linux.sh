#!/usr/bin/env bash
# Builds one Linux tree with warnings as errors and runs all its tests inside a private session.
# Usage: scripts/test-linux.sh BUILD_DIR [CMAKE_ARGUMENTS...]   (packages: scripts/deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
jobs=${TOCKWELL_JOBS:-$(nproc)}
# Warnings as errors for the project's own test run; a user's build only shows them.
cmake -S . -B "$dir" -G Ninja -DTOCKWELL_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "== tests: $dir"
tests/support/session.sh scripts/ctest-with-reruns.sh "$dir" -j "$jobs"
# The year simulation's figures: the zone-years, rings, requests and hours it checked.
figures=$dir/tests/clock/year_simulation.txt
if [[ -f $figures ]]; then sed 's/^/== /' "$figures"; fi
