#!/usr/bin/env bash
# MFCTockwell.exe as a user of each display language meets it under Wine: started with the
# language (LC_ALL for Wine's process), it keeps its caption "Tockwell v1.08", and its settings
# dialog, its alarm options and about box come up under their captions in that language, the
# about box with its version line in it, each caption as Python's own reader of the build's
# catalogs translates it. The settings dialog and the options of each language are left as
# settings-LANG.png and options-LANG.png, the German ones at 144 DPI too
# (settings-de-144dpi.png, options-de-144dpi.png).
# Usage: languages_e2e.sh WINE PROGRAM POST_MESSAGE WINDOW_TEXT AS_USER LOCALE_DIR SCREENSHOT_DIR
#        LANGUAGE=LOCALE...   (inside tests/support/session.sh, with WINEPREFIX set)
set -euo pipefail
wine=$1 program=$2 post=$3 text=$4 as_user=$5 locales=$6 shots=$7
shift 7
: "${WINEPREFIX:?run by scripts/test-windows.sh}"
main='Tockwell v1.08'
mkdir -p "$shots"

# shellcheck source=wine_e2e_lib.sh
source "$(dirname "$0")/wine_e2e_lib.sh"
# The build's catalog's text for an English one, read without the program's own reader.
translated() {  # language english
  python3 - "$locales" "$1" "$2" <<'EOF'
import gettext, sys
folder, language, english = sys.argv[1:]
print(english if language == "en" else
      gettext.translation("tockwell", folder, [language]).gettext(english))
EOF
}

cleanup() { [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true; }
trap cleanup EXIT

run_in() {  # language locale dpi screenshot
  local language=$1 locale=$2 dpi=$3 name=$4 settings options about version
  settings=$(translated "$language" "Settings")
  options=$(translated "$language" "Alarm options")
  about=$(translated "$language" "About MFCTockwell")
  version=$(translated "$language" "Tockwell, Version %s")
  version=${version/\%s/1.08}
  echo "== $locale at $dpi DPI: \"$settings\", \"$about\", \"$version\""
  bash "$as_user" "$locale" "$dpi" "$wine" "$program" >/dev/null 2>&1 &
  program_pid=$!
  post "$main" 0 || fail "$locale: no window \"$main\""
  post "$main" 0x0111 1  # Settings
  post "$settings" 0 || fail "$locale: no settings dialog \"$settings\""
  sleep 0.5
  shot "$name"
  post "$settings" 0x0111 2  # Cancel
  post "$main" 0x0112 0x40  # the window menu's options entry
  post "$options" 0 || fail "$locale: no options dialog \"$options\""
  sleep 0.5
  shot "${name/settings/options}"
  post "$options" 0x0111 2  # Cancel
  post "$main" 0x0112 0x10  # the window menu's about entry
  post "$about" 0 || fail "$locale: no about box \"$about\""
  "$wine" "$text" "$about" 2>/dev/null | tr -d '\r' | grep -qxF "$version" ||
    fail "$locale: the about box does not say \"$version\""
  post "$about" 0x0111 1  # OK
  post "$main" 0x0010  # WM_CLOSE
  await_exit "its close in $locale"
}

for pair in "$@"; do
  run_in "${pair%%=*}" "${pair#*=}" 96 "settings-${pair%%=*}"
done
for pair in "$@"; do
  [[ ${pair%%=*} == de ]] && run_in de "${pair#*=}" 144 settings-de-144dpi
done
echo "every language's windows came up under their own captions"
