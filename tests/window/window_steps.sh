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

# How long the window may take to reach a state a step waits for, in seconds: a busy machine of
# two cores traces the sample photo in well under one.
SCREEN_TIMEOUT=60

# The window's pixels as they stand on the screen, into $out/screen.png, for the steps to look at.
capture() { import -window "$1" "$out/screen.png"; }

# Looks at the window again and again until the check (a command, given the capture's file as its
# last argument) says it shows what a step waits for; fails, naming that, after SCREEN_TIMEOUT.
#   wait_for_screen WINDOW WHAT CHECK [ARGUMENTS]
wait_for_screen() {
  local shown="$1" what="$2" deadline=$((SECONDS + SCREEN_TIMEOUT))
  shift 2
  until capture "$shown" && "$@" "$out/screen.png"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window did not show $what within $SCREEN_TIMEOUT s"
    sleep 0.1
  done
}

# A screenshot of the whole screen, for the record, once a step has seen what it waits for.
shot() { import -window root "$out/step-$1.png"; }

# The regions of a capture, each all of one colour, one a line: X Y WIDTH HEIGHT AREA COLOUR
# (rrggbb). Only the widgets' colours count: every other pixel is taken as black first, so that a
# noisy photo on the left pane makes a few regions instead of more than the labelling can number.
regions() {
  local colour masks=()
  for colour in $OPEN_COLOURS $ACTION_COLOURS $FIELD_COLOURS $FOOTER_COLOUR; do
    masks+=("(" "$1" -alpha off -fill black +opaque "#$colour" -fill white -opaque "#$colour" ")")
  done
  convert "$1" -alpha off "(" "${masks[@]}" -evaluate-sequence max ")" \
    -compose CopyOpacity -composite -background black -alpha remove -alpha off \
    -define connected-components:verbose=true -connected-components 4 null: |
    awk 'NR > 1 {
      split($2, box, /[x+]/)
      colour = $NF
      gsub(/srgb\(|\)/, "", colour)
      split(colour, level, ",")
      printf "%d %d %d %d %d %02x%02x%02x\n", box[3], box[4], box[1], box[2], $4, level[1], level[2], level[3]
    }'
}

# Of the regions, the widgets in one of these colours shaped as the window's buttons (at least twice
# as wide as tall) or fields (one and a half to four times), left to right: X Y WIDTH HEIGHT each.
shaped() {
  awk -v colours="$1" -v least="$2" -v most="$3" '
    BEGIN { n = split(colours, list, " "); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
    ($6 in wanted) && $4 >= 20 && $3 >= least * $4 && $3 <= most * $4 && 2 * $5 >= $3 * $4 {
      print $1, $2, $3, $4
    }' | sort -n -k1,1
}

# The colours of the buttons, as the window paints them: "Obrir Imatge" in gray, the two actions
# in green (darker under the pointer), gray while they cannot be used; the fields in white.
OPEN_COLOURS="aaaaaa 777777"
ACTION_COLOURS="3a7d44 265c2e c4c4c4"
ENABLED_COLOURS="3a7d44 265c2e"
FIELD_COLOURS="ffffff"
FOOTER_COLOUR="383838"
SELECTION_COLOUR="#e8a030"

# Finds the window's controls on a capture as the window shows them, and sets OPEN_BUTTON,
# VECTORIZE_BUTTON, SAVE_BUTTON, WIDTH_FIELD, HEIGHT_FIELD (X Y WIDTH HEIGHT each), LEFT_PANE (the
# left card, where the picture is shown) and STATUS_BAND (the geometry of the band under the row of
# controls, down to the footer, where the status line is). False until they are all shown.
locate_widgets() {
  local found buttons actions fields
  found="$(regions "$1")"
  buttons="$(shaped "$OPEN_COLOURS" 2 5 <<<"$found")"
  actions="$(shaped "$ACTION_COLOURS" 2 5 <<<"$found")"
  [ "$(grep -c . <<<"$buttons")" = 1 ] && [ "$(grep -c . <<<"$actions")" = 2 ] || return 1
  OPEN_BUTTON="$buttons"
  VECTORIZE_BUTTON="$(sed -n 1p <<<"$actions")"
  SAVE_BUTTON="$(sed -n 2p <<<"$actions")"
  local row_y row_height
  read -r _ row_y _ row_height <<<"$SAVE_BUTTON"
  # The two fields are the white boxes on the row of the buttons.
  fields="$(shaped "$FIELD_COLOURS" 1.5 4 <<<"$found" |
    awk -v top="$row_y" -v bottom="$((row_y + row_height))" '$2 >= top - 10 && $2 + $4 <= bottom + 10')"
  [ "$(grep -c . <<<"$fields")" = 2 ] || return 1
  WIDTH_FIELD="$(sed -n 1p <<<"$fields")"
  HEIGHT_FIELD="$(sed -n 2p <<<"$fields")"
  # The left card: the largest white region above the row of controls, in the window's left half.
  local width
  width="$(identify -format '%w' "$1")"
  LEFT_PANE="$(awk -v half="$((width / 2))" -v top="$row_y" \
    '$6 == "ffffff" && $1 + $3 / 2 < half && $2 + $4 < top { print $5, $1, $2, $3, $4 }' <<<"$found" |
    sort -rn | head -n 1 | cut -d' ' -f2-)"
  [ -n "$LEFT_PANE" ] || return 1
  # The footer: the widest region of its colour, below the row.
  local footer_top
  footer_top="$(awk -v below="$((row_y + row_height))" -v footer="$FOOTER_COLOUR" \
    '$6 == footer && $2 > below { print $3, $2 }' \
    <<<"$found" | sort -rn | head -n 1 | cut -d' ' -f2)"
  [ -n "$footer_top" ] || return 1
  STATUS_BAND="${width}x$((footer_top - row_y - row_height))+0+$((row_y + row_height))"
}

