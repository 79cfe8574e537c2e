#!/usr/bin/env bash
# The program's command line, read before the toolkit starts: --help and --version print on the
# standard output and end with 0 without a display, a bus or a clock, in the user's language
# too; an unknown argument prints the usage on the standard error and ends with 2; a system's
# start whose instant cannot be read says so and starts as a plain start would. With a display
# at hand, --help still starts no clock.
#   command_line.sh PROGRAM VERSION
set -euo pipefail
program=$1 version=$2
work=$(mktemp -d /tmp/tockwell-command-line.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# No display, no bus, and a settings folder of the test's own: a clock that started would fail
# for want of a display, or leave its settings there.
headless() {
  env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
    XDG_CONFIG_HOME="$work/config" LANGUAGE=en "$@"
}
run() {  # status, arguments...: the program's output in $work/out, its errors in $work/err
  local expected=$1 status=0
  shift
  headless "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq $expected ]] || fail "$* ended with $status, not $expected: $(cat "$work/err")"
}

run 0 --help
[[ $(head -1 "$work/out") == "Usage: MFCTockwell [OPTION]" ]] || fail "--help printed: $(cat "$work/out")"
grep -q '^  --alarm=INSTANT  ' "$work/out" || fail "--help lacks --alarm=INSTANT: $(cat "$work/out")"
[[ ! -s $work/err ]] || fail "--help wrote errors: $(cat "$work/err")"
cp "$work/out" "$work/help"

run 0 --version
[[ $(head -1 "$work/out") == "MFCTockwell (Tockwell) $version" ]] ||
  fail "--version printed: $(cat "$work/out")"
[[ ! -s $work/err ]] || fail "--version wrote errors: $(cat "$work/err")"

# The user's language is read before the toolkit starts; the options stay as they are.
headless LANGUAGE=de "$program" --help >"$work/out"
grep -q '^Aufruf: MFCTockwell' "$work/out" || fail "--help in German printed: $(cat "$work/out")"
diff <(grep -o '^  --[a-z=A-Z-]*' "$work/help") <(grep -o '^  --[a-z=A-Z-]*' "$work/out") >/dev/null ||
  fail "the German help lists other options: $(cat "$work/out")"

for refused in --frobnicate -h alarm.mp3 --snooze; do
  run 2 "$refused"
  [[ ! -s $work/out ]] || fail "$refused printed on the standard output: $(cat "$work/out")"
  grep -qxF "MFCTockwell: unknown argument \"$refused\"" "$work/err" ||
    fail "$refused is not named as refused: $(cat "$work/err")"
  grep -q '^Usage: MFCTockwell' "$work/err" || fail "$refused gives no usage: $(cat "$work/err")"
done

# Without a display a plain start fails in the toolkit; a start with a refused instant says why
# and then fails the same way, with the same status.
plain=0
headless "$program" >/dev/null 2>"$work/plain" || plain=$?
[[ $plain -ne 0 ]] || fail "a plain start without a display ended with 0"
grep -q instant "$work/plain" && fail "a plain start spoke of an instant: $(cat "$work/plain")"
for argument in --alarm=17972x --snooze=253402300800; do
  run "$plain" "$argument"
  grep -qF "MFCTockwell: the instant of \"$argument\" is not a number of seconds" "$work/err" ||
    fail "$argument is not refused: $(cat "$work/err")"
done
[[ ! -e $work/config/tockwell ]] || fail "a start without a display made the settings"

if [[ -n ${DISPLAY:-} ]]; then
  # Bounded in case the help did start a clock, which would run until ended.
  XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS=disabled: timeout 20 "$program" --help \
    >/dev/null || fail "--help with a display ended with $?"
  [[ ! -e $work/config/tockwell ]] || fail "--help with a display started the clock"
fi
echo "command line: --help, --version, refused arguments and instants as they should be"
