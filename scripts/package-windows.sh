#!/usr/bin/env bash
# Makes the Windows installer Tockwell-VERSION-x64.msi from a Windows build (scripts/test-windows.sh
# builds one in build/windows) with wixl, and says where it is. The version is the project's one
# version, as the build's CMake cache holds it.
# Usage: scripts/package-windows.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/windows}")
source=packaging/windows/tockwell.wxs

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[[ -n $version ]] || { echo "package-windows.sh: no Windows build in $build" >&2; exit 1; }
program=$build/app/win32/MFCTockwell.exe
[[ -f $program ]] || { echo "package-windows.sh: $program is not built" >&2; exit 1; }
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$source")

# A name-based UUID (version 5) of the version under the upgrade code: the same version always
# has the same product code.
uuid5() {  # namespace name
  local hex
  hex=$({
    printf '%b' "$(sed 's/-//g; s/../\\x&/g' <<<"$1")"
    printf '%s' "$2"
  } | sha1sum | cut -c1-32)
  hex=${hex:0:12}5${hex:13:3}$(printf '%x' $(((0x${hex:16:1} & 0x3) | 0x8)))${hex:17:15}
  echo "${hex:0:8}-${hex:8:4}-${hex:12:4}-${hex:16:4}-${hex:20:12}" | tr a-f A-F
}

# wixl takes the files by paths relative to where it runs. The program goes in without its debug
# information.
stage=$build/package-windows
rm -rf "$stage"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/MFCTockwell.exe" "$program"
cp res/tockwell.ico "$stage/"
msi=$build/Tockwell-$version-x64.msi
(cd "$stage" && wixl --arch x64 -D Version="$version" -D ProductCode="$(uuid5 "$upgrade_code" "$version")" \
  -D ProgramFile=MFCTockwell.exe -D IconFile=tockwell.ico -o "$msi" "$OLDPWD/$source")
echo "$msi"
