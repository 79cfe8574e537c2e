#!/usr/bin/env bash
# Gives a Wine prefix Debian's Wine fonts (fonts-wine) in its Fonts folder, where Wine loads fonts
# from at each start: Debian's Wine 8 does not load them from /usr/share/wine/fonts itself, and
# without Marlett the caption buttons show "0 1 r" and menu marks show as digits. All but Wine's
# Tahoma, which the dialogs' font ("MS Shell Dlg") names: its texts measure wider than the
# templates' English controls, where the text fonts that stand in for it have always fitted, so
# the tests of the English layout would measure Wine's font rather than the program.
#   prefix_fonts.sh PREFIX
set -euo pipefail
prefix=${1:?usage: prefix_fonts.sh PREFIX}
source=/usr/share/wine/fonts
[[ -f $source/marlett.ttf ]] || { echo "prefix_fonts.sh: no $source (scripts/deps.sh windows)" >&2; exit 1; }
fonts=$prefix/drive_c/windows/Fonts
mkdir -p "$fonts"
for font in "$source"/*; do
  case $(basename "$font") in
    tahoma*.ttf) ;;
    *) ln -sf "$font" "$fonts/" ;;
  esac
done
