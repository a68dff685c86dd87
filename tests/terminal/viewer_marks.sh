#!/usr/bin/env bash
# A folder read on a real terminal: open it at the source prompt, move between its
# items, mark one in the index list and leave; the mark bytes of the index file
# (byte 92 + 164 x (n - 1)) then hold the marks.
# Usage: viewer_marks.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/MAIL"
for n in 1 2 3 4; do
  printf 'From: Sender %d <s%d@example.org>\r\nTo: Reader <r@example.org>\r\n' "$n" "$n"
  printf 'Date: Mon, %d Jan 2024 10:00:00\r\nSubject: Item number %d\r\n\r\n' "$n" "$n"
  printf 'Body of item %d.\r\n.\r\n' "$n"
done > "$WORK/MAIL/BOX.TXT"
INDEX="$WORK/MAIL/BOX.T_X"

# mark N: the three mark characters of entry N.
mark() { dd if="$INDEX" bs=1 skip=$((91 + 164 * ($1 - 1))) count=3 2>/dev/null; }

open_folder "$KOVALIN" 'C:\MAIL\BOX.TXT'
key Enter 'Msg\.# 1  of 4 ' "item 1 not shown"
screen | grep -q 'Subject: Item number 1' || fail "item 1 shows no subject"
key Right 'Msg\.# 2  of 4 ' "Right did not show item 2"
screen | grep -q 'Subject: Item number 2' || fail "item 2 shows no subject"
key Right 'Msg\.# 3  of 4 ' "Right did not show item 3"
key Left 'Msg\.# 2  of 4 ' "Left did not go back to item 2"
key F6 'Mail/News items in File: ' "F6 did not open the index list"
[[ "$(row 4)" == "0002 "* ]] || fail "the list does not start with item 2: \"$(row 4)\""
key Down '\[ENTER\] or Goto' "the list lost its navigation line"
key DC '=d=' "Del shows no mark"
key Escape 'Msg\.# 2  of 4 ' "ESC in the list did not return to item 2"
sleep 0.1
T send-keys Escape
# Leaving the source stores the marks; the directory comes next.
for ((i = 0; i < 100; i++)); do
  [ "$(mark 3)" = "-d-" ] && break
  sleep 0.05
done
[ "$(mark 1)" = "-.-" ] || fail "entry 1 has mark \"$(mark 1)\""
[ "$(mark 2)" = "-.-" ] || fail "entry 2 has mark \"$(mark 2)\""
[ "$(mark 3)" = "-d-" ] || fail "entry 3 has mark \"$(mark 3)\", expected -d-"
[ "$(mark 4)" = "-.-" ] || fail "entry 4 has mark \"$(mark 4)\""
[ "$(stat -c %s "$INDEX")" = $((82 + 164 * 4)) ] || fail "index file has $(stat -c %s "$INDEX") bytes"
finish
