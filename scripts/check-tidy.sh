#!/usr/bin/env bash
# Runs the .clang-tidy checks over the lines of C and C++ sources changed
# against a base (default: the merge base with main, or the last commit when
# on main) and fails on any finding. Usage: check-tidy.sh [<base commit>]
# Only the changed lines count, so an edit is not blocked by what a file held
# before; headers are checked where the sources that include them are.
set -euo pipefail
cd "$(dirname "$0")/.."

tidy=${CLANG_TIDY:-clang-tidy-14}
tidy_diff=${CLANG_TIDY_DIFF:-clang-tidy-diff-14.py}
for tool in "$tidy" "$tidy_diff"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-tidy: $tool not found (scripts/install.sh installs it)" >&2
    exit 2
  fi
done

if [ $# -gt 0 ]; then
  base=$1
elif git rev-parse -q --verify main >/dev/null && [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
  base=$(git merge-base HEAD main)
else
  base=HEAD~1
fi

db=build/default/compile_commands.json
[ -f "$db" ] || cmake --preset default >/dev/null

# Changed sources the default build compiles (others have no compile command).
mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.c' '*.cc' '*.cpp' '*.cxx' |
  python3 -c '
import json, os, sys
known = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
for line in sys.stdin:
    if os.path.realpath(line.strip()) in known:
        print(line.strip())' "$db")
if [ ${#files[@]} -eq 0 ]; then
  echo "check-tidy: no changed sources against $(git rev-parse --short "$base")"
  exit 0
fi

echo "check-tidy: ${#files[@]} changed sources against $(git rev-parse --short "$base")"
out=$(git diff -U0 "$base" -- "${files[@]}" |
  "$tidy_diff" -p1 -path build/default -clang-tidy-binary "$(command -v "$tidy")" -j 4 -quiet 2>&1 || true)
if grep -qE '(warning|error):' <<<"$out"; then
  printf '%s\n' "$out" >&2
  exit 1
fi
