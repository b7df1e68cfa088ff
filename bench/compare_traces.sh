#!/bin/bash
# Traces every picture of a folder with two builds of plumvera-trace, at the offsets each
# proposes, and says for each whether the report lines and the documents are the same, byte for
# byte: a change meant to leave some pictures as they were is held to it.
#   bench/compare_traces.sh BEFORE/plumvera-trace AFTER/plumvera-trace FOLDER [--crop auto]
set -u
before=$1 after=$2 folder=$3
shift 3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
same=0 differ=0
for picture in "$folder"/*.png "$folder"/*.jpg; do
  [ -e "$picture" ] || continue
  name=$(basename "$picture")
  line_before=$("$before" "$@" "$picture" "$out/before.svg" 2>&1)
  line_after=$("$after" "$@" "$picture" "$out/after.svg" 2>&1)
  if [ "$line_before" == "$line_after" ] && cmp -s "$out/before.svg" "$out/after.svg"; then
    same=$((same + 1))
    echo "same     $name: $line_after"
  else
    differ=$((differ + 1))
    echo "DIFFERS  $name: $line_before  ->  $line_after"
  fi
done
echo "$same the same, $differ different"
[ "$differ" -eq 0 ]
