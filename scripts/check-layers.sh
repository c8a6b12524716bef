#!/usr/bin/env bash
# Fails when a file under src/ includes a folder above its own, or a folder
# that has no place in the layers (docs/ARCHITECTURE.md). Every file is read,
# forms/ folders included.
#
#   scripts/check-layers.sh [SOURCE_ROOT]     (default: the src/ beside this script)
#
# The layers, from the bottom:
#   core:   engine < formats < archives < spectrum, launch < catalogue < importers
#           (a core folder includes only core folders of a lower rank)
#   ui/:    any core folder
#   X/forms: X itself, the core folders below X, ui/, and the forms/ of a
#           subsystem ranked below X (catalogue/forms may use launch/forms,
#           never the other way round; spectrum/ and launch/ share a rank, so
#           their windows do not include each other)
#   cli/, thumbnailer/: any core folder (programs built without widgets)
#   app/:   everything but the other programs' folders
# An include without a folder names a file beside the including one.
set -euo pipefail
root=${1:-"$(dirname "$0")/../src"}
cd "$root"

declare -A rank=([engine]=0 [formats]=1 [archives]=2 [spectrum]=3 [launch]=3
                 [catalogue]=4 [importers]=5)
# Known exceptions, each to be removed when its cause is: "folder -> header".
allowed=()

# Sets layer to the layer folder a path lies in: a core folder, X/forms, ui,
# cli, thumbnailer or app; empty when none.
layerOf() {
  local first=${1%%/*} rest=${1#*/}
  layer=
  case $first in
    ui | cli | thumbnailer | app) layer=$first ;;
    *)
      [ -n "${rank[$first]+set}" ] || return 0
      if [ "$rest" != "$1" ] && [ "${rest%%/*}" = forms ] && [[ $rest == */* ]]; then
        layer=$first/forms
      else
        layer=$first
      fi
      ;;
  esac
}

isCore() { [ -n "${rank[$1]+set}" ]; }

# Whether layer $1 may include layer $2.
mayInclude() {
  local from=$1 to=$2
  [ "$from" = "$to" ] && return 0
  case $from in
    ui | cli | thumbnailer) isCore "$to" ;;
    app) [ "$to" != cli ] && [ "$to" != thumbnailer ] ;;
    */forms)
      local own=${from%/forms}
      [ "$to" = ui ] && return 0
      [ "$to" = "$own" ] && return 0
      if isCore "$to"; then
        [ "${rank[$to]}" -lt "${rank[$own]}" ]
      elif [[ $to == */forms ]]; then
        [ "${rank[${to%/forms}]}" -lt "${rank[$own]}" ]
      else
        return 1
      fi
      ;;
    *) isCore "$to" && [ "${rank[$to]}" -lt "${rank[$from]}" ] ;;
  esac
}

status=0
report() {
  echo "src/$1"
  status=1
}

while IFS= read -r line; do
  file=${line%%:*}
  file=${file#./}
  [[ ${line#*:} =~ include[[:space:]]*\"([^\"]+)\" ]] || continue
  header=${BASH_REMATCH[1]}
  layerOf "$file"
  from=$layer
  if [ -z "$from" ]; then
    report "$file includes $header, but its folder has no place in the layers"
    continue
  fi
  if [[ $header != */* ]]; then
    [ -e "$(dirname "$file")/$header" ] && continue
    report "$file includes $header, which is no file beside it"
    continue
  fi
  layerOf "$header"
  to=$layer
  if [ -z "$to" ]; then
    report "$file includes $header: ${header%%/*}/ has no place in the layers"
    continue
  fi
  mayInclude "$from" "$to" && continue
  exception=0
  for entry in "${allowed[@]}"; do
    [ "$entry" = "$from -> $header" ] && exception=1
  done
  [ $exception -eq 1 ] && continue
  report "$file includes $header: $from/ may not include $to/"
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . | sort)
exit $status
