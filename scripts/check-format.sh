#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the repository's .clang-format;
# clang-format prints each difference. Reformat with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
