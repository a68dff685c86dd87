#!/usr/bin/env bash
# Terminal sizes: the screen takes the terminal's rows (at most 50), follows a
# window that grows, and survives one that shrinks, even below 80x10, saying
# what size it needs until the window is large enough again.
# Usage: terminal_size.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
ECHO="$(cd "$2" && pwd)/kovalin_keyecho"
[ -x "$ECHO" ] || { echo "missing $ECHO"; exit 1; }

# run_echo COLS ROWS: the key echo in a new pane; sets PID.
run_echo() {
  start_pane "$1" "$2" xterm-256color
  T send-keys -l "$ECHO" && T send-keys Enter
  wait_row 1 "#0 ready" || return 1
  PID=$(row 2 | awk '$1 == "pid" { print $2 }')
}

sizes() { echo "pid $PID rows $1 device $2"; }

for size in "80 24 24" "80 10 10" "132 60 50"; do
  set -- $size
  if run_echo "$1" "$2"; then
    wait_row 2 "$(sizes "$3" "$2")" || echo "  (${1}x$2)"
    T send-keys -l q
    wait_screen '^ready\$ ?$' || fail "${1}x$2: did not end on q"
  fi
done

# Growing, shrinking below the screen's size and back: the screen grows with the
# window and never shrinks under the program; a window too small for it says so,
# and the keys typed meanwhile wait for the screen, none lost.
if run_echo 80 25; then
  # The window's new size reaches the program with SIGWINCH, which may come
  # after a key sent at once; so keys go on until the sizes shown follow.
  resize_to() {  # COLS ROWS SCREEN-ROWS
    local i
    T resize-window -x "$1" -y "$2"
    for ((i = 0; i < 50; i++)); do
      T send-keys F2
      sleep 0.1
      [ "$(row 2)" = "$(sizes "$3" "$2")" ] && return 0
    done
    fail "after a resize to ${1}x$2, row 2 is \"$(row 2)\""
  }
  resize_to 80 30 30
  count=$(row 1 | sed -n 's/^#\([0-9]*\) .*/\1/p')
  # The screen in use is 80x25 (its last row was written at the start).
  T resize-window -x 60 -y 3
  wait_row 1 "terminal too small: 80x25 needed (now 60x3)"
  T send-keys F3
  T send-keys -l x
  T resize-window -x 30 -y 3
  wait_row 1 "terminal too small: 80x25" && wait_row 2 "needed (now 30x3)"
  T resize-window -x 80 -y 24
  wait_row 1 "terminal too small: 80x25 needed (now 80x24)"
  [ "$(row 2)" = "" ] || fail "80x24: row 2 is \"$(row 2)\""
  T resize-window -x 80 -y 25
  # Both keys came after the screen was back, in order.
  wait_row 1 "#$((count + 2)) 120"
  wait_row 2 "$(sizes 30 25)"
  # Rows the small window cut off came back drawn, not left blank.
  wait_row 4 "bright yellow on blue"
  T send-keys F3
  wait_screen "^#$((count + 3)) NUL 61$" || fail "no key after the resizes"
  kill -0 "$PID" 2>/dev/null || fail "the key echo died on a resize"
  T send-keys -l q
  wait_screen '^ready\$ ?$' || fail "resize: did not end on q"
  check_restored resize
fi

# The program itself: its status row out of sight, it says so, and the ESC typed
# meanwhile is still the answer to the "Source: " prompt once it shows again.
start_pane 80 25 xterm-256color
T send-keys -l "$KOVALIN" && T send-keys Enter
if wait_screen "^ Source: C:"; then
  T resize-window -x 80 -y 20
  wait_row 1 "terminal too small: 80x25 needed (now 80x20)"
  T send-keys Escape
  sleep 0.3
  [ "$(row 1)" = "terminal too small: 80x25 needed (now 80x20)" ] || fail "the program went on while too small"
  T resize-window -x 80 -y 25
  wait_screen '^ready\$ ?$' || fail "ESC typed while too small did not end the program"
  check_restored program-resize
else
  fail "the program showed no source prompt"
fi
finish
