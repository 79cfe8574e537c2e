#!/usr/bin/env bash
# What a screen reader finds, read through the accessibility bus: the time display has a name
# and a role a reader reads, and labels nothing; the settings' sound-file field and time picker
# have names; the box that asks for a sound file is an alert whose message labels nothing; the
# file picker has a title; the context menu opened from the keyboard has its entry selected; the
# options' fields are named and labelled by their labels; and at GDK_SCALE=2 the about box shows
# the icon from its own double-size image, not blown up.
source "$(dirname "$0")/e2e_lib.sh"
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "No session bus: run under tests/support/session.sh"; exit 77; }
# GTK reaches the accessibility bus through the session bus only with its bridge on.
unset NO_AT_BRIDGE
tree_tool=$(dirname "$0")/../support/atspi_tree.py

tree() { timeout 20 "$tree_tool" "$clock" "$@" || fail "no accessibility tree"; }
# Waits up to 10 s for a line of the tree to match the pattern; prints the line.
expect_in_tree() {  # pattern what
  local line
  for _ in $(seq 20); do
    line=$(timeout 20 "$tree_tool" "$clock" 2>/dev/null | grep -E -m 1 "$1" || true)
    [[ -n $line ]] && { echo "$line"; return 0; }
    sleep 0.5
  done
  echo "--- the tree:" >&2
  tree >&2
  fail "$2"
}
# No text in this program labels another control.
expect_no_label_for() {  # what
  local found
  found=$(tree | grep -E "label-for>" || true)
  [[ -z $found ]] || fail "$1: a text labels a control: $found"
}

create_settings
set_dword alarm_on 1
tick_a_later_day
set_string sound_file ""

start_clock
expect_in_tree '^label\|[0-9]{2}:[0-9]{2}:[0-9]{2}\|' "the time display has no name or is not a label" \
  >/dev/null
expect_no_label_for "main window"

key Shift+F10
expect_in_tree '^menu item\|About MFCTockwell\.\.\.\|.*\|selected\|' \
  "the context menu opened from the keyboard has no entry selected" >/dev/null
key Escape
sleep 0.3

key Return
wait_window "Settings" >/dev/null
expect_in_tree '^text\|Sound file\|' "the sound-file field has no name" >/dev/null
expect_in_tree '^text\|Alarm time\|' "the time picker has no name" >/dev/null
expect_no_label_for "settings"

key Return  # OK, with the alarm on and no sound file
expect_in_tree '^alert\|MFCTockwell\|' "the error box is not an alert" >/dev/null
expect_in_tree '^label\|Please use some sound file\.\|\|' "the error box's message" >/dev/null
expect_no_label_for "error box"
key Return
window_gone MFCTockwell || fail "the error box did not close"

tree press "Open sound file ..."
picker=$(wait_window "Open sound file")
timeout 5 xdotool windowfocus "$picker"
sleep 0.3
key Escape
window_gone "Open sound file" || fail "the file picker did not close"
settings=$(wait_window "Settings")
timeout 5 xdotool windowfocus "$settings"
key Escape
window_gone "Settings" || fail "the settings did not close"

# Each field of the options named by its label's words and labelled by the label itself; the
# check boxes by their own texts.
context_menu_entry o
options=$(wait_window "Alarm options")
expect_in_tree '^spin button\|Snooze length\|labelled by>Snooze length:\|' \
  "the snooze length is not named by its label" >/dev/null
expect_in_tree '^combo box\|Grow gently\|labelled by>Grow gently:\|' \
  "the growth is not named by its label" >/dev/null
expect_in_tree '^combo box\|Ring for\|labelled by>Ring for:\|' \
  "the ring's length is not named by its label" >/dev/null
expect_in_tree '^slider\|Alarm volume\|labelled by>Alarm volume:\|' \
  "the volume is not named by its label" >/dev/null
expect_in_tree '^check box\|Heard when the sound is muted\|\|checked\|' \
  "the check box for a muted sound is not named or not ticked" >/dev/null
expect_in_tree '^check box\|Ring once\|' "the check box for one ring is not named" >/dev/null
timeout 5 xdotool windowfocus "$options"
key Escape
window_gone "Alarm options" || fail "the options did not close"
timeout 5 xdotool windowfocus "$window"
key alt+x
expect_clock_ends_with 0

# At twice the scale the icon's 32 logical pixels are 64 on the screen.
GDK_SCALE=2 start_clock
key Shift+F10
sleep 0.5
key Return
about=$(wait_window "About MFCTockwell")
sleep 0.5
about_line=$(expect_in_tree '^frame\|About MFCTockwell\|' "no about box")
icon_line=$(expect_in_tree '^icon\|' "the about box has no icon")
IFS=, read -r frame_x frame_y _ _ <<<"${about_line##*|}"
IFS=, read -r icon_x icon_y icon_width _ <<<"${icon_line##*|}"
[[ $icon_width -eq 32 ]] || fail "the about box's icon is $icon_width logical pixels wide, not 32"
shot=$work/about-scale2.png
screenshot "$about" "$shot"
cp "$shot" "$screenshots/about-box-scale2.png"
background=$(convert "$shot" -format '%[pixel:p{2,2}]' info:)
convert "$shot" -crop "64x64+$(((icon_x - frame_x) * 2))+$(((icon_y - frame_y) * 2))" +repage \
  "$work/shown.png"
convert -size 64x64 "xc:$background" "$(dirname "$0")/../../res/icons/tockwell-64.png" \
  -composite "$work/sharp.png"
# compare answers 1 when the pictures differ at all.
difference=$({ compare -metric RMSE "$work/shown.png" "$work/sharp.png" null: 2>&1 || true; } |
  sed 's/.*(\(.*\))/\1/')
# Identical up to rounding; the 32-pixel image doubled differs by about 0.085.
at_least 0.01 "$difference" || fail "the about box's icon at scale 2 is not the 64-pixel image (RMSE $difference)"
timeout 5 xdotool windowfocus "$about"
key Return
window_gone "About MFCTockwell" || fail "the about box did not close"
timeout 5 xdotool windowfocus "$window"
key alt+x
expect_clock_ends_with 0
echo "accessibility: named time display, named fields, alert boxes, no false labels, titled file picker, selected menu entry, sharp icon at scale 2"
