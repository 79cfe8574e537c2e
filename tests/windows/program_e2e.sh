#!/usr/bin/env bash
# MFCTockwell.exe as a user meets it under Wine, on the session's display and sound server:
# --help and --version print and end, the first start writes the defaults into the registry,
# the three windows come up (screenshots kept), an alarm rings on the session's sink until
# "Stop sound", an alarm whose file is missing rings the built-in tone and says why, closing
# saves the settings, a second start brings the first clock forward instead of running beside
# it, and the window grows with the screen's DPI (screenshots at 96 and 144). The alarm's task
# in Wine's Task Scheduler outlives the clock, a start for the alarm beside a running clock
# shows nothing, the task's command starts a clock that rings (or reports the alarm missed),
# and a close with nothing to hold the alarm says so, except at the session's end.
# Usage: program_e2e.sh WINE PROGRAM POST_MESSAGE WINDOW_STATES HOLD_MUTEX WINDOW_TEXT
#        SCREENSHOT_DIR   (inside tests/support/session.sh, with WINEPREFIX set)
# Conditions to wait for come in single quotes, evaluated at every try.
# shellcheck disable=SC2016
set -euo pipefail
wine=$1 program=$2 post=$3 states=$4 hold=$5 text=$6 shots=$7
: "${TOCKWELL_TEST_SINK:?run inside tests/support/session.sh}"
: "${WINEPREFIX:?run by scripts/test-windows.sh}"
key='HKCU\Software\Quillon\Tockwell'
main='Tockwell v1.08'
mkdir -p "$shots"
folder=$(mktemp -d /tmp/tockwell-e2e.XXXXXX)

