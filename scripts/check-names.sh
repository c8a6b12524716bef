#!/usr/bin/env bash
# Checks the names in src/ and tests/ with clang-tidy's
# readability-identifier-naming: classes CamelCase, functions and methods
# camelCase, private and protected members m_camelCase; the program's
# established names (scripts/established-names.txt) stay as they stand.
#
#   scripts/check-names.sh [BUILD_DIR]           check, fail on any warning
#   scripts/check-names.sh --fix [BUILD_DIR]     rename what the check finds
#   scripts/check-names.sh --update              rewrite .clang-tidy from the
#                                                established names
#
# BUILD_DIR (default: build) must have been configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built (the Qt generated headers).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=check
case "${1:-}" in
--fix | --update)
    mode=${1#--}
    shift
    ;;
esac
build=${1:-build}

# .clang-tidy as the established names make it.
config() {
    local names
    names=$(grep -v '^#' scripts/established-names.txt | grep . | sort -u | paste -sd '|')
    local ignored="'^(${names})\$'"
    cat <<EOF
# Written by scripts/check-names.sh --update from
# scripts/established-names.txt; edit those, not this file.
Checks: '-*,readability-identifier-naming'
CheckOptions:
  - key: readability-identifier-naming.ClassCase
    value: CamelCase
  - key: readability-identifier-naming.ClassIgnoredRegexp
    value: ${ignored}
  - key: readability-identifier-naming.StructCase
    value: CamelCase
  - key: readability-identifier-naming.StructIgnoredRegexp
    value: ${ignored}
  - key: readability-identifier-naming.FunctionCase
    value: camelBack
  - key: readability-identifier-naming.FunctionIgnoredRegexp
    value: ${ignored}
  - key: readability-identifier-naming.MethodCase
    value: camelBack
  - key: readability-identifier-naming.MethodIgnoredRegexp
    value: ${ignored}
  - key: readability-identifier-naming.PrivateMemberPrefix
    value: m_
  - key: readability-identifier-naming.PrivateMemberCase
    value: camelBack
  - key: readability-identifier-naming.PrivateMemberIgnoredRegexp
    value: ${ignored}
  - key: readability-identifier-naming.ProtectedMemberPrefix
    value: m_
  - key: readability-identifier-naming.ProtectedMemberCase
    value: camelBack
  - key: readability-identifier-naming.ProtectedMemberIgnoredRegexp
    value: ${ignored}
EOF
}

if [[ $mode == update ]]; then
    config >.clang-tidy
    exit 0
fi
if ! cmp -s .clang-tidy <(config); then
    echo ".clang-tidy does not match scripts/established-names.txt:" \
        "run scripts/check-names.sh --update" >&2
    exit 1
fi
if [[ ! -f $build/compile_commands.json ]]; then
    echo "$build/compile_commands.json is missing: configure $build with" \
        "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
fi

# Only the program's own files: the generated Qt sources in the build folder
# and the system headers are not ours to name.
own="^${root}/(src|tests)/"
args=(-p "$build" -quiet -header-filter "$own" -j "$(nproc)")
if [[ $mode == fix ]]; then
    # Renames reach the callers in the benchmarks, the demo and the fuzz
    # targets too (those the build folder compiles).
    all="^${root}/(src|tests|bench|demo|fuzz)/"
    run-clang-tidy -p "$build" -quiet -header-filter "$all" -j "$(nproc)" -fix "$all" >/dev/null
    exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy "${args[@]}" "$own" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log" || true
if grep -q 'warning:' "$log"; then
    grep -A2 'warning:' "$log" | awk '!seen[$0]++' >&2
    echo "$(grep 'warning:' "$log" | sort -u | wc -l) names do not follow the rules" >&2
    exit 1
fi
if grep -q 'error:' "$log"; then
    grep 'error:' "$log" | sort -u >&2
    exit 1
fi
