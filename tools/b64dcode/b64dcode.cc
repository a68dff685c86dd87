// b64dcode: decodes the first Base64 block of a file, typically the lines of a mail
// marked in the reader, MIME part headers and other text around them included.
#include <cstdio>
#include <string>
#include <vector>

#include "decoder_common/decoder_io.h"

namespace {

const char* const kName = "b64dcode";
const char* const kUsage =
    "usage: b64dcode INPUT [OUTPUT]\n"
    "Decodes the first Base64 block in INPUT. Text around it (a MIME part's headers, a\n"
    "signature) is skipped, trailing blanks are ignored; a block of uuencode -m\n"
    "(\"begin-base64 MODE NAME\" to \"====\") is read too. Without OUTPUT the file name\n"
    "comes from the part's headers (filename= or name=; written in the working folder,\n"
    "any folder in it dropped), else INPUT's name with .BIN. Only a named OUTPUT\n"
    "replaces an existing file. Exit status: 0 written, 1 bad data or no file written.\n";

// Without a header that announces it, a run of Base64 lines is data only when it looks
// like an encoder's output: a first line of at least 16 characters in whole groups of
// four, every further line but the last as wide. Short lines of words ("Thanks",
// "Joe") are text.
bool LooksLikeData(const std::vector<std::string>& lines, size_t from, size_t to) {
  const size_t width = lines[from].size();
  if (width < 16) return false;
  if (to - from == 1) return true;
  if (width % 4 != 0) return false;
  for (size_t k = from + 1; k + 1 < to; ++k)
    if (lines[k].size() != width) return false;
  return lines[to - 1].size() <= width;
}

// "begin-base64 MODE NAME" (uuencode -m): the name, "" when the line is none.
bool BeginBase64(const std::string& line, std::string& name) {
  if (line.rfind("begin-base64 ", 0) != 0) return false;
  size_t mode_end = line.find(' ', 13);
  name = mode_end == std::string::npos ? "" : line.substr(mode_end + 1);
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  return true;
}

int Write(const std::string& input, const std::string& named, const std::string& name,
          const std::string& bytes) {
  decoder::Target target;
  std::string error;
  if (!decoder::ChooseTarget(input, named, name, ".BIN", target, error)) {
    decoder::Say(kName, error);
    return 1;
  }
  if (!error.empty()) decoder::Say(kName, error);
  return decoder::Deliver(kName, target, bytes, -1);
}

// The lines after a "begin-base64" line, up to its "====" line.
int DecodeBegun(const std::string& input, const std::string& named, const std::string& name,
                const std::vector<std::string>& lines, size_t from) {
  std::string text, bytes, error;
  size_t end = from;
  for (; end < lines.size() && lines[end] != "===="; ++end) text += lines[end];
  if (end == lines.size()) {
    decoder::Say(kName, decoder::BaseName(input) + ": the begin-base64 block has no \"====\" end");
    return 1;
  }
  if (!decoder::DecodeBase64(text, bytes, error)) {
    decoder::Say(kName, decoder::BaseName(input) + ", lines " + std::to_string(from + 1) + "-" +
                            std::to_string(end) + ": " + error);
    return 1;
  }
  return Write(input, named, name, bytes);
}

int Decode(const std::string& input, const std::string& named) {
  std::vector<std::string> lines;
  std::string error;
  if (!decoder::ReadLines(input, lines, error)) {
    decoder::Say(kName, error);
    return 1;
  }
  std::string name;
  size_t announced = lines.size();  // the line after a header that announces Base64
  for (size_t i = 0; i < lines.size();) {
    std::vector<std::string> header;
    if (size_t next = decoder::SkipHeaderBlock(lines, i, &header); next != i) {
      if (std::string n = decoder::MimeFileName(header); !n.empty()) name = n;
      if (decoder::HasTransferEncoding(header, "base64")) announced = next;
      i = next;
      continue;
    }
    if (std::string begun; BeginBase64(lines[i], begun))
      return DecodeBegun(input, named, begun.empty() ? name : begun, lines, i + 1);
    if (!decoder::IsBase64Line(lines[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    std::string text;
    bool ended = false;  // a "=" closed the data
    while (end < lines.size() && decoder::IsBase64Line(lines[end]) && !ended) {
      text += lines[end];
      ended = lines[end].find('=') != std::string::npos;
      ++end;
    }
    if (i != announced && !LooksLikeData(lines, i, end)) {
      i = end;
      continue;
    }
    // A line as wide as the data right behind it means the block broke off in the
    // middle, not that it ended.
    if (!ended && end < lines.size() && !lines[end].empty() && lines[end].rfind("--", 0) != 0 &&
        lines[end].size() == lines[i].size()) {
      decoder::Say(kName, decoder::BaseName(input) + ", line " + std::to_string(end + 1) +
                              ": bad Base64 data");
      return 1;
    }
    std::string bytes;
    if (!decoder::DecodeBase64(text, bytes, error)) {
      decoder::Say(kName, decoder::BaseName(input) + ", lines " + std::to_string(i + 1) + "-" +
                              std::to_string(end) + ": " + error);
      return 1;
    }
    return Write(input, named, name, bytes);
  }
  decoder::Say(kName, decoder::BaseName(input) + ": no Base64 data found");
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return decoder::Main(argc, argv, kUsage, Decode); }
