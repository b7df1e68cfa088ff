#!/usr/bin/env bash
# Drives the packaged Windows program under Wine in Xvfb as a person would, from the ZIP as it
# is shipped: unpack it, start plumvera.exe in a new Wine prefix with nothing else on its DLL
# path, check the title and the icon, open a photo through the file dialog, drag a selection,
# vectorize, type a size and save through the dialog; then open a photo with an accented name
# from the command line ("Open with"), vectorize and save with the keyboard, and compare that
# document with the Linux build's; with an iPhone photo (HEIC) given, the same for it. A
# screenshot of the screen is taken after each step.
#   wine_window_test.sh PACKAGE.zip LINUX_PLUMVERA_TRACE PHOTO OUTPUT_FOLDER [IPHONE.heic]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/window_steps.sh"
in_own_x_server 1280x800 "$0" "$@"

package="$(realpath "$1")"
linux_trace="$(realpath "$2")"
photo="$(realpath "$3")"
out="$4"
iphone="${5:+$(realpath "$5")}"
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
check_window_size
wait_for_controls
check_icon
shot 1-started

press_open
answer_dialog "Selecciona la foto de signatura" "$(windows_path "$photos/signatura.jpg")" 2-open-dialog
wait_for_vectorize_enabled
shot 3-opened

select_and_vectorize 4-selected 5-vectorized
type_size 800 320
shot 6-size-typed
# Qt's own texts are Catalan too: the size field's context menu.
capture root
screen="$(whole "$out/screen.png")"
before="$(keep_part "$out/screen.png" "$screen" screen)"
click_on "$HEIGHT_FIELD" 3
wait_for_change root "the field's context menu" "$screen" "$before"
shot 6-context-menu
xdotool key Escape

status="$(status_now)"
press_save
# Without an extension: the dialog adds ".svg".
answer_dialog "Desa el fitxer SVG" "$(windows_path "$photos")\\desat" 7-save-dialog
svg="$photos/desat.svg"
wait_for_file "$svg"
wait_for_status_change "$status"
shot 8-saved
cp "$svg" "$out/"
box="$(check_selection_document "$svg" 800 320)"
rsvg-convert "$svg" -o "$out/desat.png" || fail "the saved SVG does not render"
close_program
echo "wine window test: saved through the dialogs with viewBox $box"

start_program "$(windows_path "$photos/$accented.jpg")"
wait_for_controls
wait_for_vectorize_enabled
xdotool windowfocus --sync "$window"
shot 9-opened-from-command-line
xdotool key ctrl+Return
wait_for_save_enabled
shot 10-vectorized-from-keyboard
status="$(status_now)"
xdotool key ctrl+s
# The dialog proposes the photo's name with ".svg", in the photo's folder: accepted as it is.
dialog="$(window_named "Desa el fitxer SVG")"
[ -n "$dialog" ] || fail "Ctrl+S showed no save dialog"
xdotool windowfocus --sync "$dialog"
wait_for_drawn "$dialog" "the save dialog"
shot 11-proposed-name
xdotool key Return
window_gone "Desa el fitxer SVG"
keyboard_svg="$photos/$accented.svg"
wait_for_file "$keyboard_svg"
wait_for_status_change "$status"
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

[ -n "$iphone" ] || exit 0
# An iPhone photo, stored sideways with its turn in the file, opened as "Open with" opens it.
cp "$iphone" "$photos/IMG_0001.HEIC"
start_program "$(windows_path "$photos/IMG_0001.HEIC")"
wait_for_controls
wait_for_vectorize_enabled
xdotool windowfocus --sync "$window"
shot 13-iphone-photo-opened
xdotool key ctrl+Return
wait_for_save_enabled
status="$(status_now)"
xdotool key ctrl+s
dialog="$(window_named "Desa el fitxer SVG")"
[ -n "$dialog" ] || fail "Ctrl+S showed no save dialog for the HEIC photo"
xdotool windowfocus --sync "$dialog"
xdotool key Return
window_gone "Desa el fitxer SVG"
wait_for_file "$photos/IMG_0001.svg"
wait_for_status_change "$status"
shot 14-iphone-photo-saved
close_program
height="$(head -n 1 "$photos/IMG_0001.svg" | sed 's/.* height="\([0-9]*\)".*/\1/')"
"$linux_trace" --size "1000x$height" "$iphone" "$out/iphone-linux.svg" >/dev/null
tr -d '\r' <"$photos/IMG_0001.svg" | cmp -s - "$out/iphone-linux.svg" \
  || fail "the HEIC photo's document saved under Windows differs from the Linux build's"
cp "$photos/IMG_0001.svg" "$out/"
echo "wine window test: an iPhone photo (HEIC) opened from the command line matches the Linux build"
