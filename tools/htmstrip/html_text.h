// The built-in HTML to text converter of htmstrip, and the final layout pass that
// every converter's output goes through (code page 437, lines of at most `width`
// characters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "charsets.h"

namespace htmstrip {

struct PageCharset {
  Charset cs = Charset::Utf8;  // what the built-in converter decodes with
  std::string label;           // the page's own label when it has one, else ours
  size_t bom = 0;              // bytes of byte-order mark to skip
};

// The page's charset: a byte-order mark, <meta charset>, the http-equiv content type
// or the XML declaration; without one, UTF-8 when the bytes are valid UTF-8, else
// windows-1252.
PageCharset DetectCharset(std::string_view page);

// Named and numeric character references decoded ("&eacute;", "&#233;", "&#xE9;").
std::u32string DecodeEntities(std::u32string_view text);

// The page as text lines in code page 437 (no line ends): headings, paragraphs,
// lists, tables, <pre> kept, links numbered with a reference list at the end.
std::vector<std::string> HtmlToText(std::u32string_view page, size_t width);
// The same as UTF-8 lines (their length counted in bytes).
std::vector<std::string> HtmlToUtf8Text(std::u32string_view page, size_t width);

// Lines of any converter made fit: tabs expanded, control bytes removed, lines longer
// than `width` wrapped at a blank (else cut), blank lines at both ends dropped, each
// line ended with CR LF.
std::string FinishText(const std::vector<std::string>& lines, size_t width);

// Splits UTF-8 text at LF (a CR before it dropped) and converts each line to code page 437.
std::vector<std::string> Utf8Lines(std::string_view utf8);

}  // namespace htmstrip
