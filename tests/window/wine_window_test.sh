#!/usr/bin/env bash
# Drives the packaged Windows program under Wine in Xvfb as a person would, from the ZIP as it
# is shipped: unpack it, start plumvera.exe in a new Wine prefix with nothing else on its DLL
# path, check the title and the icon, open a photo through the file dialog, drag a selection,
# vectorize, type a size and save through the dialog; then open a photo with an accented name
# from the command line ("Open with"), vectorize and save with the keyboard, and compare that
# document with the Linux build's. A screenshot of the screen is taken after each step.
#   wine_window_test.sh PACKAGE.zip LINUX_PLUMVERA_TRACE PHOTO OUTPUT_FOLDER
set -euo pipefail

if [ -z "${PLUMVERA_UNDER_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env PLUMVERA_UNDER_XVFB=1 bash "$0" "$@"
fi

package="$(realpath "$1")"
linux_trace="$(realpath "$2")"
photo="$(realpath "$3")"
out="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

fail() { echo "wine window test: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
out="$(realpath "$out")"
unzip -q "$package" -d "$out/package"
program_folder="$(dirname "$(find "$out/package" -name plumvera.exe | head -n 1)")"
[ -f "$program_folder/plumvera.exe" ] || fail "no plumvera.exe in $package"

# A new Wine prefix, and only the package's own folder to find DLLs in. Wine turns the command
# line and file names to UTF-16 by the locale's character set.
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset WINEPATH
wineboot --init >/dev/null 2>&1
wineserver -w

# The dialogs are typed into, and xdotool types only what the keyboard map has: the photos go to
# a folder with a plain name. The accented name is given on the command line instead.
photos="$(mktemp -d /tmp/plumvera-wine.XXXXXX)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$photos"' EXIT
cp "$photo" "$photos/signatura.jpg"
accented="signatura de l'Àngela"
cp "$photo" "$photos/$accented.jpg"
windows_path() { winepath -w "$1"; }

# Waits until a window with this title is shown, and prints its id. Wine makes and drops helper
# windows while a program starts, and a search that meets one dropped under it fails: try again.
window_named() {
  local found
  for _ in $(seq 1 600); do
    found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.2
  done
}

window_gone() {
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window '$1' did not close"
}

wait_for_file() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 was not written"
}

shot() {
  xdotool sync >/dev/null 2>&1 || true
  sleep 0.5 # let the last repaint reach the screen; nothing waits on this
  import -window root "$out/step-$1.png"
}

# Wine's file dialogs open with the focus in the name field, a classic edit box without Ctrl+A.
answer_dialog() {
  local dialog
  dialog="$(window_named "$1")"
  [ -n "$dialog" ] || fail "no dialog '$1'"
  xdotool windowfocus --sync "$dialog"
  xdotool key End shift+Home Delete
  xdotool type --delay 10 "$2"
  shot "$3"
  xdotool key Return
  window_gone "$1"
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# Closes the window as a person does, and checks that the program ended well.
close_program() {
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  window_gone 'TERVASK — Plumvera'
  wait "$program_pid" || fail "plumvera.exe ended with status $?"
}

start_program() {
  (cd "$program_folder" && exec wine plumvera.exe "$@") >"$out/program.log" 2>&1 &
  program_pid=$!
  window="$(window_named 'TERVASK — Plumvera')"
  [ -n "$window" ] || fail "the main window did not appear: $(cat "$out/program.log")"
}

# The window's icon, as Wine gives it to the X server, against the icon file the program
# carries, both laid on white.
check_icon() {
  local values="$out/window-icon.txt"
  xprop -id "$window" -notype 32c _NET_WM_ICON | cut -d= -f2 | tr -d ' ' | tr ',' '\n' >"$values"
  [ "$(sed -n 1p "$values")" = 32 ] && [ "$(sed -n 2p "$values")" = 32 ] \
    || fail "the window has no 32 x 32 icon"
  awk 'NR == 1 { print "P3\n32 32\n255" }
       NR >= 3 && NR < 3 + 32 * 32 {
         a = int($1 / 16777216) % 256
         r = int($1 / 65536) % 256; g = int($1 / 256) % 256; b = $1 % 256
         printf "%d %d %d\n", (r * a + 255 * (255 - a)) / 255, (g * a + 255 * (255 - a)) / 255,
           (b * a + 255 * (255 - a)) / 255
       }' "$values" >"$out/window-icon.ppm"
  convert "$out/window-icon.ppm" "$out/window-icon.png"
  convert "$here/resources/LogoTervask.ico[0]" -resize 32x32 -background white -flatten \
    "$out/expected-icon.png"
  local difference
  # compare exits 1 when the pictures differ at all; the measure is what counts.
  difference="$({ compare -metric RMSE "$out/window-icon.png" "$out/expected-icon.png" null: 2>&1 ||
    true; } | sed 's/.*(\(.*\)).*/\1/')"
  awk -v d="$difference" 'BEGIN { exit !(d < 0.08) }' \
    || fail "the window's icon is not the program's icon (difference $difference)"
  echo "wine window test: the window's icon is the program's (difference $difference)"
}

