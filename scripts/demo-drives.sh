#!/usr/bin/env bash
# Makes the demo drives that scripts/run.sh starts KVMENU on: a small hard
# disk for C: and diskette boxes for A: (1.44M) and B: (1.2M). Only what is
# missing is made; --reset makes all three afresh.
#
#   scripts/demo-drives.sh [--reset] [DIR]     (DIR: build/demo by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

reset=0
if [ "${1:-}" = "--reset" ]; then
  reset=1
  shift
fi
demo=${1:-$root/build/demo}
mkdir -p "$demo"

# Text of exactly SIZE bytes: the line over and over, CR LF line ends as on DOS.
text() {
  local file=$1 size=$2 line=$3
  mkdir -p "$(dirname "$file")"
  local lines=$(( size / (${#line} + 2) + 1 ))
  # The pipe is cut short on purpose once SIZE bytes are through.
  (set +o pipefail; yes "$line" | head -n "$lines" | sed 's/$/\r/' | head -c "$size") >"$file"
}

# Sets the DOS attribute bits the machine keeps in an extended attribute.
dos_attributes() {
  local file=$1 bits=$2
  if command -v setfattr >/dev/null 2>&1; then
    setfattr -n user.DOSATTRIB -v "$bits" "$file"
  else
    python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", sys.argv[2].encode())' \
      "$file" "$bits"
  fi || echo "demo-drives: the file system keeps no attributes; $file is not hidden" >&2
}

stamp() {
  local when=$1
  shift
  touch -d "$when" "$@"
}

make_c() {
  local c=$1
  mkdir -p "$c"
  text "$c/AUTOEXEC.BAT" 118 'PATH C:\DOS;C:\GAMES'
  text "$c/CONFIG.SYS" 64 'FILES=30'
  stamp "1991-06-11 09:12" "$c/AUTOEXEC.BAT" "$c/CONFIG.SYS"

  local d=$c/DOS
  text "$d/COMMAND.COM" 47845 'Command interpreter (demo stand-in: the machine runs its own)'
  text "$d/FORMAT.COM" 22717 'FORMAT (demo stand-in)'
  text "$d/BACKUP.EXE" 36092 'BACKUP (demo stand-in)'
  text "$d/RESTORE.EXE" 38294 'RESTORE (demo stand-in)'
  text "$d/XCOPY.EXE" 15820 'XCOPY (demo stand-in)'
  text "$d/DISKCOPY.COM" 11793 'DISKCOPY (demo stand-in)'
  text "$d/TREE.COM" 6334 'TREE (demo stand-in)'
  text "$d/README.TXT" 2880 'Notes on this release of the operating system.'
  text "$d/UTIL/CLOCK.COM" 1460 'Sets the clock (demo stand-in)'
  text "$d/UTIL/UNDEL.EXE" 9216 'Brings back erased files (demo stand-in)'
  stamp "1991-06-07 05:00" "$d"/*.* "$d/UTIL"/*.*

  local w=$c/WORK
  text "$w/NOTES.TXT" 1204 'Meeting notes: order more diskettes, back up the ledgers on Friday.'
  text "$w/BUDGET.WKS" 18432 'Q1 Q2 Q3 Q4 1992 budget worksheet'
  text "$w/PRIVATE.TXT" 311 'Keep this file out of sight.'
  text "$w/LETTERS/JONES.TXT" 2210 'Dear Mr Jones, thank you for your order of 12 March.'
  text "$w/LETTERS/SMITH.TXT" 1733 'Dear Mrs Smith, your account is now settled in full.'
  text "$w/LETTERS/BANK.LTR" 950 'To the manager: please find enclosed the signed forms.'
  text "$w/LETTERS/DRAFT.BAK" 0 ''
  text "$w/REPORTS/Q1.DOC" 6420 'First quarter: sales up four per cent.'
  text "$w/REPORTS/Q2.DOC" 7004 'Second quarter: sales flat, costs down.'
  text "$w/REPORTS/SALES90.DAT" 812000 '1990 0001 WIDGET 000120 000014.50'
  text "$w/REPORTS/SALES91.DAT" 917504 '1991 0001 WIDGET 000131 000015.25'
  stamp "1992-03-14 16:45" "$w"/*.* "$w/LETTERS"/*.* "$w/REPORTS"/*.*
  chmod a-w "$w/NOTES.TXT"
  dos_attributes "$w/PRIVATE.TXT" 0x22

  local g=$c/GAMES
  text "$g/CHESS.EXE" 61440 'Chess (demo stand-in)'
  text "$g/CHESS.DOC" 4100 'How to play: move the pieces with the arrow keys.'
  text "$g/BLOCKS.EXE" 27648 'Falling blocks (demo stand-in)'
  text "$g/SCORES.DAT" 512 'ANN 18220 BOB 15110 CAT 9090'
  stamp "1990-12-24 20:30" "$g"/*.*
}

make_box() {
  local label=$1 box=$2
  mkdir -p "$box/DISK01" "$box/DISK02"
  text "$box/DISK01/README.TXT" 420 "Diskette 1 of the $label box."
  text "$box/DISK01/DATA/ADDRESS.DBF" 14336 'NAME ADDRESS TOWN PHONE'
  text "$box/DISK01/DATA/INVOICE.DBF" 40960 'NUMBER DATE CUSTOMER AMOUNT'
  stamp "1992-11-02 10:00" "$box/DISK01"/*.* "$box/DISK01/DATA"/*.*
}

# Each drive is made beside its place and moved in whole, so that a run cut
# short leaves no half-made drive that later runs would take as complete.
make_drive() {
  local name=$1
  shift
  local part="$demo/.$name.part"
  rm -rf "$part"
  "$@" "$part"
  mv "$part" "$demo/$name"
}

if [ "$reset" = 1 ]; then
  rm -rf "$demo/C" "$demo/A" "$demo/B"
fi
[ -d "$demo/C" ] || make_drive C make_c
[ -d "$demo/A" ] || make_drive A make_box "A:"
[ -d "$demo/B" ] || make_drive B make_box "B:"
