#!/usr/bin/env bash
# However the program ends (a key, SIGTERM, SIGHUP, SIGINT, a crash), the shell
# gets its terminal back: cooked mode with echo, main screen, cursor, no colour.
# Usage: terminal_restore.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
ECHO="$(cd "$2" && pwd)/kovalin_keyecho"
[ -x "$ECHO" ] || { echo "missing $ECHO"; exit 1; }

# How to end it, then the exit status the shell must see.
ENDINGS=(
  "key q" 0
  "signal TERM" 143
  "signal HUP" 129
  "signal INT" 130
  "signal SEGV" 139
  "key c" 134
)

start_pane 80 25 xterm-256color
for ((i = 0; i < ${#ENDINGS[@]}; i += 2)); do
  how=${ENDINGS[i]}
  want=${ENDINGS[i + 1]}
  T send-keys -l "clear; $ECHO; echo \"rc=\$?\"" && T send-keys Enter
  wait_row 1 "#0 ready" || continue
  pid=$(row 2 | awk '$1 == "pid" { print $2 }')
  # A key first, so the program is inside its key wait and has drawn colours.
  T send-keys F1
  wait_row 1 "#1 NUL 59" || continue
  case $how in
    key*) T send-keys -l "${how#key }" ;;
    signal*) kill -s "${how#signal }" "$pid" ;;
  esac
  if ! wait_screen "^rc=[0-9]+"; then
    fail "$how: the program did not end"
    kill -s KILL "$pid" 2>/dev/null
    continue
  fi
  got=$(screen | grep -a -o -E '^rc=[0-9]+' | tail -n 1)
  [ "$got" = "rc=$want" ] || fail "$how: exit status $got, expected rc=$want"
  check_restored "${how// /-}"
done

# The terminal goes away under the program (the window is closed): it ends
# instead of spinning on a dead terminal.
start_pane 80 25 xterm-256color
T send-keys -l "$ECHO" && T send-keys Enter
if wait_row 1 "#0 ready"; then
  pid=$(row 2 | awk '$1 == "pid" { print $2 }')
  T kill-server
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program outlived its terminal"
    kill -s KILL "$pid"
  fi
fi

# Too small a terminal: a clear message, and the terminal is left as it was.
start_pane 70 20 xterm-256color
T send-keys -l "$ECHO; echo \"rc=\$?\"" && T send-keys Enter
wait_screen "^rc=1" || fail "70x20: no exit status 1"
joined | grep -q "the terminal has 70x20; KOVALIN needs at least 80 columns and 10 rows" ||
  fail "70x20: no message naming the size needed"
check_restored small
finish