# shellcheck source=wine_e2e_lib.sh
source "$(dirname "$0")/wine_e2e_lib.sh"
# The Windows side prints CRLF line ends.
value() { "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { print $3 }'; }
set_dword() { "$wine" reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1; }

desktop='HKCU\Control Panel\Desktop'
parec_pid='' holder_pid=''
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  [[ -z $parec_pid ]] || kill "$parec_pid" 2>/dev/null || true
  [[ -z $holder_pid ]] || kill "$holder_pid" 2>/dev/null || true
  "$wine" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap cleanup EXIT

# SDL's DirectSound driver, since Wine's WASAPI drops samples.
start() {
  SDL_AUDIODRIVER=directsound "$wine" "$program" >/dev/null 2>&1 &
  program_pid=$!
  post "$main" 0 || fail "the main window did not come up"
}

echo "== --help and --version print on the output they are given and end, no clock started"
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true
help=$("$wine" "$program" --help 2>/dev/null | tr -d '\r')
[[ $help == "Usage: MFCTockwell "* ]] || fail "--help printed: $help"
grep -q '^  --remove-system-requests  ' <<<"$help" || fail "--help lacks the uninstaller's switch: $help"
version=$("$wine" "$program" --version 2>/dev/null | tr -d '\r')
[[ $version == "MFCTockwell (Tockwell) 1.08"$'\n'* ]] || fail "--version printed: $version"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "--help or --version started the clock"

echo "== first start writes the defaults"
start
declare -A defaults=([alarm_on]=0x0 [alarm_hour]=0x7 [alarm_min]=0x0 [alarm_sec]=0x0
  [Mo]=0x0 [Tu]=0x0 [We]=0x0 [Th]=0x0 [Fr]=0x0 [Sa]=0x0 [Su]=0x0 [talk]=0x0 [suptalk]=0x0
  [sound_file]=rock_classic.mp3)
count=$("$wine" reg query "$key" | tr -d '\r' | grep -cE '^\s+\S+\s+REG_')
[[ $count -eq 14 ]] || fail "the key holds $count values, not 14"
for name in "${!defaults[@]}"; do
  [[ $(value "$name") == "${defaults[$name]}" ]] || fail "$name is '$(value "$name")', not ${defaults[$name]}"
done
sleep 1
shot main

echo "== the window menu's entry opens the about box; Settings opens the settings"
post "$main" 0x0112 0x10
post 'About MFCTockwell' 0 || fail "no about box"
sleep 0.5
shot about
post 'About MFCTockwell' 0x0111 1
post "$main" 0x0111 1
post 'Settings' 0 || fail "no settings dialog"
sleep 0.5
shot settings
post 'Settings' 0x0111 2

echo "== closing saves"
# Loaded by now: what the key holds after the close is what the program wrote.
set_dword alarm_hour 9
"$wine" reg delete "$key" /v talk /f >/dev/null 2>&1
sleep 0.5
post "$main" 0x0010  # WM_CLOSE
await_exit "WM_CLOSE"
[[ $(value alarm_hour) == 0x7 ]] || fail "alarm_hour is $(value alarm_hour) after closing, not the loaded 0x7"
[[ $(value talk) == 0x0 ]] || fail "talk was not written back at closing"

# The sink's monitor, recorded raw: 16-bit stereo at 44.1 kHz, 176400 bytes a second. A null
# sink's silence is exact zeros.
bytes_per_second=176400
recording=$folder/heard.raw
record() {
  parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    --device="$TOCKWELL_TEST_SINK.monitor" >"$recording" &
  parec_pid=$!
  wait_for "the recording to start" 10 '[[ -s $recording ]]'
}
stop_recording() {
  kill -INT "$parec_pid" 2>/dev/null || true
  wait "$parec_pid" || true
  parec_pid=
}
recorded() { local size; size=$(stat -c %s "$recording"); echo $((size / 4 * 4)); }
# The loudest sample between two byte offsets of the recording, 0 to 1.
peak() {
  tail -c "+$(($1 + 1))" "$recording" | head -c "$(($2 - $1))" |
    sox -t raw -r 44100 -e signed -b 16 -c 2 - -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'
}
# About -50 dBFS: a tone at half scale is far above, the sink's silence is zero.
loud() { awk -v p="$(peak "$1" "$2")" 'BEGIN { exit !(p > 0.003) }'; }
# Waits for the recording to reach a byte offset: parec on a busy machine falls behind.
await_recorded() { wait_for "the recording to reach byte $1" 30 "[[ \$(recorded) -ge $1 ]]"; }

# The condition is evaluated at every try, hence given in single quotes.
wait_for() {  # what seconds condition
  local deadline=$((SECONDS + $2))
  until eval "$3"; do
    [[ $SECONDS -lt $deadline ]] || fail "no $1 within $2 s"
    sleep 0.2
  done
}

# Sets the alarm on every day a few seconds ahead (or behind), with the sound file given, in one
# import, so that the alarm is still ahead when the window comes up. The alarm's instant is left
# in alarm_epoch.
alarm_epoch=''
set_alarm_ahead() {  # seconds windows-path
  local at hour minute second settings=$folder/alarm.reg
  alarm_epoch=$(($(date +%s) + $1))
  at=$(date -d "@$alarm_epoch" '+%H %M %S')
  read -r hour minute second <<<"$at"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quillon\\Tockwell]\r\n'
    for name in alarm_on Mo Tu We Th Fr Sa Su; do printf '"%s"=dword:00000001\r\n' "$name"; done
    printf '"alarm_hour"=dword:%08x\r\n"alarm_min"=dword:%08x\r\n"alarm_sec"=dword:%08x\r\n' \
      "$((10#$hour))" "$((10#$minute))" "$((10#$second))"
    printf '"sound_file"="%s"\r\n' "${2//\\/\\\\}"
  } >"$settings"
  "$wine" reg import "$settings" >/dev/null 2>&1 || fail "cannot import $settings"
}

# An alarm whose file is missing rings the built-in tone and shows the error box; the tone rings
# on after the box is closed, until "Stop sound", and the clock goes on.
alarm_sound_error() {
  local from until
  record
  set_alarm_ahead 6 'C:\alarm.mp3'
  start
  post MFCTockwell 0 || fail "no sound error box after the alarm time"
  wait_for "tone with the box" 10 'loud 0 "$(recorded)"'
  sleep 0.5
  shot sound_error
  post MFCTockwell 0x0111 1
  from=$(recorded)
  until=$((from + 2 * bytes_per_second))
  await_recorded "$until"
  # The tone's longest pause is 0.55 s: two seconds hold sound while it rings.
  loud "$from" "$until" || fail "the tone stopped when the box was closed"
  post "$main" 0x0111 1005 || fail "cannot press Stop sound"
  from=$(recorded)
  wait_for "silence after Stop sound" 20 \
    '(( $(recorded) - from >= bytes_per_second )) && ! loud $(($(recorded) - bytes_per_second)) "$(recorded)"'
  stop_recording
  post "$main" 0x0111 2  # E&xit
  await_exit "E&xit"
  [[ $(value alarm_on) == 0x1 ]] || fail "the alarm settings did not survive"
}

