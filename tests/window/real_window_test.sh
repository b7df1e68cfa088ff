#!/usr/bin/env bash
# Drives the real program under Xvfb as a person would: open the sample photo through the file
# dialog, drag a selection, vectorize, type a size, save through the dialog, and check the SVG;
# then start it again with the photo on its command line ("Open with") and save with the keyboard
# alone.
# A screenshot of the screen is taken after each step into the output folder.
#   real_window_test.sh PLUMVERA_EXECUTABLE PHOTO OUTPUT_FOLDER
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/window_steps.sh"
in_own_x_server 1280x800 "$0" "$@"

program="$1"
photo="$2"
out="$3"
mkdir -p "$out"
rm -f "$out"/step-*.png "$out/signatura.svg" "$out/teclat.svg"

fail() { echo "real window test: $*" >&2; exit 1; }

"$program" &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true' EXIT

window="$(window_named 'TERVASK — Plumvera')"
[ -n "$window" ] || fail "the main window did not appear"
check_window_size
shot 1-started

press_open
answer_dialog "Selecciona la foto de signatura" "$photo" 2-open-dialog
shot 3-opened

select_and_vectorize 4-selected 5-vectorized
type_size 800 320
shot 6-size-typed

press_save
# Without an extension: the dialog adds ".svg".
answer_dialog "Desa el fitxer SVG" "$out/signatura" 7-save-dialog
wait_for_file "$out/signatura.svg"
shot 8-saved

svg="$out/signatura.svg"
box="$(check_selection_document "$svg" 800 320)"
echo "real window test: saved $svg with viewBox $box"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
window_gone 'TERVASK — Plumvera'

"$program" "$photo" &
program_pid=$!
window="$(window_named 'TERVASK — Plumvera')"
[ -n "$window" ] || fail "the main window did not appear with a photo to open"
xdotool windowfocus --sync "$window"
shot 9-opened-from-command-line
xdotool key ctrl+Return
shot 10-vectorized-from-keyboard
xdotool key ctrl+s
# The dialog proposes the photo's name; the test saves into its own folder instead.
answer_dialog "Desa el fitxer SVG" "$out/teclat" 11-save-dialog-from-keyboard
keyboard_svg="$out/teclat.svg"
wait_for_file "$keyboard_svg"
# The whole photo was traced at the proposed 1000 wide.
head -n 1 "$keyboard_svg" | grep -q '^<svg width="1000" height="[0-9]*" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 '"$(identify -format '%w %h' "$photo")"'">$' \
  || fail "unexpected opening tag from the keyboard run: $(head -n 1 "$keyboard_svg")"
echo "real window test: opened from the command line and saved $keyboard_svg with the keyboard; screenshots in $out"
