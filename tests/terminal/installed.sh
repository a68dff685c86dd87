#!/usr/bin/env bash
# The program as "cmake --install" puts it into a prefix: every file in place, --help
# and --version, the man page (its SYNOPSIS and SWITCHES agree with --help), and, in a
# real terminal, the help page and the files the installed program finds on its own:
# the char-list the sample configuration names and the example URL hook.
# Usage: installed.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
BUILD=$(cd "$2" && pwd)
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log"; fail "cmake --install failed"; finish; }
BIN="$PREFIX/bin/kovalin"
for f in bin/kovalin libexec/kovalin/uxdecode libexec/kovalin/b64dcode libexec/kovalin/quotprnt \
  libexec/kovalin/htmstrip share/kovalin/UTF8-437.KVL share/kovalin/LAT1-437.KVL \
  share/kovalin/kvl-conf.sample share/kovalin/GetHook2.sample share/man/man1/kovalin.1 \
  share/doc/kovalin/KOVALIN.DOC; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
[ -x "$PREFIX/share/kovalin/GetHook2.sample" ] || fail "GetHook2.sample cannot be run"

help_text=$("$BIN" --help) || fail "--help failed"
[ "$help_text" = "$("$KOVALIN" --help)" ] || fail "--help differs from the built program's"
[ "$("$BIN" --version)" = "KOVALIN v4.94" ] || fail "--version says \"$("$BIN" --version)\""

# The man page as man shows it.
if ! command -v man >/dev/null; then
  fail "man is not installed (scripts/ensure-packages.sh --test installs man-db)"
else
  page=$(LC_ALL=C MANWIDTH=100 man -l "$PREFIX/share/man/man1/kovalin.1" 2>"$WORK/man.err")
  [ -s "$WORK/man.err" ] && fail "man: $(cat "$WORK/man.err")"
  section() { printf '%s\n' "$page" | sed -n "/^$1\$/,/^[A-Z]/p" | sed '$d'; }
  for s in NAME SYNOPSIS DESCRIPTION SWITCHES KEYS FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    [ -n "$(section "$s")" ] || fail "the man page has no $s section"
  done
  usage=$(printf '%s\n' "$help_text" | sed -n 's/^Usage: //p')
  [ -n "$usage" ] || fail "--help has no usage line"
  section SYNOPSIS | grep -qF -- "$usage" || fail "SYNOPSIS does not say \"$usage\""
  switches=$(section SWITCHES)
  listed=$(printf '%s\n' "$help_text" | grep -oE -- '(^| )(/[a-zA-Z?][-a-zA-Z]*|--[a-z]+)' | tr -d ' ' | sort -u)
  [ "$(printf '%s\n' "$listed" | wc -l)" -ge 12 ] || fail "too few switches found in --help: $listed"
  for sw in $listed; do
    printf '%s\n' "$switches" | grep -qE -- "^ +$(printf '%s' "$sw" | sed 's/[?]/[?]/g')" ||
      fail "SWITCHES does not describe $sw"
  done
  printf '%s\n' "$page" | grep -q 'KOVALIN.DOC' || fail "the man page does not name KOVALIN.DOC"
fi

# In a terminal: the installed sample configuration (its char-list comes from the
# data folder), the help page, then Ctrl+F10 with a grabbed line runs the example hook.
DRIVE="$WORK/drive"
mkdir -p "$DRIVE"
cp "$PREFIX/share/kovalin/kvl-conf.sample" "$DRIVE/kvl-conf.kvl"
printf '%s\r\n' "From: alice@example.org" "Subject: A note" "" "not an address" "." \
  "From: carol@example.org" "Subject: Another" "" "Hi." "." >"$DRIVE/INBOX.TXT"
key() { T send-keys "$1"; sleep 0.15; }
start_pane 80 25 xterm-256color
if T send-keys -l "command -v GetHook2 >/dev/null && echo has-own-hook" && T send-keys Enter &&
  sleep 0.3 && screen | grep -q '^has-own-hook'; then
  echo "a GetHook2 of the user's is on PATH; the example hook is not tried"
  finish
fi
T send-keys -l "clear; cd '$DRIVE' && '$BIN' /? INBOX.TXT; echo \"rc=\$?\"" && T send-keys Enter
wait_screen '^                Please read KOVALIN.DOC for details !$' || fail "no help page"
key Space
wait_screen '^ Format: ' || { fail "no format question"; finish; }
key Enter
wait_screen 'not an address' || { fail "the item is not shown"; finish; }
# Ctrl+F2 and "*" name the char-list loaded; ESC there and ENTER keep remapping as it is.
key C-F2
key '*'
wait_screen 'Char.-List loaded \(if any\): UTF8-437.KVL' ||
  fail "the sample configuration's char-list was not loaded"
key Escape
key Enter
# The cursor line is the first one; F10 grabs it, ENTER keeps it, Ctrl+F10 asks.
key F10
key Enter
key C-F10
wait_screen 'Run "GetHook2" \(get an URL\)' || { fail "no GetHook2 question"; finish; }
key Enter
wait_screen '^Not a web address: ' || fail "the installed example hook did not run"
wait_screen 'not an address' || fail "the viewer did not come back after the hook"
screen | grep -q 'Cannot run GetHook2' && fail "Cannot run GetHook2"
finish
