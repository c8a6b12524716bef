#!/usr/bin/env bash
# Fails when a core folder includes a folder above it (docs/ARCHITECTURE.md):
# includes point down only, from importers/ to engine/. Windows (forms/), ui/,
# app/ and cli/ sit above the core and are not checked.
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A rank=([engine]=0 [formats]=1 [archives]=2 [spectrum]=3 [launch]=3
                 [catalogue]=4 [importers]=5)
# Known exceptions, each to be removed when its cause is: "folder -> header".
allowed=()

status=0
for folder in "${!rank[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
    target=${header%%/*}
    [ "$target" = "$folder" ] && continue
    [ -n "${rank[$target]+set}" ] || continue
    if [ "${rank[$target]}" -lt "${rank[$folder]}" ]; then
      continue
    fi
    exception=0
    for entry in "${allowed[@]}"; do
      [ "$entry" = "$folder -> $header" ] && exception=1
    done
    if [ $exception -eq 0 ]; then
      echo "src/$file includes $header: $folder/ may include only folders below it"
      status=1
    fi
  done < <(grep -H '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null | sed -E 's#^([^:]+):#\1:#')
done
exit $status
