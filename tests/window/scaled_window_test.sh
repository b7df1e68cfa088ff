#!/usr/bin/env bash
# The real program on a 1920 x 1080 screen at 175 % and 200 %, as a laptop shows it: the window
# must lie on the screen and, with a photo opened from the command line and traced from the
# keyboard, show all three buttons whole and the footer. Screenshots go to the output folder.
#   scaled_window_test.sh PLUMVERA_EXECUTABLE PHOTO OUTPUT_FOLDER
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/window_steps.sh"
in_own_x_server 1920x1080 "$0" "$@"

program="$1"
photo="$2"
out="$3"
mkdir -p "$out"
fail() { echo "scaled window test: $*" >&2; exit 1; }

for scale in 1.75 2; do
  QT_SCALE_FACTOR="$scale" "$program" "$photo" &
  program_pid=$!
  trap 'kill "$program_pid" 2>/dev/null || true' EXIT
  window="$(window_named 'TERVASK — Plumvera')"
  [ -n "$window" ] || fail "no window at $scale"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1920 ] && [ $((Y + HEIGHT)) -le 1080 ] \
    || fail "at $scale the window (${WIDTH}x${HEIGHT} at $X,$Y) does not lie on the screen"
  wait_for_controls
  wait_for_vectorize_enabled
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+Return
  # A button of 100 x 32 logical pixels has, at this scale, this many device pixels; its text and
  # rounded corners take some of them.
  button=$(awk -v s="$scale" 'BEGIN { printf "%d", 100 * 32 * s * s * 0.6 }')
  picture="$out/step-scale-$scale.png"
  # "Guardar SVG" turns green once the trace is done: the screen is looked at until it has.
  wait_for_screen root "\"Vectoritzar\" and \"Guardar SVG\" both green at $scale" \
    colour_covers '#3a7d44' $((2 * button))
  shot "scale-$scale"
  green="$(count_colour "$picture" '#3a7d44')"
  grey="$(count_colour "$picture" '#aaaaaa')"
  footer="$(count_colour "$picture" '#383838')"
  [ "$green" -ge $((2 * button)) ] || fail "at $scale \"Vectoritzar\" and \"Guardar SVG\" are not both shown whole ($green green pixels)"
  [ "$grey" -ge "$button" ] || fail "at $scale \"Obrir Imatge\" is not shown whole ($grey grey pixels)"
  [ "$footer" -ge $((WIDTH * 20)) ] || fail "at $scale the footer is not shown ($footer pixels)"
  echo "scaled window test: at $scale the window is ${WIDTH}x${HEIGHT} at $X,$Y with every button shown"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  window_gone 'TERVASK — Plumvera'
done
