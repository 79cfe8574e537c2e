#!/usr/bin/env bash
# Runs a command on a real Wayland compositor nested in the session's virtual display (run it
# under tests/support/session.sh): the command's GTK programs are native Wayland clients.
#   wayland.sh COMPOSITOR [--scale N] COMMAND...     COMPOSITOR: mutter (GNOME's own) or weston
# Exports to the command:
#   WAYLAND_DISPLAY, GDK_BACKEND=wayland
#   TOCKWELL_COMPOSITOR             the compositor's name
#   TOCKWELL_COMPOSITOR_WINDOW      the X window that shows the nested desktop: keys typed into it
#                                   with xdotool reach the focused Wayland window, and a
#                                   screenshot of it shows what the user sees
# A compositor that does not come up within 20 s fails the command with its log: never a skip.
set -euo pipefail

compositor=${1:?usage: wayland.sh mutter|weston [--scale N] COMMAND...}
shift
scale=1
if [[ ${1:-} == --scale ]]; then
  scale=$2
  shift 2
fi
# Without a display the test is skipped, as every test of the windows is; a compositor that
# fails on a display fails the test.
[[ -n ${DISPLAY:-} && -n ${XDG_RUNTIME_DIR:-} ]] || {
  echo "wayland.sh: no display: run under tests/support/session.sh" >&2
  exit 77
}

socket=tockwell-wayland-$$
log=$XDG_RUNTIME_DIR/$socket.log
# A desktop of 800 by 600 logical pixels at any scale: room for the largest dialog, and a
# screenshot of it at scale 2 still takes only a moment.
width=800
height=600
case $compositor in
  mutter)
    # Nested mutter takes its monitor from these; --no-x11 leaves XWayland out, so a client that
    # quietly fell back to X11 would find no display at all.
    window_title=mutter
    MUTTER_DEBUG_DUMMY_MODE_SPECS=$((width * scale))x$((height * scale)) MUTTER_DEBUG_DUMMY_MONITOR_SCALES=$scale \
      mutter --nested --wayland --no-x11 --wayland-display="$socket" >"$log" 2>&1 &
    ;;
  weston)
    # The X11 back end, not the headless one: that has no keyboard seat, and a modal dialog
    # needs one. --debug lets weston-screenshooter in.
    window_title="Weston Compositor"
    weston --backend=x11-backend.so --socket="$socket" --width="$width" --height="$height" \
      --scale="$scale" --idle-time=0 --debug >"$log" 2>&1 &
    ;;
  *)
    echo "wayland.sh: unknown compositor '$compositor'" >&2
    exit 2
    ;;
esac
server=$!

stop_compositor() {
  local status=$?
  kill "$server" 2>/dev/null || true
  for _ in $(seq 40); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$log"
  exit "$status"
}
trap stop_compositor EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started() {
  [[ -S $XDG_RUNTIME_DIR/$socket ]] || return 1
  window=$(timeout 5 xwininfo -root -children 2>/dev/null |
    awk -v title="$window_title" 'index($0, "\"" title) {print $1; exit}')
  [[ -n $window ]]
}
window=""
for _ in $(seq 200); do
  kill -0 "$server" 2>/dev/null || break
  started && break
  sleep 0.1
done
if ! started; then
  echo "wayland.sh: $compositor did not come up; its log:" >&2
  cat "$log" >&2
  exit 1
fi

export WAYLAND_DISPLAY=$socket GDK_BACKEND=wayland
export TOCKWELL_COMPOSITOR=$compositor TOCKWELL_COMPOSITOR_WINDOW=$window
# For a failing test to say how the compositor fared.
export TOCKWELL_COMPOSITOR_PID=$server TOCKWELL_COMPOSITOR_LOG=$log
# Keys go where the pointer is when nothing on the virtual display hands out the focus.
timeout 5 xdotool mousemove --window "$window" 10 10 || true
timeout 5 xdotool windowfocus "$window" || true
"$@"
