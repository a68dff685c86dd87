// Reading today's mail as text: MIME structure, transfer encodings, encoded words
// in header fields and charsets (through the C library's iconv), all into UTF-8.
// Pure functions of a message's bytes: no screens, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::mime {

// True when an item needs a decoded view: a MIME-Version header, an encoded word
// in its header, or 8-bit bytes in header or body.
bool NeedsDecodedView(std::string_view message);

// Encoded words (B and Q, any charset iconv knows) in a header value -> UTF-8.
// Undecodable words stay as they are; a word cut short is decoded as far as it
// goes (so a field cut inside an encoded word shows the part that decodes).
// Other 8-bit text is kept when it is UTF-8, else read as code page 437.
std::string DecodeHeaderText(std::string_view raw);

// Bytes in a charset -> UTF-8 through iconv; an unknown charset or bad bytes give
// U+FFFD (ok=false when something did not convert). An empty or US-ASCII label
// keeps UTF-8 and reads other 8-bit bytes as code page 437.
std::string ToUtf8(std::string_view bytes, std::string_view charset, bool* ok = nullptr);
// Whether iconv can convert from that charset (after the usual aliases).
bool KnownCharset(std::string_view charset);

struct Part {
  int number = 0;        // 1-based, in message order, leaves only
  std::string type;      // "application/pdf", lower case
  std::string filename;  // from Content-Disposition filename / Content-Type name, decoded
  std::string charset, encoding;
  size_t body_begin = 0, body_end = 0;  // the part's encoded body within the message bytes
  int64_t size = 0;                     // decoded size in bytes
};

struct DecodedView {
  // UTF-8, lines separated by '\n' (no CR): the header fields unfolded with encoded
  // words decoded, an empty line, then the body: text parts decoded and converted,
  // HTML through the HTML converter (the plain alternative preferred), nested
  // messages in order, every other part as one part line.
  std::string text;
  std::vector<Part> parts;
  std::vector<std::string> problems;  // each also appears as one line in text
};

// The whole item's bytes (header and body as in the source; CR LF or LF; an mbox
// "From " line before the header is skipped).
DecodedView DecodeMessage(std::string_view message);

// "[Part 2: report.pdf, application/pdf, 12345 bytes]", and back: the part number
// a display line names, 0 when none.
std::string PartLine(const Part& p);
int PartNumberOfLine(std::string_view line);

// The decoded payload of a part (base64 or quoted-printable undone).
std::string PartBytes(std::string_view message, const Part& p);

// True when needle (UTF-8 or raw bytes; ASCII letters without regard to case when
// ignore_case) occurs in the decoded text of message.
bool DecodedContains(std::string_view message, std::string_view needle, bool ignore_case);

// Transfer decodings on their own, as the parts use them.
std::string DecodeBase64(std::string_view in, bool* clean = nullptr);
std::string DecodeQuotedPrintable(std::string_view in);

}  // namespace kv::mime
