#!/usr/bin/env bash
# Builds ek and its tests twice, a normal build and one with AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every test on both and prints ctest's
# summary. Full ctest output: build-test-<kind>/ctest.log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

jobs=$(nproc)
failed=0
echo "=== layering"
tools/check_layers.sh || failed=1
for kind in normal sanitize; do
  dir=build-test-$kind
  options=()
  [[ $kind == sanitize ]] && options=(-DEK_SANITIZE=ON)
  echo "=== $kind build ($dir)"
  mkdir -p "$dir"
  if ! { cmake -S . -B "$dir" "${options[@]}" && cmake --build "$dir" -j"$jobs"; } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "=== $kind build failed"
    failed=1
    continue
  fi
  if ctest --test-dir "$dir" -j"$jobs" --output-on-failure >"$dir/ctest.log" 2>&1; then
    status=0
  else
    status=1
    failed=1
    # The output of each failing test, as ctest printed it after its result.
    awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed /) }
         /^ *Start +[0-9]+:/ { show = 0 }
         /tests passed|tests failed/ { exit }
         show' "$dir/ctest.log" | head -n 600
  fi
  sed -n '/tests passed\|tests failed/,$p' "$dir/ctest.log"
  [[ $status -eq 0 ]] || echo "=== $kind: tests failed (full output in $dir/ctest.log)"
done
exit $failed
