// What terminals send, turned into keys in DOS form (one byte, or NUL + scan
// code). Pure functions, so the tables can be tested without a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// ncurses key code (from get_wch) or a character to the DOS key form; "" for
// keys to drop. A character outside code page 437 comes as its UTF-8 bytes (a key
// of two to four bytes, never starting with NUL). `is_key_code` tells a KEY_* code from a character; `verase` is
// the terminal's erase byte (what Backspace sends).
std::string DecodeCursesKey(int code, bool is_key_code, int verase);
// Escape sequence (the bytes after ESC) to the DOS key form; "" when unknown.
// The empty sequence is a lone ESC.
std::string DecodeEscapeSequence(std::string_view seq);
// Whether the bytes after ESC read so far make a whole sequence (a key, or one
// to drop); false while more bytes belong to it.
bool EscapeSequenceComplete(std::string_view seq);

// Sequences (bytes after ESC) taught to curses when terminfo lacks them; the one
// at index i comes back as key code kFallbackKeyBase + i.
const std::vector<std::string>& FallbackKeySequences();
constexpr int kFallbackKeyBase = 0x7000;  // above curses' own and extended codes

}  // namespace kv
