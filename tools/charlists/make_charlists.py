#!/usr/bin/env python3
"""Writes the shipped char-lists UTF8-437.KVL and LAT1-437.KVL.

Both lists are meant for remapping right to left: the right text (what the mail
holds) becomes the left text (what the code page 437 screen shows). Pairs run in
list order over the whole line and later pairs see what earlier ones wrote, so the
order is chosen here so that no pair finds bytes an earlier pair has written.
"""
import sys
import unicodedata

CRLF = "\r\n"

# Latin-1 characters that code page 437 lacks get an ASCII stand-in.
LATIN1_STANDINS = {
    0xA4: "*", 0xA6: "|", 0xA8: '"', 0xA9: "c", 0xAD: "-", 0xAE: "R",
    0xAF: "-", 0xB3: "3", 0xB4: "'", 0xB8: ",", 0xB9: "1", 0xBE: "3/4",
    0xC0: "A", 0xC1: "A", 0xC2: "A", 0xC3: "A", 0xC8: "E", 0xCA: "E", 0xCB: "E",
    0xCC: "I", 0xCD: "I", 0xCE: "I", 0xCF: "I", 0xD0: "D", 0xD2: "O", 0xD3: "O",
    0xD4: "O", 0xD5: "O", 0xD7: "x", 0xD8: "O", 0xD9: "U", 0xDA: "U", 0xDB: "U",
    0xDD: "Y", 0xDE: "Th", 0xE3: "a", 0xF0: "d", 0xF5: "o", 0xF8: "o", 0xFD: "y",
    0xFE: "th",
}


# The PC's picture characters for codes 1 to 31 and 127 (the codec has controls).
LOW_GLYPHS = (
    "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
    "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
    "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
)
HOUSE = "\u2302"

# Bytes that would break a line or a file where they stand: backspace, tab, line
# feed, vertical tab, form feed, carriage return, ^Z (end of a DOS text file, and
# what /z purges) and ESC (starts terminal and printer commands).
LINE_BREAKING = {8, 9, 10, 11, 12, 13, 26, 27}

# Every code the lists may write: the picture characters that are safe in a line,
# then everything above 127.
CODES = [c for c in range(1, 32) if c not in LINE_BREAKING] + [127] + list(range(0x80, 0x100))


def cp437_char(code):
    if code < 32:
        return LOW_GLYPHS[code - 1]
    if code == 127:
        return HOUSE
    return bytes([code]).decode("cp437")


CP437_OF = {cp437_char(code): code for code in CODES}


def utf8_pairs():
    """(cp437 code, utf-8 bytes) for every code page 437 character the lists write."""
    two, three, gamma, cross = [], [], None, None
    for code in CODES:
        seq = cp437_char(code).encode("utf-8")
        if code == 0xE2:      # GREEK CAPITAL GAMMA writes the lead byte of every 3-byte pair
            gamma = (code, seq)
        elif code == 0xCE:    # BOX DRAWINGS DOUBLE CROSS writes the lead byte of the Greek pairs
            cross = (code, seq)
        elif len(seq) == 2:
            two.append((code, seq))
        else:
            three.append((code, seq))
    return two + three + [gamma, cross]


def latin1_pairs():
    """(replacement bytes, latin-1 byte) for 0xA0..0xFF, ordered so that no pair
    runs after one that writes its search byte."""
    target = {}
    for b in range(0xA0, 0x100):
        ch = bytes([b]).decode("latin-1")
        if ch in CP437_OF:
            target[b] = bytes([CP437_OF[ch]])
        else:
            target[b] = LATIN1_STANDINS[b].encode("ascii")
    order, state = [], {}

    # A pair writing byte t must follow the pair searching t: emit searches first.
    def place(b):
        if state.get(b) == "done":
            return
        t = target[b]
        if len(t) == 1 and t[0] in target and t[0] != b:
            if state.get(t[0]) == "busy":
                sys.exit("cycle in the Latin-1 list at %#x" % b)
            state[b] = "busy"
            place(t[0])
        state[b] = "done"
        order.append(b)

    for b in sorted(target):
        place(b)
    return [(target[b], b) for b in order]


def text_of(data):
    """A pair text as the list file writes it: one byte above 127 or a control as "(NNN)"."""
    if len(data) == 1 and (data[0] > 126 or data[0] < 33):
        return "(%d)" % data[0]
    return data.decode("latin-1")


def write_utf8(path):
    lines = [
        "; KOVALIN char-list: UTF-8 to code page 437.",
        "; Use it with remapping = 2 (right to left): each UTF-8 sequence on the right",
        "; becomes the one code page 437 character on the left, so a UTF-8 mail shows",
        "; its accented letters, Greek letters, symbols and box drawing characters.",
        "; Every character that code page 437 has above code 127 is listed, and the",
        "; picture characters below 32 and 127 (faces, suits, bullet, arrows, section",
        "; sign, house) except those whose codes break a line or a file: 8 to 13,",
        "; 26 and 27 (inverse bullet, circle, inverse circle, male and female sign,",
        "; note, right and left arrow).",
        "; ASCII is left alone. Left texts are written as (code); right texts are the",
        "; raw UTF-8 bytes of the character.",
        "; The order matters: two-byte sequences first, then three-byte ones, then",
        "; GREEK CAPITAL GAMMA and BOX DRAWINGS DOUBLE CROSS, whose code page 437 bytes",
        "; are lead bytes of other sequences. No replaced text is then found again,",
        "; except in the one text U+0393 U+00F2 U+00BC.",
    ]
    out = bytearray(CRLF.join(lines).encode("ascii") + CRLF.encode("ascii"))
    for code, seq in utf8_pairs():
        name = unicodedata.name(cp437_char(code), "")
        out += ("(%d) " % code).encode("ascii") + seq
        out += ("    # " + name + CRLF).encode("ascii")
    with open(path, "wb") as f:
        f.write(out)


def write_latin1(path):
    lines = [
        "; KOVALIN char-list: ISO 8859-1 (Latin-1) to code page 437.",
        "; Use it with remapping = 2 (right to left): each Latin-1 byte on the right",
        "; (codes 160 to 255) becomes its code page 437 character on the left, or an",
        "; ASCII stand-in where code page 437 has no such character.",
        "; The order matters: a pair comes before any pair that writes its byte.",
    ]
    out = bytearray(CRLF.join(lines).encode("ascii") + CRLF.encode("ascii"))
    for repl, b in latin1_pairs():
        name = unicodedata.name(bytes([b]).decode("latin-1"), "")
        out += (text_of(repl) + " " + text_of(bytes([b])) + "    # " + name + CRLF).encode("latin-1")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_utf8(folder + "/UTF8-437.KVL")
    write_latin1(folder + "/LAT1-437.KVL")
