#!/usr/bin/env bash
# Copy and print on a real terminal: F4 opens the "Append to: " dialog, F4 there the
# list window; the folder itself is refused as a target; a new name takes the whole
# item, and F9 prints it to the printer device mapped to a file.
# Usage: copy_print.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

DRIVE="$WORK/drive"
mkdir -p "$DRIVE/MAIL"
ITEM1=("From: alice@example.org" "To: bob@example.org" "Subject: First note"
  "Date: Mon, 2 Mar 1998 10:00:00" "" "Hello Bob, the first line." ".")
printf '%s\r\n' "${ITEM1[@]}" > "$WORK/item1"
{ cat "$WORK/item1"; printf '%s\r\n' "From: carol@example.org" "Subject: Second note" "" \
  "Hi again." "."; } > "$DRIVE/MAIL/INBOX.TXT"

key() { T send-keys "$1"; sleep 0.1; }

start_pane 80 25 xterm-256color
T send-keys -l "cd '$DRIVE' && KOVALIN_DRIVES='C=$DRIVE' KOVALIN_LPT1='$WORK/printed' '$KOVALIN' 'C:\\MAIL\\INBOX.TXT'; echo \"rc=\$?\"" &&
  T send-keys Enter
if wait_screen '^ Format: '; then key Enter; fi
wait_screen 'Hello Bob' || { fail "the mail file was not shown"; finish; }

key F4
wait_screen '^ Append to: C:\\MAIL\\MAILFILE\.### +\[ENTER\] \[TAB\] \[<--\] \[SP\] \[\+\]\[F4\]\[ESC\]' ||
  { fail "no copy dialog"; finish; }
# No buffer list: F4 only beeps, the second F4 opens the window on the directory.
key F4
key F4
# Drawn over the text: columns 14 to 53 of rows 6 to 22.
wait_screen '^.{13} \[\*\]:Load Buffer          \[ESC\]:Quit' || { fail "no list window"; finish; }
[[ "$(row 7 | cut -c14-)" == " C:\MAIL\INBOX.TXT" ]] || fail "row 7 is \"$(row 7)\""
[[ "$(row 22 | cut -c14-)" == " [PgUp/Dn]:Scroll ↓/↑ [ENTER]:Select" ]] || fail "row 22 is \"$(row 22)\""

# ESC takes the cursor line: the folder itself, which ENTER refuses.
key Escape
wait_screen '^ Append to: C:\\MAIL\\INBOX\.TXT' || { fail "the window gave no target"; finish; }
key Enter
wait_screen '^ Bad target File/Path; or: Disk full, or Printer not ready !' ||
  { fail "the folder was taken as a target"; finish; }
key Enter
wait_screen '^ Append to: ' || finish
key Space
T send-keys -l 'SAVED.TXT'
key Enter
wait_screen '^ Append to: C:\\MAIL\\SAVED\.TXT' || finish
key Enter
wait_screen 'Msg\.# 1  of 2' || { fail "no viewer after the copy"; finish; }
cmp -s "$WORK/item1" "$DRIVE/MAIL/SAVED.TXT" || fail "SAVED.TXT does not hold item 1"
cmp -s "$WORK/item1" "$WORK/printed" && fail "printed before F9"

key F9
for i in $(seq 50); do cmp -s "$WORK/item1" "$WORK/printed" && break; sleep 0.1; done
cmp -s "$WORK/item1" "$WORK/printed" || fail "the printer file does not hold item 1"
cmp -s <(printf '%s\r\n' "From: alice@example.org") <(head -c 25 "$DRIVE/MAIL/INBOX.TXT") ||
  fail "the folder changed"

key Escape
sleep 0.3
wait_row 3 ' Directory: C:\MAIL\' || finish
key Escape
wait_screen '\[ESC\] to exit Kovalin' || fail "no exit question"
key Escape
wait_screen '^rc=0' || fail "the program did not end"
finish
