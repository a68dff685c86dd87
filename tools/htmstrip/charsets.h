// Character sets for htmstrip: decoding the page's bytes to Unicode and writing
// Unicode as code page 437, the screen's character set, with ASCII stand-ins for
// what code page 437 lacks.
#pragma once

#include <string>
#include <string_view>

namespace htmstrip {

// Iconv: a charset we have no table for, decoded by the C library's iconv.
enum class Charset { Utf8, Windows1252, Latin9, Cp437, Utf16Le, Utf16Be, Iconv };

// The charset named by a label ("utf-8", "ISO-8859-1", "latin1", "cp1252" ...);
// false for labels this program cannot decode itself.
bool CharsetFromLabel(std::string_view label, Charset& out);
bool IsValidUtf8(std::string_view bytes);
// True when the C library's iconv can decode text in the charset of that label.
bool IconvKnows(const std::string& label);
// Text in the labelled charset to Unicode through iconv; a byte iconv cannot read
// becomes U+FFFD and the decoding goes on after it.
std::u32string DecodeWithIconv(std::string_view bytes, const std::string& label);

// Whole text to Unicode. Bytes that are not valid UTF-8 in a UTF-8 text are read
// as windows-1252, so a mislabelled page still shows its letters.
std::u32string Decode(std::string_view bytes, Charset cs);
// Windows-1252 value of a byte (HTML reads &#150; and ISO-8859-1 this way too).
char32_t Windows1252(unsigned char b);

// Appends the code page 437 form of one character: its byte, or a readable ASCII
// stand-in ("EUR", "\"", "-", "?"). Never a byte below 32, never UTF-8.
// U+00A0 becomes byte 255, which the line breaker treats as a fixed blank.
void AppendCp437(std::string& out, char32_t c);
std::string ToCp437(std::u32string_view text);

}  // namespace htmstrip
