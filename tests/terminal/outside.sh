#!/usr/bin/env bash
# An outside command in the middle of a session: it gets the terminal in its
# normal mode (echo, line editing), and afterwards the screen is drawn again
# and keys decode as before.
# Usage: outside.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
ECHO="$(cd "$2" && pwd)/kovalin_keyecho"
[ -x "$ECHO" ] || { echo "missing $ECHO"; exit 1; }

for term in xterm-256color screen; do
  rm -f "$WORK/stty.out" "$WORK/line.out"
  start_pane 80 25 "$term"
  cat > "$WORK/outside-cmd.sh" <<EOS
stty -a > "$WORK/stty.out"
printf 'outside> '
read -r line
echo "\$line" > "$WORK/line.out"
EOS
  T send-keys -l "$ECHO 'bash $WORK/outside-cmd.sh'" && T send-keys Enter
  wait_row 1 "#0 ready" || continue
  T send-keys F1
  wait_row 1 "#1 NUL 59" || continue
  T send-keys -l s
  if ! wait_screen "^outside>"; then
    fail "$term: the outside command did not get the screen"
    continue
  fi
  # Typed text is echoed while the outside command reads its line.
  T send-keys -l "hello there"
  wait_screen "outside> hello there" || fail "$term: no echo for the outside command"
  T send-keys Enter
  wait_row 1 "#2 outside 0" || continue
  [ "$(cat "$WORK/line.out" 2>/dev/null)" = "hello there" ] || fail "$term: the outside command read \"$(cat "$WORK/line.out" 2>/dev/null)\""
  flags=$(tr ' ;' '\n\n' < "$WORK/stty.out")
  for f in echo icanon; do
    echo "$flags" | grep -qx -- "$f" || fail "$term: the outside command ran without \"$f\""
  done
  # The whole screen is back, and keys still arrive decoded.
  wait_row 3 "glyphs ☺─■é⌂ end"
  wait_row 4 "bright yellow on blue"
  T send-keys C-F1
  wait_row 1 "#3 NUL 94"
  T send-keys Home
  wait_row 1 "#4 NUL 71"
  T send-keys -l q
  wait_screen '^ready\$ ?$' || fail "$term: the key echo did not end on q"
  check_restored "$term"
done
finish
