#!/usr/bin/env bash
# Sets up, builds and runs every test: once as shipped, once more for the core
# (GUI off) under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

# Every tracked source follows .clang-format.
scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build -j "$jobs"

# The code's names follow the naming rules (clang-tidy over the compile
# database of the build above).
scripts/check-names.sh build

cmake -S . -B build-sanitize -G Ninja -DSHELVIO_GUI=OFF -DSHELVIO_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j "$jobs"
# Leaks inside libspectrum itself (on damaged tapes) are not ours to mend.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt" \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

ctest --test-dir build --output-on-failure -j "$jobs"

# Fuzzing: each libFuzzer target for 30 s (the Spectrum file readers 15 s;
# about 7 minutes in all) under AddressSanitizer and UndefinedBehaviorSanitizer
# with a 512 MB memory limit, from a fixed seed (scripts/fuzz.sh).
scripts/fuzz.sh 30
