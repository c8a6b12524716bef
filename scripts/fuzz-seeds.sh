#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets with the real tools: a catalogue
# written by shelvio-cli, archives of every kind the reader knows, and dBase
# tables with memos written by python3-dbf.
# Usage: scripts/fuzz-seeds.sh SHELVIO-CLI OUTPUT-FOLDER
set -euo pipefail
cli=$(realpath "$1")
root=$(realpath "$(dirname "$0")/..")
out=$(realpath -m "$2")
rm -rf "$out"
mkdir -p "$out/catalogue" "$out/archive" "$out/zipdirectory" "$out/dbase" \
  "$out/sgdimport" "$out/tableimport" "$out/textimport" "$out/spectrumpictures" \
  "$out/scannames" "$out/siblingmessages" "$out/tape" "$out/snapshot" "$out/disk" \
  "$out/logiqx" "$out/softwarelist" "$out/clrmamepro"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

have() { command -v "$1" >/dev/null 2>&1; }

# Catalogues: a new one, and one with a line and its folder.
ASAN_OPTIONS=detect_leaks=0 "$cli" new "$out/catalogue/new.ldb" >/dev/null

# Small members: a tape-like binary, a text, a screen with a blank top third.
# Their bytes and times are the same every run, so the seeds are too and a
# fuzzing run with a fixed seed repeats itself.
noise() { python3 -c 'import random, sys
r = random.Random(int(sys.argv[2]))
sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(int(sys.argv[1]))))' "$1" "$2"; }
noise 300 1 > game.tap
printf 'ZX Spectrum\r\n%.0s' {1..20} > readme.txt
{ head -c 2048 /dev/zero; noise 4864 2; } > blank.scr
mkdir -p folder && cp game.tap folder/inner.tzx
members=(game.tap readme.txt blank.scr folder/inner.tzx)
touch -d '2000-01-01 00:00:00 UTC' "${members[@]}" folder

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

# The imports, the pictures, the scan's names and the sibling messages: small
# inputs of each reader's own form (see the targets in fuzz/ for the layout).
/usr/bin/python3 - "$out" <<'PY'
import os, struct, sys
out = sys.argv[1]
def put(target, name, data):
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(data)
def part(data):
    return struct.pack('<I', len(data)) + data
def sgd(name, year, file, path):
    line = bytearray(b' ' * 250)
    for start, text in ((1, name), (38, year), (94, file), (115, path)):
        line[start - 1:start - 1 + len(text)] = text
    return bytes(line)
ini = b'[SGD]\r\nGAMEDIR=C:\\GAMES\r\nGAMEDIR = D:\\TAPES\\\r\n'
dat = sgd(b'Jet Pac', b'1983', b'JETPAC.TAP', b'  0') + b'\r\n' + \
      sgd(b'Atic Atac', b'1983', b'ATICATAC.Z80', b'  1') + b'\r\n'
put('sgdimport', 'two-games', part(ini) + dat)
put('sgdimport', 'no-gamedir', part(b'[SGD]\r\n') + dat)
# A Tab-separated heading and lines, as export writes them.
put('textimport', 'export', b'Game name\tYear\tFile name\tDirectory\r\n'
    b'Jet Pac\t1983\tjetpac.tap\t/games\r\nAtic Atac\t1983\tatic.z80\t/games/a\r\n')
put('textimport', 'bom', b'\xef\xbb\xbfName\tPublisher\nManic Miner\tBug-Byte\n\x1a')
# SevenUp: version 0.8, colour and mask maps, 2 frames of 16 x 8.
cells = 2
frame = bytes([0x18] * 8 + [0x38]) * cells + bytes([0xFF] * 8) * cells
put('spectrumpictures', 'sevenup', b'\x00' + b'Sev\x00' + bytes([0, 8]) +
    struct.pack('<HHHH', 2, 1, 16, 8) + frame * 2)
qpx = b'Chromadel image\n\n' + b'\n'.join([b'0110100110010110'] * 8) + b'\n\n38 07\n\n'
put('spectrumpictures', 'qpx', b'\x01' + qpx)
put('spectrumpictures', 'screen', b'\x02\x3b' + bytes(2048) + bytes(range(256)) * 19 + bytes([0xC7]) * 768)
for name in (b'Manic Miner (1983)(Bug-Byte).z80', b'Skool Daze (1984)(Microsphere)[a].tzx',
             b'Lost Game (198x)(Unknown).tap', b'tab\there.tap', b'jetpac.TAP'):
    put('scannames', name.decode('ascii', 'replace').replace('\t', '_').replace(' ', '_'), name)
def frame_(code, number, text):
    return b'QMSG' + struct.pack('<HHI', number, code, len(text)) + text
put('siblingmessages', 'import-then-number', frame_(3, 0, b'/home/user/list.txt') + frame_(5, 7, b''))
put('siblingmessages', 'load-in-pieces', frame_(0, 0, b'/zx/games.zip|tapes/jsw.tap')[:-3])
PY
# SpecBase and Warajevo tables: the first byte chooses the importer, then the
# table, its memo and (Warajevo) "addition.dbf", each but the last counted.
if /usr/bin/python3 -c 'import warnings; warnings.simplefilter("ignore"); import dbf' 2>/dev/null; then
  /usr/bin/python3 - "$out/tableimport" <<'PY'
import os, struct, sys, warnings
warnings.simplefilter('ignore')
import dbf
out = sys.argv[1]
def read(name):
    with open(name, 'rb') as f:
        return f.read()
