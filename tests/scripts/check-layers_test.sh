#!/usr/bin/env bash
# The layer check passes on the sources as they are and fails on a copy with
# one include planted that points up or out of the layers, for each kind of
# folder.
#   check-layers_test.sh CHECK_SCRIPT SOURCE_ROOT
set -uo pipefail
check=$1
source_root=$2
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$source_root"/. "$copy"

failures=0
if ! out=$("$check" "$copy" 2>&1); then
  echo "FAIL: the unchanged sources do not pass:"
  echo "$out"
  failures=1
fi

# file | line planted at its end
cases=(
  # core folders
  'catalogue/flags.cpp|#include "ui/messageboxes.h"'
  'catalogue/flags.cpp|#include "cli/cli.h"'
  'catalogue/flags.cpp|#include "app/mainform.h"'
  'catalogue/flags.h|#include "importers/importmerge.h"'
  'catalogue/flags.cpp|#include "catalogue/forms/optionsform.h"'
  'engine/paths.cpp|#include "formats/supportedfilelist.h"'
  'formats/supportedfilelist.cpp|#  include "archives/zipfiles.h"'
  'archives/zipfiles.cpp|#include "launch/executing.h"'
  'spectrum/zxdisplay.cpp|#include "launch/executing.h"'
  'launch/executing.cpp|#include "spectrum/zxdisplay.h"'
  'importers/importmerge.cpp|#include "importers/forms/scanimport.h"'
  'importers/importmerge.cpp|#include "nowhere/thing.h"'
  'importers/importmerge.cpp|#include "nothere.h"'
  # ui/
  'ui/searchrow.cpp|#include "catalogue/forms/detaildocks.h"'
  'ui/searchrow.h|#include "app/mainform.h"'
  'ui/searchrow.cpp|#include "cli/cli.h"'
  # forms/ folders
  'catalogue/forms/optionsform.cpp|#include "app/mainform.h"'
  'catalogue/forms/optionsform.cpp|#include "cli/cli.h"'
  'catalogue/forms/optionsform.h|#include "importers/importmerge.h"'
  'catalogue/forms/optionsform.cpp|#include "importers/forms/scanimport.h"'
  'launch/forms/openzipfileform.cpp|#include "catalogue/forms/optionsform.h"'
  'launch/forms/openzipfileform.cpp|#include "spectrum/forms/screenview.h"'
  'spectrum/forms/screenview.cpp|#include "catalogue/mainsettings.h"'
  'importers/forms/scanimport.cpp|#include "app/mainform.h"'
  # cli/
  'cli/cli.cpp|#include "ui/messageboxes.h"'
  'cli/cli.cpp|#include "importers/forms/scanimport.h"'
  'cli/cli.h|#include "app/mainform.h"'
  # thumbnailer/
  'thumbnailer/main.cpp|#include "ui/messageboxes.h"'
  'thumbnailer/main.cpp|#include "cli/cli.h"'
  # app/
  'app/main.cpp|#include "cli/cli.h"'
  # a folder outside the layers
  'extra/thing.cpp|#include "engine/paths.h"'
)

for entry in "${cases[@]}"; do
  file=${entry%%|*}
  line=${entry#*|}
  target=$copy/$file
  mkdir -p "$(dirname "$target")"
  saved=$(mktemp)
  existed=0
  if [ -e "$target" ]; then
    cp "$target" "$saved"
    existed=1
  fi
  echo "$line" >>"$target"
  if out=$("$check" "$copy" 2>&1); then
    echo "FAIL: $file with '$line' passes"
    failures=1
  elif ! grep -q "^src/$file includes" <<<"$out"; then
    echo "FAIL: $file with '$line' fails without naming the file:"
    echo "$out"
    failures=1
  fi
  if [ $existed -eq 1 ]; then
    cp "$saved" "$target"
  else
    rm "$target"
  fi
  rm -f "$saved"
done

if ! out=$("$check" "$copy" 2>&1); then
  echo "FAIL: the restored copy does not pass:"
  echo "$out"
  failures=1
fi
exit $failures
