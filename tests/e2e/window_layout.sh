#!/usr/bin/env bash
# Every window whole on every desktop: the main window, the settings dialog, its error box, the
# about box and the alarm options (but on weston), measured through the accessibility bus on X11
# and on Wayland under GNOME's compositor and weston, each at scales 1 and 2, and in German and
# Czech on X11 and under GNOME's compositor, in French and Spanish on X11 (LANGUAGE=...). In
# each, every control lies inside its window's client area with no empty band below or beside
# it, the controls stand where they stand on X11 at scale 1 in the same language (relative to the
# client area: the desktops' fonts differ), every text the catalogs translate is shown
# translated, and the toolkit reports no failed check. The main window is fixed in size.
# Screenshots of each go to the screenshot folder, and the settings dialog of each language on
# X11 to settings-LANG.png.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }
unset NO_AT_BRIDGE
here=$(cd "$(dirname "$0")" && pwd)

# One round: the windows of one desktop, written as JSON to $TOCKWELL_LAYOUT_OUT.
if [[ -n ${TOCKWELL_LAYOUT_OUT:-} ]]; then
  round=$TOCKWELL_LAYOUT_ROUND
  # A text as the round's language shows it to a screen reader: translated by the build's own
  # catalogs (read here by Python's reader, not the program's), without its access key's "&".
  shown() {  # english
    python3 - "$1" "$(dirname "$program")/../share/locale" "${LANGUAGE:-en}" <<'EOF'
import gettext, re, sys
text = gettext.translation("tockwell", sys.argv[2], [sys.argv[3]], fallback=True).gettext(sys.argv[1])
print(re.sub(r"&(&?)", r"\1", text))
EOF
  }
  measure() {  # title
    local shot
    shot="$screenshots/layout-$round-$(tr ' ' '-' <<<"${1,,}").png"
    sleep 0.5  # the first frame drawn
    screenshot "$(wait_window "$1")" "$shot"
    printf '"%s": ' "$1" >>"$TOCKWELL_LAYOUT_OUT"
    timeout 20 "$atspi_tool" "$clock" layout "$1" >>"$TOCKWELL_LAYOUT_OUT" || fail "no layout of \"$1\""
    printf ',\n' >>"$TOCKWELL_LAYOUT_OUT"
  }
  # Where a window closes, weston hands the keyboard to no other: the buttons are pressed through
  # the accessibility bus there, and keys go only to a window that has just come up.
  press() { timeout 20 "$atspi_tool" "$clock" press "$1" || fail "no button \"$1\""; }
  mkdir -p "$(dirname "$db")"
  cp "$TOCKWELL_LAYOUT_SETTINGS" "$db"
  printf '{\n' >"$TOCKWELL_LAYOUT_OUT"
  start_clock
  measure "Tockwell v1.08"
  about_title=$(shown "About MFCTockwell")
  settings_title=$(shown "Settings")
  if on_wayland; then
    # A fixed size for the compositor: the window's smallest and largest sizes are one. (On X11
    # the first-start scenario reads the same from the window manager's hints.)
    limits=$(grep -aoE 'xdg_toplevel@[0-9]+\.set_m(in|ax)_size\([0-9]+, [0-9]+\)' "$work/clock.log" |
      tail -n 2 | sed -E 's/.*size//' | sort -u)
    [[ $(wc -l <<<"$limits") -eq 1 && $limits != "(0, 0)" ]] ||
      fail "the main window is not of fixed size: $limits"
  fi
  open_context_menu
  about_entry=$(shown "&About MFCTockwell...")
  grep -qF "menu item|$about_entry|" <<<"$(timeout 10 "$atspi_tool" "$clock" | grep selected)" ||
    { timeout 5 xdotool keyup shift; fail "the context menu came up without \"$about_entry\" first"; }
  timeout 5 xdotool keyup shift
  key Return
  wait_window "$about_title" >/dev/null
  measure "$about_title"
  key Return
  window_gone "$about_title" || fail "the about box did not close"
  press "$settings_title"
  wait_window "$settings_title" >/dev/null
  measure "$settings_title"
  [[ -n ${TOCKWELL_LAYOUT_SETTINGS_SHOT:-} ]] &&
    cp "$screenshots/layout-$round-$(tr ' ' '-' <<<"${settings_title,,}").png" \
      "$screenshots/$TOCKWELL_LAYOUT_SETTINGS_SHOT"
  key Return  # OK, with the alarm on and no sound file
  wait_window MFCTockwell >/dev/null
  measure MFCTockwell
  key Return
  window_gone MFCTockwell || fail "the error box did not close"
  press "$(shown Cancel)"
  window_gone "$settings_title" || fail "Cancel did not close the settings"
  # The options from the keyboard's menu, but not on weston, which gives the keyboard back to no
  # window once a dialog has closed.
  if [[ ${TOCKWELL_COMPOSITOR:-} != weston ]]; then
    options_title=$(shown "Alarm options")
    context_menu_entry "$(access_key "$(translated "${LANGUAGE:-en}" "Alarm &options...")")"
    wait_window "$options_title" >/dev/null
    measure "$options_title"
    press "$(shown Cancel)"
    window_gone "$options_title" || fail "Cancel did not close the options"
  fi
  press "$(shown "E&xit")"
  expect_clock_ends_with 0
  printf '"stderr": %s\n}\n' "$(grep -v '^\[' "$work/clock.log" |
    python3 -c 'import json, sys; print(json.dumps(sys.stdin.read()))')" >>"$TOCKWELL_LAYOUT_OUT"
  exit 0
