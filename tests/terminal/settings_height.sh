#!/usr/bin/env bash
# The screen height set in the settings menu on a real terminal: a height the
# terminal cannot show is refused with a note on the status row; one it can show
# moves the browser's key rows.
# Usage: settings_height.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

DRIVE="$WORK/drive"
mkdir -p "$DRIVE"
printf 'a\r\n' > "$DRIVE/A.TXT"

key() { T send-keys "$1"; sleep 0.1; }
text() { T send-keys -l "$1"; sleep 0.1; }

# browse COLS ROWS: the program in a new pane, on its browser.
browse() {
  start_pane "$1" "$2" xterm-256color
  T send-keys -l "cd '$DRIVE' && KOVALIN_DRIVES='C=$DRIVE' '$KOVALIN'; echo \"rc=\$?\"" && T send-keys Enter
  wait_screen '^ Source: C:' || { fail "no source prompt"; return 1; }
  key Enter
  wait_row 3 ' Directory: C:\' || return 1
}

if browse 80 25; then
  key F8
  text v
  text 43
  key Enter
  wait_row 25 ' Terminal has only 25 rows - Define new [number]:' || true
  text 20
  key Enter
  wait_screen '^ \[W\]:Disp.WIDTH' || fail "the menu did not come back"
  key Escape
  sleep 0.3
  wait_row 19 ' F3:sort  F4:copy  F5:edit  DEL:delete  F6:hook-in  F7:name  F8:setup  F9:print' || true
  row 20 | grep -q '^ \[F1\]:Header OFF' || fail "status row 20 is \"$(row 20)\""
  key Escape
  sleep 0.3
  key Escape
  wait_screen '^rc=0' || fail "the program did not end"
  check_restored height25
fi

if browse 80 50; then
  key F8
  text v
  text 43
  key Enter
  key Escape
  sleep 0.3
  wait_row 42 ' F3:sort  F4:copy  F5:edit  DEL:delete  F6:hook-in  F7:name  F8:setup  F9:print' || true
  row 43 | grep -q '^ \[F1\]:Header OFF' || fail "status row 43 is \"$(row 43)\""
  key Escape
  sleep 0.3
  key Escape
  wait_screen '^rc=0' || fail "the program did not end"
fi
finish