start_program
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 960 ] && [ "$HEIGHT" = 620 ] || fail "window is ${WIDTH}x${HEIGHT}, not 960x620"
check_icon
shot 1-started

# Positions in the 960 x 620 window: the control row is centred 535 pixels down.
row=535
click 66 "$row" # Obrir Imatge
answer_dialog "Selecciona la foto de signatura" "$(windows_path "$photos/signatura.jpg")" 2-open-dialog
shot 3-opened

xdotool mousemove --window "$window" 90 230 mousedown 1 \
  mousemove --window "$window" 250 300 mousemove --window "$window" 420 390 mouseup 1
shot 4-selected

click 519 "$row" # Vectoritzar
shot 5-vectorized

click 707 "$row" # width
xdotool key ctrl+a
xdotool type "800"
click 783 "$row" # height
xdotool key ctrl+a
xdotool type "320"
shot 6-size-typed

click 890 "$row" # Guardar SVG
# Without an extension: the dialog adds ".svg".
answer_dialog "Desa el fitxer SVG" "$(windows_path "$photos")\\desat" 7-save-dialog
svg="$photos/desat.svg"
wait_for_file "$svg"
shot 8-saved
cp "$svg" "$out/"

head -n 1 "$svg" | tr -d '\r' |
  grep -q '^<svg width="800" height="320" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 [0-9]* [0-9]*">$' \
  || fail "unexpected opening tag: $(head -n 1 "$svg")"
[ "$(grep -c '<path ' "$svg")" = 1 ] || fail "the SVG should hold exactly one path"
read -r box_w box_h < <(head -n 1 "$svg" | sed 's/.*viewBox="0 0 \([0-9]*\) \([0-9]*\)".*/\1 \2/')
[ "$box_w" -lt 1600 ] && [ "$box_h" -lt 1000 ] || fail "the selection was not used: viewBox $box_w x $box_h"
[ "$(tail -n 1 "$svg" | tr -d '\r')" = "</svg>" ] || fail "the SVG does not end with its closing tag"
rsvg-convert "$svg" -o "$out/desat.png" || fail "the saved SVG does not render"
close_program
echo "wine window test: saved through the dialogs with viewBox $box_w x $box_h"

start_program "$(windows_path "$photos/$accented.jpg")"
xdotool windowfocus --sync "$window"
shot 9-opened-from-command-line
xdotool key ctrl+Return
shot 10-vectorized-from-keyboard
xdotool key ctrl+s
# The dialog proposes the photo's name with ".svg", in the photo's folder: accepted as it is.
dialog="$(window_named "Desa el fitxer SVG")"
[ -n "$dialog" ] || fail "Ctrl+S showed no save dialog"
xdotool windowfocus --sync "$dialog"
shot 11-proposed-name
xdotool key Return
window_gone "Desa el fitxer SVG"
keyboard_svg="$photos/$accented.svg"
wait_for_file "$keyboard_svg"
shot 12-saved-from-keyboard
close_program

# The whole photo at the proposed 1000 wide: the same document as the Linux build's.
head -n 1 "$keyboard_svg" | tr -d '\r' | grep -q '^<svg width="1000" height="[0-9]*" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 '"$(identify -format '%w %h' "$photo")"'">$' \
  || fail "unexpected opening tag from the keyboard run: $(head -n 1 "$keyboard_svg")"
height="$(head -n 1 "$keyboard_svg" | sed 's/.* height="\([0-9]*\)".*/\1/')"
"$linux_trace" --size "1000x$height" "$photo" "$out/linux.svg" >/dev/null
tr -d '\r' <"$keyboard_svg" | cmp -s - "$out/linux.svg" \
  || fail "the document saved under Windows differs from the Linux build's"
cp "$keyboard_svg" "$out/"
echo "wine window test: '$accented.svg' saved from the keyboard matches the Linux build; screenshots in $out"
