#!/usr/bin/env bash
# A fuzz soak: every fuzz target for longer than CI gives it, side by side,
# in a build tree of its own (build/fuzz-soak) whose corpora grow from soak to
# soak. Fails when any target finds something; findings stay in
# build/fuzz-soak/fuzz/<target>/findings.
#   bench/fuzz-soak.sh [minutes per target, default 10] [target name pattern]
# FUZZ_JOBS sets how many run at once (default: the number of processors).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
pattern=${2:-}
jobs=${FUZZ_JOBS:-$(nproc)}
if ! [ "$minutes" -gt 0 ] 2>/dev/null; then
  echo "fuzz-soak: minutes must be a positive whole number, not '$minutes'" >&2
  exit 2
fi
tree=$top/build/fuzz-soak
cd "$top"
cmake --preset fuzz -B "$tree" -DPROJECT_FUZZ_SECONDS=$((minutes * 60)) >/dev/null
cmake --build "$tree" --target fuzzers -j "$jobs"
rc=0
LSAN_OPTIONS="suppressions=$top/cmake/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$tree" -L fuzz ${pattern:+-R "$pattern"} -j "$jobs" --output-on-failure || rc=$?
echo "--- soak of $minutes minutes per target:"
cat "$tree"/fuzz/*/summary.txt
exit $rc
