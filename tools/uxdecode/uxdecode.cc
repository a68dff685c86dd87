// uxdecode: decodes the first uuencoded or xxencoded file in its input (and the
// "begin-base64" form of uuencode -m). Lines before "begin" and after "end" are
// skipped; the encoding is told from the data.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "decoder_common/decoder_io.h"

namespace {

const char* const kName = "uxdecode";
const char* const kUsage =
    "usage: uxdecode INPUT [OUTPUT]\n"
    "Decodes the first uuencoded or xxencoded file in INPUT (from its \"begin\" line to\n"
    "its \"end\" line; uuencode -m's \"begin-base64\" too). Other lines around it are\n"
    "skipped, trailing blanks are ignored. Without OUTPUT the name of the \"begin\" line\n"
    "is used, in the working folder and without any folder it names. Only a named\n"
    "OUTPUT replaces an existing file. The file gets the mode of the \"begin\" line\n"
    "without its execute bits. Exit status: 0 written, 1 bad data or no file.\n";

const std::string_view kXX = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

enum class Kind { Uu, Xx };

int Value(Kind kind, char c) {
  if (kind == Kind::Uu) return (c >= ' ' && c <= '`') ? (c - ' ') & 63 : -1;
  size_t at = kXX.find(c);
  return at == std::string_view::npos ? -1 : int(at);
}

// The bytes of one data line; false when it is not a line of this encoding. A uu line
// may have lost its trailing blanks (zeros) to a mailer: they are put back.
bool DecodeLine(Kind kind, const std::string& line, std::string& out) {
  if (line.empty()) return true;  // a zero-length line whose blank was dropped
  int n = Value(kind, line[0]);
  if (n < 0) return false;
  const size_t need = size_t((n + 2) / 3 * 4);
  std::string data = line.substr(1, need);
  if (data.size() < need) {
    if (kind == Kind::Xx) return false;
    data.resize(need, ' ');
  }
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k)
      if ((v[k] = Value(kind, data[i + size_t(k)])) < 0) return false;
    char b[3] = {char((v[0] << 2) | (v[1] >> 4)), char((v[1] << 4) | (v[2] >> 2)),
                 char((v[2] << 6) | v[3])};
    for (int k = 0; k < 3 && n > 0; ++k, --n) out += b[k];
  }
  return true;
}

// uu or xx, from the first data line: a line only xx can read is xx.
Kind KindOf(const std::string& first) {
  std::string probe;
  if (first.empty()) return Kind::Uu;
  if (!DecodeLine(Kind::Uu, first, probe)) return Kind::Xx;
  probe.clear();
  // Both read it: the length character decides (a full line is "M" in uu, "h" in xx).
  int uu = Value(Kind::Uu, first[0]), xx = Value(Kind::Xx, first[0]);
  if (xx >= 0 && DecodeLine(Kind::Xx, first, probe)) {
    size_t uu_len = size_t((uu + 2) / 3 * 4) + 1, xx_len = size_t((xx + 2) / 3 * 4) + 1;
    if (first.size() == xx_len && first.size() != uu_len) return Kind::Xx;
  }
  return Kind::Uu;
}

struct Begin {
  int mode = -1;
  std::string name;
  bool base64 = false;
};

// "begin 644 name" or "begin-base64 644 name".
bool ParseBegin(const std::string& line, Begin& b) {
  std::string_view v = line;
  if (v.rfind("begin-base64 ", 0) == 0) {
    b.base64 = true;
    v.remove_prefix(13);
  } else if (v.rfind("begin ", 0) == 0) {
    v.remove_prefix(6);
  } else {
    return false;
  }
  while (!v.empty() && v[0] == ' ') v.remove_prefix(1);
  size_t digits = 0;
  int mode = 0;
  while (digits < v.size() && v[digits] >= '0' && v[digits] <= '7')
    mode = mode * 8 + (v[digits++] - '0');
  if (digits == 0 || digits > 4 || digits >= v.size() || v[digits] != ' ') return false;
  v.remove_prefix(digits);
  while (!v.empty() && v[0] == ' ') v.remove_prefix(1);
  if (v.empty()) return false;
  b.mode = mode;
  b.name = std::string(v);
  return true;
}

int Fail(const std::string& message) {
  decoder::Say(kName, message);
  return 1;
}

int Decode(const std::string& input, const std::string& named) {
  std::vector<std::string> lines;
  std::string error;
  if (!decoder::ReadLines(input, lines, error)) return Fail(error);
  size_t i = 0;
  Begin begin;
  while (i < lines.size() && !ParseBegin(lines[i], begin)) ++i;
  if (i == lines.size()) return Fail(decoder::BaseName(input) + ": no \"begin\" line found");
  const size_t begin_line = i++;

  // Check the target before decoding megabytes for nothing.
  decoder::Target target;
  if (!decoder::ChooseTarget(input, named, begin.name, ".BIN", target, error)) return Fail(error);
  if (!error.empty()) decoder::Say(kName, error);
  if (!decoder::TargetFree(target, error)) return Fail(error);

  std::string bytes;
  bool ended = false;
  if (begin.base64) {
    std::string text;
    for (; i < lines.size(); ++i) {
      if (lines[i] == "====") {
        ended = true;
        break;
      }
      text += lines[i];
    }
    if (!decoder::DecodeBase64(text, bytes, error))
      return Fail(decoder::BaseName(input) + ": " + error);
  } else {
    size_t first = i;
    while (first < lines.size() && lines[first].empty()) ++first;
    const Kind kind = first < lines.size() ? KindOf(lines[first]) : Kind::Uu;
    bool short_seen = false;  // a line shorter than a full one: the data is complete
    for (; i < lines.size(); ++i) {
      if (lines[i] == "end") {
        ended = true;
        break;
      }
      if (short_seen) {
        // Past the last data line only the zero-length line and "end" belong here;
        // anything else is text behind data whose "end" was not marked.
        if (lines[i].empty() || lines[i] == (kind == Kind::Uu ? "`" : "+")) continue;
        break;
      }
      size_t before = bytes.size();
      if (!DecodeLine(kind, lines[i], bytes))
        return Fail(decoder::BaseName(input) + ", line " + std::to_string(i + 1) + ": bad " +
                    (kind == Kind::Uu ? "uuencoded" : "xxencoded") + " data");
      if (bytes.size() - before < 45) short_seen = true;
    }
    // The "end" line may not have been marked; data that stops with a short line is whole.
    if (!ended && short_seen) ended = true;
  }
  if (!ended)
    return Fail(decoder::BaseName(input) + ", line " + std::to_string(begin_line + 1) +
                ": the data has no end (\"end\" line missing, the file would be cut off)");
  // The mode of the "begin" line, but never runnable: a mail must not hand us a
  // program that a later command search could pick up.
  return decoder::Deliver(kName, target, bytes, named.empty() ? begin.mode & 0666 : -1);
}

}  // namespace

int main(int argc, char** argv) { return decoder::Main(argc, argv, kUsage, Decode); }
