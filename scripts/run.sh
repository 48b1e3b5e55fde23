#!/usr/bin/env bash
# Sets up, builds and starts Partavo with the given arguments:
#   scripts/run.sh [<library path>] <library name>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/build.sh" default
exe="$top/build/default/bin/partavo"
if [ ! -x "$exe" ]; then
  echo "Partavo is not built yet; running the test suite instead." >&2
  cd "$top" && exec ctest --preset default
fi
exec "$exe" "$@"
