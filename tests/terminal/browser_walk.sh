#!/usr/bin/env bash
# The browser on a real terminal: started without arguments, it walks into a
# folder, opens a mail file, and after the viewer is left the cursor is back on
# that file (ENTER opens it again).
# Usage: browser_walk.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

DRIVE="$WORK/drive"
mkdir -p "$DRIVE/MAIL"
printf 'a\r\n' > "$DRIVE/MAIL/A.TXT"
printf 'z\r\n' > "$DRIVE/MAIL/Z.TXT"
printf '%s\r\n' "From: alice@example.org" "To: bob@example.org" "Subject: First note" \
  "Date: Mon, 2 Mar 1998 10:00:00" "" "Hello Bob, the first line." "." \
  "From: carol@example.org" "To: bob@example.org" "Subject: Second note" \
  "Date: Tue, 3 Mar 1998 11:00:00" "" "Hi again." "." > "$DRIVE/MAIL/INBOX.TXT"

# key NAME: one key, then a short pause so that a lone ESC is not joined to the next.
key() { T send-keys "$1"; sleep 0.1; }

start_pane 80 25 xterm-256color
T send-keys -l "cd '$DRIVE' && KOVALIN_DRIVES='C=$DRIVE' '$KOVALIN'; echo \"rc=\$?\"" && T send-keys Enter
wait_screen '^ Source: C:\\\*\.\* +\[ENTER\] - Other: any key - Exit:\[ESC\]' ||
  { fail "no source prompt"; finish; }

key Enter
wait_row 3 ' Directory: C:\' || finish
wait_row 4 'MAIL          [DIR]' || finish
[[ "$(row 24)" == " F3:sort  F4:copy  F5:edit  DEL:delete  F6:hook-in  F7:name  F8:setup  F9:print" ]] ||
  fail "key row is \"$(row 24)\""

key Enter
wait_row 3 ' Directory: C:\MAIL\' || finish
wait_row 7 "INBOX   .TXT    248 $(date -r "$DRIVE/MAIL/INBOX.TXT" +%y%m%d)" || finish

# ., .., A.TXT, then INBOX.TXT.
key Down
key Down
key Down
key Enter
if wait_screen '^ Format: Mail/News'; then
  key Enter
fi
wait_screen 'First note|Hello Bob' || { fail "the mail file was not shown"; finish; }

key Escape
sleep 0.3
wait_row 3 ' Directory: C:\MAIL\' || finish
row 7 | grep -q '^INBOX   \.TXT' || fail "row 7 is \"$(row 7)\" after coming back"
row 8 | grep -q '^INBOX   \.T_X' || fail "no index file listed after INBOX.TXT: \"$(row 8)\""

# The cursor stands on INBOX.TXT: ENTER opens it again, now from its index file.
key Enter
wait_screen 'File: C:\\MAIL\\INBOX\.TXT' || fail "ENTER after coming back did not open INBOX.TXT"
screen | grep -q 'A\.TXT' && fail "another file was opened"

key Escape
sleep 0.3
wait_row 3 ' Directory: C:\MAIL\' || finish
key Escape
wait_screen '\[ESC\] to exit Kovalin' || fail "no exit question"
key Escape
wait_screen '^rc=0' || fail "the program did not end"
check_restored browser
finish
