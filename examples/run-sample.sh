#!/usr/bin/env bash
# Builds ek and runs "ek TOSS SCAN PACK" on a copy of a sample node, so the
# repository stays as it is. The copy is left for a look.
#
#   examples/run-sample.sh [scratch-directory]          examples/node: DOS
#       paths (C:\...), drive C: mapped to the copy with EK_DRIVE_C; status
#       log Ek.Log
#   examples/run-sample.sh --posix [scratch-directory]  examples/posix-node:
#       plain POSIX paths relative to the node, no drive mapping; status log
#       log/ek.log
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${EK_BUILD_DIR:-$repo/build}

sample=node
statuslog=Ek.Log
if [[ ${1:-} == --posix ]]; then
  sample=posix-node
  statuslog=log/ek.log
  shift
fi

mkdir -p "$build"
if ! { cmake -S "$repo" -B "$build" && cmake --build "$build" -j"$(nproc)" --target ek; } \
    >"$build/run-sample-build.log" 2>&1; then
  cat "$build/run-sample-build.log" >&2
  exit 2
fi

node=${1:-$(mktemp -d "${TMPDIR:-/tmp}/ek-sample-XXXXXX")}
mkdir -p "$node"
cp -Rp "$here/$sample/." "$node/"

set +e
if [[ $sample == node ]]; then
  # Drive C: of the sample configuration is the node directory.
  (cd "$node" && EK_DRIVE_C="$node" "$build/ek" TOSS SCAN PACK)
else
  (cd "$node" && "$build/ek" TOSS SCAN PACK)
fi
code=$?
set -e

echo
echo "Exit code $code. Node directory: $node"
if [[ -f "$node/$statuslog" ]]; then
  echo "--- $node/$statuslog"
  tr -d '\r' < "$node/$statuslog"
fi
outbound=$node/Outbound
[[ $sample == node ]] || outbound=$node/outbound
if [[ -d $outbound ]]; then
  echo "--- $outbound"
  find "$outbound" -maxdepth 1 -type f ! -name .keep -printf '%f  %s bytes\n' | sort
  for flow in "$outbound"/*.[FfCcHhDd][Ll][Oo]; do
    [[ -f $flow ]] || continue
    echo "--- $flow"
    tr -d '\r' < "$flow"
  done
fi
# 0 nothing happened, 1 tossed, 4 sent, 6 netmail, 7 unpacked: all are runs
# that worked; 2 (error) and 3 (disk full) are failures.
[[ $code -ne 2 && $code -ne 3 ]]
