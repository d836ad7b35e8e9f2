#!/usr/bin/env bash
# Builds ek and runs "ek TOSS SCAN PACK" on a copy of the sample node, so the
# repository stays as it is. The copy is left for a look: its status log is
# Ek.Log. Usage: examples/run-sample.sh [scratch-directory]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${EK_BUILD_DIR:-$repo/build}

mkdir -p "$build"
if ! { cmake -S "$repo" -B "$build" && cmake --build "$build" -j"$(nproc)" --target ek; } \
    >"$build/run-sample-build.log" 2>&1; then
  cat "$build/run-sample-build.log" >&2
  exit 2
fi

node=${1:-$(mktemp -d "${TMPDIR:-/tmp}/ek-sample-XXXXXX")}
mkdir -p "$node"
cp -R "$here/node/." "$node/"

# Drive C: of the sample configuration is the node directory.
set +e
(cd "$node" && EK_DRIVE_C="$node" "$build/ek" TOSS SCAN PACK)
code=$?
set -e

echo
echo "Exit code $code. Node directory: $node"
if [[ -f "$node/Ek.Log" ]]; then
  echo "--- $node/Ek.Log"
  tr -d '\r' < "$node/Ek.Log"
fi
# 0 nothing happened, 1 tossed, 4 sent, 6 netmail, 7 unpacked: all are runs
# that worked; 2 (error) and 3 (disk full) are failures.
[[ $code -ne 2 && $code -ne 3 ]]