# An alarm with a tone rings on the sink until "Stop sound", and closing afterwards saves.
alarm_rings_until_stopped() {
  local tone=$folder/tone.wav windows_tone from until
  # Two seconds that loop: still sounding after them only if the player keeps on.
  sox -n -r 44100 -c 2 -b 16 "$tone" synth 2 sine 440 vol 0.5
  windows_tone="Z:${tone//\//\\}"
  record
  # Far enough ahead for Wine to start on a busy machine; an alarm missed at the start shows a
  # box instead of sounding.
  set_alarm_ahead 10 "$windows_tone"
  start
  wait_for "alarm heard" 40 'loud 0 "$(recorded)"'
  echo "heard $(awk -v b="$(recorded)" -v r=$bytes_per_second 'BEGIN { printf "%.1f", b / r }') s into the recording, the alarm set 10 s ahead"
  from=$(recorded)
  until=$((from + bytes_per_second))
  await_recorded "$until"
  loud "$from" "$until" || fail "the alarm sounded only a moment (peak $(peak "$from" "$until"))"
  shot ringing

  # "Stop sound" clicked: BN_CLICKED is 0 in the high word.
  post "$main" 0x0111 1005 || fail "cannot press Stop sound"
  from=$(recorded)
  # Quiet for a whole second from some moment on (a busy machine drops a buffer now and then,
  # never a second), then for two seconds more.
  wait_for "silence after Stop sound" 20 \
    '(( $(recorded) - from >= bytes_per_second )) && ! loud $(($(recorded) - bytes_per_second)) "$(recorded)"'
  from=$(recorded)
  until=$((from + 2 * bytes_per_second))
  await_recorded "$until"
  loud "$from" "$until" && fail "sound after Stop sound (peak $(peak "$from" "$until"))"
  stop_recording

  # Gone from the key while running: back after closing only if closing wrote it.
  "$wine" reg delete "$key" /v sound_file /f >/dev/null 2>&1
  post "$main" 0x0111 2  # E&xit
  await_exit "E&xit after Stop sound"
  [[ $("$wine" reg query "$key" /v sound_file 2>/dev/null | tr -d '\r' | grep -F sound_file) == *"$windows_tone" ]] ||
    fail "sound_file was not written back at closing"
  [[ $(value alarm_on) == 0x1 ]] || fail "alarm_on is $(value alarm_on) after closing, not 0x1"
}

# The main window's states, one line each: "shown 282x130" or "minimised ...".
states() { "$wine" "$states" "$main" 2>/dev/null | tr -d '\r'; }
close_program() {
  post "$main" 0x0010  # WM_CLOSE
  await_exit "WM_CLOSE"
}

# A second start brings the minimised first clock back and ends at once with status 0; one clock
# window is left.
second_start_brings_the_first_forward() {
  local status=0 began
  start
  post "$main" 0x0112 0xF020  # WM_SYSCOMMAND SC_MINIMIZE
  wait_for "minimised window" 10 '[[ $(states) == minimised* ]]'
  began=$SECONDS
  # A start that reaches no clock runs one of its own and never ends by itself; one that reached
  # it ends after a Wine start-up, about a second.
  timeout 30 "$wine" "$program" >/dev/null 2>&1 || status=$?
  [[ $status -eq 0 ]] || fail "the second start ended with status $status"
  echo "the second start ended after $((SECONDS - began)) s"
  wait_for "restored window" 10 '[[ $(states) == shown* ]]'
  [[ $(states | wc -l) -eq 1 ]] || fail "$(states | wc -l) clock windows after the second start"
  close_program
}

