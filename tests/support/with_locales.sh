#!/usr/bin/env bash
# Runs a command with locales that this machine need not have installed: glibc's localedef makes
# them in a temporary folder (from the `locales` package's sources), which LOCPATH names to the
# command. The command chooses among them itself (LANG=de_DE.UTF-8, ...).
#   with_locales.sh LOCALE... -- COMMAND...     LOCALE as de_DE.UTF-8
set -euo pipefail
locales=()
while [[ $# -gt 0 && $1 != -- ]]; do
  locales+=("$1")
  shift
done
[[ $# -gt 1 && ${#locales[@]} -gt 0 ]] || { echo "usage: with_locales.sh LOCALE... -- COMMAND..." >&2; exit 2; }
shift
folder=$(mktemp -d /tmp/tockwell-locales.XXXXXX)
trap 'rm -rf "$folder"' EXIT
for locale in "${locales[@]}"; do
  # de_DE.UTF-8: the source de_DE in the character set UTF-8.
  localedef -i "${locale%%.*}" -f "${locale#*.}" "$folder/$locale" >"$folder/localedef.log" 2>&1 || {
    echo "with_locales.sh: localedef could not make $locale:" >&2
    cat "$folder/localedef.log" >&2
    exit 1
  }
done
export LOCPATH=$folder
"$@"