# The colour (rrggbb) of a capture's pixel.
colour_at() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6 | tr 'A-F' 'a-f'; }

# True when the button (X Y WIDTH HEIGHT) can be pressed on the capture: its face, beside its text,
# is in the colours of a button that can.
button_enabled() {
  local x y w h face
  read -r x y w h <<<"$1"
  face="$(colour_at "$2" $((x + w / 10)) $((y + h / 2)))"
  [[ " $ENABLED_COLOURS " == *" $face "* ]]
}

# Pixels of exactly this colour on a capture.
count_colour() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}

# True when at least this many pixels of the capture are of exactly this colour.
colour_covers() { [ "$(count_colour "$3" "$1")" -ge "$2" ]; }

# True when the selection's outline is drawn on the capture.
selection_shown() { colour_covers "$SELECTION_COLOUR" 100 "$1"; }

# The pixels a blinking text cursor may change between two captures: a line as tall as a field.
CURSOR_PIXELS=64

# How many pixels differ between two pictures of one size.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true; }

# Copies a part (a geometry) of a capture to a file of its own, named after NAME; prints its path.
#   keep_part CAPTURE GEOMETRY NAME
keep_part() {
  convert "$1" -crop "$2" +repage "$out/part-$3.png"
  echo "$out/part-$3.png"
}

# True when the picture differs from the one given here last time by no more than a text cursor;
# it is kept for the next time.
same_as_last() {
  local last="$out/part-last.png" from_last=-1
  [ -f "$last" ] && from_last="$(differing_pixels "$last" "$1")"
  cp "$1" "$last"
  awk -v last="$from_last" -v cursor="$CURSOR_PIXELS" 'BEGIN { exit !(last >= 0 && last <= cursor) }'
}

# True when the part of the capture (a geometry) differs from its picture before (a file) by more
# than a text cursor, and from the capture before by no more than one: what changed is drawn.
changed_and_drawn() {
  local now="$out/part-now.png" from_before
  convert "$3" -crop "$1" +repage "$now"
  from_before="$(differing_pixels "$2" "$now")"
  same_as_last "$now" &&
    awk -v before="$from_before" -v least="${LEAST_CHANGED_PIXELS:-$CURSOR_PIXELS}" \
      'BEGIN { exit !(before > least) }'
}

# Waits until the part (a geometry) of the window differs from its picture before (a file).
#   wait_for_change WINDOW WHAT GEOMETRY BEFORE
wait_for_change() {
  rm -f "$out/part-last.png"
  wait_for_screen "$1" "$2" changed_and_drawn "$3" "$4"
}

# The whole of a capture, as a geometry.
whole() { identify -format '%wx%h+0+0' "$1"; }

# Waits until the window (a dialog just shown) is drawn: two captures in a row the same.
wait_for_drawn() {
  rm -f "$out/part-last.png"
  wait_for_screen "$1" "$2 drawn" same_as_last
}

