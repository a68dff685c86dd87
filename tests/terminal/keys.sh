#!/usr/bin/env bash
# Real keys through tmux into the terminal console, under the terminal types a
# user has: each key must arrive as its DOS key, exactly once, nothing stray.
# tmux sends the same sequences whatever TERM says, so the types whose terminfo
# describes other sequences (linux, rxvt) prove the fallback table.
# Usage: terminal_keys.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
ECHO="$(cd "$2" && pwd)/kovalin_keyecho"
[ -x "$ECHO" ] || { echo "missing $ECHO"; exit 1; }

# tmux key name, then what the key echo shows for it (written from the DOS key table).
KEYS=(
  F1 "NUL 59" F2 "NUL 60" F3 "NUL 61" F4 "NUL 62" F5 "NUL 63"
  F6 "NUL 64" F7 "NUL 65" F8 "NUL 66" F9 "NUL 67" F10 "NUL 68"
  C-F1 "NUL 94" C-F2 "NUL 95" C-F3 "NUL 96" C-F4 "NUL 97" C-F5 "NUL 98"
  C-F6 "NUL 99" C-F7 "NUL 100" C-F8 "NUL 101" C-F9 "NUL 102" C-F10 "NUL 103"
  Up "NUL 72" Down "NUL 80" Left "NUL 75" Right "NUL 77"
  PPage "NUL 73" NPage "NUL 81" Home "NUL 71" End "NUL 79" IC "NUL 82" DC "NUL 83"
  C-Left "NUL 115" C-Right "NUL 116" C-PPage "NUL 132" C-NPage "NUL 118"
  C-Home "NUL 119" C-End "NUL 117"
  BSpace "8" C-h "127" Enter "13" C-j "10" Tab "9" Escape "27"
  C-a "1" C-c "3" Space "32"
)

# Terminal type, then how it shows PC colour 14 on 1: bright yellow on blue,
# or bold yellow where the terminal has only 8 colours.
TERMS=(
  xterm-256color $'\033[93m\033[44m'
  screen $'\033[1m\033[33m\033[44m'
  tmux-256color $'\033[93m\033[44m'
  linux $'\033[1m\033[33m\033[44m'
  rxvt-unicode $'\033[38;5;11m\033[48;5;4m'
)

for ((t = 0; t < ${#TERMS[@]}; t += 2)); do
  term=${TERMS[t]}
  start_pane 80 25 "$term"
  T send-keys -l "$ECHO" && T send-keys Enter
  wait_row 1 "#0 ready" || continue
  wait_row 3 "glyphs ☺─■é⌂ end"
  wait_row 25 "$(printf '%74sCORNER' '')"
  wait_row 1 "#0 ready"  # not scrolled away by the corner
  [[ "$(coloured_row 4)" == *"${TERMS[t + 1]}bright yellow on blue"* ]] ||
    fail "$term: row 4 shows $(printf '%q' "$(coloured_row 4)")"
  n=0
  for ((i = 0; i < ${#KEYS[@]}; i += 2)); do
    n=$((n + 1))
    T send-keys "${KEYS[i]}"
    wait_row 1 "#$n ${KEYS[i + 1]}" || echo "  ($term, key ${KEYS[i]})"
  done

  # Typed characters: the code page 437 byte, or nothing when there is none.
  n=$((n + 1)); T send-keys -l "é"; wait_row 1 "#$n 130" || echo "  ($term, e-acute)"
  n=$((n + 1)); T send-keys -l "a"; wait_row 1 "#$n 97" || echo "  ($term, a)"
  T send-keys -l "€"
  n=$((n + 1)); T send-keys -l "b"; wait_row 1 "#$n 98" || echo "  ($term, euro dropped)"

  # Unknown sequences are dropped whole: the next key is counted right after them.
  T send-keys -H 1b 5b 39 39 7e                # ESC [ 9 9 ~
  T send-keys M-x                              # ESC x
  T send-keys -H 1b 5b 31 3b 37 44             # Ctrl+Alt+Left
  n=$((n + 1)); T send-keys -l "z"; wait_row 1 "#$n 122" || echo "  ($term, after unknown sequences)"

  # Escape alone, then a key a moment later: two keys, not one sequence.
  n=$((n + 1)); T send-keys Escape; wait_row 1 "#$n 27" || echo "  ($term, Escape)"
  n=$((n + 1)); T send-keys Up; wait_row 1 "#$n NUL 72" || echo "  ($term, Up after Escape)"

  T send-keys -l q
  wait_screen '^ready\$ ?$' || fail "$term: the key echo did not end on q"
  check_restored "$term"
done
# Without a UTF-8 locale the picture characters get ASCII stand-ins.
start_pane 80 25 xterm-256color C
T send-keys -l "$ECHO" && T send-keys Enter
wait_row 3 "glyphs o-#e^ end"
T send-keys -l q
wait_screen '^ready\$ ?$' || fail "C locale: the key echo did not end on q"
finish
