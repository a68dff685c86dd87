#!/usr/bin/env bash
# Typing outside code page 437 on a UTF-8 terminal: a Cyrillic word typed into Find
# in Folder shows on the input row, Backspace takes one whole letter, and the word is
# found where the folder holds it quoted-printable; a one-key question ignores such
# a key as it always did; decomposed text keeps its accent on screen.
# Usage: utf8_search.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/MAIL"
{
  printf 'From: a@example.org\r\nSubject: first\r\n\r\nnothing here\r\n.\r\n'
  # "Привет, Caf" + e + combining acute, as Python's quopri encodes them.
  printf 'From: ivan@example.ru\r\nSubject: second\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n'
  printf '=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82, Cafe=CC=81\r\n.\r\n'
  printf 'From: c@example.org\r\nSubject: third\r\n\r\nlast one\r\n.\r\n'
} > "$WORK/MAIL/BOX.TXT"

open_folder "$KOVALIN" 'C:\MAIL\BOX.TXT'
key Enter 'Msg\.# 1  of 3 ' "item 1 not shown"
T send-keys C-F7
wait_screen 'Enter search string:' || { fail "Ctrl+F7 asks for no string"; finish; }
T send-keys -l 'Приветы'
wait_row 25 ' Enter search string: Приветы' || finish
T send-keys BSpace
wait_row 25 ' Enter search string: Привет' || finish
T send-keys Enter
wait_screen 'String \(in FOLDER\): "Привет"' || { fail "the string is not shown for confirmation"; finish; }
T send-keys Enter
wait_screen 'Msg\.# 2  of 3 ' || { fail "the quoted-printable word was not found"; finish; }
# tmux keeps the mark with its letter: e and U+0301 in one cell.
acute=$'\xcc\x81'
wait_screen "^Привет, Cafe${acute}\$" ||
  fail "the decoded line is $(screen | grep -m1 Привет | od -c | head -3)"
# The one-key question of the reply mode toggle: a Cyrillic key is no answer to it.
T send-keys C-F4
wait_screen 'Formatting REPLY LINES toggled ON' || { fail "no reply-mode notice"; finish; }
T send-keys -l 'Ж'
sleep 0.3
screen | grep -q 'Formatting REPLY LINES toggled ON' || fail "a Cyrillic key was taken as a key"
T send-keys x
wait_screen 'Msg\.# 2  of 3 ' || fail "the notice did not end"
T send-keys Escape Escape
finish
