#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual display, a sound server with a
# null sink and a speech service, all in a temporary runtime folder, all stopped afterwards.
#   DISPLAY                 the virtual display
#   XDG_RUNTIME_DIR         the private runtime folder
#   PULSE_SERVER            the sound server; its default sink is a null sink
#   TOCKWELL_TEST_SINK      that sink's name: record "$TOCKWELL_TEST_SINK.monitor" with parec
#   SPEECHD_ADDRESS         the speech service (speech-dispatcher with its espeak-ng module)
#   DBUS_SESSION_BUS_ADDRESS  a private session bus; "disabled:" in a command's environment
#                           means none. The accessibility bridge stays off (NO_AT_BRIDGE=1)
#                           unless a test unsets it.
#   TOCKWELL_SOUND_SERVER_PID, TOCKWELL_SPEECH_SERVICE_PID
#                           their processes, for a command that freezes one (kill -STOP, -CONT)
#   LANGUAGE=en             the program's texts, and GTK's, in English whatever the machine's
#                           locale: the tests of exact texts are of the English ones; a test of
#                           another language sets LANGUAGE itself
#   FONTCONFIG_FILE         the session's own fonts: only those of the font packages that the
#                           test command installs, with a cache of their own, so that the fonts
#                           a machine has besides (a desktop brings thousands) change no verdict.
#                           `session.sh --machine-fonts COMMAND` leaves the machine's fonts.
# Tests that play into or record the shared sink take the CTest RESOURCE_LOCK
# "tockwell_test_sink", so that two of them never hear each other.
set -euo pipefail
own_fonts=1
if [[ ${1:-} == --machine-fonts ]]; then
  own_fonts=0
  shift
fi

runtime=$(mktemp -d /tmp/tockwell-session.XXXXXX)
chmod 700 "$runtime"
# Every process started in the session inherits this mark, even one that left its parent.
export TOCKWELL_SESSION=$runtime
pids=()

