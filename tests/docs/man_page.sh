#!/usr/bin/env bash
# The manual page lists exactly the options that the program's --help lists, names the project's
# version, and gives man no warning (the check lintian makes of a package's pages).
#   man_page.sh PROGRAM PAGE VERSION
set -euo pipefail
program=$1 page=$2 version=$3
fail() { echo "FAILED: $*" >&2; exit 1; }

# The help's option lines begin with two spaces and the option, in every language.
help_options=$(LANGUAGE=en "$program" --help | sed -nE 's/^  (--[a-z-]+).*/\1/p' | sort -u)
[[ -n $help_options ]] || fail "--help lists no option"
# An option of the page is the first word of a tagged paragraph, as "-", escaped: .TP, then
# ".B \-\-help" or ".BI \-\-alarm= INSTANT".
page_options=$(awk 'tagged && /^\.B/ { print $2 } { tagged = /^\.TP/ }' "$page" |
  sed -nE 's/\\-/-/g; s/^(--[a-z-]+).*/\1/p' | sort -u)
[[ $help_options == "$page_options" ]] ||
  fail "the options differ: --help lists $(echo $help_options), the page $(echo $page_options)"

grep -qE "^\.TH MFCTOCKWELL 1 [0-9-]+ \"Tockwell $version\"" "$page" ||
  fail "the page's title does not name Tockwell $version: $(grep '^\.TH' "$page")"

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns: $warnings"
echo "man page: $(echo $page_options), as --help lists them"
