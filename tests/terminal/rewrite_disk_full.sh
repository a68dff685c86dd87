#!/usr/bin/env bash
# A flush on a real terminal with the file size limit lowered (as a full disk): the
# program says what failed and goes on, the folder and its index are as they were and
# no work file is left.
# Usage: rewrite_disk_full.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/MAIL"
for n in 1 2 3 4; do
  printf 'From: Sender %d <s%d@example.org>\r\nTo: Reader <r@example.org>\r\n' "$n" "$n"
  printf 'Date: Mon, %d Jan 2024 10:00:00\r\nSubject: Item number %d\r\n\r\n' "$n" "$n"
  for ((l = 0; l < 200; l++)); do printf 'Body line %d of item %d, long enough to fill the disk.\r\n' "$l" "$n"; done
  printf '.\r\n'
done > "$WORK/MAIL/BOX.TXT"

# 16 KiB per file: the index fits, the rewritten folder does not.
open_folder "$KOVALIN" 'C:\MAIL\BOX.TXT' "ulimit -f 16; "
key Enter 'Msg\.# 1  of 4 ' "item 1 not shown"
key F6 'Mail/News items in File: ' "F6 did not open the index list"
key Down '\[ENTER\] or Goto' "the list lost its navigation line"
key DC '=d=' "Del shows no mark"
before=$(md5sum < "$WORK/MAIL/BOX.TXT")
index=$(md5sum < "$WORK/MAIL/BOX.T_X")
key F5 'Confirm:\[y\]' "F5 asks nothing"
key y 'Rewrite failed \(work file: disk full\) - nothing changed \[any key\]' "no disk-full message"
[ "$(md5sum < "$WORK/MAIL/BOX.TXT")" = "$before" ] || fail "the folder changed"
[ "$(md5sum < "$WORK/MAIL/BOX.T_X")" = "$index" ] || fail "the index changed"
ls "$WORK/MAIL" | grep -q '^Kvl2' && fail "work files left: $(ls "$WORK/MAIL")"
# The program goes on: back on the item after the key.
key Enter 'Msg\.# 1  of 4 ' "the viewer did not come back"
finish
