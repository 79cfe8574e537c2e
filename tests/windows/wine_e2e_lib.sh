# shellcheck shell=bash
# Shared steps of the scenarios that run MFCTockwell.exe under Wine, sourced by each once it has
# set wine (Wine's loader), post (the post_message helper) and shots (the screenshot folder).
# The program started in the background leaves its process id in program_pid.

fail() { echo "FAIL: $*" >&2; exit 1; }
post() { "$wine" "$post" "$@" >/dev/null 2>&1; }
shot() { timeout 10 import -window root "$shots/$1.png" || echo "no screenshot $1" >&2; }

program_pid=''

# Waits for the program to end by itself; it must not need more than ten seconds.
await_exit() {  # what closed it
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid" || true; program_pid=; return 0; }
    sleep 0.1
  done
  fail "the program did not end after $1"
}
