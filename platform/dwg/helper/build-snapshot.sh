#!/usr/bin/env bash
# Builds read-dwg.blob beside this script: the helper's startup snapshot
# (snapshot.cjs). It is kept only when it starts and answers exactly as the
# plain `node read-dwg.mjs` does; otherwise no snapshot is left and the helper
# starts plainly. Run by scripts/install.sh and by the build.
#
# The V8 options here must be the ones the helper is started with
# (HelperProcess.cpp): Node refuses a snapshot made under other options.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
blob="$here/read-dwg.blob"
node=${NODE:-node}
options=(--liftoff-only)
# The helper starts without Node's variables (HelperProcess.cpp); so is the
# snapshot made, or NODE_OPTIONS could leave options in it.
for v in ${!NODE_@}; do unset "$v"; done

# The snapshot in place is replaced only by a checked one, in one rename, so
# that helpers started meanwhile use the old one or none; when no new one can
# be made, the old one goes.
if ! command -v "$node" >/dev/null 2>&1 || [ ! -d "$here/node_modules" ]; then
  rm -f "$blob"
  echo "build-snapshot: no Node or no node_modules: the DWG helper will start without a snapshot" >&2
  exit 0
fi
tmp=$(mktemp -d)
# Made beside the script, where it is checked (it finds the module there),
# and renamed into place only once checked.
new="$blob.new.$$"
trap 'rm -rf "$tmp" "$new"' EXIT

if ! "$node" "${options[@]}" --snapshot-blob "$new" --build-snapshot "$here/snapshot.cjs"; then
  rm -f "$blob"
  echo "build-snapshot: Node could not make the snapshot: none is kept" >&2
  exit 1
fi

# The check goes through the whole reader (module compile, instance, parse)
# on a file that is no drawing, and through the usage error.
answers() { # <how> [file]: exit code, stdout and stderr of one start
  local rc=0
  if [ "$1" = snapshot ]; then
    "$node" "${options[@]}" --snapshot-blob="$new" ${2:+"$2"} >"$tmp/out" 2>"$tmp/err" || rc=$?
  else
    "$node" "$here/read-dwg.mjs" ${2:+"$2"} >"$tmp/out" 2>"$tmp/err" || rc=$?
  fi
  echo "$rc"
  cat "$tmp/out" "$tmp/err"
}
for file in "$here/package.json" ""; do
  if [ "$(answers snapshot "$file")" != "$(answers plain "$file")" ]; then
    rm -f "$blob"
    echo "build-snapshot: the snapshot answers differently from the plain script: none is kept" >&2
    exit 1
  fi
done
mv -f "$new" "$blob"