# A process that holds the session's mutex with no window does not keep the clock from starting:
# after its few seconds' wait the start runs a clock of its own.
held_mutex_does_not_block_the_start() {
  "$wine" "$hold" 'Local\org.quillon.Tockwell' 60 >"$folder/held" 2>/dev/null &
  holder_pid=$!
  wait_for "mutex held" 20 '[[ -s $folder/held ]]'
  SDL_AUDIODRIVER=directsound "$wine" "$program" >/dev/null 2>"$folder/waited" &
  program_pid=$!
  post "$main" 0 || fail "the main window did not come up beside the held mutex"
  grep -q 'did not answer within' "$folder/waited" || fail "the start did not wait for the mutex's holder"
  close_program
  kill "$holder_pid" 2>/dev/null || true
  wait "$holder_pid" 2>/dev/null || true
  holder_pid=
}

# Wine gives every window the one DPI of its registry: at 144 the window is half as large again,
# all of it drawn (the screenshots show it), and the display's 40 points are checked in-process.
window_grows_with_the_dpi() {
  local dpi size
  local -A widths heights
  for dpi in 96 144; do
    "$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    start
    sleep 1
    shot "main_${dpi}dpi"
    read -r _ size < <(states)
    widths[$dpi]=${size%x*} heights[$dpi]=${size#*x}
    echo "at $dpi DPI the window is $size"
    close_program
  done
  "$wine" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true
  # The client area scales by 1.5; the title bar and border less or not at all.
  grown() { awk -v small="$1" -v large="$2" 'BEGIN { exit !(large >= 1.3 * small) }'; }
  if ! grown "${widths[96]}" "${widths[144]}" || ! grown "${heights[96]}" "${heights[144]}"; then
    fail "the window is ${widths[96]}x${heights[96]} at 96 DPI and ${widths[144]}x${heights[144]} at 144"
  fi
}

# The alarm's task as Wine's Task Scheduler keeps it: a file of the user's own name, in UTF-8.
tasks=$WINEPREFIX/drive_c/windows/system32/tasks
task_file=''
alarm_tasks() { compgen -G "$tasks/Tockwell alarm (*)" || true; }

# The alarm's task stays when the clock closes and when it is killed; a clock started with the
# alarm off withdraws the one an earlier clock left.
alarm_task_outlives_the_clock() {
  local found setting
  rm -rf "$tasks"/'Tockwell alarm ('*
  set_alarm_ahead 3600 'C:\alarm.mp3'
  start
  wait_for "alarm's task" 20 '[[ -n $(alarm_tasks) ]]'
  mapfile -t found < <(alarm_tasks)
  [[ ${#found[@]} -eq 1 ]] || fail "${#found[@]} alarm tasks: ${found[*]}"
  task_file=${found[0]}
  echo "the task \"${task_file#"$tasks/"}\""
  # Wine 8 keeps the settings; the trigger, the principal and the command are checked on the
  # definition the clock hands over (windows_system_requests_tests).
  for setting in '<WakeToRun>true</WakeToRun>' '<StartWhenAvailable>true</StartWhenAvailable>' \
    '<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>' \
    '<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>' '<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>'; do
    grep -qF "$setting" "$task_file" || fail "the task lacks $setting: $(cat "$task_file")"
  done
  post "$main" 0x0111 2  # E&xit
  await_exit "E&xit with the alarm on"
  [[ -f $task_file ]] || fail "closing the clock took its task away"
  start
  kill -KILL "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  [[ -f $task_file ]] || fail "the killed clock's task is gone"
  set_dword alarm_on 0
  start
  wait_for "the earlier clock's task withdrawn" 20 '[[ ! -e $task_file ]]'
  close_program
}

# The Task Scheduler's start beside a running clock ends at once with status 0 and leaves the
# minimised window as it is.
start_for_the_alarm_beside_a_running_clock_shows_nothing() {
  local status=0
  start
  post "$main" 0x0112 0xF020  # WM_SYSCOMMAND SC_MINIMIZE
  wait_for "minimised window" 10 '[[ $(states) == minimised* ]]'
  # It ends once the running clock has answered, which has by then done all it will do.
  timeout 30 "$wine" "$program" --alarm=1797231540 >/dev/null 2>&1 || status=$?
  [[ $status -eq 0 ]] || fail "the start for the alarm ended with status $status"
  [[ $(states) == minimised* ]] || fail "the start for the alarm brought the window back: $(states)"
  [[ $(states | wc -l) -eq 1 ]] || fail "$(states | wc -l) clock windows after the start for the alarm"
  close_program
}

# The task's command as the Task Scheduler runs it: the program by its full path with
# --alarm=<the ring's instant>, in the program's folder. Wine 8 keeps no command in the task, so
# this is the one the definition's test reads back.
start_as_the_task_does() {  # ring's instant
  (cd "$(dirname "$program")" && SDL_AUDIODRIVER=directsound exec "$wine" "$program" "--alarm=$1") \
    >/dev/null 2>&1 &
  program_pid=$!
  post "$main" 0 || fail "the clock started as the task does showed no window"
}

# With no clock running, the task's command starts a clock that rings at the alarm's second; one
# started more than ten minutes after the ring reports the alarm missed.
tasks_command_starts_a_clock_that_rings() {
  local tone=$folder/tone.wav windows_tone message
  sox -n -r 44100 -c 2 -b 16 "$tone" synth 2 sine 660 vol 0.5
  windows_tone="Z:${tone//\//\\}"
  record
  set_alarm_ahead 10 "$windows_tone"
  start_as_the_task_does "$alarm_epoch"
  wait_for "alarm heard" 40 'loud 0 "$(recorded)"'
  post "$main" 0x0111 1005 || fail "cannot press Stop sound"
  stop_recording
  post "$main" 0x0111 2  # E&xit
  await_exit "E&xit after the started clock rang"

  set_alarm_ahead -900 "$windows_tone"
  start_as_the_task_does "$alarm_epoch"
  post MFCTockwell 0 || fail "no missed-alarm box from the clock started a quarter of an hour late"
  message=$("$wine" "$text" MFCTockwell 2>/dev/null | tr -d '\r')
  [[ $message == *"was missed"* ]] || fail "the box says: $message"
  post MFCTockwell 0x0111 1
  close_program
}

# Where the Task Scheduler refuses the task, a close the user makes says once that the alarm will
# not ring while the clock is closed; a session's end shows nothing and is not held up.
alarm_not_held_is_told_at_a_close_but_not_at_the_sessions_end() {
  local message
  [[ -n $task_file ]] || fail "no task name yet (alarm_task_outlives_the_clock finds it)"
  set_alarm_ahead 3600 'C:\alarm.mp3'
  # A folder in the task's place: Wine's Task Scheduler refuses the task ("Access denied").
  rm -f "$task_file"
  mkdir "$task_file"
  start
  post "$main" 0x0111 2  # IDCANCEL, what the dialog makes of Esc
  post MFCTockwell 0 || fail "no box at the close"
  message=$("$wine" "$text" MFCTockwell 2>/dev/null | tr -d '\r')
  [[ $message == "The alarm will not ring while Tockwell is closed"* ]] || fail "the box says: $message"
  sleep 0.5
  shot alarm_not_held
  post MFCTockwell 0x0111 1
  await_exit "the box's OK"

  start
  post "$main" 0x0011 0 0x80000000  # WM_QUERYENDSESSION, ENDSESSION_LOGOFF
  post "$main" 0x0016 1 0x80000000  # WM_ENDSESSION, the session ends
  for _ in $(seq 100); do
    [[ -z $("$wine" "$states" MFCTockwell 2>/dev/null | tr -d '\r') ]] || fail "a box at the session's end"
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  await_exit "the session's end"
  rmdir "$task_file"
}

for row in alarm_rings_until_stopped alarm_sound_error second_start_brings_the_first_forward \
  held_mutex_does_not_block_the_start window_grows_with_the_dpi alarm_task_outlives_the_clock \
  start_for_the_alarm_beside_a_running_clock_shows_nothing tasks_command_starts_a_clock_that_rings \
  alarm_not_held_is_told_at_a_close_but_not_at_the_sessions_end; do
  echo "== $row"
  "$row"
done
echo "screenshots in $shots"
