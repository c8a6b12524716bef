#!/usr/bin/env bash
# Identifying a catalogue against a DAT file, whole processes side by side:
#   shelvio-cli identify: reads a 70,000-game Logiqx DAT (TOSEC naming, MD5 and
#     SHA-1, about 18 MB), matches 100,000 lines by size and CRC (50,000 of the
#     DAT's files are in the catalogue), fills the empty names, years and
#     publishers, and saves the catalogue;
#   sqlite3: imports the same DAT as tab-separated text, indexes it and fills
#     the same cells of the same lines with one UPDATE ... FROM, committed.
# Then the DAT read alone: its time and the memory it takes.
# Run on demand: bench/identify.sh. Environment: RUNS (default 5), BUILD_DIR
# (default build-bench), PREBUILT=1 (use the programs already built).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-5}
say() { printf '%s\n' "$*" >&2; }

if [ "${PREBUILT:-0}" != 1 ]; then
  say "Building (Release) in $build..."
  cmake -S "$root" -B "$build" -G Ninja -DSHELVIO_GUI=OFF -DSHELVIO_TESTS=OFF -DSHELVIO_BENCH=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$build" shelvio-cli bench_identify >/dev/null
fi
cli=$build/bin/shelvio-cli
work=$(mktemp -d /tmp/shelvio-identify.XXXXXX)
trap 'rm -rf "$work"' EXIT

say "Making 100,000 lines and a 70,000-game DAT..."
"$build/bin/bench_identify" make "$work"
say "DAT: $(du -h "$work/tosec.dat" | cut -f1)"

# The SQL of the other side: the DAT as text, an index, the update, one commit.
cat >"$work/identify.sql" <<SQL
.mode tabs
.import $work/dat.tsv dat
CREATE INDEX dat_file ON dat(size, crc);
BEGIN;
UPDATE games SET
  name = CASE WHEN games.name = '' THEN d.title ELSE games.name END,
  year = CASE WHEN games.year = '' THEN d.year ELSE games.year END,
  publisher = CASE WHEN games.publisher = '' THEN d.publisher ELSE games.publisher END
FROM (SELECT size, crc, title, year, publisher, MIN(rowid) FROM dat GROUP BY size, crc) AS d
WHERE games.size = d.size AND games.crc = d.crc;
COMMIT;
SQL

# A fresh copy of each side's catalogue for every run.
prepare() {
  cp "$work/identify.ldb" "$work/run.ldb"
  rm -f "$work/run.ldb.bak" "$work/run.db"
  sqlite3 "$work/run.db" <<SQL
.mode tabs
.import $work/games.tsv games
SQL
}

# "wall_ms cpu_ms peak_mb" of one whole process.
run_once() {
  python3 -c '
import os, sys, time
null = os.open(os.devnull, os.O_WRONLY)
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    os.dup2(null, 1)
    if len(sys.argv) > 2:
        os.dup2(os.open(sys.argv[2], os.O_RDONLY), 0)
    os.execvp("bash", ["bash", "-c", sys.argv[1]])
_, status, usage = os.wait4(pid, 0)
wall = time.perf_counter() - start
if status != 0:
    sys.exit("failed: " + sys.argv[1])
print("%.0f %.0f %.1f" % (wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss / 1024))
' "$@"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

ow=() oc=() om=() tw=() tc=() tm=()
for ((i = 0; i <= runs; ++i)); do
  prepare
  read -r w c m < <(run_once "exec $(printf '%q' "$cli") identify $(printf '%q' "$work/run.ldb") $(printf '%q' "$work/tosec.dat")")
  read -r w2 c2 m2 < <(run_once "exec sqlite3 $(printf '%q' "$work/run.db")" "$work/identify.sql")
  [ "$i" -eq 0 ] && continue # warm-up
  ow+=("$w") oc+=("$c") om+=("$m") tw+=("$w2") tc+=("$c2") tm+=("$m2")
done
summary=$("$cli" identify "$work/run.ldb" "$work/tosec.dat" | tail -n 1)
filled=$(sqlite3 "$work/run.db" "SELECT COUNT(*) FROM games WHERE name <> ''")

printf '%-12s %9s %9s %8s\n' "" "wall ms" "cpu ms" "peak MB"
printf '%-12s %9s %9s %8s   %s\n' shelvio-cli "$(median "${ow[@]}")" "$(median "${oc[@]}")" \
  "$(median "${om[@]}")" "$summary (second run)"
printf '%-12s %9s %9s %8s   %s\n' sqlite3 "$(median "${tw[@]}")" "$(median "${tc[@]}")" \
  "$(median "${tm[@]}")" "$filled named lines"
echo "medians of $runs runs after a warm-up; load $(cut -d' ' -f1 /proc/loadavg)"
"$build/bin/bench_identify" read "$work/tosec.dat"
