#!/usr/bin/env bash
# Tests tools/check_layers.sh on small made-up source trees: a clean tree
# passes; an upward include, two folders including each other and an
# unknown folder each fail, naming the file and line.
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect <pass|fail> <description> <expected output pattern or "">
  local want=$1 what=$2 pattern=$3 out status
  out=$("$check" "$work/src" 2>&1)
  status=$?
  if [[ $want == pass && $status -ne 0 ]] || [[ $want == fail && $status -eq 0 ]]; then
    echo "FAIL: $what: exit $status"; echo "$out"; failures=$((failures + 1)); return
  fi
  if [[ -n $pattern ]] && ! grep -qE "$pattern" <<<"$out"; then
    echo "FAIL: $what: output lacks /$pattern/"; echo "$out"; failures=$((failures + 1))
  fi
}

mkdir -p "$work/src/base" "$work/src/inbound" "$work/src/driver"
printf '#pragma once\n' >"$work/src/base/text.h"
printf '#include <string>\n#include "base/text.h"\n' >"$work/src/inbound/toss.cpp"
printf '#include "inbound/toss.h"\n#include "base/text.h"\n' >"$work/src/driver/main.cpp"
expect pass "clean tree" "^layering: ok"

printf '#include "base/text.h"\n  #  include "driver/run_sequence.h"\n' >"$work/src/inbound/toss.cpp"
expect fail "upward include" "^inbound/toss\.cpp:2: inbound includes driver, a layer above it$"

printf '#include "base/text.h"\n' >"$work/src/inbound/toss.cpp"
printf '#include "inbound/toss.h"\n' >"$work/src/base/text.h"
expect fail "two folders include each other" "^base/text\.h:1: base includes inbound"

printf '#pragma once\n' >"$work/src/base/text.h"
mkdir -p "$work/src/misc"
printf '#include "base/text.h"\n' >"$work/src/misc/x.cpp"
expect fail "folder outside the order" "^misc/x\.cpp: folder 'misc' is not in the layer order$"

rm -rf "$work/src/misc"
printf '#include "helpers/x.h"\n' >"$work/src/driver/main.cpp"
expect fail "include of an unknown folder" "^driver/main\.cpp:1: includes unknown folder 'helpers'$"

if ((failures > 0)); then exit 1; fi
echo "check_layers: all cases behave"
