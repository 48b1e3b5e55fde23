#!/usr/bin/env bash
# Installs, as root on a fresh Debian 12 machine, everything the build, the
# programs and the tests need. Each layer lists its Debian packages in
# scripts/packages/<layer>.txt; npm packages come from lock files.
# Safe to run again: apt-get and npm ci are idempotent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

mapfile -t pkgs < <(cat "$here"/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
apt_opts=(-y -q -o DPkg::Lock::Timeout=900 --no-install-recommends)
# Node runs the layers' helper scripts; a machine that already has a Node of
# its own keeps it (Debian's nodejs conflicts with such installs).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  pkgs+=(nodejs npm)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
  "${sudo_cmd[@]}" apt-get install "${apt_opts[@]}" "${missing[@]}"
fi

# npm packages of the layers that run Node helpers, from their lock files.
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$dir/node_modules"
  fi
done < <(find "$top" -name package-lock.json -not -path '*/node_modules/*' -not -path '*/build*/*' | sort)

# The DWG helper's startup snapshot, made from what was just installed.
"$top/platform/dwg/helper/build-snapshot.sh"
