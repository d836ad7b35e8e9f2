#!/usr/bin/env bash
# Checks the include lines of src/ against the layer order: a folder may
# include its own headers and those of the folders before it in LAYERS,
# never one after it. Prints every offending file and line; exits 1 if any.
# Usage: tools/check_layers.sh [source-root]   (default: src next to tools/)
set -uo pipefail
root=${1:-"$(dirname "${BASH_SOURCE[0]}")/../src"}

# Bottom first.
LAYERS=(base platform log config msgbase dupes exec run outbound netmail echo inbound driver)

declare -A rank
for i in "${!LAYERS[@]}"; do rank[${LAYERS[$i]}]=$i; done

status=0
while IFS= read -r -d '' file; do
  rel=${file#"$root"/}
  folder=${rel%%/*}
  if [[ -z ${rank[$folder]+x} ]]; then
    echo "$rel: folder '$folder' is not in the layer order"
    status=1
    continue
  fi
  line=0
  while IFS= read -r text; do
    line=$((line + 1))
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^/\"]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    if [[ -z ${rank[$target]+x} ]]; then
      echo "$rel:$line: includes unknown folder '$target'"
      status=1
    elif ((rank[$target] > rank[$folder])); then
      echo "$rel:$line: $folder includes $target, a layer above it"
      status=1
    fi
  done <"$file"
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if ((status == 0)); then
  echo "layering: ok (${LAYERS[*]})"
fi
exit $status
