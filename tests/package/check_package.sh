#!/usr/bin/env bash
# The Debian package and the install as a desktop sees them: the package builds from the build
# folder, lintian finds neither error nor warning in it, it holds the manual page, states the
# project's version, depends on the package of every library the program links or loads,
# recommends the speech service and its voice, apt can install it here, and its program starts.
# `cmake --install` into a home folder gives a menu entry that starts the program without its
# folder on PATH. The menu entry and the metainfo pass their validators, and the metainfo has a
# home page and a screenshot. The menu entry, the icon, the metainfo and the program's windows
# bear one application id, by which a desktop matches a window to its entry and icon. The package
# holds the catalog of each language, where the program finds it beside its bin folder, and the
# menu entry and the metainfo hold their texts in each.
#   check_package.sh BUILD_DIR VERSION LANGUAGE...
set -euo pipefail
build=$1
version=$2
languages=("${@:3}")
[[ -n ${DISPLAY:-} ]] || { echo "No display: run under tests/support/session.sh"; exit 77; }

work=$(mktemp -d /tmp/tockwell-package.XXXXXX)
clock=""
end() {
  local status=$?
  [[ -n $clock ]] && kill -KILL "$clock" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap end EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/out/tockwell_${version}_amd64.deb
[[ -f $deb ]] || fail "no $deb: $(ls "$work/out")"

lintian_status=0
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  lintian_status=$?
# A clean package leaves nothing to show once the note about root is left out.
grep -v "running with root" "$work/lintian.log" || true
((lintian_status == 0)) || fail "lintian reports errors or warnings"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tockwell ]] || fail "package name $(field Package)"
[[ $(field Version) == "$version" ]] || fail "package version $(field Version), not $version"
for wanted in speech-dispatcher speech-dispatcher-espeak-ng; do
  [[ ", $(field Recommends), " == *", $wanted, "* ]] || fail "does not recommend $wanted"
done
depends=$(field Depends)

root=$work/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/MFCTockwell
[[ -x $program ]] || fail "no program in the package"
id=org.quillon.Tockwell
menu_entry=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
for file in "$menu_entry" "$metainfo" "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "$root/usr/share/doc/tockwell/copyright" "$root/usr/share/man/man1/MFCTockwell.1.gz"; do
  [[ -f $file ]] || fail "the package lacks ${file#"$root"}"
done
cmp -s "$root/usr/share/man/man1/MFCTockwell.1.gz" "$build/docs/MFCTockwell.1.gz" ||
  fail "the package's manual page is not the build's"
for size in 16 24 32 48 64 128 256; do
  [[ -f $root/usr/share/icons/hicolor/${size}x$size/apps/$id.png ]] || fail "the package has no $size-pixel icon $id"
done
[[ $(ls "$root/usr/share/applications") == "$id.desktop" ]] ||
  fail "menu entries other than $id.desktop: $(ls "$root/usr/share/applications")"
grep -qx "Exec=/usr/bin/MFCTockwell" "$menu_entry" ||
  fail "the package's menu entry does not start /usr/bin/MFCTockwell"
for key in Icon StartupWMClass; do
  grep -qx "$key=$id" "$menu_entry" || fail "the menu entry's $key is not $id: $(grep "^$key=" "$menu_entry")"
