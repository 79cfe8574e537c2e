#!/usr/bin/env bash
# A change made in the settings dialog is in the file after "E&xit" (Alt+X), Esc, the close
# box and SIGTERM, and loads again at the next start.
source "$(dirname "$0")/e2e_lib.sh"

create_settings
first=yes
for way in alt+x Escape close-box SIGTERM; do
  path="/music/after $way.mp3"
  start_clock
  key Return  # "Settings" is the default button and has the focus
  dialog=$(wait_window Settings)
  timeout 5 xdotool windowfocus "$dialog"
  sleep 0.7  # keys typed before the dialog has placed its focus would go astray
  if [[ $first == yes ]]; then
    screenshot "$dialog" "$screenshots/settings-dialog.png"
    first=no
  fi
  key Tab Tab ctrl+a  # OK, Cancel, then the sound file
  timeout 5 xdotool type --delay 5 "$path"
  key Return
  window_gone Settings || fail "OK did not close the settings dialog"
  timeout 5 xdotool windowfocus "$window"
  sleep 0.3
  case $way in
    close-box) close_box ;;
    SIGTERM) kill -TERM "$clock" ;;
    *) key "$way" ;;
  esac
  expect_clock_ends_with 0
  [[ $(value_hex sound_file) == $(string_hex "$path") ]] || fail "not saved after $way"
done

start_clock
key alt+x
expect_clock_ends_with 0
[[ $(value_hex sound_file) == $(string_hex "/music/after SIGTERM.mp3") ]] ||
  fail "the saved path did not load at the next start"
echo "settings: saved after Alt+X, Esc, the close box and SIGTERM; loaded at the next start"
