#!/usr/bin/env bash
# A private folder on a real terminal: what a killed run left (its lock file and a work
# file) is removed at the opening with a status line; a flush while a delivery program
# holds flock(1) on the folder is refused and works once it let go; the folder keeps its
# inode and what is made from it stays private.
# Usage: rewrite_recovery.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }
command -v flock >/dev/null || { echo "flock is not installed; skipping"; exit 77; }

mkdir -p "$WORK/MAIL"
for n in 1 2 3 4; do
  printf 'From: Sender %d <s%d@example.org>\r\nTo: Reader <r@example.org>\r\n' "$n" "$n"
  printf 'Date: Mon, %d Jan 2024 10:00:00\r\nSubject: Item number %d\r\n\r\nBody %d\r\n.\r\n' "$n" "$n" "$n"
done > "$WORK/MAIL/BOX.TXT"
chmod 600 "$WORK/MAIL/BOX.TXT"
dead=$(bash -c 'echo $$')  # a process that has ended
printf '%s kovalin\n' "$dead" > "$WORK/MAIL/BOX.TXT.lock"
printf 'x' > "$WORK/MAIL/Kvl2temp.\$\$\$.$dead"
inode=$(stat -c %i "$WORK/MAIL/BOX.TXT")

start_pane 80 25 xterm-256color
T send-keys -l "umask 022; KOVALIN_DRIVES='C=$WORK' $KOVALIN 'C:\\MAIL\\BOX.TXT'" && T send-keys Enter
wait_screen '^ Removed lock file, 1 work file of an ended run \[any key\]' ||
  { fail "no line about the ended run"; finish; }
[ -e "$WORK/MAIL/BOX.TXT.lock" ] && fail "the dead run's lock file is left"
ls "$WORK/MAIL" | grep -q '^Kvl2' && fail "work files left: $(ls "$WORK/MAIL")"
key x '^ Format: ' "no format question"
key Enter 'Msg\.# 1  of 4 ' "item 1 not shown"
[ "$(stat -c %a "$WORK/MAIL/BOX.T_X")" = 600 ] || fail "index mode $(stat -c %a "$WORK/MAIL/BOX.T_X")"
key F6 'Mail/News items in File: ' "F6 did not open the index list"
key Down '\[ENTER\] or Goto' "the list lost its navigation line"
key DC '=d=' "Del shows no mark"
# A delivery program holds flock(1) on the folder for a while.
flock "$WORK/MAIL/BOX.TXT" sleep 4 &
holder=$!
sleep 0.3
key C-F5 'Confirm: \[y\]' "Ctrl+F5 asks nothing"
key y 'Folder locked by another program \(mail delivery\?\) - try again \[any key\]' "a held flock is ignored"
grep -q 'Item number 2' "$WORK/MAIL/BOX.TXT" || fail "the refused flush changed the folder"
wait "$holder"
key Enter 'Msg\.# 1  of 4 ' "the viewer did not come back"
key F6 'Mail/News items in File: ' "F6 did not open the index list again"
key C-F5 'Confirm: \[y\]' "Ctrl+F5 asks nothing the second time"
key y 'Msg\.# 1  of 3 ' "the flush did not reload three items"
grep -q 'Item number 2' "$WORK/MAIL/BOX.TXT" && fail "item 2 is still in the folder"
[ "$(stat -c %i "$WORK/MAIL/BOX.TXT")" = "$inode" ] || fail "the folder is another file now"
[ "$(stat -c %a "$WORK/MAIL/BOX.TXT")" = 600 ] || fail "folder mode changed"
[ "$(stat -c %a "$WORK/MAIL/BOX.T_X")" = 600 ] || fail "new index mode $(stat -c %a "$WORK/MAIL/BOX.T_X")"
ls "$WORK/MAIL" | grep -q -e '^Kvl2' -e '\.lock$' && fail "files left: $(ls "$WORK/MAIL")"
finish
