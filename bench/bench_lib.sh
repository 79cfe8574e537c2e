#!/usr/bin/env bash
# Shared steps of the benchmark scripts, sourced after `cd` to the repository root. Each script
# runs itself again inside a private session (tests/support/session.sh) when it is not in one.

rerun_in_session() {  # "$0" "$@" of the calling script
  if [[ -z ${TOCKWELL_SESSION:-} ]]; then
    exec tests/support/session.sh bash "$@"
  fi
}

# The id of the first visible window that xdotool finds with these search options, waiting up
# to 20 s for it.
wait_for_window() {
  local id
  for _ in $(seq 400); do
    id=$(timeout 5 xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.05
  done
  echo "no window for: $*" >&2
  return 1
}

# Ends a process started by the script and waits for it, forcing it after two seconds.
end_process() {  # pid
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 40); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
maximum() { sort -g | tail -n 1; }

# The session made into what a desktop gives a program it starts: the accessibility bridge on
# (GTK then asks the session bus for the accessibility bus, which the bus starts), a settings
# daemon handing GTK the desktop's settings over XSETTINGS (xsettingsd, with some that GNOME's
# hands out on X11), a window manager (mutter, GNOME's, on X11) and a notification service on
# the bus. The sound server and the speech service are the session's. Fills desktop_pids, for
# the caller to end. TOCKWELL_BARE_SESSION=1 leaves it all out: the session alone, as the
# tests have it (no window manager, the bridge off).
start_desktop() {  # folder for the logs
  desktop_pids=()
  [[ -z ${TOCKWELL_BARE_SESSION:-} ]] || return 0
  unset NO_AT_BRIDGE
  cat >"$1/xsettingsd.conf" <<'SETTINGS'
Net/ThemeName "Adwaita"
Net/IconThemeName "Adwaita"
Net/EnableEventSounds 1
Net/EnableInputFeedbackSounds 0
Gtk/CursorThemeName "Adwaita"
Gtk/CursorThemeSize 24
Gtk/EnableAnimations 1
Gtk/DecorationLayout "appmenu:close"
Xft/Antialias 1
Xft/Hinting 1
Xft/HintStyle "hintslight"
Xft/RGBA "rgb"
Xft/DPI 98304
SETTINGS
  # GTK takes settings up whenever a settings daemon appears, so it is not waited for.
  xsettingsd -c "$1/xsettingsd.conf" >"$1/xsettingsd.log" 2>&1 &
  desktop_pids+=($!)
  mutter --x11 --replace --sm-disable >"$1/mutter.log" 2>&1 &
  desktop_pids+=($!)
  /usr/lib/notification-daemon/notification-daemon >"$1/notifications.log" 2>&1 &
  desktop_pids+=($!)
  local _
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null |
      grep -q true && return 0
    sleep 0.05
  done
  echo "the window manager or the notification service did not start" >&2
  cat "$1/mutter.log" "$1/notifications.log" >&2
  return 1
}