done
desktop-file-validate "$menu_entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
xml() { python3 -c 'import sys, xml.etree.ElementTree as tree
print("\n".join(node.text or "" for node in tree.parse(sys.argv[1]).getroot().findall(sys.argv[2])))' "$metainfo" "$1"; }
[[ $(xml id) == "$id" ]] || fail "the metainfo's id is $(xml id), not $id"
[[ $(xml "launchable[@type='desktop-id']") == "$id.desktop" ]] ||
  fail "the metainfo launches $(xml "launchable[@type='desktop-id']"), not $id.desktop"
[[ $(xml "provides/dbus[@type='user']") == "$id" ]] || fail "the metainfo's bus name is not $id"
[[ $(xml "url[@type='homepage']") == https://* ]] || fail "the metainfo has no home page"
[[ $(xml "screenshots/screenshot/image") == https://*.png ]] || fail "the metainfo has no screenshot"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
[[ ${#languages[@]} -gt 0 ]] || fail "no languages given"
for language in "${languages[@]}"; do
  catalog=usr/share/locale/$language/LC_MESSAGES/tockwell.mo
  cmp -s "$root/$catalog" "$build/share/locale/$language/LC_MESSAGES/tockwell.mo" ||
    fail "the package lacks the build's /$catalog"
  for key in GenericName Comment Keywords; do
    grep -q "^$key\[$language\]=." "$menu_entry" ||
      fail "the menu entry has no $key in $language"
  done
  for element in summary p; do
    grep -q "<$element xml:lang=\"$language\">" "$metainfo" ||
      fail "the metainfo has no $element in $language"
  done
done

# Every library the program links comes from a package it depends on.
while read -r soname; do
  path=$(ldd "$program" | awk -v so="$soname" '$1 == so {print $3}')
  [[ -n $path ]] || fail "$soname is not found"
  owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)
  owner=${owner%%:*}
  [[ -n $owner ]] || fail "no package holds $path"
  [[ ", $depends" == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
    fail "links $soname from $owner, which the package does not depend on: $depends"
done < <(readelf -d "$program" | awk '/NEEDED/ {gsub(/[][]/, "", $5); print $5}')
# And every library it loads only when needed (dlopen), which the linker's list does not name.
for soname in libSDL2_mixer-2.0.so.0 libpulse.so.0; do
  grep -qaF "$soname" "$program" || fail "the program no longer loads $soname: update this list"
  owner=$(dpkg -S "*/$soname" 2>/dev/null | head -n 1)
  owner=${owner%%:*}
  [[ -n $owner ]] || fail "no package holds $soname"
  [[ ", $depends" == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
    fail "loads $soname from $owner, which the package does not depend on: $depends"
done

# apt resolves it on this system without changing anything.
apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get cannot install it"; }

wait_window() {  # pid: waits up to 20 s for the clock's window, and sets $window
  for _ in $(seq 200); do
    window=$(timeout 5 xdotool search --onlyvisible --all --pid "$1" --name '^Tockwell v' 2>/dev/null |
      head -n 1 || true)
    [[ -n $window ]] && return 0
    sleep 0.1
  done
  return 1
}
stop_clock() {
  kill -TERM "$clock"
  wait "$clock" || fail "the clock ended with status $?"
  clock=""
}

export XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS=disabled:
"$program" >"$work/packaged.log" 2>&1 &
clock=$!
wait_window "$clock" || { cat "$work/packaged.log" >&2; fail "the packaged program shows no window"; }
# X11's class and instance, which the desktop looks up as the menu entry's name (GNOME) or its
# StartupWMClass (KDE).
class=$(timeout 5 xprop -id "$window" WM_CLASS)
[[ $class == "WM_CLASS(STRING) = \"$id\", \"$id\"" ]] || fail "the window's class is not $id: $class"
stop_clock

# A home install, started from its menu entry by a launcher that does not search PATH for it.
home=$work/home/.local
cmake --install "$build" --prefix "$home" >/dev/null
entry=$home/share/applications/$id.desktop
grep -qx "Exec=$home/bin/MFCTockwell" "$entry" || fail "the installed menu entry: $(grep Exec "$entry")"
desktop-file-validate "$entry" || fail "desktop-file-validate on the installed entry"
PATH=/usr/bin:/bin gio launch "$entry" &
launcher=$!
for _ in $(seq 200); do
  clock=$(pgrep -n -f "^$home/bin/MFCTockwell" || true)
  [[ -n $clock ]] && break
  sleep 0.1
done
wait "$launcher" || true
[[ -n $clock ]] || fail "the menu entry did not start the program"
wait_window "$clock" || fail "the program started from the menu entry shows no window"
kill -TERM "$clock"
for _ in $(seq 50); do kill -0 "$clock" 2>/dev/null || break; sleep 0.1; done
kill -0 "$clock" 2>/dev/null && fail "the launched clock did not end"
clock=""
echo "package: $(basename "$deb") lintian-clean, depends on $depends; home install starts from its menu entry"
