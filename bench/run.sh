#!/usr/bin/env bash
# Whole-process measurements of shelvio-cli against the sqlite3 shell on the same
# made-up catalogue (100,000 games in 5,000 folders). Run on demand:
#   bench/run.sh
# Environment: RUNS (timed runs per command, default 10), GAMES, FOLDERS, SEED,
# BUILD_DIR (default build-bench beside this folder), PREBUILT=1 (measure the
# programs already in BUILD_DIR/bin without building), LARGE_GAMES (default
# 1000000; 0 skips the large catalogue), WINDOW=0 (skip the window figures,
# which need the desktop build).
# Uses hyperfine when it is there (it is installed from Debian's packages when
# missing and we may); otherwise a loop timed with date +%s%N.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-10}
games=${GAMES:-100000}
folders=${FOLDERS:-5000}
seed=${SEED:-1982}

say() { printf '%s\n' "$*" >&2; }

# ---- Tools -------------------------------------------------------------------------

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo -n)
fi
apt_install() {
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$@" >/dev/null 2>&1 ||
    { "${as_root[@]}" apt-get update -qq >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$@" >/dev/null 2>&1; }
}

command -v sqlite3 >/dev/null || apt_install sqlite3 || { say "sqlite3 is missing"; exit 1; }
[ -x /usr/bin/time ] || apt_install time || say "GNU time is missing: no peak memory figures"
if ! command -v hyperfine >/dev/null; then
  say "Installing hyperfine..."
  apt_install hyperfine || say "hyperfine is not available: timing with a shell loop"
fi

# ---- Build and data --------------------------------------------------------------------

window=${WINDOW:-1}
large_games=${LARGE_GAMES:-1000000}
if [ "${PREBUILT:-0}" != 1 ]; then
  say "Building (Release) in $build..."
  gui=OFF
  [ "$window" = 1 ] && gui=ON
  cmake -S "$root" -B "$build" -G Ninja -DSHELVIO_GUI=$gui -DSHELVIO_TESTS=OFF -DSHELVIO_BENCH=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  targets=(shelvio-cli gencatalogue bench_core)
  [ "$window" = 1 ] && targets+=(bench_window)
  ninja -C "$build" "${targets[@]}" >/dev/null
fi
cli=$build/bin/shelvio-cli

work=$(mktemp -d /tmp/shelvio-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
ldb=$work/catalogue.ldb
db=$work/catalogue.db

# make_data GAMES FOLDERS LDB DB: the catalogue and the same tables in SQLite.
make_data() {
  say "Generating $1 games in $2 folders..."
  "$build/bin/gencatalogue" "$3" --games "$1" --folders "$2" --seed "$seed" \
    --tsv "$work/games.tsv" "$work/directories.tsv" >/dev/null
  say "Loading the same tables into SQLite..."
  sqlite3 "$4" <<EOF
.mode tabs
.import $work/games.tsv games
.import $work/directories.tsv directories
CREATE INDEX directories_id ON directories(ID);
EOF
}
make_data "$games" "$folders" "$ldb" "$db"

# The join that export --resolve stands for: every games column, Directory as its path.
IFS=$'\t' read -r -a columns <"$work/games.tsv"
select_list=()
for column in "${columns[@]}"; do
  if [ "$column" = Directory ]; then
    select_list+=('d."Directory"')
  else
    select_list+=("g.\"$column\"")
  fi
done
join_sql="SELECT $(IFS=,; echo "${select_list[*]}") FROM games g LEFT JOIN directories d ON d.ID = g.Directory"
search_sql="SELECT * FROM games WHERE \"Game name\" LIKE '%jet%' OR Year LIKE '198_'"

# ---- Measuring -------------------------------------------------------------------------

# Prints "median_ms min_ms" of the command line, run as a whole process.
time_command() {
  local command=$1
  if command -v hyperfine >/dev/null; then
    hyperfine --shell bash --style none --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
      "$command" >/dev/null 2>&1
    # The last columns are mean,stddev,median,user,system,min,max, in seconds.
    tail -n 1 "$work/times.csv" | awk -F, '{ printf "%.1f %.1f\n", $(NF-4) * 1000, $(NF-1) * 1000 }'
  else
    # Each time includes starting bash, which hyperfine would subtract.
    bash -c "$command" >/dev/null 2>&1 # warm-up
    local times=() start end
    for ((i = 0; i < runs; ++i)); do
      start=$(date +%s%N)
      bash -c "$command" >/dev/null 2>&1
      end=$(date +%s%N)
      times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
      awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
                                printf "%.1f %.1f\n", m / 1000, t[1] / 1000 }'
  fi
}

# Peak resident memory of the command in MB, or "-" without GNU time.
peak_rss() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/rss" bash -c "exec $1" >/dev/null 2>&1
    awk '{ printf "%.1f\n", $1 / 1024 }' "$work/rss"
  else
    echo -
  fi
}

lines() { bash -c "$1" | wc -l; }

