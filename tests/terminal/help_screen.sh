#!/usr/bin/env bash
# The help screen on a real terminal: "kovalin /?" (and "?") shows the switch summary
# on rows 1 to 25 row by row; any key goes on to the program, ESC ends it. "--help"
# and "--version" print plain text and never take the terminal.
# Usage: help_screen.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

SEP=" $(printf '─%.0s' $(seq 78))"
EXPECTED=(
  ""  # rows count from 1
  "$SEP"
  "  KOVALINv4.94*"
  "$SEP"
  " ===========    DOS text mode reader for mail and newsgroup files,  Html pages"
  " KOVALIN.exe    and other text files: to browse items or files series, copy or"
  " ===========    edit copied text to reply mail or to save (parts of) files."
  "                Please read KOVALIN.DOC for details !"
  " Ctrl+F9 in the viewer: MIME mail decoded <-> its source  (\`decoded view = 0\`)"
  " DOS COMMAND LINE SWITCHES useable:"
  " /i = re-/invert screen video"
  " /v-nn = set default 25-line screen rows to NN lines"
  " /m = fuzzy fromatted eMail-files WITHOUT a period-line at the end of an item"
  " /u = Unix mailbox (mbox): each message begins with a \"From \" line (postmark)"
  " /n = Newsgroup (default); regular formatted eMail/Newsgroup message files"
  " /h = Html-Page, or Text if no mark-up found (no Header information is read)"
  " /sX- = File-Series with either 'LoadFile.*' or '*.Ext' given with DOS call"
  "       X = e (extension), r (root filename), * (all in a DIR)"
  " /t = set Reply filenames for Netmail (default is those for Nettamer)"
  " /z = purge ^Z char (use *ONLY* with text/mail files !!! read the DOC !!!)"
  " /w-nn = displayed line width nn chars /l-nn = Reply formatted lines nn chars"
  " [d:\\path\\]FileName.Ext = Source file(s) (or wildcards) - no switch char.(/)!"
  "$SEP"
  " kovalin --help prints this page as plain text, --version prints the version"
  "$SEP"
  " Press any key to continue / [ESC] to return to DOS"
)

# check_page WHAT: rows 1 to 25 are the help page (row 2 by its start).
check_page() {
  local what=$1 r got
  if ! wait_screen "Press any key to continue / \[ESC\] to return to DOS"; then
    fail "$what: no help screen"
    return 1
  fi
  for ((r = 1; r <= 25; r++)); do
    got=$(row "$r")
    if [ "$r" -eq 2 ]; then
      [[ "$got" == "  KOVALINv4.94"* ]] || fail "$what: row 2 is \"$got\""
    else
      [ "$got" = "${EXPECTED[$r]}" ] || fail "$what: row $r is \"$got\", expected \"${EXPECTED[$r]}\""
    fi
  done
}

# Any key goes on to the title and the source prompt.
start_pane 80 25 xterm-256color
T send-keys -l "$KOVALIN /?" && T send-keys Enter
check_page "/?"
T send-keys x
if wait_screen "^ Source: C:"; then
  [[ "$(row 1)" == " KOVALIN v4.94"* ]] || fail "after the help: row 1 is \"$(row 1)\", not the title"
  T send-keys Escape
  wait_screen '^ready\$ ?$' || fail "ESC at the source prompt did not end the program"
else
  fail "after the help: no source prompt"
fi
check_restored help-key

# ESC on the help screen ends the program.
for args in "?" "/w-72 /?"; do
  start_pane 80 25 tmux-256color
  T send-keys -l "$KOVALIN $args; echo \"rc=\$?\"" && T send-keys Enter
  check_page "$args"
  T send-keys Escape
  wait_screen "^rc=0" || fail "$args: ESC on the help screen did not end the program"
  check_restored "help-esc"
done

# The page is on rows 1 to 25 also on a taller terminal.
start_pane 80 40 xterm-256color
T send-keys -l "$KOVALIN /?" && T send-keys Enter
check_page "80x40"
[ -z "$(row 26)" ] || fail "80x40: row 26 is \"$(row 26)\""
T send-keys Escape
wait_screen '^ready\$ ?$' || fail "80x40: ESC did not end the program"

start_pane 80 25 xterm-256color
T send-keys -l "$KOVALIN --version" && T send-keys Enter
wait_screen "^KOVALIN v4\.94$" || fail "--version printed no version"
T send-keys -l "$KOVALIN --help | head -3; echo \"rc=\${PIPESTATUS[0]}\"" && T send-keys Enter
if wait_screen "^rc=0"; then
  screen | grep -q "^Usage: kovalin " || fail "--help printed no usage line"
  screen | grep -q "Press any key" && fail "--help showed the help screen"
else
  fail "--help into a pipe did not end with status 0"
fi
finish
