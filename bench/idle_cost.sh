#!/usr/bin/env bash
# What the clock costs while it waits, beside `xclock -digital -update 1` and gtk_floor_clock
# (the least a GTK 3 clock does: a label set once a second) on the same virtual display in the
# same run. Over STRETCHES stretches of SECONDS each, after all have started and settled: CPU
# time, wake-ups (voluntary context switches), memory, and how long after the start of each
# second its text was drawn (display_log, preloaded into the clock and the floor); then, in one
# more stretch under `strace -c -f`, system calls. Each figure is the median of the stretches.
# All three run as on a desktop (bench_lib.sh's start_desktop: the accessibility bridge on, a
# settings daemon, a window manager, a notification service); TOCKWELL_BARE_SESSION=1 runs them
# in the bare test session instead.
# Usage: bench/idle_cost.sh BUILD_DIR [SECONDS] [STRETCHES]    (defaults: 60 s, 3 stretches)
# TOCKWELL_CLOCK names another build of the clock to measure instead of BUILD_DIR's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
build=${1:?usage: bench/idle_cost.sh BUILD_DIR [SECONDS] [STRETCHES]}
seconds=${2:-60}
stretches=${3:-3}
if [[ -z ${TOCKWELL_SESSION:-} ]]; then
  cmake --build "$build" --target MFCTockwell gtk_floor_clock display_log >/dev/null
fi
rerun_in_session "$0" "$@"

program=${TOCKWELL_CLOCK:-$build/app/MFCTockwell}
work=$(mktemp -d /tmp/tockwell-idle.XXXXXX)
clock="" reference="" floor="" tracer=""
desktop_pids=()
finish() {
  for pid in $tracer $clock $reference $floor "${desktop_pids[@]}"; do end_process "$pid"; done
  rm -rf "$work"
}
trap finish EXIT
export XDG_CONFIG_HOME=$work/config
log_library=$PWD/$build/bench/libdisplay_log.so
# A file just written counts, until the kernel has written it back, as private dirty memory of
# every process that maps it: a program linked a moment ago would seem up to 0.9 MB larger.
sync "$program" "$build/bench/gtk_floor_clock" "$log_library"
start_desktop "$work"

TOCKWELL_DISPLAY_LOG=$work/clock.drawn LD_PRELOAD=$log_library "$program" >"$work/clock.log" 2>&1 &
clock=$!
xclock -digital -update 1 >"$work/xclock.log" 2>&1 &
reference=$!
# Without GL, as the clock runs.
GDK_GL=disable TOCKWELL_DISPLAY_LOG=$work/floor.drawn LD_PRELOAD=$log_library \
  "$build/bench/gtk_floor_clock" >"$work/floor.log" 2>&1 &
floor=$!
wait_for_window --name '^Tockwell v1.08$' >/dev/null
wait_for_window --class '^xclock$' >/dev/null
wait_for_window --name '^floor clock$' >/dev/null
sleep 3  # start-up work (fonts, the first drawing) is not idle cost
names=(clock reference floor)

