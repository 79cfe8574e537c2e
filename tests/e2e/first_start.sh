#!/usr/bin/env bash
# A first start creates the fourteen defaults before the window shows a time; the window has its
# icon and a fixed size, and bears the application id by which the desktop finds its menu entry
# and icon (X11's class, Wayland's app_id); "E&xit" ends the program with status 0. What the
# command line may say is e2e.command_line's.
source "$(dirname "$0")/e2e_lib.sh"

start_clock
[[ -f $db ]] || fail "the settings file is not there when the window is"

expected="alarm_hour=4:07000000
alarm_min=4:00000000
alarm_on=4:00000000
alarm_sec=4:00000000
Fr=4:00000000
Mo=4:00000000
Sa=4:00000000
sound_file=1:$(string_hex rock_classic.mp3)
Su=4:00000000
suptalk=4:00000000
talk=4:00000000
Th=4:00000000
Tu=4:00000000
We=4:00000000"
stored() {
  sqlite3 "$db" "SELECT name || '=' || type || ':' || hex(data) FROM registry_value
                 WHERE key = 'Software\\Quillon\\Tockwell' ORDER BY name COLLATE NOCASE"
}
[[ $(stored) == "$expected" ]] || fail "defaults: $(stored)"

id=org.quillon.Tockwell
if on_wayland; then
  # Wayland gives a window no icon of its own: the desktop shows the menu entry's.
  grep -qE "xdg_toplevel@[0-9]+\.set_app_id\(\"$id\"\)" "$work/clock.log" ||
    fail "the window's app_id is not $id: $(grep -o 'set_app_id([^)]*)' "$work/clock.log")"
else
  class=$(timeout 5 xprop -id "$window" WM_CLASS)
  [[ $class == "WM_CLASS(STRING) = \"$id\", \"$id\"" ]] || fail "the window's class is not $id: $class"

  # The icon comes from inside the program, so even a build that was never installed has it.
  icons=$(timeout 5 xprop -id "$window" _NET_WM_ICON | grep -o "Icon ([0-9]* x [0-9]*)" | sort -u)
  for size in 16 24 32 48 64 128; do
    grep -q "Icon ($size x $size)" <<<"$icons" || fail "no $size-pixel window icon: $icons"
  done

  # A fixed size for the window manager: the smallest and largest sizes it may give are the size.
  hints=$(timeout 5 xprop -id "$window" WM_NORMAL_HINTS)
  size=$(timeout 5 xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w " by " h}')
  for limit in minimum maximum; do
    grep -q "program specified $limit size: $size\$" <<<"$hints" ||
      fail "the window ($size) is not of fixed size: $hints"
  done

  sleep 1
  screenshot "$window" "$screenshots/main-window.png"
fi
key alt+x
expect_clock_ends_with 0
[[ $(stored) == "$expected" ]] || fail "after E&xit: $(stored)"
echo "first start: defaults created, window shown, E&xit ends with 0"
