#!/usr/bin/env bash
# Terminal sizes: the screen takes the terminal's rows (at most 50), follows a
# window that grows, and survives one that shrinks, even below 80x10.
# Usage: terminal_size.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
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

# Growing, shrinking below the minimum and back: the screen grows with the
# window, never shrinks under the program, and keys keep coming.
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
  resize_to 60 3 30
  resize_to 80 25 30
  T send-keys F3
  wait_screen "^#[0-9]+ NUL 61$" || fail "no key after the resizes"
  # Rows the small window cut off came back drawn, not left blank.
  wait_row 4 "bright yellow on blue"
  kill -0 "$PID" 2>/dev/null || fail "the key echo died on a resize"
  T send-keys -l q
  wait_screen '^ready\$ ?$' || fail "resize: did not end on q"
  check_restored resize
fi
finish
