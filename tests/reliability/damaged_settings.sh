#!/usr/bin/env bash
# A damaged settings file never stops the clock: it starts, shows its window, closes with
# status 0, and where the file was not a readable database it is kept beside as
# registry.db.damaged (or .damaged.2 beside an older copy, which stays), with one line on standard
# error and a box that the user closes, and a new file takes the settings at the next close.
#   reliability_script PROGRAM CLOSE_REQUEST_HELPER SCREENSHOT_FOLDER
source "$(dirname "$0")/../e2e/e2e_lib.sh"

create_settings
good=$work/good.db
cp "$db" "$good"
size=$(stat -c %s "$good")
older=$db.damaged
real_program=$program

damage() {  # name: puts that damage in place of the settings file
  rm -rf "$db" "$db".damaged*
  aside=$db.damaged
  case $1 in
    "not a database")
      printf 'not a settings file\n' >"$db"
      printf 'an older damaged file\n' >"$older"
      aside=$db.damaged.2
      ;;
    "truncated inside a page") head -c $((size - 2000)) "$good" >"$db" ;;
    "truncated to its header") head -c 100 "$good" >"$db" ;;
    "tables missing") sqlite3 "$db" "CREATE TABLE unrelated (x)" ;;
    "an endless view")
      # Read through, it would hold the clock at its start for ever.
      cp "$good" "$db"
      sqlite3 "$db" "DROP TABLE registry_value; CREATE VIEW registry_value AS
        WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n)
        SELECT 'Software\Quillon\Tockwell' AS key, 'talk' AS name, 4 AS type,
               x'01000000' AS data FROM n WHERE x < 0"
      ;;
    "read-only")
      # An alarm that fails to sound shows that the clock loaded what it could not save.
      cp "$good" "$db"
      set_dword alarm_on 1
      set_dword Mo 1
      set_dword alarm_hour 7
      set_dword alarm_min 30
      set_dword alarm_sec 1
      set_string sound_file "$work/missing.mp3"
      chmod 0400 "$db"
      ;;
    "a folder") mkdir "$db" ;;
  esac
}

record() {
  sqlite3 "$db" "SELECT name || '=' || hex(data) FROM registry_value
                 WHERE key = 'Software\Quillon\Tockwell' ORDER BY name"
}
# Where the damaged file was kept, while the user has not seen the box that says so.
unseen_damage() {
  sqlite3 "$db" "SELECT hex(data) FROM registry_value
                 WHERE key = 'Software\Quillon\Tockwell\State' AND name = 'damaged_settings_kept_as'"
}

# Root writes through any file mode unless it gives up the capability to.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    program=setpriv
    extra_arguments=(--bounding-set=-dac_override,-dac_read_search -- "$real_program")
  fi
}

#       damage                    set aside   saved at close
cases=("not a database            yes         yes"
       "truncated inside a page   yes         yes"
       "truncated to its header   yes         yes"
       "tables missing            no          yes"
       "an endless view           yes         yes"
       "read-only                 no          no"
       "a folder                  no          no")
for row in "${cases[@]}"; do
  name=$(sed -E 's/ {2,}.*//' <<<"$row")
  read -r set_aside saved <<<"$(sed -E 's/^.* {2,}(yes|no) +(yes|no)$/\1 \2/' <<<"$row")"
  damage "$name"
  before=$(md5sum <"$db" 2>/dev/null || echo folder)
  program=$real_program
  extra_arguments=()
  [[ $name == read-only ]] && as_owner
  : >"$work/clock.log"

  if [[ $name == read-only ]]; then
    start_clock "2026-12-14 07:29:50"  # a Monday, with time for a slow start before the alarm
    wait_window MFCTockwell >/dev/null
  else
    start_clock
    # A file that cannot be read at all is reported at the start, and the clock goes on; so is
    # one set aside, whose box the user closes.
    if [[ $name == "a folder" || $set_aside == yes ]]; then
      box=$(wait_window MFCTockwell "$clock")
    fi
    if [[ $set_aside == yes ]]; then
      [[ $(unseen_damage) == "$(string_hex "$aside")" ]] || fail "$name: the damage is not recorded as unseen"
      timeout 5 xdotool windowfocus "$box"
      key Return
      window_gone MFCTockwell || fail "$name: the box did not close"
      for _ in $(seq 20); do
        [[ $(unseen_damage) == 0000 ]] && break
        sleep 0.1
      done
      [[ $(unseen_damage) == 0000 ]] || fail "$name: the damage is still unseen after its box"
      timeout 5 xdotool windowfocus "$window"
    fi
    sleep 1
    kill -0 "$clock" 2>/dev/null || fail "$name: the clock did not keep running"
  fi
  behind=folder
  if [[ -f $db ]]; then
    # Changed behind the running clock's back: only a save at the close puts it back.
    [[ $(value_hex talk) == 00000000 ]] || fail "$name: the file does not hold what was loaded"
    chmod u+w "$db"
    set_dword talk 1
    [[ $name == read-only ]] && chmod 0400 "$db"
    behind=$(md5sum <"$db")
  fi
  if [[ $name == read-only || $name == "a folder" ]]; then
    kill -TERM "$clock"  # also answers the box
    # A termination ends the session's clock: the save that fails is told without a box. One
    # that a late box still holds up gets a second request.
    if [[ $name == read-only ]]; then
      for _ in $(seq 100); do
        kill -0 "$clock" 2>/dev/null || break
        if timeout 5 xdotool search --onlyvisible --all --pid "$clock" --name "^MFCTockwell$" \
          >/dev/null 2>&1; then
          kill -TERM "$clock"
          break
        fi
        sleep 0.1
      done
    fi
  else
    key alt+x
  fi
  expect_clock_ends_with 0

  notes=$(grep -c "registry.db.damaged" "$work/clock.log" || true)
  if [[ $set_aside == yes ]]; then
    [[ -f $aside && $(md5sum <"$aside") == "$before" ]] || fail "$name: not kept as $(basename "$aside")"
    [[ $notes -eq 1 ]] || fail "$name: $notes lines about the damaged file, not one"
    if [[ $aside != "$older" ]]; then
      [[ $(<"$older") == "an older damaged file" ]] || fail "$name: the older copy was replaced"
    fi
  else
    [[ ! -e $aside ]] || fail "$name: set aside although readable"
    [[ $notes -eq 0 ]] || fail "$name: reported as damaged"
  fi
  if [[ $saved == yes ]]; then
    [[ $(sqlite3 "$db" "PRAGMA integrity_check") == ok ]] || fail "$name: the new file is damaged"
    [[ $(record | wc -l) -eq 14 ]] || fail "$name: $(record | wc -l) values, not 14"
    [[ $(value_hex talk) == 00000000 ]] || fail "$name: the settings were not saved at the close"
  else
    [[ $(md5sum <"$db" 2>/dev/null || echo folder) == "$behind" ]] || fail "$name: the file changed"
  fi
  echo "$name: ran and closed with 0; set aside: $set_aside; saved at the close: $saved"
done
