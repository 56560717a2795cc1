#!/usr/bin/env bash
# Syntax-checks every source file of the program for Windows with mingw-w64,
# against the Qt headers of this machine: the _win.cpp variants instead of
# the _linux.cpp ones, nothing of the tests. Skips (exit 77) where mingw-w64
# is not installed. Qt's Linux headers declare some friends again without
# their dllimport, which mingw warns about: -Wno-attributes.
#
#   check-windows-sources.sh ROOT QT_HEADERS SHIM_FOLDER THIRD_PARTY...
#
# QT_HEADERS is Qt's include folder (every module folder below it is added).
# THIRD_PARTY are headers or folders of the other libraries (nlohmann,
# pugixml.hpp, zstd.h, lz4.h, lz4hc.h, xxhash.h, curl): they are linked into SHIM_FOLDER, so that the
# compiler sees them without the rest of the Linux system headers.
set -uo pipefail
root=${1:?root}
qt=${2:?Qt include folder}
shim=${3:?shim folder}
shift 3

compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "windows sources: SKIPPED, $compiler is not installed (scripts/install-deps.sh installs g++-mingw-w64-x86-64-posix)"
  exit 77
fi

rm -rf "$shim"
mkdir -p "$shim"
for path in "$@"; do
  ln -s "$path" "$shim/$(basename "$path")"
done

flags=(-fsyntax-only -std=c++20 -Wno-attributes -DUNICODE -D_UNICODE -DTESSAVIEW_VERSION='"0.0.0.0"'
       -DQT_NO_KEYWORDS_FOR_SIGNALS_IN_HEADERS -I"$root" -I"$shim" -I"$qt")
for module in "$qt"/*/; do
  flags+=(-I"${module%/}")
done

cd "$root"
mapfile -t sources < <(find base settings adb logcat tools updatecheck shell themes update app cli \
  -name '*.cpp' ! -name '*_linux.cpp' | sort)

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
export compiler log
check_one() {
  local src=$1
  "$compiler" "${@:2}" "$src" >"$log/$(echo "$src" | tr / _).err" 2>&1 || echo "$src" >>"$log/failed"
}
export -f check_one
printf '%s\n' "${sources[@]}" | xargs -P"${JOBS:-2}" -I{} bash -c 'check_one "$@"' _ {} "${flags[@]}"

failed=0
if [ -f "$log/failed" ]; then
  failed=$(wc -l <"$log/failed")
  for src in $(sort "$log/failed"); do
    echo "== $src"
    head -40 "$log/$(echo "$src" | tr / _).err"
  done
fi
echo "windows sources: $((${#sources[@]} - failed)) of ${#sources[@]} parse"
[ "$failed" -eq 0 ]
