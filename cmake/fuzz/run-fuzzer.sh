#!/usr/bin/env bash
# Runs one libFuzzer target for a set time over its working corpus and its
# seeds, and fails on any finding (crash, sanitizer report, leak, slow input,
# memory limit). Prints one summary line; the whole log stays in the work
# folder, findings in <work>/findings.
#   run-fuzzer.sh <fuzzer> <seconds> <work folder> [<libFuzzer flag>...] -- <seed file or folder>...
# PROJECT_FUZZ_SECONDS in the environment overrides <seconds>.
set -uo pipefail
fuzzer=$1
seconds=${PROJECT_FUZZ_SECONDS:-$2}
work=$3
shift 3
flags=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  flags+=("$1")
  shift
done
[ $# -gt 0 ] && shift
name=$(basename "$fuzzer")
# libFuzzer reads a time of 0 as no limit at all.
if ! [ "$seconds" -gt 0 ] 2>/dev/null; then
  echo "$name: the run time must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi

# Single seed files go into a folder of links: libFuzzer takes only folders
# as corpora.
mkdir -p "$work/corpus" "$work/findings"
rm -rf "$work/seeds"
mkdir -p "$work/seeds"
corpora=("$work/corpus" "$work/seeds")
for seed in "$@"; do
  if [ -d "$seed" ]; then
    corpora+=("$seed")
  elif [ -f "$seed" ]; then
    ln -sf "$(realpath "$seed")" "$work/seeds/"
  else
    echo "$name: no seed at $seed" >&2
    exit 2
  fi
done

log=$work/last-run.log
before=$(find "$work/findings" -type f | wc -l)
start=$(date +%s)
timeout -s KILL $((seconds * 2 + 300)) "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$work/findings/" "${flags[@]}" "${corpora[@]}" >"$log" 2>&1
rc=$?
took=$(($(date +%s) - start))

counters=$(grep -o '([0-9]* inline 8-bit counters)' "$log" | grep -o '[0-9]*' | awk '{ s += $1 } END { if (NR) print s }')
last=$(grep -E '^#[0-9]+' "$log" | tail -1)
runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*')
ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*')
corp=$(echo "$last" | grep -o 'corp: [0-9]*' | grep -o '[0-9]*')
found=$(($(find "$work/findings" -type f | wc -l) - before))
summary="$name: ${took}s, ${runs:-?} runs, cov ${cov:-?} of ${counters:-?} counters, ft ${ft:-?}, corpus ${corp:-?}, exit $rc, new findings $found"
echo "$summary" | tee "$work/summary.txt"
if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
  echo "--- end of $log:"
  tail -n 80 "$log"
  find "$work/findings" -type f -newer "$work/seeds" -printf 'finding: %p\n'
  exit 1
fi
