#!/usr/bin/env bash
# One case of the alarm sound under Wine: play_alarm.exe rings a file while parec records the
# session's sink on the Linux side, then the recording is measured in 10 ms windows (a null
# sink's silence is exact zeros, so a window with a sample above about -50 dBFS was played).
# Usage: alarm_sound_test.sh CASE WINE64 PLAY_ALARM_EXE   (inside tests/support/session.sh)
set -euo pipefail
case_name=$1
wine=$2
program=$3
: "${TOCKWELL_TEST_SINK:?run inside tests/support/session.sh}"

folder=$(mktemp -d /tmp/tockwell-wine-sound.XXXXXX)
parec_pid=
cleanup() {
  [[ -z $parec_pid ]] || kill "$parec_pid" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

tone() {  # file seconds: a 440 Hz tone, WAV by sox, MP3 encoded from it by lame
  sox -n -r 44100 -c 2 -b 16 "$1.wav" synth "$2" sine 440 vol 0.5
  if [[ $1 == *.mp3 ]]; then
    lame --quiet -b 128 "$1.wav" "$1"
    rm "$1.wav"
  else
    mv "$1.wav" "$1"
  fi
}

# raw recording → seconds from first to last sound, seconds of sound, gaps of 30 ms on, the
# pitch in Hz (the left channel's upward zero crossings over the seconds of sound), and the
# level of the sound (its root mean square over the 10 ms that hold sound, as a fraction of the
# test files' own: a sine at half of full scale)
measure() {
  # 1764 bytes are 441 stereo frames: 10 ms.
  od -An -v -t d2 -w1764 "$1" | awk '
    {
      loud = 0
      for (i = 1; i <= NF; i++) if ($i > 100 || $i < -100) { loud = 1; break }
      if (!loud) next
      if (first == "") first = NR
      else if (NR - last - 1 >= 3) gaps++
      last = NR
      count++
      for (i = 3; i <= NF; i += 2) if ($(i - 2) < 0 && $i >= 0) crossings++
      for (i = 1; i <= NF; i++) squares += $i * $i
      samples += NF
    }
    END {
      if (first == "") print "0 0 0 0 0"
      else printf "%.2f %.2f %d %d %.3f\n", (last - first + 1) / 100, count / 100, gaps, crossings / (count / 100), sqrt(squares / samples) / 32768 / (0.5 / sqrt(2))
    }'
}

# Rings the file while recording; sets outcome ("started", "tone" or "not started"), span, sound,
# gaps, pitch, level.
ring() {  # file ring-ms after-stop-ms [volume]
  local recording=$folder/heard.raw
  parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    --device="$TOCKWELL_TEST_SINK.monitor" >"$recording" &
  parec_pid=$!
  for _ in $(seq 100); do
    [[ -s $recording ]] && break
    sleep 0.05
  done
  play SDL_AUDIODRIVER=directsound -- "$@"
  sleep 0.2
  kill -INT "$parec_pid"
  wait "$parec_pid" || true
  parec_pid=
  report "$recording" heard
}

# Rings the file into SDL's disk driver, which writes exactly what the mixer gave the device:
# no sound server, no timing, so every silent stretch is the decoder's. Same results as ring.
ring_to_disk() {  # file ring-ms after-stop-ms
  play SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="Z:$folder/written.raw" -- "$@"
  report "$folder/written.raw" written
}

play() {  # environment... -- file ring-ms after-stop-ms [volume]
  local environment=()
  while [[ $1 != -- ]]; do
    environment+=("$1")
    shift
  done
  shift
  # Wine names the Unix root Z:, and takes the UTF-8 of file names from the locale. Files, not
  # pipes: a Wine service that the program starts inherits them and outlives the test.
  local file=$1
  shift
  env LC_ALL=C.UTF-8 "${environment[@]}" "$wine" "$program" "Z:$file" "$@" \
    </dev/null >"$folder/said" 2>"$folder/complained" || true
  outcome=$(tr -d '\r' <"$folder/said")
}

report() {  # recording what
  read -r span sound gaps pitch level < <(measure "$1")
  echo "$case_name: $outcome; $2 from first to last sound ${span} s, sound ${sound} s," \
    "gaps of 30 ms or more: $gaps, pitch ${pitch} Hz, level $level"
  grep -a '^play_alarm:' "$folder/complained" || true
}

failures=0
expect() {  # awk condition over span, sound, gaps, pitch and level, or the outcome in quotes
  if [[ $1 == \"*\" ]]; then
    [[ \"$outcome\" == "$1" ]] && return 0
  elif awk -v span="$span" -v sound="$sound" -v gaps="$gaps" -v pitch="$pitch" -v level="$level" \
    "BEGIN { exit !($1) }"; then
    return 0
  fi
  echo "FAILED: expected $1" >&2
  failures=$((failures + 1))
}

case $case_name in
  wav_loops | mp3_loops)
    # A one-second file still sounds after three seconds only if it starts again at its end.
    # Wine on a busy machine drops a buffer now and then, hence no more asked than twice the file.
    file=$folder/one_second.${case_name%_loops}
    tone "$file" 1
    ring "$file" 3500 500
    expect '"started"'
    expect 'span > 3.2'
    expect 'sound > 2.0'
    # The file itself (440 Hz), not the tone (800 and 1000 Hz). A dropped buffer leaves 10 ms
    # windows partly silent that still count as sound, which has read 398 Hz under load.
    expect 'pitch > 360 && pitch < 520'
    ;;
  wav_seamless | mp3_seamless)
    # A decoder that pads each loop (dr_mp3 leaves 70 ms) is silent at every seam. Heard
    # through Wine's sound output, a machine under load drops a buffer now and then.
    file=$folder/one_second.${case_name%_seamless}
    tone "$file" 1
    ring_to_disk "$file" 3500 0
    expect '"started"'
    expect 'span > 3.2'
    expect 'gaps == 0'
    ;;
  stop_silences)
    # Sounding on after Stop would be heard for the 1.5 s the player stays up.
    tone "$folder/ten_seconds.wav" 10
    ring "$folder/ten_seconds.wav" 1000 1500
    expect '"started"'
    expect 'span > 0.5'
    expect 'span < 1.3'
    ;;
  path_beyond_latin1)
    mkdir "$folder/zvonění é č"
    tone "$folder/zvonění é č/budík č.mp3" 1
    ring "$folder/zvonění é č/budík č.mp3" 800 0
    expect '"started"'
    expect 'sound > 0.4'
    ;;
  missing_file | text_named_mp3)
    # The tone rings in place of the file: beeps at 800 and 1000 Hz, 1 s of them in each 1.5 s.
    # Stopped after 2 s, it is heard no longer than that, give or take Wine's output latency,
    # through the 1 s the player stays up after Stop.
    file=$folder/missing.mp3
    if [[ $case_name == text_named_mp3 ]]; then
      file=$folder/notes.mp3
      for _ in $(seq 200); do echo "Buy milk, call the garage, water the plants."; done >"$file"
    fi
    ring "$file" 2000 1000
    expect '"tone"'
    expect 'sound > 0.8'
    expect 'span < 2.4'
    expect 'pitch > 700 && pitch < 1100'
    ;;
  fixed_level)
    # At 30 % of the file's level throughout. Heard through Wine's sound output, measured over
    # the 10 ms that hold sound: a buffer dropped under load leaves a few of them partly silent.
    tone "$folder/two_seconds.wav" 2
    ring "$folder/two_seconds.wav" 2000 0 0.3
    expect '"started"'
    expect 'sound > 1.0'
    expect 'level > 0.27 && level < 0.33'
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
if [[ $failures -ne 0 ]]; then
  cat "$folder/complained" >&2
  exit 1
fi
