#!/usr/bin/env bash
# Sets up, builds and opens the demo catalogue (or the catalogue given).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
# Only what runs here: the program, shelvio-cli with its commands module, and
# the demo collection (scripts/test.sh builds everything, the tests included).
targets=(shelvio-cli shelvio-cli-commands demo_collection)
if grep -q '^SHELVIO_GUI:BOOL=ON' build/CMakeCache.txt; then
  targets+=(shelvio)
fi
cmake --build build -j "$(nproc)" --target "${targets[@]}"

# The demo collection is written into the build tree by the build (makedemo).
catalogue=${1:-build/demo/demo.ldb}
if [ -x build/bin/shelvio ]; then
  exec build/bin/shelvio "$catalogue"
fi
build/bin/shelvio-cli info "$catalogue"
echo
build/bin/shelvio-cli export "$catalogue" --resolve | head -n 15 | cut -f 1,3,4,7,8,12 | column -t -s $'\t'
