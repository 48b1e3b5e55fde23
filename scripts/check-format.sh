#!/usr/bin/env bash
# Checks that the tracked C and C++ sources match the project's .clang-format
# and lists those that differ; --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

# The style file was written for this release; another one formats some
# constructs differently, so the check would disagree with an editor's.
clang_format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: $clang_format not found (scripts/install.sh installs it)" >&2
  exit 2
fi

# A style file it cannot read would otherwise pass every file.
"$clang_format" --style=file --dump-config >/dev/null

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.inc')
if [ ${#files[@]} -eq 0 ]; then exit 0; fi

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 6 "$clang_format" -i --style=file
  exit 0
fi

# One line per file that would change, from the diagnostics of a dry run.
differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 6 "$clang_format" --style=file --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: [a-z]*: code should be clang-formatted.*/\1/p' | sort -u || true)
if [ -n "$differ" ]; then
  echo "These files differ from .clang-format (scripts/check-format.sh --fix formats them):" >&2
  sed 's/^/  /' <<<"$differ" >&2
  exit 1
fi
