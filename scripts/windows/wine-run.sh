#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, with the SDK's DLLs and MinGW's runtime
# on its path, in a Wine prefix of the build's own (made on first use, without desktop
# integration or the Mono and Gecko installers).
#   PLUMVERA_WINDOWS_PREFIX=... PLUMVERA_WINE_PREFIX=... wine-run.sh PROGRAM.exe ARGUMENTS...
set -euo pipefail
: "${PLUMVERA_WINDOWS_PREFIX:?the SDK prefix}"
: "${PLUMVERA_WINE_PREFIX:?the Wine prefix folder}"
export WINEPREFIX="$PLUMVERA_WINE_PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
runtime=()
for folder in "$PLUMVERA_WINDOWS_PREFIX/bin" "$PLUMVERA_WINDOWS_PREFIX"/x64/mingw/bin \
  /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib; do
  # A new prefix maps the whole file system to drive Z:, so the Windows path needs no winepath
  # (a Wine process of its own, at every start).
  [ -d "$folder" ] && runtime+=("Z:${folder//\//\\}")
done
WINEPATH="$(IFS=';'; echo "${runtime[*]}")"
export WINEPATH
exec wine "$@"
