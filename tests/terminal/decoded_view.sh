#!/usr/bin/env bash
# Mail of today on a UTF-8 terminal: encoded header words, a quoted-printable body and
# a base64 body in Japanese show as their characters; Ctrl+F9 shows the raw lines;
# 7-bit DOS mail shows no view mark.
# Usage: decoded_view.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/MAIL"
{
  printf 'From: =?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <j@example.org>\r\nTo: me@example.org\r\n'
  printf 'Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==?=\r\n'
  printf 'Date: Mon, 1 Jan 2024 10:00:00 +0100\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n'
  printf 'Gr=C3=BC=C3=9Fe aus M=C3=BCnchen =E2=80=93 Termin am Montag.\r\n.\r\n'
  printf 'From: tanaka@example.jp\r\nTo: me@example.org\r\nSubject: test\r\n'
  printf 'Date: Tue, 2 Jan 2024 10:00:00 +0900\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  printf '%s\r\n.\r\n' "$(printf '日本語のテスト\n' | base64)"
  printf 'From: dos@example.org\r\nTo: me@example.org\r\nSubject: plain DOS mail\r\n'
  printf 'Date: Wed, 3 Jan 2024 10:00:00\r\n\r\nNothing to decode.\r\n.\r\n'
} > "$WORK/MAIL/BOX.TXT"

open_folder "$KOVALIN" 'C:\MAIL\BOX.TXT'
key Enter 'Msg\.# 1  of 3 ' "item 1 not shown"
wait_row 4 "Subject: Grüße aus München – Termin"
wait_row 2 "From:       Jürgen Müller <j@example.org>"
wait_row 6 "Grüße aus München – Termin am Montag."
screen | grep -q '\[decoded\]' || fail "the status line does not say the decoded view is shown"
key C-F9 'Subject: =\?UTF-8\?B\?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==\?=' "Ctrl+F9 did not show the source"
screen | grep -q '^Gr=C3=BC=C3=9Fe aus M=C3=BCnchen =E2=80=93 Termin am Montag\.' || fail "no raw body line"
screen | grep -q '\[source\]' || fail "the status line does not say the source view is shown"
key C-F9 'Subject: Grüße aus München – Termin' "Ctrl+F9 did not go back to the decoded view"
key Right 'Msg\.# 2  of 3 ' "Right did not show item 2"
wait_row 6 "日本語のテスト"
key Right 'Msg\.# 3  of 3 ' "Right did not show item 3"
wait_row 6 "Nothing to decode."
screen | grep -Eq '\[(decoded|source)\]' && fail "7-bit mail shows a view mark"
T send-keys Escape
finish
