#!/usr/bin/env bash
# Runs shelvio-cli's read-only commands under valgrind on a small catalogue and
# fails on any error valgrind reports: every read stays inside its buffer.
# Usage: scripts/check-valgrind.sh SHELVIO-CLI CATALOGUE.ldb
# Exits 77 (skipped) when valgrind is not installed.
set -euo pipefail
cli=$1
catalogue=$2
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$catalogue" "$work/small.ldb"
# Cells of every length up to 40, with the bytes export escapes at the start,
# in the middle and as the last byte.
name=""
for ((i = 1; i <= 40; ++i)); do
  name+=$'x\t\\\r\nabcdefghijklmnopqrstuvwxyz'
  name=${name:0:i}
  "$cli" add "$work/small.ldb" "Game name=$name" "Year=19${i}" "Publisher=${name: -1}" >/dev/null
done

status=0
check() {
  if ! valgrind -q --error-exitcode=9 "$cli" "$@" >/dev/null 2>"$work/report"; then
    echo "valgrind: shelvio-cli $*"
    cat "$work/report"
    status=1
  fi
}
ldb=$work/small.ldb
check export "$ldb"
check export "$ldb" --resolve
check export "$ldb" --table directories
check search "$ldb" "Game name=*jet*" "Year=198?"
check search "$ldb" --all "Game name=*man*" "Year=19#3"
check search "$ldb" "Game name=*z*"
check search "$ldb" --exact "Publisher=ocean"
check info "$ldb"
exit $status
