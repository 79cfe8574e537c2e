#!/usr/bin/env bash
# The MSI as a user meets it, in a fresh Wine prefix of its own: a silent install puts the
# program, its Start-menu shortcut and its uninstall entry in place, and the installed program
# starts, makes its alarm's task and is put in the Run list; installing the same version again
# changes nothing and leaves them; a silent uninstall removes the program, the shortcut, the
# alarm's task and the Run value, and leaves the user's settings.
# Usage: installer_test.sh WINE MSI POST_MESSAGE   (inside tests/support/session.sh)
# Conditions to wait for come in single quotes, evaluated at every try.
# shellcheck disable=SC2016
set -euo pipefail
wine=$1 msi=$2 post=$3
wineserver=$(dirname "$wine")/wineserver
settings='HKCU\Software\Quillon\Tockwell'
main='Tockwell v1.08'

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f $msi ]] || fail "no $msi (scripts/package-windows.sh makes it)"

WINEPREFIX=$(mktemp -d /tmp/tockwell-msi.XXXXXX)
export WINEPREFIX
# No Linux menu entries from the shortcut (they would land in the user's own menu).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
program_pid=''
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

"$wineserver" -p
# Plain wineboot: Wine boots a fresh server's prefix itself (wineboot --init) at its first
# process, and a second --init starts a second service manager beside the first, whose service
# starts (the Task Scheduler's too) then time out or find the service database locked.
"$wine" wineboot >/dev/null 2>&1
"$(dirname "$0")/prefix_fonts.sh" "$WINEPREFIX"
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

windows_msi="Z:${msi//\//\\}"
folder="$WINEPREFIX/drive_c/Program Files/Tockwell"
program="$folder/MFCTockwell.exe"
# Windows puts a per-machine package's shortcut in the Start menu of all users; Wine 8 puts it in
# the installing user's.
shortcuts=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tockwell.lnk"
  "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tockwell.lnk")
product_code=$(msiinfo export "$msi" Property | tr -d '\r' | awk '$1 == "ProductCode" { print $2 }')
entry="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
# One value of a registry key, CRLF line ends removed.
value() { { "$wine" reg query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
msiexec() { "$wine" msiexec "$@" >/dev/null 2>&1; }

echo "== a silent install"
msiexec /i "$windows_msi" /qn || fail "msiexec /i ended with status $?"
[[ -f $program ]] || fail "no $program"
cmp -s "$program" "$(dirname "$msi")/package-windows/MFCTockwell.exe" || fail "the installed program is not the packaged one"
shortcut=''
for candidate in "${shortcuts[@]}"; do [[ ! -f $candidate ]] || shortcut=$candidate; done
[[ -n $shortcut ]] || fail "no Start-menu shortcut: $(find "$WINEPREFIX/drive_c" -iname '*.lnk' | head)"
echo "shortcut ${shortcut#"$WINEPREFIX/"}"
grep -qaF 'MFCTockwell.exe' "$shortcut" || fail "the shortcut does not name the program"
declare -A expected=([DisplayName]=Tockwell [DisplayVersion]=1.08 [Publisher]=Quillon)
for name in "${!expected[@]}"; do
  [[ $(value "$entry" "$name") == "${expected[$name]}" ]] ||
    fail "the uninstall entry's $name is '$(value "$entry" "$name")', not ${expected[$name]}"
done
# The list of installed apps takes the icon from the product's registration, where the installer
# keeps its copy of the package's icon.
icon=$({ "$wine" reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null || true; } |
  tr -d '\r' | sed -n 's/^ *ProductIcon *REG_SZ *//p')
[[ $icon == *tockwell.ico ]] || fail "the product's icon is '$icon'"
[[ -f $("$wine" winepath -u "$icon" 2>/dev/null) ]] || fail "no icon file $icon"
echo "uninstall entry $product_code: Tockwell 1.08 by Quillon, icon $icon"

echo "== the installed program starts, makes its alarm's task and is put in the Run list"
# The alarm on every day, at the default 07:00: the clock asks the Task Scheduler for its task.
for day in alarm_on Mo Tu We Th Fr Sa Su; do
  "$wine" reg add "$settings" /v "$day" /t REG_DWORD /d 1 /f >/dev/null 2>&1
done
"$wine" "C:\\Program Files\\Tockwell\\MFCTockwell.exe" >/dev/null 2>&1 &
program_pid=$!
"$wine" "$post" "$main" 0 >/dev/null 2>&1 || fail "the installed program showed no window"
"$wine" "$post" "$main" 0x0112 0x30 >/dev/null 2>&1  # the window menu's "&Start at log-in"
run_value() { value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tockwell; }
for _ in $(seq 100); do [[ -z $(run_value) ]] || break; sleep 0.1; done
[[ $(run_value) == '"C:\Program Files\Tockwell\MFCTockwell.exe"' ]] || fail "the Run value is '$(run_value)'"
# The clock asks from a thread of its own, and a fresh prefix's Task Scheduler takes seconds to
# start; a clock closed before it answers says that the alarm is not held, as it is not.
tasks=$WINEPREFIX/drive_c/windows/system32/tasks
alarm_task() { compgen -G "$tasks/Tockwell alarm (*)" || true; }
for _ in $(seq 200); do [[ -z $(alarm_task) ]] || break; sleep 0.1; done
[[ -n $(alarm_task) ]] || fail "no alarm's task in $tasks: $(ls "$tasks")"
"$wine" "$post" "$main" 0x0010 >/dev/null 2>&1  # WM_CLOSE
wait "$program_pid" || fail "the installed program ended with status $?"
program_pid=
"$wine" reg query "$settings" /v sound_file >/dev/null 2>&1 || fail "the program wrote no settings"
echo "the task \"$(basename "$(alarm_task)")\" and the Run value $(run_value)"

echo "== the same version again"
before=$(stat -c %Y "$program")
entries() { "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
  tr -d '\r' | grep -c 'DisplayName *REG_SZ *Tockwell$' || true; }
msiexec /i "$windows_msi" /qn || fail "a second msiexec /i ended with status $?"
[[ $(stat -c %Y "$program") == "$before" ]] || fail "the second install wrote the program again"
[[ $(entries) -eq 1 ]] || fail "$(entries) uninstall entries named Tockwell after the second install"
[[ -n $(alarm_task) ]] || fail "the second install removed the alarm's task"
[[ -n $(run_value) ]] || fail "the second install removed the Run value"

echo "== a silent uninstall"
msiexec /x "$windows_msi" /qn || fail "msiexec /x ended with status $?"
[[ ! -e $program ]] || fail "the program is still there"
[[ ! -e $shortcut ]] || fail "the shortcut is still there"
[[ ! -e $folder ]] || fail "the program's folder is still there"
"$wine" reg query "$entry" >/dev/null 2>&1 && fail "the uninstall entry is still there"
"$wine" reg query "$settings" >/dev/null 2>&1 || fail "the uninstall removed the user's settings"
[[ -z $(alarm_task) ]] || fail "the alarm's task is still there: $(alarm_task)"
[[ -z $(run_value) ]] || fail "the Run value is still there: $(run_value)"
echo "installed, started, kept and removed with its task and its Run value; the settings stay"
