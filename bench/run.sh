#!/usr/bin/env bash
# Whole-process measurements of shelvio-cli against the sqlite3 shell on the same
# made-up catalogue (100,000 games in 5,000 folders). Run on demand:
#   bench/run.sh
# Environment: RUNS (timed runs per command, default 10), GAMES, FOLDERS, SEED,
# BUILD_DIR (default build-bench beside this folder), PREBUILT=1 (measure the
# programs already in BUILD_DIR/bin without building), LARGE_GAMES (default
# 1000000; 0 skips the large catalogue), WINDOW=0 (skip the window figures,
# which need the desktop build).
# Each figure comes from interleaved pairs (shelvio-cli, then sqlite3, RUNS
# times), so that a machine that gets busier slows both alike; every run's
# elapsed and CPU time and peak memory come from python3's wait4 (else GNU time,
# else date +%s%N).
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
command -v python3 >/dev/null || [ -x /usr/bin/time ] || apt_install time ||
  say "neither python3 nor GNU time: no CPU or peak memory figures"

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

# Prints "wall_ms cpu_ms peak_mb" of one run of the command line (a whole
# process; cpu is user + system time, which a busy machine distorts less).
# Python's wait4 gives microseconds; GNU time only hundredths of a second,
# too coarse for runs of a few milliseconds.
run_once() {
  if command -v python3 >/dev/null; then
    python3 -c '
import os, shlex, sys, time
argv = shlex.split(sys.argv[1])
null = os.open(os.devnull, os.O_WRONLY)
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    os.dup2(null, 1); os.dup2(null, 2)
    try:
        os.execvp(argv[0], argv)
    finally:
        os._exit(127)
_, _, usage = os.wait4(pid, 0)
wall = time.perf_counter() - start
print("%.1f %.1f %.1f" % (wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss / 1024))
' "$1"
  elif [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" bash -c "exec $1 >/dev/null 2>&1" || true
    awk '{ printf "%.1f %.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000, $4 / 1024 }' "$work/time"
  else
    local start end
    start=$(date +%s%N)
    bash -c "exec $1 >/dev/null 2>&1" || true
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) - -"
  fi
}

median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
minimum() { printf '%s\n' "$@" | sort -n | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "-") printf "%.2f", a / b; else print "-" }'; }
lines() { bash -c "$1" 2>/dev/null | wc -l; }
load() { awk '{ print $1 }' /proc/loadavg; }

results=()
# pair LABEL "SHELVIO-CLI ARGUMENTS" "SQLITE3 ARGUMENTS": both commands run in
# turn, one warm-up each, then RUNS interleaved pairs; medians of each, and the
# ratio of shelvio-cli's median to sqlite3's (wall and CPU).
pair() {
  local label=$1 ours=$2 theirs=$3 i
  local ow=() oc=() om=() tw=() tc=() tm=()
  say "  $label"
  run_once "$ours" >/dev/null
  run_once "$theirs" >/dev/null
  local before
  before=$(load)
  for ((i = 0; i < runs; ++i)); do
    read -r w c m < <(run_once "$ours")
    ow+=("$w") oc+=("$c") om+=("$m")
    read -r w c m < <(run_once "$theirs")
    tw+=("$w") tc+=("$c") tm+=("$m")
  done
  local owm ocm twm tcm
  owm=$(median "${ow[@]}") ocm=$(median "${oc[@]}") twm=$(median "${tw[@]}") tcm=$(median "${tc[@]}")
  results+=("$(printf '%-26s %-11s %9s %9s %9s %8s %7s %7s %5s' "$label" shelvio-cli "$owm" \
    "$(minimum "${ow[@]}")" "$ocm" "$(median "${om[@]}")" "$(lines "$ours")" \
    "$(ratio "$owm" "$twm")/$(ratio "$ocm" "$tcm")" "$before")")
  results+=("$(printf '%-26s %-11s %9s %9s %9s %8s %7s' "" sqlite3 "$twm" "$(minimum "${tw[@]}")" \
    "$tcm" "$(median "${tm[@]}")" "$(lines "$theirs")")")
}

