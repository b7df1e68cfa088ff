#!/usr/bin/env bash
# Cross-builds plumvera.exe, plumvera-trace.exe and the test programs with the MinGW-w64 prefix
# of scripts/windows-sdk.sh, and packs the programs with every DLL they import and their
# licences into a ZIP and an installer.
#   scripts/windows-package.sh          the ZIP and the installer land in build-windows/
# The test programs run under Wine through CTest (scripts/windows/wine-run.sh, with the SDK and
# the build's own Wine prefix written into the build).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PLUMVERA_WINDOWS_BUILD_DIR:-$here/build-windows}"
jobs="${PLUMVERA_JOBS:-$(nproc 2>/dev/null || echo 2)}"

prefix="$(bash "$here/scripts/windows-sdk.sh" all | tail -n 1)"
export PLUMVERA_WINDOWS_PREFIX="$prefix"
# A build folder configured with another SDK prefix keeps that prefix's library paths in its
# cache: configure it afresh (ninja then rebuilds what the new paths change).
fresh=()
[ "$(cat "$build/sdk-prefix.txt" 2>/dev/null)" = "$prefix" ] || fresh=(--fresh)
export PLUMVERA_WINE_PREFIX="$build/wine"

runtime_dirs="$prefix/bin;$prefix/x64/mingw/bin"
for folder in /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib; do
  runtime_dirs="$runtime_dirs;$folder"
done

# Libraries found through pkg-config (libheif) come from the prefix, never from this machine.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
cmake "${fresh[@]}" -S "$here" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/scripts/windows/mingw-toolchain.cmake" \
  -DPLUMVERA_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DPLUMVERA_BUILD_BENCHMARKS=OFF -DPLUMVERA_HEIF=ON -DPLUMVERA_RUNTIME_DIRS="$runtime_dirs" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="/usr/bin/env;PLUMVERA_WINDOWS_PREFIX=$prefix;PLUMVERA_WINE_PREFIX=$PLUMVERA_WINE_PREFIX;bash;$here/scripts/windows/wine-run.sh"
echo "$prefix" >"$build/sdk-prefix.txt"
cmake --build "$build" --parallel "$jobs"
(cd "$build" && cpack -G "ZIP;NSIS")
ls "$build"/Plumvera-*.zip "$build"/Plumvera-*-setup.exe
