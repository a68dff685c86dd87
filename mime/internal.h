// Pieces the MIME reader shares between its files; not for use outside mime/.
#pragma once

#include <string>
#include <string_view>

namespace kv::mime {

std::string AsciiLower(std::string_view s);
std::string_view TrimBlanks(std::string_view s);
// Text with no declared charset: UTF-8 when it is valid UTF-8, else code page 437.
std::string UnlabelledToUtf8(std::string_view bytes);

}  // namespace kv::mime