marked_processes() {  # fills the array "marked" with the session's other live processes
  # The list is taken before grep starts, so grep and its subshell are never on it.
  local environs=(/proc/[0-9]*/environ) found pid
  marked=()
  mapfile -t found < <(grep -lzx "TOCKWELL_SESSION=$runtime" "${environs[@]}" 2>/dev/null)
  for pid in "${found[@]}"; do
    pid=${pid#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" ]] || marked+=("$pid")
  done
}

running() {  # pid: true while the process exists and is not a zombie
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [[ ${stat:0:1} != Z ]]
}

stop_all() {  # pids...: asks them to end, and forces those still running after two seconds
  local pid left
  kill "$@" 2>/dev/null || true
  for _ in $(seq 40); do
    left=0
    for pid; do running "$pid" && left=1; done
    [[ $left -eq 0 ]] && return 0
    sleep 0.05
  done
  kill -KILL "$@" 2>/dev/null || true
}

cleanup() {
  local status=$? pid marked
  # A server frozen by the command would ignore the request to end.
  kill -CONT "${pids[@]}" 2>/dev/null || true
  # speech-dispatcher can hang or abort in its own shutdown while it speaks, hence the forced
  # end, and bash's report of the abort is not the command's failure.
  exec 2>/dev/null
  stop_all "${pids[@]}"
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  # Whatever the command left running: daemons it spawned, a test's own servers.
  marked_processes
  [[ ${#marked[@]} -eq 0 ]] || stop_all "${marked[@]}"
  rm -rf "$runtime"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export XDG_RUNTIME_DIR=$runtime
export LANGUAGE=en

# The fonts: links to the font files of these packages (scripts/deps.sh) in a folder of the
# session's, and fontconfig's rules of matching from fontconfig's own package and theirs. Not the
# machine's other rules: the user's (50-user.conf) and the administrator's (51-local.conf) may
# name folders of fonts of their own. Debian's default hinting, which its installer chooses.
font_packages=(fonts-liberation fonts-dejavu-core)
fonts=$runtime/fonts
mkdir -p "$fonts/files" "$fonts/cache"
if ((own_fonts)); then
  rules=(/usr/share/fontconfig/conf.avail/10-hinting-slight.conf)
  for package in fontconfig-config "${font_packages[@]}"; do
    files=$(dpkg-query -L "$package" 2>/dev/null) || {
      echo "session.sh: $package is not installed (scripts/deps.sh test)" >&2
      exit 1
    }
    while read -r file; do
      case $file in
        *.ttf | *.otf) ln -s "$file" "$fonts/files/" ;;
        /etc/fonts/conf.d/50-user.conf | /etc/fonts/conf.d/51-local.conf) ;;
        /etc/fonts/conf.d/*.conf) rules+=("$file") ;;
      esac
    done <<<"$files"
  done
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    echo "  <dir>$fonts/files</dir>"
    echo "  <cachedir>$fonts/cache</cachedir>"
    # The aliases of fontconfig's own fonts.conf, which also names the machine's font folders.
    for alias in mono:monospace "sans serif:sans-serif" sans:sans-serif "system ui:system-ui"; do
      echo "  <match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>${alias%%:*}</string></test>"
      echo "    <edit name=\"family\" mode=\"assign\" binding=\"same\"><string>${alias#*:}</string></edit></match>"
    done
    # In the order of their numbers, as from conf.d.
    for rule in $(printf '%s\n' "${rules[@]}" | awk -F/ '{print $NF "\t" $0}' | LC_ALL=C sort | cut -f2); do
      echo "  <include>$rule</include>"
    done
    echo '</fontconfig>'
  } >"$fonts/fonts.conf"
  export FONTCONFIG_FILE=$fonts/fonts.conf
  # Made once here rather than by each program of the session at its start.
  fc-cache "$fonts/files" >/dev/null 2>&1 || { echo "session.sh: fc-cache failed" >&2; exit 1; }
fi

wait_for() {  # what, command...: retries the command for up to 10 s
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "session.sh: $what did not start" >&2
  return 1
}

# Virtual display, large enough for a nested desktop at scale 2 (tests/support/wayland.sh). Xvfb
# picks a free number itself and writes it down when it is ready, so two sessions started side
# by side never share (and then lose) one display.
exec {display_fd}>"$runtime/display"
Xvfb -displayfd "$display_fd" -screen 0 1600x1200x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
wait_for "Xvfb" test -s "$runtime/display" || { cat "$runtime/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$runtime/display")"

# Sound server: PulseAudio with one null sink as the default. No cookie and no autospawn, so
# nothing reaches outside the runtime folder and a stopped server stays stopped.
pulse=$runtime/pulse
mkdir -p "$pulse/state"
export PULSE_RUNTIME_PATH=$pulse PULSE_STATE_PATH=$pulse/state PULSE_COOKIE=$pulse/cookie
export PULSE_SERVER=unix:$pulse/native PULSE_CLIENTCONFIG=$pulse/client.conf
export TOCKWELL_TEST_SINK=tockwell_test_sink
echo "autospawn = no" >"$pulse/client.conf"
cat >"$pulse/session.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$pulse/native
load-module module-null-sink sink_name=$TOCKWELL_TEST_SINK rate=44100 channels=2
set-default-sink $TOCKWELL_TEST_SINK
EOF
pulseaudio -n -F "$pulse/session.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --log-target=file:"$pulse/server.log" >/dev/null 2>&1 &
pids+=($!)
export TOCKWELL_SOUND_SERVER_PID=$!
wait_for "PulseAudio" pactl info || { cat "$pulse/server.log" >&2; exit 1; }

# Speech service, started here rather than autospawned so that it is ready and ours to stop.
speechd=$runtime/speech-dispatcher
mkdir -p "$speechd/log"
export SPEECHD_ADDRESS=unix_socket:$speechd/speechd.sock
speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
  --socket-path "$speechd/speechd.sock" --log-dir "$speechd/log" \
  --pid-file "$speechd/speech-dispatcher.pid" >"$speechd/server.log" 2>&1 &
pids+=($!)
export TOCKWELL_SPEECH_SERVICE_PID=$!
wait_for "speech-dispatcher" test -S "$speechd/speechd.sock" || { cat "$speechd/server.log" >&2; exit 1; }

# Session bus: the desktop's services (notifications, the clock's own name, accessibility) are
# reached through it. Its services start on demand from the system's service files.
bus=$runtime/bus
dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" \
  >"$runtime/dbus.log" 2>&1 &
pids+=($!)
wait_for "dbus-daemon" test -S "$bus" || { cat "$runtime/dbus.log" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus
export NO_AT_BRIDGE=1

"$@"
