#!/bin/sh
# Seeds for the fuzz target: the helper's output for each fixture drawing,
# made once into the given folder.
#   make-seeds.sh <helper folder> <drawings folder> <seed folder>
set -u
helper=$1 drawings=$2 seeds=$3
mkdir -p "$seeds"
for f in "$drawings"/*.dwg; do
  out="$seeds/$(basename "$f" .dwg).json"
  [ -s "$out" ] && continue
  timeout 60 node "$helper/read-dwg.mjs" "$f" > "$out.part" 2>/dev/null && mv "$out.part" "$out"
  rm -f "$out.part"
done
exit 0
