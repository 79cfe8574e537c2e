#!/usr/bin/env bash
# Builds SDL2, mpg123 and SDL2_mixer as static libraries for x86_64-w64-mingw32 from Debian's own
# source packages (Debian packages none of them for MinGW), and prints the install prefix.
# The result is cached outside the clone under a key of the three source versions, this script,
# the toolchain file and the compiler, so a second run only prints the prefix. Build output goes
# to a log that is shown when a step fails.
#
# Only what the alarm player needs: SDL's audio (DirectSound, WASAPI, disk and dummy drivers)
# without video, input or rendering; SDL2_mixer with two decoders, WAV and MP3 (through mpg123,
# linked in, for gapless loops; its built-in dr_mp3 would leave a gap at each loop and would be
# picked first if both were on), every other decoder off.
set -euo pipefail
shopt -s inherit_errexit
self=$(realpath "$0")
cd "$(dirname "$self")/.."

triplet=x86_64-w64-mingw32
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
cc=$triplet-gcc-posix
jobs=$(nproc)
# binary package whose source package is built, in build order
packages=(libsdl2-2.0-0 libmpg123-0 libsdl2-mixer-2.0-0)

say() { echo "windows-deps: $*" >&2; }

# "source version" of the binary package: the one installed for the Linux build, otherwise the
# candidate in the machine's package index (apt-cache is slow where its cache is switched off).
source_of() {
  local installed
  installed=$(dpkg-query -W -f='${db:Status-Status} ${source:Package} ${source:Version}' "$1" \
    2>/dev/null) || true
  if [[ $installed == "installed "* ]]; then
    echo "${installed#installed }"
    return
  fi
  apt-cache show --no-all-versions "$1" 2>/dev/null | awk '
    /^Package:/ { package = $2 }
    /^Version:/ { version = $2 }
    /^Source:/ { source = $2; if ($3 != "") { version = $3; gsub(/[()]/, "", version) } }
    /^$/ { exit }
    END { if (version != "") print (source != "" ? source : package), version }'
}

sources=()
for package in "${packages[@]}"; do
  found=$(source_of "$package")
  if [[ -z $found ]]; then
    say "$package is not in the package index; run apt-get update first"
    exit 1
  fi
  sources+=("$found")
done

compiler=$("$cc" -v 2>&1 | tail -1)
fingerprint=$(cat "$self" "$toolchain" <(echo "$compiler") | sha256sum | cut -c1-16)
key=$(printf '%s_' "${sources[@]// /-}")$fingerprint
root=${XDG_CACHE_HOME:-$HOME/.cache}/tockwell/mingw-deps
prefix=$root/$key

if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$root"
# Two clones building at once: the second waits and then finds the first one's result.
exec {lock}>"$root/.lock"
flock "$lock"
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$root/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
step() {  # what, command...: runs the command with its output in the log
  local what=$1 began=$SECONDS
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -40 "$log" >&2
    say "failed: $what (whole log in a kept copy: $root/failed.log)"
    cp "$log" "$root/failed.log"
    exit 1
  fi
  say "$what: $((SECONDS - began)) s"
}
started=$SECONDS
say "building ${sources[*]} for $triplet into $prefix"

# A private APT configuration with deb-src entries for the mirrors and suites the machine's own
# sources use, and its own state and cache folders: nothing system-wide is changed.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
system_sources() {  # "URI SUITE COMPONENTS... | SIGNED-BY" for every enabled binary source
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    awk '$1 == "deb" {
      signed = ""
      if ($2 ~ /^\[/) {
        while ($2 !~ /\]$/) { if ($2 ~ /signed-by=/) signed = $2; $2 = ""; $0 = $0 }
        if ($2 ~ /signed-by=/) signed = $2
        $2 = ""; $0 = $0
      }
      sub(/.*signed-by=/, "", signed); sub(/[] ].*/, "", signed)
      line = $2; for (i = 3; i <= NF; i++) line = line " " $i
      print line " | " signed }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    awk 'function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= split(suites, s, " "); i++)
            for (j = 1; j <= split(uris, u, " "); j++) print u[j] " " s[i] " " comps " | " signed
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { value = $0; sub(/^[^:]*:[ \t]*/, "", value) }
      /^Types:/ { types = value } /^URIs:/ { uris = value } /^Suites:/ { suites = value }
      /^Components:/ { comps = value } /^Signed-By:/ { signed = value }
      /^Enabled:/ { enabled = tolower(value) }
      END { flush() }' "$file"
  done
}
while IFS='|' read -r entry signed; do
  signed=${signed# }
  echo "deb-src ${signed:+[signed-by=$signed] }$entry"
done < <(system_sources | grep '^[a-z]*://' | sort -u) >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o Acquire::Languages=none -o APT::Sandbox::User="$(id -un)")
step "reading the source index (deb-src of $(wc -l <"$apt_dir/sources.list") entries)" \
  apt-get "${apt_options[@]}" update

# apt checks every file it fetches against the signed index; a file the mirror lacks (an upstream
# signature listed in the .dsc, as for mpg123) makes it report failure for the whole set.
source_dir=$work/source
mkdir -p "$source_dir"
requests=()
for source in "${sources[@]}"; do requests+=("${source% *}=${source#* }"); done
began=$SECONDS
(cd "$source_dir" && apt-get "${apt_options[@]}" source --download-only "${requests[@]}") \
  >>"$log" 2>&1 || true