ticks_per_second=$(getconf CLK_TCK)
# utime + stime of the whole process, in seconds.
cpu_seconds() {
  local stat fields
  stat=$(<"/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  awk -v u="${fields[11]}" -v s="${fields[12]}" -v hz="$ticks_per_second" 'BEGIN {printf "%.3f", (u + s) / hz}'
}
# The same with the scheduler's nanosecond accounting, summed over the threads.
run_seconds() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.4f", ns / 1e9}'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
memory_kb() { awk -v field="$2" '$1 == field ":" {print $2}' "/proc/$1/smaps_rollup"; }
# The heap's private dirty pages (all anonymous), of the mapping named [heap].
heap_kb() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {heap = ($NF == "[heap]")} heap && $1 == "Private_Dirty:" {kb += $2}
    END {print kb + 0}' "/proc/$1/smaps"
}
threads() { ls "/proc/$1/task" | wc -l; }
thread_names() { cat /proc/"$1"/task/*/comm | sort | uniq -c | awk '{printf "%s%s%s", sep, $2, ($1 > 1 ? " ×" $1 : ""); sep = ", "}'; }
alive() { kill -0 "$1" 2>/dev/null || { echo "$2 ended during the measurement" >&2; exit 1; }; }
# Seconds from the start of each second to the first drawing of its text, for the seconds drawn
# between two instants; a text drawn only in a later second counts that whole delay.
utc_offset=$(date +%z | awk '{sign = substr($1, 1, 1) == "-" ? -1 : 1; print sign * (substr($1, 2, 2) * 3600 + substr($1, 4, 2) * 60)}')
draw_delays() {  # drawn-file from to
  [[ -f $1 ]] || return 0
  awk -v from="$2" -v to="$3" -v offset="$utc_offset" '$1 >= from && $1 < to && !($2 in seen) {
      seen[$2] = 1
      split($2, field, ":")
      named = field[1] * 3600 + field[2] * 60 + field[3]
      late = (int($1) + offset - named) % 86400
      printf "%.4f\n", late + $1 - int($1) }' "$1"
}

declare -A figure  # name.key -> one value per stretch, space-separated
add() { figure[$1]="${figure[$1]:-} $2"; }
loadavg() { cut -d' ' -f1 /proc/loadavg; }

declare -A named_threads  # name -> the threads' names after start-up, then at the end
for name in clock floor; do named_threads[$name]=$(thread_names "${!name}"); done

for stretch in $(seq "$stretches"); do
  declare -A before=()
  machine_before=$(awk '/^cpu / {print $2 + $3 + $4 + $7 + $8, $5 + $6}' /proc/stat)
  for name in "${names[@]}"; do
    pid=${!name}
    before[$name.cpu]=$(cpu_seconds "$pid")
    before[$name.run]=$(run_seconds "$pid")
    before[$name.wake]=$(wakeups "$pid")
  done
  from=$(date +%s.%N)
  sleep "$seconds"
  to=$(date +%s.%N)
  for name in "${names[@]}"; do
    pid=${!name}
    alive "$pid" "$name"
    add "$name.cpu" "$(awk -v a="$(cpu_seconds "$pid")" -v b="${before[$name.cpu]}" -v s="$seconds" 'BEGIN {printf "%.3f", (a - b) * 60 / s}')"
    add "$name.run" "$(awk -v a="$(run_seconds "$pid")" -v b="${before[$name.run]}" -v s="$seconds" 'BEGIN {printf "%.4f", (a - b) * 60 / s}')"
    add "$name.wake" "$(awk -v a="$(wakeups "$pid")" -v b="${before[$name.wake]}" -v s="$seconds" 'BEGIN {printf "%.2f", (a - b) / s}')"
    add "$name.rss" "$(memory_kb "$pid" Rss)"
    clean=$(memory_kb "$pid" Private_Clean)
    dirty=$(memory_kb "$pid" Private_Dirty)
    add "$name.private" "$((clean + dirty))"
    add "$name.dirty" "$dirty"
    heap=$(heap_kb "$pid")
    add "$name.heap" "$heap"
    add "$name.anonymous" "$(($(memory_kb "$pid" Anonymous) - heap))"
    add "$name.threads" "$(threads "$pid")"
  done
  for name in clock floor; do
    draw_delays "$work/$name.drawn" "$from" "$to" >>"$work/$name.delays"
  done
  # How busy the machine was meanwhile: the share of both cores' time not idle, and the load.
  add machine.busy "$(awk -v b="$machine_before" -v a="$(awk '/^cpu / {print $2 + $3 + $4 + $7 + $8, $5 + $6}' /proc/stat)" \
    'BEGIN {split(b, x, " "); split(a, y, " "); busy = y[1] - x[1]; idle = y[2] - x[2]; printf "%.0f", 100 * busy / (busy + idle)}')"
  add machine.load "$(loadavg)"
done

for name in clock floor; do named_threads[$name]+=" | $(thread_names "${!name}")"; done

# System calls in one more stretch, all threads, each program traced by its own strace (the
# tracing slows the traced programs, so this stretch counts nothing else).
for name in "${names[@]}"; do
  strace -c -f -q -o "$work/$name.strace" -p "${!name}" &
  eval "${name}_tracer=$!"
done
sleep "$seconds"
for name in "${names[@]}"; do
  tracer_pid_name=${name}_tracer
  kill -INT "${!tracer_pid_name}"
  wait "${!tracer_pid_name}" 2>/dev/null || true
  add "$name.syscalls" "$(awk -v s="$seconds" '$NF == "total" {printf "%.1f", $4 / s}' "$work/$name.strace")"
  alive "${!name}" "$name"
done

middle() { tr ' ' '\n' | grep -v '^$' | median; }
value() { middle <<<"${figure[$1]}"; }  # the median of the stretches
mb() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
row() {  # label key [mb]
  local convert=${3:-} name v
  local -a values=()
  for name in "${names[@]}"; do
    v=$(value "$name.$2")
    [[ -n $convert ]] && v=$(mb "$v")
    values+=("$v")
  done
  values+=("$(ratio "${values[0]}" "${values[2]}")" "$(ratio "${values[0]}" "${values[1]}")")
  printf '%-42s %11s %8s %8s %9s %9s\n' "$1" "${values[@]}"
}
delay_summary() {  # name
  local file=$work/$1.delays
  [[ -s $file ]] || { echo "-"; return; }
  printf 'median %.0f ms, max %.0f ms (%d seconds)' "$(median <"$file" | awk '{print $1 * 1000}')" \
    "$(maximum <"$file" | awk '{print $1 * 1000}')" "$(wc -l <"$file")"
}

session=${TOCKWELL_BARE_SESSION:+the bare test session (no window manager, the bridge off)}
echo "Idle cost, $stretches stretches of $seconds s after start-up, one virtual display;" \
  "${session:-as on a desktop (mutter, xsettingsd, the accessibility bridge, notifications)}; medians"
echo "machine: $(nproc) cores; busy $(tr ' ' '/' <<<"${figure[machine.busy]# }") % of the time," \
  "load average $(tr ' ' '/' <<<"${figure[machine.load]# }") in the stretches"
printf '%-42s %11s %8s %8s %9s %9s\n' "" "MFCTockwell" "xclock" "floor" "÷ floor" "÷ xclock"
row "CPU s a minute (utime+stime)" cpu
row "CPU s a minute (schedstat, all threads)" run
row "wake-ups a second (voluntary, all threads)" wake
row "system calls a second (strace -c -f)" syscalls
row "Rss MB" rss mb
row "private MB (Private_Clean+Private_Dirty)" private mb
row "  Private_Dirty MB" dirty mb
row "    of it the heap MB" heap mb
row "    other anonymous MB (libraries, stacks)" anonymous mb
row "threads" threads
echo "threads after start-up | at the end: clock ${named_threads[clock]}; floor ${named_threads[floor]}"
echo "CPU s a minute (schedstat) in each stretch: clock${figure[clock.run]}; xclock${figure[reference.run]}; floor${figure[floor.run]}"
echo "second's start to its text drawn: clock $(delay_summary clock); floor $(delay_summary floor)"
echo "system calls of the clock in the traced stretch, most frequent first:"
awk '/^-/ {n++; next} n == 1 && NF >= 5 {printf "  %s %s\n", $NF, $4}' "$work/clock.strace" | sort -k2 -nr | head -n 12
