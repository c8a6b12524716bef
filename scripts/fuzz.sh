#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each for SECONDS seconds
# (default 30) from the seed corpora and the crash files of fuzz/regressions/,
# with no single allocation above 512 MB and 1.5 GB in all (the sanitizers and
# a growing corpus take some hundreds of MB). A crash, leak, timeout or running
# out of memory fails the run; its input is kept in build-fuzz/crashes/TARGET/
# and belongs in fuzz/regressions/TARGET/ once the fault is mended.
#
# The inputs tried follow from FUZZ_SEED (default 1) and the seeds, which are
# the same bytes every run, so runs go much alike and a fault one run found the
# next usually finds again; not always at the same input, since libFuzzer also
# learns from the values a target compares, addresses among them, which differ
# from run to run. FUZZ_SEED=0 picks a new seed every run, for looking further.
# Usage: [FUZZ_SEED=N] scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
seed=${FUZZ_SEED:-1}
jobs=${JOBS:-$(nproc)}
build=build-fuzz
targets=(catalogue archive zipdirectory dbase sgdimport tableimport textimport
  spectrumpictures scannames siblingmessages logiqx softwarelist clrmamepro
  tape snapshot disk)
# The Spectrum file readers get half the time each: libspectrum is fuzzed by
# its own project, and three more full runs would lengthen CI by minutes.
short_targets=" tape snapshot disk "

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSHELVIO_FUZZ=ON -DSHELVIO_GUI=OFF \
  -DSHELVIO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target shelvio-cli "${targets[@]/%/_fuzz}"
scripts/fuzz-seeds.sh "$build/bin/shelvio-cli" "$build/seeds"

# Leaks inside libspectrum itself are not ours to mend (fuzz/lsan-suppressions.txt).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
failed=()
summary=()
start=$(date +%s)
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  crashes="$build/crashes/$target"
  log="$build/$target.log"
  mkdir -p "$corpus" "$crashes"
  echo "== $target: $seconds s"
  inputs=("$corpus" "$build/seeds/$target")
  # A target that never crashed has no regressions folder yet.
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  status=0
  time_for=$seconds
  [[ "$short_targets" == *" $target "* ]] && time_for=$(( (seconds + 1) / 2 ))
  "$build/bin/${target}_fuzz" -seed="$seed" -max_total_time="$time_for" \
    -rss_limit_mb=1536 -malloc_limit_mb=512 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "${inputs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  summary+=("$target: ${runs:-?} runs, ${speed:-?} exec/s, exit $status")
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -20 || true
  fi
done
echo "== fuzzing took $(( $(date +%s) - start )) s"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/crashes/, logs in $build/*.log)" >&2
  exit 1
fi
