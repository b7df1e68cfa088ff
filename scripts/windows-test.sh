#!/usr/bin/env bash
# Tries the cross-built Windows programs under Wine, in a Wine prefix of the build's own:
# the unit and batch tests through CTest, then plumvera-trace.exe on the sample photos, which must
# give the same documents as the Linux build (line endings aside) and the same bitmaps, with file
# names in other scripts, over an existing file, and refusing a file with the read-only attribute;
# then the packaged program in a real window (tests/window/wine_window_test.sh); last, the
# installer: install, use and uninstall (tests/window/wine_installer_test.sh).
#   scripts/windows-test.sh LINUX_BUILD_DIR     after scripts/windows-package.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="${1:-$here/build}"
build="${PLUMVERA_WINDOWS_BUILD_DIR:-$here/build-windows}"
prefix="$(bash "$here/scripts/windows-sdk.sh" all | tail -n 1)"
export PLUMVERA_WINDOWS_PREFIX="$prefix" PLUMVERA_WINE_PREFIX="$build/wine"
wine_run() { bash "$here/scripts/windows/wine-run.sh" "$@"; }
fail() { echo "windows test: $*" >&2; exit 1; }

# Every test case is a program start under Wine: one Wine server, started once the prefix is
# made and kept up for all of them, makes each start take a fraction of a second.
wine_run cmd /c exit
export WINEPREFIX="$PLUMVERA_WINE_PREFIX"
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# The prefix's services start with the first program and live as long as the server: started
# here, they hold no test's output open, which CTest would wait on.
wine_run cmd /c exit </dev/null >/dev/null 2>&1
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -L "unit|batch" 2>&1 |
  tee ctest-output.log)

out="$build/wine-trace"
rm -rf "$out"
mkdir -p "$out"
trace_exe="$build/src/batch/plumvera-trace.exe"
linux_trace="$linux_build/src/batch/plumvera-trace"
"$linux_build/tests/plumvera-make-sample" --phone "$out/telèfon.jpg" 1200 900 4
cp "$here/samples/signatura.jpg" "$out/signatura.jpg"
cp "$out/telèfon.jpg" "$out/подпись.jpg"
for photo in signatura.jpg telèfon.jpg подпись.jpg; do
  stem="${photo%.jpg}"
  "$linux_trace" --bitmap "$out/$stem-linux.png" "$out/$photo" "$out/$stem-linux.svg" >/dev/null
  (cd "$out" && wine_run "$trace_exe" --bitmap "$stem-windows.png" "$photo" "$stem-windows.svg" >/dev/null)
  tr -d '\r' < "$out/$stem-windows.svg" | cmp -s - "$out/$stem-linux.svg" \
    || fail "$photo: the Windows document differs from the Linux one"
  grep -q $'\r$' "$out/$stem-windows.svg" || fail "$photo: no CR LF line endings on Windows"
  [ "$(compare -metric AE "$out/$stem-linux.png" "$out/$stem-windows.png" null: 2>&1)" = 0 ] \
    || fail "$photo: the Windows bitmap differs from the Linux one"
done

# An iPhone photo: the phone sample as a HEIC stored sideways with its turn in the file, written
# by the Linux build's libheif encoder, traces to the Linux build's document.
"$linux_build/tests/plumvera-write-heic" "$out/telèfon.jpg" 6 "$out/iphone.heic"
"$linux_trace" "$out/iphone.heic" "$out/iphone-linux.svg" >/dev/null
(cd "$out" && wine_run "$trace_exe" iphone.heic iphone-windows.svg >/dev/null)
tr -d '\r' < "$out/iphone-windows.svg" | cmp -s - "$out/iphone-linux.svg" \
  || fail "iphone.heic: the Windows document differs from the Linux one"

# Saving over an existing file replaces it; a file with the read-only attribute is kept.
(cd "$out" && wine_run "$trace_exe" --size 10x10 signatura.jpg signatura-windows.svg >/dev/null)
grep -q 'width="10" height="10"' "$out/signatura-windows.svg" || fail "an existing file was not replaced"
cp "$out/signatura-windows.svg" "$out/kept.svg"
(cd "$out" && wine_run cmd /c attrib +R kept.svg)
if (cd "$out" && wine_run "$trace_exe" signatura.jpg kept.svg >/dev/null 2>"$out/refusal.txt"); then
  fail "a file with the read-only attribute was overwritten"
fi
grep -q "write-protected" "$out/refusal.txt" || fail "no clear refusal: $(cat "$out/refusal.txt")"
cmp -s "$out/kept.svg" "$out/signatura-windows.svg" || fail "the read-only file was changed"
echo "windows test: plumvera-trace.exe under Wine matches the Linux build"

# Explorer's properties show the product, its version and its maker.
version="$(sed -n 's/^project(Plumvera VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
for program in "$build/src/plumvera.exe" "$trace_exe"; do
  strings -el "$program" >"$out/version-info.txt"
  for field in ProductName Plumvera ProductVersion "$version" CompanyName; do
    grep -qx -- "$field" "$out/version-info.txt" || fail "$program: no '$field' in its version information"
  done
done
echo "windows test: both programs carry their version information"

package="$(ls -t "$build"/Plumvera-*-win64.zip | head -n 1)"
bash "$here/tests/window/wine_window_test.sh" "$package" "$linux_trace" "$here/samples/signatura.jpg" \
  "$build/window-test" "$out/iphone.heic"
setup="$(ls -t "$build"/Plumvera-*-win64-setup.exe | head -n 1)"
bash "$here/tests/window/wine_installer_test.sh" "$setup" "$package" "$linux_trace" \
  "$here/samples/signatura.jpg" "$build/installer-test" "$build/picture-extensions.txt"
