#!/usr/bin/env bash
# Whole-process measurements of shelvio-cli against the sqlite3 shell on the same
# made-up catalogue (100,000 games in 5,000 folders). Run on demand:
#   bench/run.sh
# Environment: RUNS (timed runs per command, default 10), GAMES, FOLDERS, SEED,
# BUILD_DIR (default build-bench beside this folder).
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

say "Building (Release) in $build..."
cmake -S "$root" -B "$build" -G Ninja -DSHELVIO_GUI=OFF -DSHELVIO_BENCH=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" shelvio-cli gencatalogue >/dev/null
cli=$build/bin/shelvio-cli

work=$(mktemp -d /tmp/shelvio-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
ldb=$work/catalogue.ldb
db=$work/catalogue.db

say "Generating $games games in $folders folders..."
"$build/bin/gencatalogue" "$ldb" --games "$games" --folders "$folders" --seed "$seed" \
  --tsv "$work/games.tsv" "$work/directories.tsv" >/dev/null

say "Loading the same tables into SQLite..."
sqlite3 "$db" <<EOF
.mode tabs
.import $work/games.tsv games
.import $work/directories.tsv directories
CREATE INDEX directories_id ON directories(ID);
EOF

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
echo
echo "lines: output lines (shelvio-cli prints a heading line, sqlite3 none)."
