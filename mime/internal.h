// Pieces the MIME reader shares between its files; not for use outside mime/.
#pragma once

#include <string>
#include <string_view>

namespace kv::mime {

std::string AsciiLower(std::string_view s);
std::string_view TrimBlanks(std::string_view s);
// Text with no declared charset: UTF-8 when it is valid UTF-8, else code page 437.
std::string UnlabelledToUtf8(std::string_view bytes);

// Charsets of one byte per character, where a word can be looked for in the bytes.
bool SingleByteCharset(std::string_view charset);
// UTF-8 text in a charset; false when it has no form there.
bool FromUtf8(std::string_view utf8, std::string_view charset, std::string& out);

}  // namespace kv::mime
