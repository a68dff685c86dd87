#!/usr/bin/env bash
# Decoding on a real terminal: a uuencoded mail, its lines marked and handed to the
# shipped uxdecode; the decoded file lands in the working folder, the screen comes
# back, and a second decode that would replace it shows the decoder's reason.
# Usage: decode.sh <kovalin binary> <build dir>
source "$(dirname "$0")/tmux_helpers.bash"
KOVALIN=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -x "$KOVALIN" ] || { echo "missing $KOVALIN"; exit 1; }

mkdir -p "$WORK/MAIL" "$WORK/OUT"
{
  printf 'From: Sender <s@example.org>\r\nTo: Reader <r@example.org>\r\n'
  printf 'Subject: the file\r\n\r\nHere it is:\r\n\r\n'
  printf 'begin 644 hello.txt\r\n,:&5L;&\\@=V]R;&0*\r\n`\r\nend\r\n\r\n-- \r\nAnna\r\n'
} > "$WORK/MAIL/UU.TXT"

start_pane 80 25 xterm-256color
T send-keys -l "cd '$WORK/OUT' && KOVALIN_DRIVES='C=$WORK' $KOVALIN 'C:\\MAIL\\UU.TXT'" && T send-keys Enter
wait_screen '^ Format: ' || { fail "no format question"; finish; }
key Enter 'Msg\.# 1  of 1 ' "the mail is not shown"
T send-keys F1
key C-F8 'DECODE marked - UU or XX' "Ctrl+F8 asks no decode question"
key u 'If decoder allows name out-file' "no output-name question"
key Enter 'Msg\.# 1  of 1 ' "the viewer did not come back after the decoder"
for ((i = 0; i < 50; i++)); do
  [ -f "$WORK/OUT/hello.txt" ] && break
  sleep 0.05
done
[ "$(cat "$WORK/OUT/hello.txt" 2>/dev/null)" = "hello world" ] || fail "hello.txt holds \"$(cat "$WORK/OUT/hello.txt" 2>/dev/null)\""
screen | grep -q 'Subject: the file' || fail "the mail is not drawn again"
[ -e "$WORK/MAIL/KVL-TEMP.ENC" ] && fail "the hand-off file was left behind"
T send-keys F1
key C-F8 'DECODE marked - UU or XX' "no decode question the second time"
key u 'If decoder allows name out-file' "no output-name question the second time"
key Enter 'uxdecode: hello.txt exists: kept' "the decoder's reason is not shown"
key x 'Msg\.# 1  of 1 ' "the status line is not back"
finish
