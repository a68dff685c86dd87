#!/usr/bin/env bash
# A Maildir on a real terminal: the browser lists it as one, ENTER opens it, the index
# list shows its messages oldest first, Del and leaving rename the file with flag T,
# and the Maildir holds nothing new; its index lives in the cache folder.
# Usage: maildir.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

MD="$WORK/Mail/INBOX"
mkdir -p "$MD/cur" "$MD/new" "$MD/tmp"
for n in 1 2 3; do
  dir=new; name="170000000$n.M${n}P1Q$n.host"
  [ "$n" = 2 ] && { dir=cur; name="$name:2,S"; }
  printf 'From: Sender %d <s%d@example.org>\nTo: Reader <r@example.org>\nDate: Mon, %d Jan 2024 10:00:00 +0000\nSubject: Message number %d\n\nBody %d.\n' \
    "$n" "$n" "$n" "$n" "$n" > "$MD/$dir/$name"
done
before=$(cd "$MD" && find . -type f | sed 's/:2,.*//' | sort)

start_pane 80 25 xterm-256color
T send-keys -l "cd $WORK/Mail && XDG_CACHE_HOME=$WORK/cache KOVALIN_DRIVES='C=$WORK' $KOVALIN" && T send-keys Enter
wait_screen '^ Source: ' || { fail "no source prompt"; finish; }
key Enter '^INBOX +\[Maildir\]' "the browser does not list the Maildir as one"
T send-keys Down Down Down
key Enter 'Type: Maildir' "ENTER did not open the Maildir"
screen | grep -q 'Subject: Message number 1' || fail "the oldest message is not shown first"
key F6 '3 Maildir items' "F6 did not list three messages"
[[ "$(row 4)" == *"Message number 1"* && "$(row 6)" == *"Message number 3"* ]] ||
  fail "the list is not in delivery order: \"$(row 4)\" / \"$(row 6)\""
key Down '\[ENTER\] or Goto' "the list lost its navigation line"
key DC '=d=' "Del shows no mark"
key Escape 'Type: Maildir' "ESC in the list did not return to the viewer"
sleep 0.1
T send-keys Escape
wait_screen '\[Maildir\]' || fail "leaving did not show the browser"
for ((i = 0; i < 100; i++)); do
  ls "$MD/cur" | grep -q ':2,ST$' && break
  sleep 0.05
done
[ -f "$MD/cur/1700000001.M1P1Q1.host:2,S" ] || fail "the message shown did not get S in cur/: $(ls "$MD"/*)"
[ -f "$MD/cur/1700000002.M2P1Q2.host:2,ST" ] || fail "the deleted message has no T: $(ls "$MD"/*)"
[ -f "$MD/new/1700000003.M3P1Q3.host" ] || fail "the unread message left new/: $(ls "$MD"/*)"
after=$(cd "$MD" && find . -type f | sed 's/:2,.*//; s|^./new/|./cur/|' | sort)
[ "$(echo "$before" | sed 's|^./new/|./cur/|' | sort)" = "$after" ] || fail "the Maildir holds other files: $after"
ls "$WORK/cache/kovalin/"maildir-INBOX-*.idx >/dev/null 2>&1 || fail "no index in the cache folder"
T send-keys Escape
wait_screen 'to exit Kovalin' || fail "no exit question"
sleep 0.2
T send-keys Escape
wait_screen 'ready\$' || fail "the program did not end"
check_restored maildir
finish