# A widget's box (X Y WIDTH HEIGHT) as a geometry.
geometry_of() {
  local x y w h
  read -r x y w h <<<"$1"
  echo "${w}x${h}+${x}+${y}"
}

# Waits until the window shows its controls, and finds them.
wait_for_controls() { wait_for_screen "$window" "its controls" locate_widgets; }

wait_for_vectorize_enabled() {
  wait_for_screen "$window" "\"Vectoritzar\" enabled (a picture open)" button_enabled "$VECTORIZE_BUTTON"
}

wait_for_save_enabled() {
  wait_for_screen "$window" "\"Guardar SVG\" enabled (a trace made)" button_enabled "$SAVE_BUTTON"
}

# The status line as it stands, kept to wait for its next message; prints the file it is kept in.
status_now() {
  capture "$window"
  keep_part "$out/screen.png" "$STATUS_BAND" status
}

wait_for_status_change() { wait_for_change "$window" "a new status message" "$STATUS_BAND" "$1"; }

# Types a path into a file dialog's name field and accepts it. The field is emptied with the keys
# every edit box knows: Wine's dialogs use a classic one, without Ctrl+A.
answer_dialog() {
  local dialog before
  dialog="$(window_named "$1")"
  [ -n "$dialog" ] || fail "no dialog '$1'"
  # A dialog still listing its folder while the path is typed (a slow, busy machine) can take
  # the typed folder for a move and keep only the name: then the path is typed once more, into
  # the dialog as it now stands, as a person would.
  for attempt in 1 2 3; do
    xdotool windowfocus --sync "$dialog"
    xdotool key End shift+Home Delete
    capture "$dialog"
    before="$(keep_part "$out/screen.png" "$(whole "$out/screen.png")" dialog)"
    xdotool type --delay 10 "$2"
    if [ "$attempt" = 1 ]; then
      wait_for_change "$dialog" "the typed path" "$(whole "$out/screen.png")" "$before"
      shot "$3"
    fi
    xdotool key Return
    window_closes "$1" && return 0
  done
  fail "window '$1' did not close"
}

# The window's size on a screen at 100 %.
WINDOW_WIDTH=960
WINDOW_HEIGHT=620

# Moves the pointer onto the widget (X Y WIDTH HEIGHT) and clicks it.
click_on() {
  local x y w h
  read -r x y w h <<<"$1"
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click "${2:-1}"
}

check_window_size() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = "$WINDOW_WIDTH" ] && [ "$HEIGHT" = "$WINDOW_HEIGHT" ] \
    || fail "window is ${WIDTH}x${HEIGHT}, not ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"
}

press_open() { click_on "$OPEN_BUTTON"; }

# A selection over the middle of the picture on the left pane, then Vectoritzar.
select_and_vectorize() {
  local x y w h
  read -r x y w h <<<"$LEFT_PANE"
  xdotool mousemove --window "$window" $((x + w * 16 / 100)) $((y + h * 33 / 100)) mousedown 1 \
    mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) \
    mousemove --window "$window" $((x + w * 88 / 100)) $((y + h * 71 / 100)) mouseup 1
  wait_for_screen "$window" "the selection" selection_shown
  shot "$1"
  click_on "$VECTORIZE_BUTTON"
  wait_for_save_enabled
  shot "$2"
}

# Types the size into the two fields, and waits until both show something new.
type_size() {
  local width_before height_before
  capture "$window"
  width_before="$(keep_part "$out/screen.png" "$(geometry_of "$WIDTH_FIELD")" width)"
  height_before="$(keep_part "$out/screen.png" "$(geometry_of "$HEIGHT_FIELD")" height)"
  click_on "$WIDTH_FIELD"
  xdotool key ctrl+a
  xdotool type "$1"
  click_on "$HEIGHT_FIELD"
  xdotool key ctrl+a
  xdotool type "$2"
  # Off the fields, so that no blinking text cursor is in what is compared: then a few digits
  # changed are a change, however small the font (Wine's is smaller than a text cursor's count).
  xdotool key Tab
  LEAST_CHANGED_PIXELS=8 wait_for_change "$window" "the typed width" \
    "$(geometry_of "$WIDTH_FIELD")" "$width_before"
  LEAST_CHANGED_PIXELS=8 wait_for_change "$window" "the typed height" \
    "$(geometry_of "$HEIGHT_FIELD")" "$height_before"
}

press_save() { click_on "$SAVE_BUTTON"; }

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
