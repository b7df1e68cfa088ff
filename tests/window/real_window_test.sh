#!/usr/bin/env bash
# Drives the real program under Xvfb as a person would: open the sample photo through the file
# dialog, drag a selection, vectorize, type a size, save through the dialog, and check the SVG;
# then start it again with the photo on its command line ("Open with") and save with the keyboard
# alone.
# A screenshot of the screen is taken after each step into the output folder.
#   real_window_test.sh PLUMVERA_EXECUTABLE PHOTO OUTPUT_FOLDER
set -euo pipefail

if [ -z "${PLUMVERA_UNDER_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" env PLUMVERA_UNDER_XVFB=1 bash "$0" "$@"
fi

program="$1"
photo="$2"
out="$3"
mkdir -p "$out"
rm -f "$out"/step-*.png "$out/signatura.svg" "$out/teclat.svg"

fail() { echo "real window test: $*" >&2; exit 1; }

# Waits until a window with this title is shown, and prints its id.
window_named() { timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

# Waits until no window with this title is shown.
window_gone() {
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window '$1' did not close"
}

shot() {
  xdotool sync >/dev/null 2>&1 || true
  sleep 0.3 # let the last repaint reach the screen; nothing waits on this
  import -window root "$out/step-$1.png"
}

# Types a path into a file dialog and accepts it.
answer_dialog() {
  local dialog
  dialog="$(window_named "$1")"
  [ -n "$dialog" ] || fail "no dialog '$1'"
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 5 "$2"
  shot "$3"
  xdotool key Return
  window_gone "$1"
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

"$program" &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true' EXIT

window="$(window_named 'TERVASK — Plumvera')"
[ -n "$window" ] || fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 960 ] && [ "$HEIGHT" = 620 ] || fail "window is ${WIDTH}x${HEIGHT}, not 960x620"
shot 1-started

# Positions in the 960 x 620 window: the control row is centred 535 pixels down.
row=535
click 66 "$row" # Obrir Imatge
answer_dialog "Selecciona la foto de signatura" "$photo" 2-open-dialog
shot 3-opened

# A selection over the middle of the picture on the left pane.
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
answer_dialog "Desa el fitxer SVG" "$out/signatura" 7-save-dialog
for _ in $(seq 1 100); do [ -s "$out/signatura.svg" ] && break; sleep 0.1; done
shot 8-saved

svg="$out/signatura.svg"
[ -s "$svg" ] || fail "no SVG was saved"
head -n 1 "$svg" | grep -q '^<svg width="800" height="320" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 [0-9]* [0-9]*">$' \
  || fail "unexpected opening tag: $(head -n 1 "$svg")"
[ "$(grep -c '<path ' "$svg")" = 1 ] || fail "the SVG should hold exactly one path"
grep -q 'fill="black" fill-rule="evenodd"/>' "$svg" || fail "the path is not black with the even-odd rule"
read -r box_w box_h < <(head -n 1 "$svg" | sed 's/.*viewBox="0 0 \([0-9]*\) \([0-9]*\)".*/\1 \2/')
[ "$box_w" -lt 1600 ] && [ "$box_h" -lt 1000 ] || fail "the selection was not used: viewBox $box_w x $box_h"
[ "$(tail -n 1 "$svg")" = "</svg>" ] || fail "the SVG does not end with its closing tag"
echo "real window test: saved $svg with viewBox $box_w x $box_h"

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
dialog="$(window_named "Desa el fitxer SVG")"
[ -n "$dialog" ] || fail "Ctrl+S showed no save dialog"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 5 "$out/teclat"
shot 11-save-dialog-from-keyboard
xdotool key Return
window_gone "Desa el fitxer SVG"
for _ in $(seq 1 100); do [ -s "$out/teclat.svg" ] && break; sleep 0.1; done
keyboard_svg="$out/teclat.svg"
[ -s "$keyboard_svg" ] || fail "nothing was saved from the keyboard"
# The whole photo was traced at the proposed 1000 wide.
head -n 1 "$keyboard_svg" | grep -q '^<svg width="1000" height="[0-9]*" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 '"$(identify -format '%w %h' "$photo")"'">$' \
  || fail "unexpected opening tag from the keyboard run: $(head -n 1 "$keyboard_svg")"
echo "real window test: opened from the command line and saved $keyboard_svg with the keyboard; screenshots in $out"
