#!/usr/bin/env bash
# Interrupts plumvera-trace -d over 20 photos again and again and counts the temporary files
# (.plumvera-*.tmp) and the incomplete documents each run leaves. Run by hand; it takes minutes:
#   bench/interrupted_folder_runs.sh PLUMVERA_TRACE [RUNS] [PHOTO]
# Each run takes the next of every combination of a signal (TERM, INT, HUP, a broken pipe, KILL),
# a moment (when the first report line comes, or at a random time within a whole run), a number
# of workers (--jobs 1, 2, 64, 128) and an output folder (new, or holding the documents of an
# earlier run, which are then replaced). PHOTO (default: the shipped sample) is copied 20 times.
# PLUMVERA_SIGNALS (say "KILL") limits the signals to those named. The table lists, for each
# signal and moment, the runs, those the signal stopped (the others had
# ended before it), and what they left.
set -uo pipefail
# Job control: a command started in the background is then not made to ignore SIGINT.
set -m

trace="$(realpath "${1:?usage: $0 PLUMVERA_TRACE [RUNS] [PHOTO]}")"
runs="${2:-200}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
photo="${3:-$here/samples/signatura.jpg}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos"
for i in $(seq -w 1 20); do cp "$photo" "$work/photos/foto$i.jpg"; done

# A whole run's time, for the random moments.
start=$(date +%s%N)
"$trace" -d "$work/whole" "$work"/photos/*.jpg > /dev/null 2>&1
whole_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "a whole run of 20 photos: $whole_ms ms"

read -r -a signals <<< "${PLUMVERA_SIGNALS:-TERM INT HUP PIPE KILL}"
kinds=${#signals[@]}
moments=(first-line random)
workers=(1 2 64 128)
declare -A tally_runs tally_stopped tally_temporaries tally_broken tally_dirty

for ((run = 0; run < runs; run++)); do
  signal=${signals[run % kinds]}
  moment=${moments[(run / kinds) % 2]}
  jobs=${workers[(run / (2 * kinds)) % 4]}
  out="$work/out"
  rm -rf "$out" "$work/report"
  [ $(((run / (8 * kinds)) % 2)) -eq 1 ] && cp -r "$work/whole" "$out"
  mkfifo "$work/report"
  "$trace" --jobs "$jobs" -d "$out" "$work"/photos/*.jpg > "$work/report" 2> /dev/null &
  child=$!
  exec 3< "$work/report"
  if [ "$moment" = first-line ]; then
    read -r -t 300 _ <&3
  else
    sleep "$(awk -v ms="$whole_ms" -v seed="$run$RANDOM" 'BEGIN { srand(seed); printf "%.3f", rand() * ms / 1000 }')"
  fi
  if [ "$signal" = PIPE ]; then
    exec 3<&- # the reader goes away: the next report line meets a closed pipe
  else
    kill -"$signal" "$child" 2> /dev/null
    # The rest of the report is read, so that no run meets a closed pipe it was not meant to.
    cat <&3 > /dev/null
    exec 3<&-
  fi
  { wait "$child"; } 2> /dev/null
  status=$?
  key="$signal $moment"
  tally_runs[$key]=$(( ${tally_runs[$key]:-0} + 1 ))
  [ "$status" -ne 0 ] && tally_stopped[$key]=$(( ${tally_stopped[$key]:-0} + 1 ))
  left=$(find "$work" -name '.plumvera-*.tmp' | wc -l)
  tally_temporaries[$key]=$(( ${tally_temporaries[$key]:-0} + left ))
  [ "$left" -gt 0 ] && tally_dirty[$key]=$(( ${tally_dirty[$key]:-0} + 1 ))
  broken=0
  if [ -d "$out" ]; then
    for svg in "$out"/*.svg; do
      [ -e "$svg" ] || continue
      [ "$(tail -c 6 "$svg")" = "</svg>" ] || broken=$((broken + 1))
    done
  fi
  tally_broken[$key]=$(( ${tally_broken[$key]:-0} + broken ))
  find "$work" -name '.plumvera-*.tmp' -delete
done

printf '%-6s %-11s %5s %8s %16s %12s %20s\n' signal moment runs stopped "runs leaving any" \
  temporaries "incomplete documents"
for signal in "${signals[@]}"; do
  for moment in "${moments[@]}"; do
    key="$signal $moment"
    printf '%-6s %-11s %5d %8d %16d %12d %20d\n' "$signal" "$moment" "${tally_runs[$key]:-0}" \
      "${tally_stopped[$key]:-0}" "${tally_dirty[$key]:-0}" "${tally_temporaries[$key]:-0}" "${tally_broken[$key]:-0}"
  done
done
