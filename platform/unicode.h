// UTF-8 text and its width in screen columns, for the decoded view of mail and
// the screen cells that hold Unicode characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; invalid bytes give U+FFFD
// and advance by one.
char32_t NextCodePoint(std::string_view text, size_t& i);
void AppendUtf8(std::string& out, char32_t c);
bool IsValidUtf8(std::string_view text);
bool HasHighByte(std::string_view text);  // any byte >= 0x80
// 0 for combining and zero-width characters, 2 for wide East Asian ones, else 1.
int CharColumns(char32_t c);
// A mark drawn over the character before it (not a zero-width space, joiner,
// direction or other format control, which take no cell at all).
bool IsCombiningMark(char32_t c);
int TextColumns(std::string_view utf8);
// The longest prefix of utf8 that fits `columns` screen columns; never splits a
// character, and a wide one that would straddle the edge is left out.
std::string_view CutToColumns(std::string_view utf8, int columns);
// Code page 437 bytes as UTF-8 (each byte through the screen's glyph table, but
// control bytes kept as they are).
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace kv
