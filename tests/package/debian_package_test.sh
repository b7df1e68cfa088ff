#!/usr/bin/env bash
# The Debian package as a user gets it: checked by Debian's own tools, installed with apt, used
# from /usr/bin (the batch command and the window), then removed without a trace.
#   debian_package_test.sh PACKAGE.deb SAMPLE_PHOTO
# Needs root (or sudo) for apt.
set -euo pipefail

deb="$(realpath "$1")"
sample="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# What the package holds: the menu entry and the metainfo pass their validators.
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/plumvera.desktop" \
  || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/"*.metainfo.xml \
  || fail "the metainfo does not validate"
for size in 16 32 48 64 128 256; do
  [ -s "$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/plumvera.png" ] \
    || fail "no ${size}x${size} icon"
done
source_folder="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if grep -rl --binary-files=text -e "$(dirname "$deb")" -e "$source_folder" "$work/tree"; then
  fail "these files of the package name a folder of the build machine"
fi
echo "package holds: $(find "$work/tree" -type f | sed "s|$work/tree||" | sort | tr '\n' ' ')"
echo "package depends on: $(dpkg-deb -f "$deb" Depends)"

# Debian's checker: errors fail the test, warnings are listed.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.log" || fail "lintian reports errors"
echo "lintian: $(grep -c '^E:' "$work/lintian.log" || true) errors, $(grep -c '^W:' "$work/lintian.log" || true) warnings"

# Installed with apt, as the README says.
if dpkg-query -W -f='${Status}' plumvera 2>/dev/null | grep -q 'install ok installed'; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq plumvera >/dev/null
fi
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null \
  || fail "apt could not install the package"
dpkg -L plumvera | sort > "$work/installed.txt"

version="$(/usr/bin/plumvera-trace --version)"
[ "$version" = "plumvera-trace $(dpkg-deb -f "$deb" Version)" ] || fail "--version says '$version'"
# A JPEG and a PNG, so that the codecs module is loaded from the package's own folder too.
(cd "$work" && /usr/bin/plumvera-trace --working working.png "$sample" jpeg.svg >/dev/null) \
  || fail "the installed plumvera-trace cannot trace the sample photo"
(cd "$work" && /usr/bin/plumvera-trace working.png png.svg >/dev/null) \
  || fail "the installed plumvera-trace cannot read a PNG"
for svg in jpeg.svg png.svg; do
  grep -q 'fill-rule="evenodd"' "$work/$svg" || fail "$svg holds no path"
done

# The window starts from the installed files, opens a PNG given as its argument and shows itself,
# in an X server of its own. It opens the photo before its event loop runs, so its window is shown
# only after the photo was opened; waited for, not timed.
mkdir -m 700 "$work/runtime"
# shellcheck disable=SC2016 # expanded by the inner shell
XDG_RUNTIME_DIR="$work/runtime" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  /usr/bin/plumvera "$1" 2> "$2" &
  window=$!
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "Plumvera" > /dev/null 2>&1 && break
    kill -0 "$window" 2> /dev/null || exit 1
    sleep 0.1
  done
  xdotool search --onlyvisible --name "Plumvera" > /dev/null 2>&1 || exit 2
  kill "$window"
  wait "$window" 2> /dev/null || true
' _ "$work/working.png" "$work/window.err" \
  || fail "the window did not show itself: $(cat "$work/window.err")"
[ ! -s "$work/window.err" ] || fail "the window complained: $(cat "$work/window.err")"

# Removed, nothing of it is left.
as_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq plumvera >/dev/null
! dpkg-query -W -f='${Status}' plumvera 2>/dev/null | grep -q installed || fail "still installed"
while read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "$path is left after removal"
done < "$work/installed.txt"
for folder in /usr/lib/plumvera /usr/lib/*/plumvera; do
  [ ! -e "$folder" ] || fail "$folder is left after removal"
done
echo "package test: passed"
