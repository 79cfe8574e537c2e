#!/usr/bin/env bash
# Checks that every C++ file of the tree is as clang-format 14 (Debian's) writes it with the
# repository's .clang-format, and names those that are not. Another version formats a little
# differently, so it is this one by name.
#   scripts/check-format.sh          (clang-format-14: scripts/deps.sh test)
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "check-format.sh: no $formatter (scripts/deps.sh test)" >&2; exit 1; }
# The tracked files and the new ones not ignored; outside a git checkout, every file but builds.
if files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null); then
  mapfile -t sources <<<"$files"
else
  mapfile -t sources < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# A file deleted but not yet committed is no longer there to check.
existing=()
for source in "${sources[@]}"; do
  [[ -f $source ]] && existing+=("$source")
done
sources=("${existing[@]}")
((${#sources[@]} > 0)) || { echo "check-format.sh: no C++ files found" >&2; exit 1; }
# One run over all of them: it reports each place that differs as "FILE:LINE:COLUMN: error: ...".
status=0
report=$("$formatter" --dry-run --Werror "${sources[@]}" 2>&1) || status=$?
mapfile -t differing < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if ((status != 0 && ${#differing[@]} == 0)); then
  echo "$report" >&2
  exit 1
fi
if ((${#differing[@]} > 0)); then
  echo "These files are not formatted as .clang-format says; run $formatter -i on them:" >&2
  printf '  %s\n' "${differing[@]}" >&2
  exit 1
fi
echo "== clang-format: ${#sources[@]} files as .clang-format says"
