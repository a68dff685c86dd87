// quotprnt: decodes quoted-printable text, typically the lines of a mail marked in the
// reader. When the lines hold a MIME part marked quoted-printable, only that part is
// decoded; otherwise every line is.
#include <cstdio>
#include <string>
#include <vector>

#include "decoder_common/decoder_io.h"

namespace {

const char* const kName = "quotprnt";
const char* const kUsage =
    "usage: quotprnt INPUT [OUTPUT]\n"
    "Decodes quoted-printable INPUT; lines end with LF. When INPUT holds a MIME part\n"
    "marked quoted-printable (headers included), only that part is decoded, up to the\n"
    "next line of a boundary declared by a multipart Content-Type before it (without\n"
    "one: of a boundary whose closing line \"--X--\" follows). Trailing blanks are\n"
    "ignored, \"=\" at a line end joins lines.\n"
    "Without OUTPUT the name comes from the part's headers (in the working folder, any\n"
    "folder in it dropped), else INPUT's name with .TXT. Only a named OUTPUT replaces\n"
    "an existing file. Exit status: 0 written, 1 nothing written, 2 written but with\n"
    "malformed \"=\" sequences, which are kept as they stand.\n";

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The lines to decode: [from, to) and the name from the part's headers.
struct Part {
  size_t from = 0, to = 0;
  std::string name;
};

// A line that opens or closes a part of a multipart body whose boundary is one of those
// declared; other lines beginning with "--" (a signature's "-- Anna") are text.
bool IsBoundaryLine(const std::string& line, const std::vector<std::string>& boundaries) {
  for (const std::string& b : boundaries)
    if (line == "--" + b || line == "--" + b + "--") return true;
  return false;
}

// Boundaries whose closing line "--X--" comes after `from`: X a word with a letter or
// digit in it and no blank.
std::vector<std::string> ClosedBoundaries(const std::vector<std::string>& lines, size_t from) {
  std::vector<std::string> found;
  for (size_t j = from; j < lines.size(); ++j) {
    const std::string& l = lines[j];
    if (l.size() < 5 || l.compare(0, 2, "--") != 0 || l.compare(l.size() - 2, 2, "--") != 0) continue;
    const std::string word = l.substr(2, l.size() - 4);
    bool alnum = false, blank = false;
    for (char c : word) {
      alnum = alnum || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      blank = blank || c == ' ' || c == '\t';
    }
    if (alnum && !blank) found.push_back(word);
  }
  return found;
}

Part FindPart(const std::vector<std::string>& lines) {
  Part whole{0, lines.size(), ""};
  std::vector<std::string> boundaries;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> header;
    size_t next = decoder::SkipHeaderBlock(lines, i, &header);
    if (next == i) continue;
    if (std::string b = decoder::MimeBoundary(header); !b.empty()) boundaries.push_back(b);
    if (!decoder::HasTransferEncoding(header, "quoted-printable")) {
      i = next - 1;
      continue;
    }
    Part p{next, lines.size(), decoder::MimeFileName(header)};
    // Marked without the header that declares it, a boundary shows by its closing line.
    if (boundaries.empty()) boundaries = ClosedBoundaries(lines, next);
    for (size_t j = next; j < lines.size(); ++j) {
      if (IsBoundaryLine(lines[j], boundaries)) {
        p.to = j;
        break;
      }
    }
    return p;
  }
  return whole;
}

int Decode(const std::string& input, const std::string& named) {
  std::vector<std::string> lines;
  std::string error;
  if (!decoder::ReadLines(input, lines, error)) {
    decoder::Say(kName, error);
    return 1;
  }
  Part part = FindPart(lines);
  std::string out;
  size_t malformed = 0, first_bad = 0;
  bool last_hard = false;  // the last line ended with a line break of its own
  for (size_t i = part.from; i < part.to; ++i) {
    const std::string& l = lines[i];
    bool soft = !l.empty() && l.back() == '=';
    const size_t end = soft ? l.size() - 1 : l.size();
    for (size_t k = 0; k < end; ++k) {
      int h, lo;
      if (l[k] != '=') {
        out += l[k];
      } else if (k + 2 < end && (h = Hex(l[k + 1])) >= 0 && (lo = Hex(l[k + 2])) >= 0) {
        out += char(h * 16 + lo);
        k += 2;
      } else {
        if (malformed++ == 0) first_bad = i + 1;
        out += '=';
      }
    }
    if (!soft) out += '\n';
    last_hard = !soft;
  }
  // The line end before a boundary line belongs to the boundary.
  if (part.to < lines.size() && last_hard) out.pop_back();
  decoder::Target target;
  if (!decoder::ChooseTarget(input, named, part.name, ".TXT", target, error)) {
    decoder::Say(kName, error);
    return 1;
  }
  if (!error.empty()) decoder::Say(kName, error);
  if (int rc = decoder::Deliver(kName, target, out, -1)) return rc;
  if (malformed) {
    decoder::Say(kName, decoder::BaseName(input) + ", line " + std::to_string(first_bad) + ": " +
                            std::to_string(malformed) +
                            " malformed \"=\" kept as is");
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return decoder::Main(argc, argv, kUsage, Decode); }
