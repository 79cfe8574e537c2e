#!/usr/bin/env bash
# An alarm whose sound file is missing rings the built-in tone at its second and shows the error
# box over it; the display keeps changing behind the box, the tone rings on after the box is
# closed until "Stop sound", and a termination while the box is open still saves.
source "$(dirname "$0")/e2e_lib.sh"

create_settings
set_dword alarm_on 1
set_dword alarm_hour 7
set_dword alarm_min 59
set_dword alarm_sec 59
for day in Mo Tu We Th Fr Sa Su; do set_dword "$day" 1; done
set_string sound_file "$work/moved away.mp3"
# A value missing from the file comes back only if the settings are saved.
sqlite3 "$db" "DELETE FROM registry_value WHERE name = 'talk'"

# The pitch between two marks, in Hz: the left channel's upward zero crossings in the 10 ms
# windows that hold sound (1764 bytes each), over the time those windows last. The tone has gaps,
# which a pitch over the whole stretch would count as silence.
pitch_between() {
  tail -c "+$(($1 + 1))" "$recording" | head -c "$(($2 - $1))" | od -An -v -t d2 -w1764 | awk '
    {
      loud = 0
      for (i = 1; i <= NF; i++) if ($i > 100 || $i < -100) { loud = 1; break }
      if (!loud) next
      windows++
      for (i = 3; i <= NF; i += 2) if ($(i - 2) < 0 && $i >= 0) crossings++
    }
    END { printf "%d\n", windows ? crossings / (windows / 100) : 0 }'
}

start_recording
launched=$(mark)
start_clock "2026-12-14 07:59:55"
box=$(wait_window MFCTockwell)
opened=$(seconds_since_start)
at_least "$opened" 3.5 || fail "the box came $opened s after the start, before the alarm second"
sleep 1.5
ringing=$(mark)
# The tone's two pitches are 800 and 1000 Hz, at half of full scale.
heard_from=$(later_mark "$launched" 4)
loudest=$(loudest_between "$heard_from" "$ringing")
pitch=$(pitch_between "$heard_from" "$ringing")
at_least "$loudest" 0.4 || fail "no tone with the box (loudest sample $loudest)"
at_least "$pitch" 700 && at_least 1100 "$pitch" || fail "what rang was not the tone ($pitch Hz)"
echo "heard with the box: loudest sample $loudest, about $pitch Hz"
screenshot "$box" "$screenshots/sound-error-box.png"
# The box comes up over the display; with no window manager it can simply be moved aside.
timeout 5 xdotool windowmove "$box" 700 500
sleep 0.3
screenshot "$window" "$work/behind-1.png"
sleep 1.5
screenshot "$window" "$work/behind-2.png"
[[ $(pixels_of "$work/behind-1.png") != $(pixels_of "$work/behind-2.png") ]] ||
  fail "the display stood still behind the box"

timeout 5 xdotool windowfocus "$box"
key Return
window_gone MFCTockwell || fail "the box did not close"
closed=$(mark)
sleep 1.6
! is_silent "$closed" || fail "the tone stopped when the box was closed"
timeout 5 xdotool windowfocus "$window"
key space  # the ringing alarm has put the focus on "Stop sound"
sleep 0.3
stopped=$(mark)
sleep 2
stop_recording
is_silent "$(later_mark "$stopped" 0.5)" || fail "\"Stop sound\" did not silence the tone"
key alt+x
expect_clock_ends_with 0

start_clock "2026-12-14 07:59:55"
wait_window MFCTockwell >/dev/null
kill -TERM "$clock"
expect_clock_ends_with 0
[[ $(value_hex talk) == 00000000 ]] || fail "the settings were not saved on SIGTERM"
echo "sound error: the tone and the box at the alarm second, the clock running behind the box," \
  "the tone on until \"Stop sound\", SIGTERM with the box open saved and ended with 0"
