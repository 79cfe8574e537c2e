# Shared steps of the end-to-end tests, sourced by each scenario:
#   scenario.sh PROGRAM CLOSE_REQUEST_HELPER SCREENSHOT_FOLDER
# The program runs under the session's virtual display, sound server and speech service, with
# a settings file of its own in a temporary XDG_CONFIG_HOME.
set -euo pipefail

program=$1
close_request=$2
screenshots=$3
[[ -n ${DISPLAY:-} ]] || { echo "No display: run under tests/support/session.sh"; exit 77; }
mkdir -p "$screenshots"

work=$(mktemp -d /tmp/tockwell-e2e.XXXXXX)
export XDG_CONFIG_HOME=$work/config
export TZ=Europe/Prague
db=$XDG_CONFIG_HOME/tockwell/registry.db
clock=""
recorder=""
server=""

end_scenario() {
  local status=$?
  [[ -n $clock ]] && kill -KILL "$clock" 2>/dev/null
  [[ -n $recorder ]] && kill "$recorder" 2>/dev/null
  [[ -n $server ]] && kill "$server" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap end_scenario EXIT

fail() {
  echo "FAILED: $*" >&2
  if [[ -s $work/clock.log ]]; then
    echo "--- what the clock printed:" >&2
    # Without the Wayland protocol's own lines (see start_clock): they would fill the tail.
    # Under `set -e`, a grep that finds nothing would end the report here.
    grep -av '^\[ *[0-9.]*\] ' "$work/clock.log" | tail -n 60 >&2 || true
    if on_wayland; then
      echo "--- the last of what it asked of the compositor and heard back:" >&2
      grep -a '^\[ *[0-9.]*\] ' "$work/clock.log" | tail -n 25 >&2 || true
      cp "$work/clock.log" "$screenshots/failed-$(basename "$0" .sh).log" &&
        echo "--- all of it: $screenshots/failed-$(basename "$0" .sh).log" >&2
    fi
  fi
  if [[ -n $clock ]] && ! kill -0 "$clock" 2>/dev/null; then
    local status=0
    wait "$clock" 2>/dev/null || status=$?
    echo "--- the clock has ended, with status $status" >&2
  fi
  if on_wayland; then
    if ! kill -0 "${TOCKWELL_COMPOSITOR_PID:-0}" 2>/dev/null; then
      echo "--- $TOCKWELL_COMPOSITOR has ended" >&2
    fi
    echo "--- the compositor's log:" >&2
    tail -n 30 "${TOCKWELL_COMPOSITOR_LOG:-/dev/null}" >&2 || true
    timeout 10 import -window "$TOCKWELL_COMPOSITOR_WINDOW" -quality 1 \
      "$screenshots/failed-$(basename "$0" .sh).png" &&
      echo "--- the desktop: $screenshots/failed-$(basename "$0" .sh).png" >&2
  fi
  if [[ -n $clock ]] && kill -0 "$clock" 2>/dev/null && command -v gdb >/dev/null; then
    echo "--- where the clock is:" >&2
    timeout 30 gdb -batch -p "$clock" -ex "thread apply all bt" 2>/dev/null | grep "^#" >&2 || true
  fi
  exit 1
}

# Under tests/support/wayland.sh the program is a Wayland client: its windows have no X id.
# They are found by title on the accessibility bus instead; keys and the pointer go to the
# compositor's window on the virtual display, which hands them to the focused Wayland window,
# and a "window" here is that compositor window, whose screenshot shows the nested desktop.
on_wayland() { [[ -n ${TOCKWELL_COMPOSITOR_WINDOW:-} ]]; }
atspi_tool=$(dirname "${BASH_SOURCE[0]}")/../support/atspi_tree.py
if on_wayland; then
  unset NO_AT_BRIDGE
fi
# True when the process shows a window with exactly this title (on Wayland).
shows_window() {  # title pid
  # Read whole before grep looks: with pipefail, a grep that stops early fails the writer.
  grep -qxF -- "$1" <<<"$(timeout 10 "$atspi_tool" "$2" windows 2>/dev/null | cut -d'|' -f2)"
}

# The id of the visible window with exactly this title, of the given process if one is named,
# waiting up to 20 s for it.
wait_window() {  # title [pid]
  if on_wayland; then
    local deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
      shows_window "$1" "${2:-$clock}" && { echo "$TOCKWELL_COMPOSITOR_WINDOW"; return 0; }
      sleep 0.1
    done
    fail "no window \"$1\""
  fi
  local id
  for _ in $(seq 200); do
    id=$(x11_windows_titled "$@" | head -n 1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window \"$1\""
}

# The visible X11 windows with exactly this title, of the given process if one is named. xdotool
# matches WM_NAME, which GTK leaves unset for a title beyond Latin-1 under the C locale that the
# clock keeps ("Možnosti budíku"): the program's windows are then read by their _NET_WM_NAME.
x11_windows_titled() {  # title [pid]
  local -a owner=()
  [[ $# -gt 1 ]] && owner=(--all --pid "$2")
  local found
  found=$(timeout 5 xdotool search --onlyvisible "${owner[@]}" --name "^$1\$" 2>/dev/null || true)
  if [[ -n $found ]]; then
    echo "$found"
    return 0
  fi
  local id
  for id in $(timeout 5 xdotool search --onlyvisible --all "${owner[@]}" --class '^MFCTockwell$' \
    2>/dev/null); do
    [[ $(timeout 5 xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null) == "_NET_WM_NAME = \"$1\"" ]] &&
      echo "$id"
  done
  return 0
}

window_gone() {  # title: true once no visible window has it, waiting up to 10 s
  if on_wayland; then
    local deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)); do
      shows_window "$1" "$clock" || return 0
      sleep 0.1
    done
    return 1
  fi
  for _ in $(seq 100); do
    [[ -z $(x11_windows_titled "$1") ]] && return 0
    sleep 0.1
  done
  return 1
}

# True when the clock just started ended before showing anything because GTK could not start.
gtk_failed_at_start() {
  for _ in $(seq 50); do
    if ! kill -0 "$clock" 2>/dev/null; then
      wait "$clock" 2>/dev/null || true
      tail -c +"$((log_size + 1))" "$work/clock.log" | grep -q "Unable to initialize GTK"
      return
    fi
    if on_wayland; then
      [[ -n $(timeout 10 "$atspi_tool" "$clock" windows 2>/dev/null) ]] && return 1
    else
      timeout 5 xdotool search --onlyvisible --all --pid "$clock" --name "." >/dev/null 2>&1 &&
        return 1
    fi
    sleep 0.1
  done
  return 1
}

# start_clock [FAKE_START]: runs the program, at a fake wall-clock time if one is given, and
# sets $clock (its pid) and $window (its main window). FAKE_START is a date and time, or an
# offset in whole seconds ("+N", "-N"), which keeps the real clock's second boundaries. With
# $faketime_file set, the fake time is read from that file at every reading of the clock, so
# move_clock_ahead can move it while the clock runs.
start_clock() {
  # In a sanitized build: the toolkit libraries have no frame pointers, so only a full unwind
  # tells their leaks (suppressed) from the program's; and libfaketime comes before ASan.
  local asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0
  local -a environment=("ASAN_OPTIONS=$asan")
  # The client's side of the Wayland protocol in the log: what it asked of the compositor.
  on_wayland && environment+=(WAYLAND_DEBUG=client)
  if [[ $# -gt 0 ]]; then
    local moment
    moment="$([[ $1 == [+-]* ]] || printf @)$1"
    environment[0]="ASAN_OPTIONS=$asan:verify_asan_link_order=0"
    environment=(LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
                 "FAKETIME=$moment" FAKETIME_DONT_FAKE_MONOTONIC=1 "${environment[@]}")
    if [[ -n $faketime_file ]]; then
      printf '%s\n' "$moment" >"$faketime_file"
      environment[1]=FAKETIME_TIMESTAMP_FILE=$faketime_file
      environment+=(FAKETIME_NO_CACHE=1)
    fi
  fi
  local attempt
  for attempt in 1 2; do
    log_size=$(stat -c %s "$work/clock.log" 2>/dev/null || echo 0)
    env "${environment[@]}" "$program" "${extra_arguments[@]}" >>"$work/clock.log" 2>&1 &
    clock=$!
    started_at=$(date +%s.%N)
    # Now and then, on a loaded machine, the toolkit under libfaketime fails to open the display
    # at all; that says nothing about the clock, so it gets one more start.
    [[ $attempt -eq 1 ]] && ! gtk_failed_at_start && break
    [[ $attempt -eq 2 ]] && break
    echo "note: the toolkit could not open the display; starting the clock again" >&2
  done
  window=$(wait_window "Tockwell v1.08" "$clock")
  if on_wayland; then
    # Keys typed before the compositor hands the new window the keyboard are lost.
    local deadline=$((SECONDS + 20))
    until grep -qxF "Tockwell v1.08|active" <<<"$(timeout 10 "$atspi_tool" "$clock" windows 2>/dev/null |
      cut -d'|' -f2-)"; do
      ((SECONDS < deadline)) || fail "the clock's window never got the keyboard"
      sleep 0.1
    done
  fi
  # Keys go where the pointer is when no window manager hands out the focus.
  timeout 5 xdotool mousemove --window "$window" 20 20
  timeout 5 xdotool windowfocus "$window"
}
extra_arguments=()
faketime_file=""

# The offset ("+N" or "-N" seconds) that makes the real clock read the given local date and time.
offset_to() {
  local offset=$(($(date -d "$1" +%s) - $(date +%s)))
  [[ $offset -lt 0 ]] && echo "$offset" || echo "+$offset"
}

# Moves the running clock's time ahead by whole seconds; it started at an offset from the real
# clock, read from $faketime_file.
move_clock_ahead() {
  local offset
  offset=$(<"$faketime_file")
  offset=$((offset + $1))
  [[ $offset -lt 0 ]] && echo "$offset" >"$faketime_file" || echo "+$offset" >"$faketime_file"
}

# A fake notification server on the session's bus, logging to $notices (see
# tests/support/fake_notification_server.py); wait_line and last_id read that log.
start_notification_server() {
  [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }
  notices=$work/notifications.log
  : >"$notices"
  exec {ready}< <(exec "$(dirname "${BASH_SOURCE[0]}")/../support/fake_notification_server.py" "$notices")
  server=$(pgrep -f -n "fake_notification_server.py $notices" || true)
  read -r -t 10 -u "$ready" line && [[ $line == ready ]] || fail "the notification server did not start"
}
wait_line() {  # pattern: waits up to 20 s for a line of the server's log to match
  for _ in $(seq 200); do
    grep -qE "$1" "$notices" && return 0
    sleep 0.1
  done
  fail "the notification server never got \"$1\"; it got: $(cat "$notices")"
}
last_id() { awk '/^Notify/ {id = $2} END {print id}' "$notices"; }
# Presses a button of the notification with that id, as a user would; with a token, the server
# lends it to the clock first, as a server on Wayland does.
invoke_action() {  # id key [token]
  gdbus call --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications \
    --method org.tockwell.TestNotifications.Invoke "$1" "$2" "${3:-}" >/dev/null
}

# Waits for the clock to end by itself and checks its exit status.
expect_clock_ends_with() {
  local status=0
  for _ in $(seq 100); do
    kill -0 "$clock" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$clock" 2>/dev/null && fail "the clock did not end"
  wait "$clock" || status=$?
  clock=""
  [[ $status -eq $1 ]] || fail "exit status $status, not $1"
}

seconds_since_start() { awk -v now="$(date +%s.%N)" -v then="$started_at" 'BEGIN {print now - then}'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a >= b)}'; }  # a b: true when a >= b

# Sleeps until the given number of seconds has passed since the clock started.
sleep_until() {
  local left
  left=$(awk -v want="$1" -v done="$(seconds_since_start)" 'BEGIN {print (want > done) ? want - done : 0}')
  sleep "$left"
}

key() { timeout 5 xdotool key --clearmodifiers "$@"; }

# Opens Settings from the main window by its default button and gives the dialog the keyboard.
open_settings() {
  timeout 5 xdotool windowfocus "$window"
  sleep 0.3
  key Return  # "Settings" is the default button and has the focus
  local dialog
  dialog=$(wait_window Settings)
  timeout 5 xdotool windowfocus "$dialog"
  sleep 0.7  # keys typed before the dialog has placed its focus would go astray
}

# Closes the main window as its close box does: on Wayland the title bar is the program's own,
# and its close button is pressed.
close_box() {
  if on_wayland; then
    timeout 10 "$atspi_tool" "$clock" press Close || fail "no close box"
  else
    "$close_request" "$window"
  fi
}

screenshot() {  # window file
  # A whole nested desktop is large: the fastest compression keeps its shot to a moment.
  local -a fast=()
  on_wayland && fast=(-quality 1)
  timeout 10 import -window "$1" "${fast[@]}" "$2" || fail "no screenshot of $1"
}

# Pixels only, so two shots compare equal exactly when they look the same.
pixels_of() { convert "$1" rgb:- | md5sum | cut -d' ' -f1; }

value_hex() { sqlite3 "$db" "SELECT hex(data) FROM registry_value WHERE name = '$1'"; }
value_type() { sqlite3 "$db" "SELECT type FROM registry_value WHERE name = '$1'"; }

dword_hex() { printf '%02X%02X%02X%02X' $(($1 & 255)) $((($1 >> 8) & 255)) \
  $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
string_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n' |
  tr a-f A-F; printf '0000'; }

set_dword() { sqlite3 "$db" "UPDATE registry_value SET data = X'$(dword_hex "$2")' WHERE name = '$1'"; }
# Ticks the weekday two days from now, so that an alarm switched on for a scenario's sake has a
# day to ring on (one with none is told in a box at the start) and never rings while it runs.
tick_a_later_day() { set_dword "$(LC_ALL=C date -d '+2 days' +%a | cut -c1-2)" 1; }
set_string() { sqlite3 "$db" "UPDATE registry_value SET data = X'$(string_hex "$2")' WHERE name = '$1'"; }

# The alarm's options live in a key of their own beside the fourteen settings, one DWORD each.
options_key='Software\Quillon\Tockwell\Options'
set_option() {  # name value: made as the clock makes it, when the key or the value is missing
  sqlite3 "$db" "INSERT OR IGNORE INTO registry_key (path) VALUES ('$options_key');
    INSERT OR REPLACE INTO registry_value (key, name, type, data)
    VALUES ('$options_key', '$1', 4, X'$(dword_hex "$2")')"
}
option_hex() {
  sqlite3 "$db" "SELECT hex(data) FROM registry_value WHERE key = '$options_key' AND name = '$1'"
}

# A text as the build's catalogs give it in the language (en: the English itself).
translated() {  # language english
  python3 - "$(dirname "$program")/../share/locale" "$1" "$2" <<'EOF'
import gettext, sys
folder, language, english = sys.argv[1:]
print(english if language == "en" else
      gettext.translation("tockwell", folder, [language]).gettext(english))
EOF
}
# The letter after a single "&", lower case.
access_key() { sed -E 's/.*&([^&]).*/\1/' <<<"$1" | tr '[:upper:]' '[:lower:]'; }

# What the clock's protocol log (WAYLAND_DEBUG) holds beyond byte OFFSET.
log_since() { tail -c +"$(($1 + 1))" "$work/clock.log"; }

# Shift pressed and held. On Wayland the protocol log shows whether it reached the clock: now and
# then weston, just started on a loaded machine, passes on none of the keys of the first press
# (no key event at all until the release); the press is then made again, as a user would.
hold_shift() {
  local attempt since
  for attempt in 1 2 3; do
    since=$(stat -c %s "$work/clock.log")
    timeout 5 xdotool keydown shift
    on_wayland || return 0
    for _ in $(seq 50); do
      log_since "$since" | grep -aqE 'wl_keyboard@[0-9]+\.(key\([0-9]+, [0-9]+, 42, 1\)|modifiers\([0-9]+, 1, )' &&
        return 0
      sleep 0.1
    done
    timeout 5 xdotool keyup shift
    echo "note: Shift did not reach the clock (press $attempt); pressing again" >&2
    timeout 5 xdotool windowfocus "$TOCKWELL_COMPOSITOR_WINDOW" || true
    sleep 0.5
  done
  fail "no key reaches the clock"
}

# Opens the main window's context menu by Shift+F10 and waits until its first entry is selected;
# Shift is still down on return (`xdotool keyup shift` lets go). On Wayland both keys are held
# as a finger holds them: a compositor grants a menu's grab only with the serial of its latest
# key event, and closes a menu whose grab came with an older one (popup_done in the protocol
# log). mutter took a Shift let go at once after F10 for the newer event, weston an F10 let go
# before it had read the clock's grab request. So Shift stays down until the menu is up, and F10
# until the clock has asked for the grab; a menu that the compositor closed all the same is
# asked for again, as a user would.
open_context_menu() {
  local attempt since deadline
  for attempt in 1 2 3; do
    hold_shift
    since=$(stat -c %s "$work/clock.log")
    timeout 5 xdotool keydown F10
    if on_wayland; then
      # Within GTK's key repeat delay (400 ms), so F10 is never taken for a second press.
      for _ in 1 2 3 4; do
        log_since "$since" | grep -aqE 'xdg_popup@[0-9]+\.grab\(' && break
        sleep 0.05
      done
      sleep 0.1  # for the compositor to read the request before the key's release
    fi
    timeout 5 xdotool keyup F10
    deadline=$((SECONDS + 20))
    until grep -q "^menu item|.*|selected|" <<<"$(timeout 10 "$atspi_tool" "$clock" 2>/dev/null)"; do
      if on_wayland && log_since "$since" | grep -aqE 'xdg_popup@[0-9]+\.popup_done\(\)'; then
        timeout 5 xdotool keyup shift
        echo "note: the compositor closed the menu as it opened (press $attempt); pressing again" >&2
        sleep 0.5
        continue 2
      fi
      ((SECONDS < deadline)) || { timeout 5 xdotool keyup shift; fail "the context menu did not come up"; }
      sleep 0.2
    done
    return 0
  done
  fail "the compositor closed the context menu at each of three presses"
}

# Opens the main window's context menu from the keyboard and chooses the entry with that access
# key.
context_menu_entry() {  # access key
  timeout 5 xdotool windowfocus "$window"
  sleep 0.3
  if ! on_wayland; then
    key shift+F10
    sleep 0.5
    key "$1"
    return
  fi
  open_context_menu
  timeout 5 xdotool keyup shift
  key "$1"
}

# A first start and an "E&xit", so the file holds the fourteen defaults to edit.
create_settings() {
  start_clock
  key alt+x
  expect_clock_ends_with 0
  [[ -f $db ]] || fail "no settings file after the first start"
}

# arm_alarm HH MM SS DAY...: a first start, then the alarm on at that time on those days
# ("Mo" … "Su"), ringing a 3-second tone made in $work/tone.wav (set as $tone).
arm_alarm() {
  local hour=$1 minute=$2 second=$3 day
  shift 3
  create_settings
  tone=$work/tone.wav
  sox -n -r 44100 -c 2 "$tone" synth 3 sine 440 gain -6
  set_dword alarm_on 1
  set_dword alarm_hour "$hour"
  set_dword alarm_min "$minute"
  set_dword alarm_sec "$second"
  for day; do set_dword "$day" 1; done
  set_string sound_file "$tone"
}

# Records the session's sink from now on; marks are byte offsets into the recording.
start_recording() {
  recording=$work/sink.raw
  parec -d "$TOCKWELL_TEST_SINK.monitor" --format=s16le --rate=44100 --channels=2 \
    --latency-msec=20 >"$recording" &
  recorder=$!
  for _ in $(seq 100); do
    [[ -s $recording ]] && return 0
    sleep 0.05
  done
  fail "the sink's monitor gives nothing"
}
mark() { stat -c %s "$recording"; }
stop_recording() {
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
  recorder=""
}

# Seconds of recording after a mark; a mark plus seconds is a later mark.
bytes_per_second=176400
later_mark() { awk -v mark="$1" -v s="$2" -v rate=$bytes_per_second 'BEGIN {printf "%d", mark + s * rate}'; }

# The loudest sample between two marks (the second one defaults to the end), 0 to 1.
loudest_between() {
  local to=${2:-$(stat -c %s "$recording")}
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$recording" -n \
    trim "$(awk -v b="$1" -v r=$bytes_per_second 'BEGIN {print b / r}')" \
    "=$(awk -v b="$to" -v r=$bytes_per_second 'BEGIN {print b / r}')" stat 2>&1 |
    awk '/Maximum amplitude/ {print $3}'
}
# A null sink's silence is exact zeros; anything played rises far above this.
is_silent() { ! at_least "$(loudest_between "$@")" 0.01; }
