#!/usr/bin/env bash
# The program itself on a real terminal: the start screen at 80x25 and 80x24,
# ESC back to the shell with the terminal restored, and the message for a
# terminal that is too small.
# Usage: terminal_program.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

# start COLS ROWS TERM, then the row the status line must be on.
for case in "80 25 xterm-256color 25" "80 25 tmux-256color 25" "80 24 xterm-256color 24" "80 25 screen 25"; do
  set -- $case
  what="${1}x$2-$3"
  start_pane "$1" "$2" "$3"
  T send-keys -l "$KOVALIN" && T send-keys Enter
  if ! wait_screen "KOVALIN v4\.94"; then
    fail "$what: no title"
    continue
  fi
  case "$(row 1)" in
    *"KOVALIN v4.94"*) ;;
    *) fail "$what: row 1 is \"$(row 1)\", not the title" ;;
  esac
  for ((i = 0; i < 100; i++)); do
    [[ "$(row "$4")" == " Source: C:"* ]] && break
    sleep 0.05
  done
  [[ "$(row "$4")" == " Source: C:"* ]] || fail "$what: row $4 is \"$(row "$4")\", not the source prompt"
  [[ "$(row "$4")" == *"[ENTER] - Other: any key - Exit:[ESC]"* ]] || fail "$what: no key help on the prompt"
  T send-keys Escape
  wait_screen '^ready\$ ?$' || { fail "$what: ESC did not end the program"; continue; }
  check_restored "$what"
done

start_pane 70 20 xterm-256color
T send-keys -l "$KOVALIN; echo \"rc=\$?\"" && T send-keys Enter
wait_screen "^rc=" || fail "70x20: the program did not end"
joined | grep -q "^kovalin: the terminal has 70x20; KOVALIN needs at least 80 columns and 10 rows$" ||
  fail "70x20: no message naming the size needed"
screen | grep -q "^rc=0$" && fail "70x20: success reported for a terminal too small"
check_restored small
finish
