#!/usr/bin/env bash
# The browser's outside commands on a real terminal: the shell shows its notice and
# gives the screen back on "exit"; a hook gets a hostile file name as one argument.
# Usage: browser_commands.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

DRIVE="$WORK/drive"
BIN="$WORK/bin"
mkdir -p "$DRIVE" "$BIN"
printf 'a\r\n' > "$DRIVE/A.TXT"
cat > "$BIN/hook2" <<EOS
#!/bin/sh
for a in "\$@"; do printf '[%s]\n' "\$a"; done > "$WORK/hook2.out"
EOS
chmod +x "$BIN/hook2"

key() { T send-keys "$1"; sleep 0.1; }

start_pane 80 25 xterm-256color
T send-keys -l "cd '$DRIVE' && PATH='$BIN':\$PATH KOVALIN_DRIVES='C=$DRIVE' '$KOVALIN'; echo \"rc=\$?\"" && T send-keys Enter
wait_screen '^ Source: C:' || { fail "no source prompt"; finish; }
key Enter
wait_row 3 ' Directory: C:\' || finish

key C-F1
wait_screen '^Type EXIT to return to Kovalin' || fail "no notice before the shell"
T send-keys -l "echo in-the-shell" && T send-keys Enter
wait_screen '^in-the-shell' || fail "the shell did not run a command"
T send-keys -l "exit" && T send-keys Enter
wait_row 3 ' Directory: C:\' || fail "the browser did not come back after exit"
wait_row 4 'A       .TXT      3 '"$(date -r "$DRIVE/A.TXT" +%y%m%d)" || true

key C-F6
wait_screen 'Enter %2:' || fail "no HOOK2 question"
T send-keys -l '"; touch x; "' && T send-keys Enter
sleep 0.1
T send-keys -l '$(touch y)' && T send-keys Enter
wait_row 3 ' Directory: C:\' || fail "the browser did not come back after HOOK2"
[ "$(cat "$WORK/hook2.out" 2>/dev/null)" = $'[A.TXT]\n["; touch x; "]\n[$(touch y)]' ] ||
  fail "HOOK2 got: $(cat "$WORK/hook2.out" 2>/dev/null)"
[ -e "$DRIVE/x" ] || [ -e "$DRIVE/y" ] || [ -e "$WORK/x" ] && fail "a parameter ran as a command"

key Escape
sleep 0.3
key Escape
wait_screen '^rc=0' || fail "the program did not end"
check_restored browser-commands
finish
