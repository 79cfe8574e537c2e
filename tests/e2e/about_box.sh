#!/usr/bin/env bash
# The about entry is in the window's context menu, reached by a right click, Shift+F10 and the
# Menu key; opened from the keyboard the menu has its entry selected, so Enter alone opens the
# box; the box shows and closes with Enter.
source "$(dirname "$0")/e2e_lib.sh"

start_clock
first=yes
for way in right-click shift+F10 Menu; do
  if [[ $way == right-click ]]; then
    timeout 5 xdotool mousemove --window "$window" 20 20 click 3
    sleep 0.5
    key Down Return
  else
    key "$way"
    sleep 0.5
    key Return
  fi
  about=$(wait_window "About MFCTockwell")
  if [[ $first == yes ]]; then
    sleep 0.5
    screenshot "$about" "$screenshots/about-box.png"
    first=no
  fi
  timeout 5 xdotool windowfocus "$about"
  sleep 0.3
  key Return
  window_gone "About MFCTockwell" || fail "Enter did not close the about box ($way)"
  timeout 5 xdotool windowfocus "$window"
  sleep 0.3
done
key alt+x
expect_clock_ends_with 0
echo "about: opened from the context menu by right click, and by Shift+F10 and Menu with Enter alone"
