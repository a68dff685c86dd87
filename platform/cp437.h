// Code page 437, the character set of the screen cells, against Unicode.
#pragma once

namespace kv {

// The glyph a code page 437 byte shows; 1..31 and 127 are the PC's picture
// characters (smileys, arrows, the house), 0 shows as a blank.
char32_t Cp437ToUnicode(unsigned char c);
// The byte for a typed character, or -1 when code page 437 has none. Only
// printable bytes come back (32..126, 128..255), never a control byte.
int UnicodeToCp437(char32_t u);
// The byte whose glyph is u, control bytes included (-1 when none): how a screen
// cell written from code page 437 reads back.
int Cp437ByteOfGlyph(char32_t u);
// A printable ASCII character that stands in for the byte where the terminal
// cannot show the real glyph.
char Cp437Standin(unsigned char c);

}  // namespace kv
