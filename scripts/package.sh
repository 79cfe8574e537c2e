#!/usr/bin/env bash
# Builds the clock and its Debian package, and says where the package is.
# TOCKWELL_BUILD_DIR chooses the build folder (build/release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOCKWELL_BUILD_DIR:-build/release}
scripts/deps.sh build package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOCKWELL_WERROR=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$PWD/build/package" >/dev/null
ls "$PWD"/build/package/tockwell_*.deb
