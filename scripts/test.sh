#!/usr/bin/env bash
# Sets up, builds and runs every test of one preset (default: "default").
# Windowed tests need a display: without one, the run goes under Xvfb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
"$top/scripts/install.sh"
"$top/scripts/build.sh" "$preset"
cd "$top"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset"
fi
exec ctest --preset "$preset"