results=()
# measure LABEL TOOL PROGRAM ARGUMENTS...
measure() {
  local label=$1 tool=$2 command median minimum
  shift 2
  command=$(printf '%q ' "$@")
  say "  $label: $tool"
  read -r median minimum < <(time_command "$command> /dev/null")
  results+=("$(printf '%-24s %-12s %10s %10s %8s %8s' "$label" "$tool" "$median" "$minimum" \
    "$(peak_rss "$command")" "$(lines "$command")")")
}

say "Timing ($runs runs each)..."
measure "(a) export" shelvio-cli "$cli" export "$ldb"
measure "(a) export" sqlite3 sqlite3 "$db" "SELECT * FROM games"
measure "(b) search jet/198?" shelvio-cli "$cli" search "$ldb" "Game name=*jet*" "Year=198?"
measure "(b) search jet/198?" sqlite3 sqlite3 "$db" "$search_sql"
measure "(c) resolve folders" shelvio-cli "$cli" export "$ldb" --resolve
measure "(c) resolve folders" sqlite3 sqlite3 "$db" "$join_sql"
measure "(d) info" shelvio-cli "$cli" info "$ldb"
measure "(d) count(*)" sqlite3 sqlite3 "$db" "SELECT count(*) FROM games"

# ---- The window and saving --------------------------------------------------------------

median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
minimum() { printf '%s\n' "$@" | sort -n | head -n 1; }
more_lines=()
if [ "$window" = 1 ] && [ -x "$build/bin/bench_window" ]; then
  say "  (e) window: open and scroll, $runs runs"
  opens=() scrolls=()
  for ((i = 0; i < runs; ++i)); do
    out=$(QT_QPA_PLATFORM=offscreen "$build/bin/bench_window" "$ldb" 200 2>/dev/null)
    opens+=("$(awk '/first rows painted/ { print $(NF-1) }' <<<"$out")")
    scrolls+=("$(awk '/scroll steps/ { print $5 }' <<<"$out")")
  done
  more_lines+=("$(printf '%-24s %-12s %10s %10s' "(e) window first rows" bench_window \
    "$(median "${opens[@]}")" "$(minimum "${opens[@]}")")")
  more_lines+=("$(printf '%-24s %-12s %10s %10s' "(e) scroll step (median)" bench_window \
    "$(median "${scrolls[@]}")" "$(minimum "${scrolls[@]}")")")
fi
if [ -x "$build/bin/bench_core" ]; then
  say "  (f) save, $runs runs"
  saves=()
  for ((i = 0; i < runs; ++i)); do
    saves+=("$(SHELVIO_BENCH_FILE=$ldb "$build/bin/bench_core" --benchmark_filter='^BM_Save$' \
      2>/dev/null | awk '$1 == "BM_Save" { print $2 }')")
  done
  more_lines+=("$(printf '%-24s %-12s %10s %10s' "(f) save" bench_core "$(median "${saves[@]}")" \
    "$(minimum "${saves[@]}")")")
fi

# ---- The large catalogue ------------------------------------------------------------------

large_results=()
if [ "$large_games" -gt 0 ]; then
  large_ldb=$work/large.ldb
  large_db=$work/large.db
  make_data "$large_games" "$((folders * large_games / games))" "$large_ldb" "$large_db"
  saved_runs=$runs
  runs=$((runs > 5 ? 5 : runs))
  large_runs=$runs
  saved_results=("${results[@]}")
  results=()
  measure "(g) export" shelvio-cli "$cli" export "$large_ldb"
  measure "(g) export" sqlite3 sqlite3 "$large_db" "SELECT * FROM games"
  measure "(h) search jet/198?" shelvio-cli "$cli" search "$large_ldb" "Game name=*jet*" "Year=198?"
  measure "(h) search jet/198?" sqlite3 sqlite3 "$large_db" "$search_sql"
  measure "(i) info" shelvio-cli "$cli" info "$large_ldb"
  measure "(i) count(*)" sqlite3 sqlite3 "$large_db" "SELECT count(*) FROM games"
  large_results=("${results[@]}")
  results=("${saved_results[@]}")
  runs=$saved_runs
fi

# ---- Report ------------------------------------------------------------------------------

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
timer="shell loop"
if command -v hyperfine >/dev/null; then
  timer=$(hyperfine --version | awk '{ print $1 " " $2 }')
fi

echo
echo "$games games in $folders folders: catalogue $(size_mb "$ldb"), SQLite $(size_mb "$db")"
echo "$(sqlite3 --version | awk '{ print "sqlite3 " $1 }'), $timer, $runs runs after 1 warm-up," \
  "$(nproc) CPUs: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo
printf '%-24s %-12s %10s %10s %8s %8s\n' case tool "median ms" "min ms" "peak MB" lines
printf '%s\n' "${results[@]}"
if [ "${#more_lines[@]}" -gt 0 ]; then
  printf '%s\n' "${more_lines[@]}"
fi
if [ "${#large_results[@]}" -gt 0 ]; then
  echo
  echo "$large_games games: catalogue $(size_mb "$large_ldb"), SQLite $(size_mb "$large_db"), $large_runs runs"
  printf '%s\n' "${large_results[@]}"
fi
echo
echo "lines: output lines (shelvio-cli prints a heading line, sqlite3 none)."
