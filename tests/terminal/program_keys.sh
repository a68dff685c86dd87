#!/usr/bin/env bash
# The program on a real terminal with real keys: a folder read from the command
# line, an F-key, a Ctrl+F-key, Ctrl+PgDn, Backspace and ESC, each checked on the
# screen the program draws.
# Usage: program_keys.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/mail"
for n in One Two Three; do
  printf 'From: sender%s@example.org\r\nTo: me@example.org\r\nSubject: %s\r\nDate: 1 Jan 2001\r\n\r\nBody of %s.\r\n.\r\n' "$n" "$n" "$n"
done > "$WORK/mail/box.txt"

start_pane 80 25 xterm-256color
T send-keys -l "cd $WORK && KOVALIN_DRIVES='C=$WORK' $KOVALIN mail/box.txt" && T send-keys Enter
wait_screen "^ Format: Mail/News" || fail "no format question"
T send-keys Enter
wait_row 4 "Subject: One" || true

# Ctrl+F3: the wrapping question; SPACE flips it, ENTER closes it.
T send-keys C-F3
wait_row 25 " Line WRAPping is OFF -- Toggle:[SPACE]  Ok: [ENTER] or [ESC]" || true
T send-keys Space
wait_row 25 " Line WRAPping is ON -- Toggle:[SPACE]  Ok: [ENTER] or [ESC]" || true
T send-keys Enter

# F6: the index list of the three items.
T send-keys F6
wait_row 2 "  3 Mail/News items in File: C:\\mail\\box.txt" || true
# Ctrl+PgDn: the last item on top.
T send-keys C-NPage
for ((i = 0; i < 100; i++)); do [[ "$(row 4)" == 0003* ]] && break; sleep 0.05; done
[[ "$(row 4)" == 0003* ]] || fail "Ctrl+PgDn did not jump to the last item"
# Goto digits and Backspace.
T send-keys 1
T send-keys 2
for ((i = 0; i < 100; i++)); do [[ "$(row 25)" == *12 ]] && break; sleep 0.05; done
[[ "$(row 25)" == *12 ]] || fail "typed goto number not shown"
T send-keys BSpace
for ((i = 0; i < 100; i++)); do [[ "$(row 25)" == *": 1" || "$(row 25)" == *" 1" ]] && break; sleep 0.05; done
[[ "$(row 25)" == *" 1" ]] || fail "Backspace did not drop the last digit"

# ESC leaves the list: the viewer shows the item it was showing.
T send-keys Escape
wait_row 4 "Subject: One" || true
# ESC leaves the source for the browser, ESC leaves the browser, ESC ends.
T send-keys Escape
wait_screen "^ Directory: C:\\\\mail\\\\" || fail "ESC did not return to the directory"
T send-keys Escape
wait_screen "^ \[ESC\] to exit Kovalin" || fail "no exit question"
T send-keys Escape
wait_screen '^ready\$ ?$' || fail "ESC did not end the program"
check_restored keys
finish
