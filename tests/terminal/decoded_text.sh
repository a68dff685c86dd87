#!/usr/bin/env bash
# Today's mail on a real terminal: the index list shows subjects and senders given
# as encoded words as their characters (wide ones two columns each) on a UTF-8
# terminal, and as ASCII stand-ins on a terminal of the C locale; a word typed there
# is found where it stands quoted-printable; Ctrl+F8 on a part line saves the part.
# Usage: decoded_text.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/MAIL"
{
  printf 'From: =?utf-8?q?J=%s?= <j@example.org>\r\n' 'C3=BCrgen'
  printf 'Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==?=\r\n'
  printf 'MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n'
  printf 'Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe!\r\n.\r\n'
  printf 'From: =?iso-2022-jp?b?GyRCRnxLXBsoQg==?= <n@example.jp>\r\n'
  printf 'Subject: =?UTF-8?B?5pel5pys6Kqe44Gu44OG44K544OI?=\r\n\r\nbody\r\n.\r\n'
  printf 'From: Plain Sender <p@example.org>\r\nSubject: A DOS subject \x81ber\r\n\r\nbody\r\n.\r\n'
  printf 'From: a@example.org\r\nSubject: Data\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nsee attached\r\n--b\r\n'
  printf 'Content-Type: application/octet-stream; name="../data.bin"\r\nContent-Transfer-Encoding: base64\r\n'
  printf '\r\nSGVsbG8sIHdvcmxkIQ==\r\n--b--\r\n.\r\n'
} > "$WORK/MAIL/BOX.TXT"

# open LOCALE: the folder at its first item, then the index list.
open_list() {
  rm -f "$WORK/MAIL/BOX.T_X"
  start_pane 80 25 xterm-256color "$1"
  T send-keys -l "KOVALIN_DRIVES='C=$WORK' $KOVALIN" && T send-keys Enter
  wait_screen '^ Source: C:\\\*\.\*' || { fail "$1: no source prompt"; finish; }
  T send-keys x
  wait_screen 'New Target:' || { fail "$1: no new-target prompt"; finish; }
  T send-keys -l 'C:\MAIL\BOX.TXT'
  T send-keys Enter
  wait_screen '^ Format: ' || { fail "$1: no format question"; finish; }
  T send-keys Enter
  wait_screen 'Msg\.# 1  of 4 ' || { fail "$1: item 1 not shown"; finish; }
  T send-keys F6
  wait_screen 'Mail/News items in File: ' || { fail "$1: F6 did not open the index list"; finish; }
}

open_list C.UTF-8
# The index holds 27 bytes of a sender: what decodes of them shows.
wait_screen '^0001 {14}Jürgen <j@ {11}Grüße aus München – Termin {12}242$' ||
  fail "UTF-8: item 1 is \"$(row 4)\""
wait_screen '^0002 {14}日 {19}日本語のテスト {24}119$' ||
  fail "UTF-8: item 2 is \"$(row 5)\""
# Code page 437 text of DOS mail shows through its glyph table as always.
wait_screen '^0003 {14}Plain Sender <p@exam A DOS subject über {21}76$' ||
  fail "UTF-8: item 3 is \"$(row 6)\""
# A word typed on the UTF-8 terminal is found where the folder has it only as
# quoted-printable: item 3 of 4 goes on to item 1.
# Every row still ends in column 80: the wide characters took two columns each.
for r in 4 5 6; do
  cols=$(row $r | python3 -c 'import sys, unicodedata
t = sys.stdin.read().rstrip("\n")
print(sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in t))')
  [ "$cols" -eq 80 ] || fail "row $r is $cols columns wide"
done
T send-keys Escape
wait_screen 'Msg\.# 1  of 4 ' || { fail "ESC did not leave the list"; finish; }
T send-keys Right Right
wait_screen 'Msg\.# 3  of 4 ' || { fail "no item 3"; finish; }
T send-keys C-F7
wait_screen 'Enter search string' || { fail "Ctrl+F7 asks for no string"; finish; }
T send-keys -l 'Grüße!'
T send-keys Enter
sleep 0.2
T send-keys Enter
wait_screen 'Msg\.# 1  of 4 ' || fail "the quoted-printable word was not found"
# Ctrl+F8 on the part line of item 4 saves the part decoded, under its own name
# without the folder the mail gives it.
T send-keys Right Right Right
wait_screen 'Msg\.# 4  of 4 ' || { fail "no item 4"; finish; }
line=$(screen | grep -n '^\[Part 2: \.\./data\.bin, application/octet-stream, 13 bytes\]' | cut -d: -f1)
if [ -z "$line" ]; then
  fail "item 4 shows no part line"
else
  for ((i = 1; i < line; i++)); do T send-keys End; done
  T send-keys C-F8
  wait_screen 'to: data\.bin' || fail "Ctrl+F8 offers no name"
  T send-keys Enter
  wait_screen 'Look at decoded file \.\.\.data\.bin' || fail "no word of the saved file"
  [ "$(cat "$WORK/data.bin" 2>/dev/null)" = "Hello, world!" ] || fail "data.bin holds \"$(cat "$WORK/data.bin" 2>/dev/null)\""
  T send-keys Escape
fi
T send-keys Escape Escape

open_list C
wait_screen '^0001 {14}Jurgen <j@ {11}GruBe aus Munchen \? Termin {12}242$' ||
  fail "C locale: item 1 is \"$(row 4)\""
wait_screen '^0002 {14}\?\? {19}\?{14} {24}119$' ||
  fail "C locale: item 2 is \"$(row 5)\""
T send-keys Escape Escape
finish
