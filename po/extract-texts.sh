#!/usr/bin/env bash
# Extracts every text the user reads or hears from the sources into a catalog template:
#   po/extract-texts.sh OUTPUT.pot
# The code's texts are the arguments of Tr, TrN, TrNIn, TrNoop and TrUtf8 in every source file
# of both front ends (ui/win32 and app/win32 included); the menu entry's texts come from the
# .desktop file, the software centres' from the AppStream metainfo. `cmake --build BUILD --target
# tockwell-pot` writes po/tockwell.pot with it; the catalog test compares a fresh extraction with
# that file.
set -euo pipefail
output=${1:?usage: po/extract-texts.sh OUTPUT.pot}
cd "$(dirname "$0")/.."
version=$(sed -nE 's/^project\(Tockwell VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
its=""
for folder in /usr/local/share/gettext/its /usr/share/gettext/its; do
  [[ -f $folder/metainfo.its ]] && its=$folder/metainfo.its
done
[[ -n $its ]] || { echo "extract-texts.sh: no metainfo.its (Debian's appstream package)" >&2; exit 1; }

common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --add-location=file
  --package-name=Tockwell --package-version="$version" --copyright-holder=Quillon
  --msgid-bugs-address=tockwell@quillon.org)
# Written beside the output and renamed over it, so that the template is never seen half made.
final=$output
output=$(mktemp --suffix=.pot "$final.XXXXXX")
trap 'rm -f "$output"' EXIT
mapfile -t sources < <(find core clock outputs platform ui app -name '*.cpp' -o -name '*.h' |
  LC_ALL=C sort)
xgettext "${common[@]}" --language=C++ --keyword --keyword=Tr --keyword=TrN:1,2 \
  --keyword=TrNIn:2,3 --keyword=TrNoop --keyword=TrUtf8 -o "$output" "${sources[@]}"
# The product's name stays "Tockwell" in every language: only what describes it is extracted.
xgettext "${common[@]}" --join-existing --language=Desktop --keyword --keyword=GenericName \
  --keyword=Comment --keyword=Keywords -o "$output" res/tockwell.desktop.in
xgettext "${common[@]}" --join-existing --its="$its" -o "$output" res/tockwell.metainfo.xml.in
chmod 644 "$output"
mv "$output" "$final"
