# The steps a person takes in the main window, shared by the real-window tests on Linux and under
# Wine. Sourced; the caller defines fail, sets $out to the folder for screenshots and $window to
# the main window's id.

# Starts the calling script again in an X server of its own with a screen of this size, unless it
# runs in one already. -noreset: an X server that resets when its last client leaves drops a
# client that connects meanwhile, as the program restarted between steps would. A platform
# chosen for the widget tests (QT_QPA_PLATFORM=offscreen in the shell) is dropped: the program
# must show a real window there.
#   in_own_x_server WIDTHxHEIGHT "$0" "$@"
in_own_x_server() {
  local screen="$1"
  shift
  [ -n "${PLUMVERA_UNDER_XVFB:-}" ] && return 0
  exec xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" \
    env -u QT_QPA_PLATFORM PLUMVERA_UNDER_XVFB=1 bash "$@"
}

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

# True once no window with this title is shown, false if one still is after 30 seconds.
window_closes() {
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits until no window with this title is shown.
window_gone() {
  window_closes "$1" || fail "window '$1' did not close"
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

# Types a path into a file dialog's name field and accepts it. The field is emptied with the keys
# every edit box knows: Wine's dialogs use a classic one, without Ctrl+A.
answer_dialog() {
  local dialog
  dialog="$(window_named "$1")"
  [ -n "$dialog" ] || fail "no dialog '$1'"
  # A dialog still listing its folder while the path is typed (a slow, busy machine) can take
  # the typed folder for a move and keep only the name: then the path is typed once more, into
  # the dialog as it now stands, as a person would.
  for attempt in 1 2 3; do
    xdotool windowfocus --sync "$dialog"
    xdotool key End shift+Home Delete
    xdotool type --delay 10 "$2"
    [ "$attempt" -gt 1 ] || shot "$3"
    xdotool key Return
    window_closes "$1" && return 0
  done
  fail "window '$1' did not close"
}

# Positions in the 960 x 620 window: the control row is centred 535 pixels down.
WINDOW_WIDTH=960
WINDOW_HEIGHT=620
ROW_Y=535
OPEN_X=66      # Obrir Imatge
VECTORIZE_X=519 # Vectoritzar
WIDTH_X=707    # the output width
HEIGHT_X=783   # the output height
SAVE_X=890     # Guardar SVG

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

check_window_size() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = "$WINDOW_WIDTH" ] && [ "$HEIGHT" = "$WINDOW_HEIGHT" ] \
    || fail "window is ${WIDTH}x${HEIGHT}, not ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"
}

press_open() { click "$OPEN_X" "$ROW_Y"; }

# A selection over the middle of the picture on the left pane, then Vectoritzar.
select_and_vectorize() {
  xdotool mousemove --window "$window" 90 230 mousedown 1 \
    mousemove --window "$window" 250 300 mousemove --window "$window" 420 390 mouseup 1
  shot "$1"
  click "$VECTORIZE_X" "$ROW_Y"
  shot "$2"
}

type_size() {
  click "$WIDTH_X" "$ROW_Y"
  xdotool key ctrl+a
  xdotool type "$1"
  click "$HEIGHT_X" "$ROW_Y"
  xdotool key ctrl+a
  xdotool type "$2"
}

press_save() { click "$SAVE_X" "$ROW_Y"; }

# The document saved from a selection of the sample photo at WIDTH x HEIGHT: one black even-odd
# path, a viewBox smaller than the photo. Prints the viewBox's size.
check_selection_document() {
  local svg="$1" first_line box_w box_h
  [ -s "$svg" ] || fail "no SVG was saved"
  first_line="$(head -n 1 "$svg" | tr -d '\r')"
  [[ "$first_line" =~ ^\<svg\ width=\"$2\"\ height=\"$3\"\ xmlns=\"http://www.w3.org/2000/svg\"\ viewBox=\"0\ 0\ ([0-9]+)\ ([0-9]+)\"\>$ ]] \
    || fail "unexpected opening tag: $first_line"
  box_w="${BASH_REMATCH[1]}"
  box_h="${BASH_REMATCH[2]}"
  [ "$(grep -c '<path ' "$svg")" = 1 ] || fail "the SVG should hold exactly one path"
  grep -q 'fill="black" fill-rule="evenodd"/>' "$svg" || fail "the path is not black with the even-odd rule"
  [ "$box_w" -lt 1600 ] && [ "$box_h" -lt 1000 ] || fail "the selection was not used: viewBox $box_w x $box_h"
  [ "$(tail -n 1 "$svg" | tr -d '\r')" = "</svg>" ] || fail "the SVG does not end with its closing tag"
  echo "$box_w x $box_h"
}
