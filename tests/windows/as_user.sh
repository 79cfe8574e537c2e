#!/usr/bin/env bash
# Runs a Windows program under Wine as a user of a display language and a screen DPI, which Wine
# takes as each process starts: the language from the process's LC_ALL, the DPI from the prefix's
# registry, which gets its own DPI back afterwards.
# Usage: as_user.sh LOCALE DPI WINE PROGRAM [ARGUMENTS...]   (LOCALE as de_DE.UTF-8; inside
# scripts/test-windows.sh's prefix)
set -euo pipefail
locale=$1 dpi=$2 wine=$3
shift 3
: "${WINEPREFIX:?run by scripts/test-windows.sh}"
desktop='HKCU\Control Panel\Desktop'
restore() { "$wine" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true; }
trap restore EXIT
"$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# Only Wine's process: this machine need not have the locale itself. A termination of this script
# is the program's.
LC_ALL=$locale "$wine" "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null || true' TERM INT
status=0
wait "$program" || status=$?
while kill -0 "$program" 2>/dev/null; do
  wait "$program" || status=$?
done
exit "$status"
