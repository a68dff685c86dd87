#!/usr/bin/env bash
# A Unix mailbox on a real terminal: the format question offers Mail/mbox, the index
# list shows its messages, and a flush of one leaves the others byte for byte.
# Usage: mbox.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

DRIVE="$WORK/drive"
mkdir -p "$DRIVE"
msg() {
  printf 'From %s@example.org Mon Jan  %d 10:00:00 2024\nFrom: %s <%s@example.org>\n' "$1" "$2" "$1" "$1"
  printf 'To: me@example.org\nSubject: Message %d\nDate: Mon, %d Jan 2024 10:00:00 +0000\n\n' "$2" "$2"
  printf 'Body %d.\n>From the archive.\n\n' "$2"
}
{ msg ann 1; msg bob 2; msg cyd 3; } > "$DRIVE/inbox"
{ msg ann 1; msg cyd 3; } > "$WORK/expected"

key() { T send-keys "$1"; sleep 0.15; }

start_pane 80 25 xterm-256color
T send-keys -l "cd '$DRIVE' && KOVALIN_DRIVES='C=$DRIVE' '$KOVALIN' inbox; echo \"rc=\$?\"" && T send-keys Enter
wait_screen '^ Format: Mail/mbox \(Unix\)    Ok:\[any key\]' || { fail "no Mail/mbox at the format question"; finish; }
key Enter
wait_screen 'Type: Mail/mbox' || fail "the status line names no Mail/mbox"
key F6
wait_screen '^  3 Mail/mbox items in File: C:.inbox' || fail "no index list of 3 messages"
wait_screen '^0002   2 Jan 2024 bob <bob@example.org Message 2 +178' || fail "the list does not show message 2's sender and subject"
key Down
key DC
key F5
wait_screen 'Confirm' || fail "no flush confirmation"
key y
wait_row 3 ' Directory: C:\' || fail "the browser did not come after the flush"
cmp -s "$DRIVE/inbox" "$WORK/expected" || fail "the flushed mbox is not the other two messages: $(cat -A "$DRIVE/inbox" | head -20)"
key Escape
sleep 0.3
key Escape
wait_screen '^rc=0' || fail "the program did not end"
check_restored mbox
finish