t = dbf.Table('specbase.dbf', 'NAME C(30); YEAR N(4,0); FILENAME C(12); MACHINE C(3); REMARKS M',
              dbf_type='db3', codepage='cp437')
t.open(mode=dbf.READ_WRITE)
t.append(('Jet Pac', 1983, 'JETPAC.TAP', 'TMX', 'Ultimate'))
t.append(('Atic Atac', 1983, 'ATICATAC.Z80', '48K', 'x' * 600))
t.close()
table, memo = read('specbase.dbf'), read('specbase.dbt')
with open(os.path.join(out, 'specbase'), 'wb') as f:
    f.write(b'\x00' + struct.pack('<I', len(table)) + table + struct.pack('<I', len(memo)) + memo)
t = dbf.Table('software.dbf', 'NAME C(30); YEAR N(4,0); TYPE C(4); LANGUAGE C(4); AUTHOR C(4); '
              'FILE C(11); REMARKS M', dbf_type='db3', codepage='cp437')
t.open(mode=dbf.READ_WRITE)
t.append(('Jet Pac', 1983, 'ARCD', 'ENGL', 'ULTM', 'JETPAC  01', "Ultimate's first"))
t.close()
a = dbf.Table('addition.dbf', 'ENTRY C(40)', dbf_type='db3', codepage='cp437')
a.open(mode=dbf.READ_WRITE)
for entry in ('AARCDArcade', 'LENGLEnglish', 'UULTMUltimate Play The Game',
              'FJETPAC  C:\\GAMES\\JETPAC.TAP'):
    a.append((entry,))
a.close()
table, memo, addition = read('software.dbf'), read('software.dbt'), read('addition.dbf')
with open(os.path.join(out, 'warajevo'), 'wb') as f:
    f.write(b'\x01' + struct.pack('<I', len(table)) + table + struct.pack('<I', len(memo)) + memo +
            addition)
PY
fi

# DAT files of the three forms, small ones written here.
cat > "$out/logiqx/tosec.dat" <<'DAT'
<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "datafile.dtd">
<datafile>
	<header><name>Sinclair ZX Spectrum - Games</name><description>TOSEC</description></header>
	<game name="Chase H.Q. (1989)(Ocean)(128K)[a]">
		<description>Chase H.Q. (1989)(Ocean)(128K)[a]</description>
		<rom name="Chase H.Q. (1989)(Ocean)(128K)[a].tzx" size="97042" crc="0a1b2c3d" md5="00"/>
	</game>
	<machine name="Abu Simbel (1985)(Dinamic)(es)(Side A)[cr Pirate]">
		<year>1985</year><manufacturer>Dinamic</manufacturer>
		<rom name="a.tap" size="0x10" crc="1"/>
	</machine>
</datafile>
DAT
cat > "$out/softwarelist/list.xml" <<'DAT'
<?xml version="1.0"?>
<softwarelist name="specpls3_flop" description="Sinclair ZX Spectrum +3 disk images">
	<software name="qos" cloneof="x">
		<description>A Question of Sport &amp; More</description>
		<year>1989</year>
		<publisher>Elite Systems</publisher>
		<info name="usage" value="128K"/>
		<part name="flop1" interface="floppy_3">
			<dataarea name="flop" size="236460">
				<rom name="qos.ipf" size="236460" crc="8402bbeb" sha1="00" offset="0"/>
			</dataarea>
		</part>
	</software>
</softwarelist>
DAT
cat > "$out/clrmamepro/wos.dat" <<'DAT'
clrmamepro (
	name "Sinclair - ZX Spectrum"
	version "2016.5.1"
)

game (
	name "Way of the Exploding Fist, The (Melbourne House)"
	year "1985"
	manufacturer "Beam Software"
	rom ( name "The Way Of The Exploding Fist.tzx" size 46276 crc EC9B3DF5 md5 00 )
)
resource ( name "x" disk ( name y ) sample z )
DAT

echo "seeds: $(find "$out" -type f | wc -l) files in $out"

# Tapes, snapshots and disks: the real files of the shared folder where it is
# there (each with the fuzz target's kind byte in front), and a small TAP.
realdata=${SHELVIO_REALDATA:-$root/../shared/realdata}/files
printf '\x00\x13\x00\x00\x00GAME      \x10\x00\x0a\x00\x10\x00\x5f' > "$out/tape/small.tap"
if [ -d "$realdata" ]; then
  seed() { { printf "\\x$(printf %02x "$2")"; head -c 200000 "$1"; } > "$3"; }
  for f in "$realdata"/tap/*.tap "$realdata"/format-edge-cases/*.tap; do [ -f "$f" ] && seed "$f" 0 "$out/tape/$(basename "$f")"; done
  for f in "$realdata"/tzx/*.tzx "$realdata"/format-edge-cases/*.tzx; do [ -f "$f" ] && seed "$f" 1 "$out/tape/$(basename "$f")"; done
  for f in "$realdata"/format-edge-cases/*.pzx; do [ -f "$f" ] && seed "$f" 2 "$out/tape/$(basename "$f")"; done
  for f in "$realdata"/format-edge-cases/*.z80; do [ -f "$f" ] && seed "$f" 0 "$out/snapshot/$(basename "$f")"; done
  for f in "$realdata"/szx/*.szx "$realdata"/format-edge-cases/szx-chunks/*.szx; do [ -f "$f" ] && seed "$f" 2 "$out/snapshot/$(basename "$f")"; done
  cp "$realdata"/other/*.dsk "$out/disk/" 2>/dev/null || true
fi
