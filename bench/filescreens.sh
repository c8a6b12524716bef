#!/usr/bin/env bash
# Whole-process figures of screens taken from files, run on demand:
#   bench/filescreens.sh
# 1. shelvio-cli render-screen of a 100 KB tape inside a zip (--member) against
#    render-screen of the bare 6912-byte screen file: interleaved pairs, the
#    ratio of the medians (target: at most 1.5).
# 2. shelvio-thumbnailer -s 128 of the 100 KB tape (target: under 20 ms).
# 3. bench_filescreens: stepping through 1,000 lines of tapes in zips in the
#    window at 30 lines a second (the desktop build with SHELVIO_BENCH).
# Environment: RUNS (default 50), BUILD_DIR (default build).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(1982)
def block(flag, payload):
    data = bytes([flag]) + payload
    check = 0
    for b in data:
        check ^= b
    data += bytes([check])
    return len(data).to_bytes(2, 'little') + data
def header(kind, name, length, p1, p2=32768):
    return block(0, bytes([kind]) + name.ljust(10).encode() + length.to_bytes(2, 'little')
                 + p1.to_bytes(2, 'little') + p2.to_bytes(2, 'little'))
screen = bytes(random.getrandbits(8) for _ in range(6144)) + bytes([56]) * 768
code = bytes(random.getrandbits(8) for _ in range(45000))
tape = (header(0, 'loader', 40, 10) + block(255, b' ' * 40) + header(3, 'screen', 6912, 16384)
        + block(255, screen) + header(3, 'one', 45000, 24000) + block(255, code)
        + header(3, 'two', 45000, 24000) + block(255, code[::-1]))
open(os.path.join(work, 'game.tap'), 'wb').write(tape)
open(os.path.join(work, 'game.scr'), 'wb').write(screen)
PY
(cd "$work" && zip -q -X game.zip game.tap)
cli=$build/bin/shelvio-cli
thumbnailer=$build/bin/shelvio-thumbnailer
printf 'tape: %s bytes, in the zip: %s bytes\n' "$(stat -c %s "$work/game.tap")" "$(stat -c %s "$work/game.zip")"

python3 - "$runs" "$cli" "$thumbnailer" "$work" <<'PY'
import os, statistics, subprocess, sys, time
runs, cli, thumbnailer, work = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000
member, bare, thumb = [], [], []
for _ in range(3):
    timed([cli, 'render-screen', os.path.join(work, 'game.scr'), os.path.join(work, 'a.png')])
for _ in range(runs):
    member.append(timed([cli, 'render-screen', os.path.join(work, 'game.zip'), '--member', 'game.tap',
                         os.path.join(work, 'b.png')]))
    bare.append(timed([cli, 'render-screen', os.path.join(work, 'game.scr'), os.path.join(work, 'a.png')]))
    thumb.append(timed([thumbnailer, '-s', '128', os.path.join(work, 'game.tap'), os.path.join(work, 't.png')]))
m, b, t = statistics.median(member), statistics.median(bare), statistics.median(thumb)
print(f'render-screen of the tape in the zip: median {m:.2f} ms')
print(f'render-screen of the bare screen:     median {b:.2f} ms')
print(f'ratio {m / b:.2f} (target at most 1.5)')
print(f'thumbnailer of the 100 KB tape:       median {t:.2f} ms, max {max(thumb):.2f} ms (target under 20)')
PY
if [ -x "$build/bin/bench_filescreens" ]; then
  QT_QPA_PLATFORM=offscreen "$build/bin/bench_filescreens" "$work/game.tap"
else
  echo "bench_filescreens is not built (cmake -DSHELVIO_BENCH=ON)"
fi