q() { printf '%q ' "$@"; }
like() { printf '"%s" LIKE '"'"'%s'"'"'' "$1" "$2"; }
# like_sql COLUMN PATTERN [COLUMN PATTERN]: the rows where any LIKE holds.
like_sql() {
  local where
  where=$(like "$1" "$2")
  if [ $# -gt 2 ]; then
    where="$where OR $(like "$3" "$4")"
  fi
  echo "SELECT * FROM games WHERE $where"
}

# measure_all LDB DB PREFIX: every whole-process figure on one catalogue.
measure_all() {
  local ldb=$1 db=$2 p=$3
  pair "($p) export" "$(q "$cli" export "$ldb")" "$(q sqlite3 "$db" "SELECT * FROM games")"
  pair "($p) search jet/198?" "$(q "$cli" search "$ldb" "Game name=*jet*" "Year=198?")" \
    "$(q sqlite3 "$db" "$(like_sql "Game name" "%jet%" Year "198_")")"
  pair "($p) search soft/arcade" "$(q "$cli" search "$ldb" "Publisher=*soft*" "Game type=arcade")" \
    "$(q sqlite3 "$db" "$(like_sql Publisher "%soft%" "Game type" arcade)")"
  pair "($p) search all ninja" "$(q "$cli" search "$ldb" --all "Game name=*ninja*" "Year=19#7")" \
    "$(q sqlite3 "$db" "SELECT * FROM games WHERE \"Game name\" LIKE '%ninja%' AND Year GLOB '19[0-9]7'")"
  pair "($p) search substring" "$(q "$cli" search "$ldb" "Game name=*ninja*")" \
    "$(q sqlite3 "$db" "$(like_sql "Game name" "%ninja%")")"
  pair "($p) search whole value" "$(q "$cli" search "$ldb" --exact "Publisher=ocean")" \
    "$(q sqlite3 "$db" "$(like_sql Publisher ocean)")"
  if [ "$p" = a ]; then
    pair "($p) resolve folders" "$(q "$cli" export "$ldb" --resolve)" "$(q sqlite3 "$db" "$join_sql")"
  fi
  pair "($p) info / count(*)" "$(q "$cli" info "$ldb")" \
    "$(q sqlite3 "$db" "SELECT count(*) FROM games")"
}

say "Timing ($runs interleaved pairs each)..."
load_start=$(load)
pair "(s) start: --version" "$(q "$cli" --version)" "$(q sqlite3 :memory: "select 1")"
measure_all "$ldb" "$db" a

# ---- The window and saving --------------------------------------------------------------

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
  measure_all "$large_ldb" "$large_db" g
  large_results=("${results[@]}")
  results=("${saved_results[@]}")
  runs=$saved_runs
fi

# ---- Report ------------------------------------------------------------------------------

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
timer="date +%s%N"
[ -x /usr/bin/time ] && timer="GNU time"
command -v python3 >/dev/null && timer="wait4 (python3)"

echo
echo "$games games in $folders folders: catalogue $(size_mb "$ldb"), SQLite $(size_mb "$db")"
echo "$(sqlite3 --version | awk '{ print "sqlite3 " $1 }'), $timer, $runs interleaved pairs after 1 warm-up," \
  "$(nproc) CPUs: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "load average (1 min) at the start $load_start, at the end $(load); ratio = shelvio-cli / sqlite3"
echo
heading() {
  printf '%-26s %-11s %9s %9s %9s %8s %7s %7s %5s\n' case tool "wall ms" "min ms" "cpu ms" \
    "peak MB" lines "ratio" load
}
heading
printf '%s\n' "${results[@]}"
if [ "${#more_lines[@]}" -gt 0 ]; then
  printf '%s\n' "${more_lines[@]}"
fi
if [ "${#large_results[@]}" -gt 0 ]; then
  echo
  echo "$large_games games: catalogue $(size_mb "$large_ldb"), SQLite $(size_mb "$large_db"), $large_runs runs"
  heading
  printf '%s\n' "${large_results[@]}"
fi
echo
echo "wall/min: median and fastest elapsed time; cpu: median user + system time; ratio: wall/cpu"
echo "of the medians; load: 1-minute load average before the pairs. lines: output lines"
echo "(shelvio-cli prints a heading line, sqlite3 none)."
