#!/usr/bin/env bash
# Drives the real program under Xvfb as a person would: open the sample photo through the file
# dialog, drag a selection, vectorize, type a size, save through the dialog, and check the SVG;
# then start it again with the photo on its command line ("Open with") and save with the keyboard
# alone; last, copy that trace with Ctrl+C and paste it with Ctrl+V into a second window, through
# the X server's clipboard, and trace and save the pasted picture.
# A screenshot of the screen is taken after each step into the output folder.
#   real_window_test.sh PLUMVERA_EXECUTABLE PHOTO OUTPUT_FOLDER
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/window_steps.sh"
in_own_x_server 1280x800 "$0" "$@"

program="$1"
photo="$2"
out="$3"
mkdir -p "$out"
rm -f "$out"/step-*.png "$out/signatura.svg" "$out/teclat.svg" "$out/pegat.svg"

fail() { echo "real window test: $*" >&2; exit 1; }

"$program" &
program_pid=$!
pasting_pid=""
trap 'kill "$program_pid" $pasting_pid 2>/dev/null || true' EXIT

window="$(window_named 'TERVASK — Plumvera')"
[ -n "$window" ] || fail "the main window did not appear"
check_window_size
wait_for_controls
shot 1-started

press_open
answer_dialog "Selecciona la foto de signatura" "$photo" 2-open-dialog
wait_for_vectorize_enabled
shot 3-opened

select_and_vectorize 4-selected 5-vectorized
type_size 800 320
shot 6-size-typed

status="$(status_now)"
press_save
# Without an extension: the dialog adds ".svg".
answer_dialog "Desa el fitxer SVG" "$out/signatura" 7-save-dialog
wait_for_file "$out/signatura.svg"
wait_for_status_change "$status"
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
wait_for_controls
wait_for_vectorize_enabled
xdotool windowfocus --sync "$window"
shot 9-opened-from-command-line
xdotool key ctrl+Return
wait_for_save_enabled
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

# Copy: the trace at the fields' size goes onto the clipboard, which this program holds while it
# runs; a second window pastes it as a picture of that size.
xdotool windowfocus --sync "$window"
status="$(status_now)"
xdotool key ctrl+c
wait_for_status_change "$status"
shot 12-copied
"$program" &
pasting_pid=$!
pasting=""
for _ in $(seq 1 300); do
  pasting="$(xdotool search --onlyvisible --name 'TERVASK — Plumvera' 2>/dev/null | grep -vx "$window" | head -n 1 || true)"
  [ -n "$pasting" ] && break
  sleep 0.2
done
[ -n "$pasting" ] || fail "the second window did not appear"
xdotool windowmove "$pasting" 0 0
window="$pasting"
wait_for_controls
xdotool windowfocus --sync "$window"
xdotool key ctrl+v
wait_for_vectorize_enabled
shot 13-pasted
xdotool key ctrl+Return
wait_for_save_enabled
shot 14-pasted-and-vectorized
xdotool key ctrl+s
answer_dialog "Desa el fitxer SVG" "$out/pegat" 15-save-dialog-of-the-pasted-picture
wait_for_file "$out/pegat.svg"
copied_size="$(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$keyboard_svg")"
# The pasted picture is the copied one: the trace's PNG at the fields' size.
head -n 1 "$out/pegat.svg" | grep -q "viewBox=\"0 0 $copied_size\">\$" \
  || fail "the pasted picture is not the copied trace's $copied_size: $(head -n 1 "$out/pegat.svg")"
echo "real window test: copied the trace, pasted it into a second window as a $copied_size picture and saved $out/pegat.svg"
