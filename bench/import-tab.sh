#!/usr/bin/env bash
# The tab import against sqlite3's .import, whole processes side by side. Run on
# demand:
#   bench/import-tab.sh
# A made-up catalogue of GAMES games (default 100,000) in FOLDERS folders
# (default 5,000) is exported; its folders are made under a temporary folder
# with every game's file in them, so that each imported line's file is found.
# Measured (median of RUNS runs, default 7, shelvio-cli and sqlite3 taking
# turns): the import of the text file into a fresh catalogue
# (shelvio-cli new + import-tab) against sqlite3's .import into a fresh
# database, and the import of the same unchanged file again against the same
# .import. Targets: at most 2x and 1.5x sqlite3.
# Environment: RUNS, GAMES, FOLDERS, SEED, BUILD_DIR (default build; it needs
# shelvio-cli and gencatalogue, which is always built).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-7}
games=${GAMES:-100000}
folders=${FOLDERS:-5000}
seed=${SEED:-1982}
cli=$build/bin/shelvio-cli
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (apt-get install sqlite3)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }
[ -x "$cli" ] && [ -x "$build/bin/gencatalogue" ] ||
  { echo "build shelvio-cli and gencatalogue in $build first" >&2; exit 1; }

work=$(mktemp -d /tmp/shelvio-import-tab.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "Generating $games games in $folders folders..." >&2
"$build/bin/gencatalogue" "$work/source.ldb" --games "$games" --folders "$folders" --seed "$seed" \
  >/dev/null
# Folders as paths under the work folder, each game's file made there.
"$cli" export "$work/source.ldb" | tail -n +2 |
  python3 -c '
import os, sys
root = sys.argv[1]
out = open(sys.argv[2], "w", newline="")
heading = sys.stdin.readline().rstrip("\n").split("\t")
drop = {heading.index(c) for c in ("ID", "Flags") if c in heading}
out.write("\t".join(c for i, c in enumerate(heading) if i not in drop) + "\n")
d, f, a = heading.index("Directory"), heading.index("File name"), heading.index("Archive")
for line in sys.stdin:
    cells = line.rstrip("\n").split("\t")
    if len(cells) < len(heading):
        continue
    cells[a] = ""
    cells[d] = root + cells[d]
    os.makedirs(cells[d], exist_ok=True)
    if cells[f]:
        open(os.path.join(cells[d], cells[f]), "a").close()
    out.write("\t".join(c for i, c in enumerate(cells) if i not in drop) + "\n")
' "$work/files" "$work/import.txt"
rows=$(($(wc -l <"$work/import.txt") - 1))
echo "$rows rows; timing $runs runs each..." >&2

python3 - "$cli" "$work" "$runs" <<'PY'
import os, shutil, statistics, subprocess, sys, time
cli, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = os.path.join(work, "import.txt")

def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

def fresh_cli():
    path = os.path.join(work, "fresh.ldb")
    for name in ("fresh.ldb", "fresh.bak"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    return timed(["sh", "-c", '"$0" new "$1" && "$0" import-tab "$1" "$2"', cli, path, text])

def fresh_sqlite():
    path = os.path.join(work, "fresh.db")
    if os.path.exists(path):
        os.remove(path)
    return timed(["sqlite3", path, ".mode tabs", ".import " + text + " games"])

subprocess.run([cli, "new", os.path.join(work, "again.ldb")], check=True, stdout=subprocess.DEVNULL)
subprocess.run([cli, "import-tab", os.path.join(work, "again.ldb"), text], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def again_cli():
    return timed([cli, "import-tab", os.path.join(work, "again.ldb"), text])

figures = {"fresh": ([], []), "again": ([], [])}
for _ in range(runs):
    figures["fresh"][0].append(fresh_cli())
    figures["fresh"][1].append(fresh_sqlite())
    figures["again"][0].append(again_cli())
    figures["again"][1].append(fresh_sqlite())
targets = {"fresh": 2.0, "again": 1.5}
labels = {"fresh": "import into a fresh catalogue", "again": "re-import of the unchanged file"}
print("%-34s %12s %12s %7s %7s" % ("", "shelvio-cli", "sqlite3", "ratio", "target"))
for key in ("fresh", "again"):
    ours, theirs = (statistics.median(v) for v in figures[key])
    print("%-34s %10.3f s %10.3f s %6.2fx %6.1fx" % (labels[key], ours, theirs, ours / theirs,
                                                     targets[key]))
PY
