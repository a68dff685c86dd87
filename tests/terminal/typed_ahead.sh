#!/usr/bin/env bash
# A real terminal as a Linux user meets it: keys sent in one burst (typed ahead or
# pasted) all arrive in the browser and at its prompts; "?" and "q" work in the viewer;
# "Height of screen = auto" uses every row of a tall terminal.
# Usage: typed_ahead.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

DRIVE="$WORK/drive"
mkdir -p "$DRIVE/MAIL"
for n in A B C D E F; do printf '%s\r\n' "file $n" >"$DRIVE/$n.TXT"; done
printf '%s\r\n' "From: alice@example.org" "Subject: First note" "" "Hello Bob." "." \
  "From: carol@example.org" "Subject: Second note" "" "Hi again." "." >"$DRIVE/MAIL/INBOX.TXT"

# start COLS ROWS: the program in a new pane at the source prompt.
start() {
  start_pane "$1" "$2" xterm-256color
  T send-keys -l "cd '$DRIVE' && KOVALIN_DRIVES='C=$DRIVE' '$KOVALIN'; echo \"rc=\$?\"" && T send-keys Enter
  wait_screen '^ Source: C:' || { fail "no source prompt"; finish; }
}

# The browser: five Downs and ENTER in one burst open the fifth entry, E.TXT (MAIL is
# first, then A.TXT ...).
start 80 25
T send-keys Enter
wait_row 3 ' Directory: C:\' || finish
T send-keys Down Down Down Down Down Enter
wait_screen '^ Format: ' || fail "the burst did not reach the format question"
row 24 | grep -q 'E\.TXT' || fail "row 24 is \"$(row 24)\", expected E.TXT's name"
T send-keys Escape
sleep 0.2

# A name pasted at the "Source: " prompt's new-target question, with its ENTER.
wait_screen '^ Source: C:' || { fail "no source prompt after ESC"; finish; }
T send-keys -l 'nMAIL\INBOX.TXT' && T send-keys Enter
wait_screen '^ Format: ' || fail "the pasted name was not taken whole"
row 24 | grep -q 'INBOX\.TXT' || fail "row 24 is \"$(row 24)\", expected INBOX.TXT"
T send-keys Enter
wait_screen 'Hello Bob\.' || { fail "the mail is not shown"; finish; }
# "?" is the key help, "q" leaves the source as ESC does.
T send-keys '?'
wait_screen '^ .*F1.*Mark' || fail "? showed no key help: \"$(row 25)\""
T send-keys Enter
sleep 0.2
T send-keys q
wait_row 3 ' Directory: C:\MAIL\' || fail "q did not leave the source"
T send-keys Escape
wait_screen 'to exit Kovalin' || fail "no exit question"
T send-keys Escape
wait_screen '^rc=0' || fail "the program did not end"

# A tall terminal, used whole with "auto".
printf 'Height of screen = auto\r\n' >"$DRIVE/kvl-conf.kvl"
start 80 40
wait_row 40 "$(row 40)" >/dev/null
row 40 | grep -q '^ Source: C:' || fail "row 40 is \"$(row 40)\", expected the source prompt"
T send-keys Escape
finish
