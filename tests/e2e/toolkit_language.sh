#!/usr/bin/env bash
# The clock takes the user's locale as GTK programs do, so that the toolkit's own parts follow
# the language: under LANGUAGE=de LANG=de_DE.UTF-8 the file picker's places are GTK's German
# ones. The clock's own texts and formats stay as they are: in Italian, which GTK speaks and the
# clock does not, the settings' buttons keep the clock's English, not GTK's "Annulla"; under
# en_US.UTF-8, whose times are on the 12-hour clock, the time display and the settings' time
# picker keep the 24-hour HH:MM:SS. Run under tests/support/with_locales.sh de_DE.UTF-8
# it_IT.UTF-8 en_US.UTF-8, so the machine need not have them.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }
[[ -n ${LOCPATH:-} ]] || { echo "No locales: run under tests/support/with_locales.sh"; exit 77; }
unset NO_AT_BRIDGE LC_ALL LC_MESSAGES LC_TIME LC_NUMERIC LC_CTYPE

tree() { timeout 20 "$atspi_tool" "$clock" || fail "no accessibility tree"; }
# Waits up to 10 s for a line of the tree to match the pattern.
expect_in_tree() {  # pattern what
  for _ in $(seq 20); do
    grep -qE "$1" <<<"$(timeout 20 "$atspi_tool" "$clock" 2>/dev/null)" && return 0
    sleep 0.5
  done
  echo "--- the tree:" >&2
  tree >&2
  fail "$2"
}
# A text of a catalog in a language, as Python's own reader of catalogs gives it, without the
# access key's "&".
translated() {  # domain folder language english
  python3 - "$@" <<'PYTHON'
import gettext, re, sys
domain, folder, language, english = sys.argv[1:]
text = gettext.translation(domain, folder, [language]).gettext(english)
print(re.sub(r"&(&?)", r"\1", text))
PYTHON
}
clock_text() { translated tockwell "$(dirname "$program")/../share/locale" de "$1"; }
gtk_text() { translated gtk30 /usr/share/locale de "$1"; }

create_settings
set_dword alarm_hour 19
set_dword alarm_min 30

LANGUAGE=de LANG=de_DE.UTF-8 start_clock
expect_in_tree '^label\|[0-9]{2}:[0-9]{2}:[0-9]{2}\|' "the time display is not HH:MM:SS in German"
key Return
settings_title=$(clock_text "Settings")
settings=$(wait_window "$settings_title")
timeout 20 "$atspi_tool" "$clock" press "$(clock_text "Open sound file ...")" ||
  fail "no button to open the file picker"
picker=$(wait_window "$(clock_text "Open sound file")")
for place in "Recent" "Home" "Other Locations"; do
  german=$(gtk_text "$place")
  [[ $german != "$place" ]] || fail "GTK's catalog has no German for \"$place\""
  expect_in_tree "\|$german\|" "the file picker does not show GTK's \"$german\" for \"$place\""
done
screenshot "$picker" "$screenshots/file-picker-de.png"
timeout 5 xdotool windowfocus "$picker"
key Escape
window_gone "$(clock_text "Open sound file")" || fail "the file picker did not close"
timeout 5 xdotool windowfocus "$settings"
key Escape
window_gone "$settings_title" || fail "the settings did not close"
timeout 5 xdotool windowfocus "$window"
key Escape
expect_clock_ends_with 0

LANGUAGE=it LANG=it_IT.UTF-8 start_clock
key Return
wait_window "Settings" >/dev/null
[[ $(translated gtk30 /usr/share/locale it "_Cancel") != _Cancel ]] || fail "GTK's catalog has no Italian for Cancel"
for button in OK Cancel; do
  expect_in_tree "^push button\|$button\|" "the settings' $button button does not read \"$button\" in Italian"
done
key Escape
window_gone "Settings" || fail "the settings did not close"
timeout 5 xdotool windowfocus "$window"
key Escape
expect_clock_ends_with 0

LANG=en_US.UTF-8 start_clock "2026-12-14 19:45:10"
expect_in_tree '^label\|19:45:[0-9]{2}\|' "the time display under en_US.UTF-8 is not HH:MM:SS"
key Return
wait_window "Settings" >/dev/null
shown=$(timeout 20 "$atspi_tool" "$clock" text "Alarm time") || fail "no time picker"
[[ $shown == 19:30:00 ]] || fail "the time picker under en_US.UTF-8 shows \"$shown\", not 19:30:00"
key Escape
window_gone "Settings" || fail "the settings did not close"
timeout 5 xdotool windowfocus "$window"
key Escape
expect_clock_ends_with 0
echo "toolkit language: GTK's German places in the file picker; the clock's own button texts in Italian; HH:MM:SS and the 24-hour time picker under en_US"
