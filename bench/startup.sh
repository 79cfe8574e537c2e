#!/usr/bin/env bash
# Start-up: from starting the program to its window mapped, and to the window showing the time,
# for the clock, `xclock -digital -update 1` and gtk_floor_clock (a GTK 3 window with one label),
# in turn on one virtual display.
# Usage: bench/startup.sh BUILD_DIR [RUNS]    (RUNS defaults to 10)
# TOCKWELL_CLOCK names another build of the clock to measure instead of BUILD_DIR's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
build=${1:?usage: bench/startup.sh BUILD_DIR [RUNS]}
runs=${2:-10}
if [[ -z ${TOCKWELL_SESSION:-} ]]; then
  cmake --build "$build" --target MFCTockwell window_probe gtk_floor_clock >/dev/null
fi
rerun_in_session "$0" "$@"

work=$(mktemp -d /tmp/tockwell-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
probe=$build/bench/window_probe
clock=${TOCKWELL_CLOCK:-$build/app/MFCTockwell}
floor=(env GDK_GL=disable "$build/bench/gtk_floor_clock")  # without GL, as the clock runs
# The band that stays blank until the time shows: the clock's display above its buttons, the
# middle of xclock's and the floor's one line.
clock_band=(0.2 0.7)
xclock_band=(0.1 0.9)
floor_band=(0.1 0.9)

# Not counted: the first start creates the settings file, and both fill the file cache.
"$probe" "${clock_band[@]}" -- "$clock" >/dev/null 2>&1
"$probe" "${xclock_band[@]}" -- xclock -digital -update 1 >/dev/null 2>&1
"$probe" "${floor_band[@]}" -- "${floor[@]}" >/dev/null 2>&1

for run in $(seq "$runs"); do
  "$probe" "${clock_band[@]}" -- "$clock" 2>>"$work/clock.log" >>"$work/clock.times"
  "$probe" "${xclock_band[@]}" -- xclock -digital -update 1 2>>"$work/xclock.log" >>"$work/xclock.times"
  "$probe" "${floor_band[@]}" -- "${floor[@]}" 2>>"$work/floor.log" >>"$work/floor.times"
done

summary() {  # times file: "mapped shown" per line
  local mapped shown
  mapped=$(awk '{print $1}' "$1" | median)
  shown=$(awk '{print $2}' "$1" | median)
  printf '%-12s %6s runs  mapped: median %7.1f ms  time shown: median %7.1f ms (min %.1f, max %.1f)\n' \
    "$2" "$(wc -l <"$1")" "$mapped" "$shown" "$(awk '{print $2}' "$1" | sort -g | head -n 1)" \
    "$(awk '{print $2}' "$1" | maximum)"
}
echo "Start-up, from starting the program, on one virtual display"
summary "$work/clock.times" MFCTockwell
summary "$work/xclock.times" xclock
summary "$work/floor.times" floor
shown() { awk '{print $2}' "$1" | median; }
echo "time shown, clock ÷ floor: $(awk -v a="$(shown "$work/clock.times")" -v b="$(shown "$work/floor.times")" 'BEGIN {printf "%.2f", a / b}')"
