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
    "signature) is skipped, trailing blanks are ignored. Without OUTPUT the file name\n"
    "comes from the part's headers (filename= or name=; written in the working folder,\n"
    "any folder in it dropped), else INPUT's name with .BIN. Only a named OUTPUT\n"
    "replaces an existing file. Exit status: 0 written, 1 bad data or no file written.\n";

// A run of Base64 lines long enough not to be a word of text ("Thanks").
bool LooksLikeData(const std::vector<std::string>& lines, size_t from, size_t to) {
  return to - from >= 2 || lines[from].size() >= 16;
}

int Decode(const std::string& input, const std::string& named) {
  std::vector<std::string> lines;
  std::string error;
  if (!decoder::ReadLines(input, lines, error)) {
    decoder::Say(kName, error);
    return 1;
  }
  std::string name;
  for (size_t i = 0; i < lines.size();) {
    std::vector<std::string> header;
    if (size_t next = decoder::SkipHeaderBlock(lines, i, &header); next != i) {
      if (std::string n = decoder::MimeFileName(header); !n.empty()) name = n;
      i = next;
      continue;
    }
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
    if (!LooksLikeData(lines, i, end)) {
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
    decoder::Target target;
    if (!decoder::ChooseTarget(input, named, name, ".BIN", target, error)) {
      decoder::Say(kName, error);
      return 1;
    }
    if (!error.empty()) decoder::Say(kName, error);
    return decoder::Deliver(kName, target, bytes, -1);
  }
  decoder::Say(kName, decoder::BaseName(input) + ": no Base64 data found");
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return decoder::Main(argc, argv, kUsage, Decode); }