fi

# The settings every round starts from: the alarm on and no sound file, so that OK in the
# settings gives the error box.
create_settings
set_dword alarm_on 1
tick_a_later_day
set_string sound_file ""
rounds=$work/rounds
mkdir -p "$rounds"
run_round() {  # name, then the command prefix that puts the round on its desktop
  local name=$1
  shift
  TOCKWELL_LAYOUT_ROUND=$name TOCKWELL_LAYOUT_OUT=$rounds/$name.json TOCKWELL_LAYOUT_SETTINGS=$db \
    "$@" bash "$0" "$program" "$close_request" "$screenshots" ||
    fail "the round on $name did not finish"
}
wayland=$here/../support/wayland.sh
# TOCKWELL_LAYOUT_BRIEF (the sanitized build's) keeps one desktop of each kind at scale 1.
run_round x11 env TOCKWELL_LAYOUT_SETTINGS_SHOT=settings-en.png
[[ -n ${TOCKWELL_LAYOUT_BRIEF:-} ]] || run_round x11-scale2 env GDK_SCALE=2
run_round mutter "$wayland" mutter
if [[ -z ${TOCKWELL_LAYOUT_BRIEF:-} ]]; then
  run_round mutter-scale2 "$wayland" mutter --scale 2
  run_round weston "$wayland" weston
  run_round weston-scale2 "$wayland" weston --scale 2
fi
# The languages: German, the longest, and Czech on both desktops; French and Spanish on X11. A
# round of a language is named LANG-DESKTOP.
run_round de-x11 env LANGUAGE=de TOCKWELL_LAYOUT_SETTINGS_SHOT=settings-de.png
[[ -n ${TOCKWELL_LAYOUT_BRIEF:-} ]] || run_round de-mutter env LANGUAGE=de "$wayland" mutter
[[ -n ${TOCKWELL_LAYOUT_BRIEF:-} ]] ||
  run_round cs-x11 env LANGUAGE=cs TOCKWELL_LAYOUT_SETTINGS_SHOT=settings-cs.png
run_round cs-mutter env LANGUAGE=cs "$wayland" mutter
if [[ -z ${TOCKWELL_LAYOUT_BRIEF:-} ]]; then
  run_round fr-x11 env LANGUAGE=fr TOCKWELL_LAYOUT_SETTINGS_SHOT=settings-fr.png
  run_round es-x11 env LANGUAGE=es TOCKWELL_LAYOUT_SETTINGS_SHOT=settings-es.png
fi
python3 "$here/window_layout.py" "$rounds" x11 "$(dirname "$program")/../share/locale" ||
  fail "a window is not whole, or not translated"
