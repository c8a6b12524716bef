#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets with the real tools: a catalogue
# written by shelvio-cli, archives of every kind the reader knows, and dBase
# tables with memos written by python3-dbf.
# Usage: scripts/fuzz-seeds.sh SHELVIO-CLI OUTPUT-FOLDER
set -euo pipefail
cli=$(realpath "$1")
out=$(realpath -m "$2")
rm -rf "$out"
mkdir -p "$out/catalogue" "$out/archive" "$out/zipdirectory" "$out/dbase"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

have() { command -v "$1" >/dev/null 2>&1; }

# Catalogues: a new one, and one with a line and its folder.
ASAN_OPTIONS=detect_leaks=0 "$cli" new "$out/catalogue/new.ldb" >/dev/null

# Small members: a tape-like binary, a text, a screen with a blank top third.
head -c 300 /dev/urandom > game.tap
printf 'ZX Spectrum\r\n%.0s' {1..20} > readme.txt
{ head -c 2048 /dev/zero; head -c 4864 /dev/urandom; } > blank.scr
mkdir -p folder && cp game.tap folder/inner.tzx
members=(game.tap readme.txt blank.scr folder/inner.tzx)

if have zip; then
  zip -q -X a.zip "${members[@]}"
  zip -q -X -0 stored.zip game.tap
  zip -q -X -fz zip64.zip game.tap readme.txt
  cp a.zip stored.zip zip64.zip "$out/archive/"
  cp a.zip stored.zip zip64.zip "$out/zipdirectory/"
fi
if have 7z; then
  7z a -bd -t7z lzma.7z -m0=lzma "${members[@]}" >/dev/null
  7z a -bd -t7z lzma2.7z "${members[@]}" >/dev/null
  7z a -bd -t7z plainheader.7z -m0=lzma -mhc=off "${members[@]}" >/dev/null
  7z a -bd -t7z ppmd.7z -m0=ppmd "${members[@]}" >/dev/null
  7z a -bd -t7z bcj.7z -mf=BCJ "${members[@]}" >/dev/null
  cp ./*.7z "$out/archive/"
fi
tar -cf a.tar "${members[@]}"
tar -czf a.tar.gz "${members[@]}"
tar -cjf a.tar.bz2 "${members[@]}"
tar -cJf a.tar.xz "${members[@]}"
gzip -c -n blank.scr > blank.scr.gz
bzip2 -c blank.scr > blank.scr.bz2
cp a.tar a.tar.gz a.tar.bz2 a.tar.xz blank.scr.gz blank.scr.bz2 "$out/archive/"
if have gcab; then
  gcab -c a.cab game.tap readme.txt && cp a.cab "$out/archive/"
fi
if have lha; then
  lha -aq a.lzh game.tap readme.txt >/dev/null 2>&1 && cp a.lzh "$out/archive/"
fi
# dBase tables: each seed is the table's length (4 bytes, little-endian), the
# table, then its memo file.
if /usr/bin/python3 -c 'import warnings; warnings.simplefilter("ignore"); import dbf' 2>/dev/null; then
  /usr/bin/python3 - "$out/dbase" <<'PY'
import datetime, os, struct, sys, warnings
warnings.simplefilter('ignore')
import dbf
out = sys.argv[1]
for kind, codepage, memo in (('db3', 'cp437', 'dbt'), ('db3', 'cp866', 'dbt'),
                             ('fp', 'cp852', 'fpt'), ('vfp', 'cp1252', 'fpt')):
    name = '%s-%s' % (kind, codepage)
    t = dbf.Table(name + '.dbf', 'name C(12); year N(4,0); score N(5,1); ok L; born D; notes M',
                  dbf_type=kind, codepage=codepage)
    t.open(mode=dbf.READ_WRITE)
    t.append(('Jet Pac', 1983, 9.5, True, datetime.date(1983, 5, 1), 'Ultimate'))
    t.append(('Gone', 1900, 0, False, None, 'deleted'))
    t.append(('Atic Atac', 1983, None, None, None, 'x' * 700))
    dbf.delete(t[1])
    t.close()
    table = open(name + '.dbf', 'rb').read()
    notes = open(name + '.' + memo, 'rb').read()
    with open(os.path.join(out, name), 'wb') as f:
        f.write(struct.pack('<I', len(table)) + table + notes)
PY
fi
echo "seeds: $(find "$out" -type f | wc -l) files in $out"
