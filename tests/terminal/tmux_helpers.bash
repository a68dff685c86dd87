# Shared by the terminal tests: a private tmux server, one pane running a plain
# shell, keys sent one at a time and the screen read back until it shows what
# is expected (with a time-out, so a test never hangs).
set -u

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed; skipping"
  exit 77
fi

SOCK=""
SOCKETS=()
WORK=$(mktemp -d)
FAILURES=0

cleanup() {
  local s
  for s in "${SOCKETS[@]}"; do tmux -L "$s" kill-server >/dev/null 2>&1; done
  rm -rf "$WORK" 2>/dev/null || { sleep 0.2; rm -rf "$WORK"; }
}
trap cleanup EXIT

T() { tmux -L "$SOCK" "$@"; }

# start_pane COLS ROWS TERM [LOCALE]: a new server whose one pane runs bash with
# prompt "ready$ " (locale C.UTF-8 unless given).
start_pane() {
  [ -n "$SOCK" ] && T kill-server >/dev/null 2>&1
  SOCK="kvt-$$-${#SOCKETS[@]}-${RANDOM}"
  SOCKETS+=("$SOCK")
  T -f /dev/null new-session -d -x "$1" -y "$2" -c "$WORK" \
    "env -i HOME=$WORK HISTFILE=/dev/null PATH=$PATH TERM=$3 LC_ALL=${4:-C.UTF-8} PS1='ready\$ ' bash --norc --noprofile" ||
    { echo "cannot start tmux"; exit 1; }
  T set-option -g status off >/dev/null
  wait_screen 'ready\$' || { echo "the shell did not start"; exit 1; }
}

screen() { T capture-pane -p; }
joined() { T capture-pane -p -J; }  # wrapped lines joined, for long messages
row() { screen | sed -n "$1p"; }
coloured_row() { T capture-pane -p -e | sed -n "$1p"; }  # with its SGR sequences

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  screen
  echo "----------------"
  FAILURES=$((FAILURES + 1))
}

# wait_row N TEXT: row N (trailing blanks dropped) becomes exactly TEXT within 5 s.
wait_row() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.05
  done
  fail "row $1 is \"$(row "$1")\", expected \"$2\""
  return 1
}

# wait_screen REGEX: some row matches the extended regular expression within 5 s.
wait_screen() {
  local i
  for ((i = 0; i < 100; i++)); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

# key KEY REGEX WHAT: one key, then wait until the screen matches (else the test ends).
key() {
  T send-keys "$1"
  wait_screen "$2" || { fail "$3"; finish; }
}

# open_folder KOVALIN DOS_PATH [SHELL_PREFIX]: the program started on drive C: = $WORK
# (after SHELL_PREFIX, such as a ulimit), the folder typed as a new target, up to the
# format question.
open_folder() {
  start_pane 80 25 xterm-256color
  T send-keys -l "${3:-}KOVALIN_DRIVES='C=$WORK' $1" && T send-keys Enter
  wait_screen '^ Source: C:\\\*\.\*' || { fail "no source prompt"; finish; }
  key x 'New Target:' "no new-target prompt"
  T send-keys -l "$2"
  key Enter '^ Format: ' "no format question"
}

# pane_flag NAME: a tmux format flag of the pane (alternate_on, cursor_flag ...).
pane_flag() { T display-message -p "#{$1}"; }

# check_restored WHAT: after a program ended, the pane is back in normal mode:
# echo and canonical input on, main screen, cursor shown, keypad mode off, and
# no colour left on the screen or in what the shell prints next.
check_restored() {
  local what=$1
  T send-keys -l "stty -a > $WORK/stty.txt; echo after-$what" && T send-keys Enter
  if ! wait_screen "^after-$what"; then
    fail "$what: the shell did not answer"
    return
  fi
  local flags
  flags=$(tr ' ;' '\n\n' < "$WORK/stty.txt")
  for f in echo icanon icrnl isig; do
    echo "$flags" | grep -qx -- "$f" || fail "$what: stty shows no \"$f\""
    echo "$flags" | grep -qx -- "-$f" && fail "$what: stty shows \"-$f\""
  done
  [ "$(pane_flag alternate_on)" = 0 ] || fail "$what: still on the alternate screen"
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "$what: cursor left hidden"
  [ "$(pane_flag keypad_cursor_flag)" = 0 ] || fail "$what: cursor keys left in application mode"
  # The program drew on the alternate screen: nothing on the shell's screen
  # may carry a colour or attribute, the shell's new line included.
  local coloured
  coloured=$(T capture-pane -p -e | grep -a -n $'\033' | head -n 1)
  [ -z "$coloured" ] || fail "$what: colours left on the shell's screen: $(printf '%q' "$coloured")"
}

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