say "downloading the sources: $((SECONDS - began)) s"

# Unpacks a downloaded source package with Debian's patches applied: by dpkg-source when every
# file is there, otherwise each tarball checked against the .dsc and unpacked directly.
unpack() {  # source-package version → the unpacked folder on stdout
  local name=$1 version=${2#*:} dsc folder file sum size missing=0
  dsc=$source_dir/${name}_$version.dsc
  [[ -f $dsc ]] || { say "could not download $name $version"; return 1; }
  folder=$source_dir/$name
  while read -r sum size file; do
    if [[ ! -f $source_dir/$file ]]; then
      [[ $file == *.asc ]] || { say "$file of $name is missing"; return 1; }
      missing=1
    elif [[ $(sha256sum <"$source_dir/$file" | cut -d' ' -f1) != "$sum" ]]; then
      say "$file does not match its checksum in $(basename "$dsc")"
      return 1
    fi
  done < <(awk '/^Checksums-Sha256:/ { take = 1; next } /^[^ ]/ { take = 0 } take' "$dsc")
  if [[ $missing -eq 0 ]]; then
    dpkg-source --no-check -x "$dsc" "$folder" >>"$log" 2>&1
  else
    mkdir -p "$folder"
    tar -xf "$source_dir"/"${name}_${version%-*}".orig.tar.* -C "$folder" --strip-components=1
    tar -xf "$source_dir/${name}_$version".debian.tar.* -C "$folder"
    if [[ -f $folder/debian/patches/series ]]; then
      local patch
      while read -r patch _; do
        [[ -n $patch && $patch != \#* ]] || continue
        patch -d "$folder" -p1 --quiet <"$folder/debian/patches/$patch" >>"$log" 2>&1
      done <"$folder/debian/patches/series"
    fi
  fi
  echo "$folder"
}
folders=()
for source in "${sources[@]}"; do
  folder=$(unpack $source)
  folders+=("$folder")
done

# Built with this prefix and moved into place whole once everything is installed.
stage=$work/prefix
export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_PATH=
# A dependency build measured cold stays cold: no compiler cache.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
cmake_options=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$stage" -DTOCKWELL_MINGW_DEPS="$stage" -DCMAKE_PREFIX_PATH="$stage"
  -DBUILD_SHARED_LIBS=OFF)

# SDL's dynamic API (a table through which an SDL_DYNAMIC_API library could replace it at run
# time) refers to every function, the Windows video ones too, which are not built here; a program
# that links SDL in has no use for it.
dynapi=${folders[0]}/src/dynapi/SDL_dynapi.h
sed -i 's|^#if defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE .*|#if 1\n#define SDL_DYNAMIC_API 0\n#elif 0|' \
  "$dynapi"
grep -qx '#if 1' "$dynapi" || { say "could not turn off $dynapi"; exit 1; }
no_sdl_subsystems=()
for subsystem in VIDEO RENDER JOYSTICK HAPTIC HIDAPI POWER SENSOR LOCALE MISC FILESYSTEM; do
  no_sdl_subsystems+=(-DSDL_"$subsystem"=OFF)
done
step "configuring SDL2" cmake -S "${folders[0]}" -B "$work/build-sdl2" "${cmake_options[@]}" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_CCACHE=OFF "${no_sdl_subsystems[@]}" \
  -DSDL_DIRECTX=ON -DSDL_WASAPI=ON -DSDL_XINPUT=OFF -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON
step "building SDL2" cmake --build "$work/build-sdl2" -j "$jobs"
step "installing SDL2" cmake --install "$work/build-sdl2"

# The library alone (its CMake port: far quicker than its configure script): no programs, no
# output library, and no messages on stderr about damaged files, which a windowed program has not.
step "configuring mpg123" cmake -S "${folders[1]}/ports/cmake" -B "$work/build-mpg123" \
  "${cmake_options[@]}" -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DNETWORK=OFF -DNO_MESSAGES=ON
step "building mpg123" cmake --build "$work/build-mpg123" -j "$jobs"
step "installing mpg123" cmake --install "$work/build-mpg123"

step "configuring SDL2_mixer" cmake -S "${folders[2]}" -B "$work/build-mixer" "${cmake_options[@]}" \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON \
  -DSDL2MIXER_MP3_DRMP3=OFF -DSDL2MIXER_MP3_MPG123=ON -DSDL2MIXER_MP3_MPG123_SHARED=OFF \
  -DMPG123_LINK_LIBRARIES=shlwapi
step "building SDL2_mixer" cmake --build "$work/build-mixer" -j "$jobs"
step "installing SDL2_mixer" cmake --install "$work/build-mixer"

# Paths written into the installed CMake and pkg-config files name the final prefix.
grep -rlIF "$stage" "$stage" | while read -r file; do sed -i "s|$stage|$prefix|g" "$file"; done
printf '%s\n' "${sources[@]}" >"$stage/.complete"
rm -rf "$prefix"
mv -T "$stage" "$prefix"
cp "$log" "$prefix/build.log"
say "built in $((SECONDS - started)) s; processor time (user, system) of this shell, then of the builds:"
times >&2
echo "$prefix"
