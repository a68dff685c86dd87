#!/usr/bin/env bash
# The shell from the item viewer on a real terminal: Ctrl+F1 hands the terminal to
# the shell with the notice, "exit" brings back the item as it was, and the program
# still ends with the terminal restored.
# Usage: viewer_shell.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

printf 'first line of the note\r\nsecond line\r\n' > "$WORK/NOTE.TXT"
start_pane 80 25 xterm-256color
T send-keys -l "KOVALIN_DRIVES='C=$WORK' SHELL=/bin/sh $KOVALIN 'C:\\NOTE.TXT' /h" && T send-keys Enter
wait_screen '^ Format: Text' || { fail "no format question"; finish; }
T send-keys Enter
wait_screen '^first line of the note' || { fail "the note is not shown"; finish; }
T send-keys C-F1
wait_screen '^Type EXIT to return to Kovalin' || { fail "no notice before the shell"; finish; }
wait_screen 'ready\$ ?$' || { fail "no shell prompt"; finish; }
T send-keys -l 'echo inside-$((6*7))' && T send-keys Enter
wait_screen '^inside-42' || fail "the shell did not run a command"
T send-keys -l 'exit' && T send-keys Enter
wait_screen '^first line of the note' || { fail "the item did not come back"; finish; }
screen | grep -q '^second line' || fail "the second line did not come back"
screen | grep -q 'Msg\.# 1  of 1 ' || fail "no status line after the shell"
screen | grep -q 'inside-42' && fail "the shell's output is still on the screen"
T send-keys Escape
wait_screen 'Source: C:|KOVALIN v4\.94' || { fail "ESC did not leave the item"; finish; }
for ((i = 0; i < 5; i++)); do
  screen | grep -Eq '^ready\$ ?$' && break
  T send-keys Escape
  sleep 0.3
done
wait_screen '^ready\$ ?$' || { fail "the program did not end"; finish; }
check_restored shell
finish
