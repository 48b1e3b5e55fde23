#!/bin/sh
# Makes the fuzz target's seeds: the helper's output for each named fixture
# drawing (those in fuzz/seeds were made so).
#   make-seeds.sh <seed folder> <drawing>...
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
seeds=$1
shift
mkdir -p "$seeds"
for f in "$@"; do
  out="$seeds/$(basename "$f" .dwg).json"
  timeout 60 node "$here/helper/read-dwg.mjs" "$f" > "$out.part" 2>/dev/null && mv "$out.part" "$out"
  rm -f "$out.part"
done
