#include "upkeep/item_starts.h"

#include <algorithm>

#include "common/prompts.h"
#include "reading/mbox.h"

namespace kv {

namespace {

// The line that ends right before `start`, by the folder's line rule; false when
// `start` is no line start or the line is longer than the window read.
bool LineBefore(DosFile& f, int64_t start, bool lf, std::string& line) {
  constexpr int64_t kWindow = 4096;
  const int64_t from = std::max<int64_t>(1, start - kWindow);
  std::string buf(size_t(start - from + 1), '\0');  // one byte more: what follows a CR
  size_t got = 0;
  if (f.ReadAt(from, buf.data(), buf.size(), got) != 0 || got + 1 < buf.size()) return false;
  const char next = got == buf.size() ? buf.back() : '\0';
  buf.resize(size_t(start - from));
  std::string_view v(buf);
  // The line end before `start`.
  if (lf) {
    if (v.empty() || v.back() != '\n') return false;
    v.remove_suffix(1);
    if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
  } else if (!v.empty() && v.back() == '\n' && v.size() >= 2 && v[v.size() - 2] == '\r') {
    v.remove_suffix(2);
  } else if (!v.empty() && v.back() == '\r' && next != '\n') {
    v.remove_suffix(1);
  } else {
    return false;
  }
  // Back to the line end before that, by the same rule: in the CR rule a lone LF
  // belongs to its line.
  size_t begin = 0;
  for (size_t i = v.size(); i > 0; --i) {
    const char c = v[i - 1];
    if (c == '\n' && (lf || (i >= 2 && v[i - 2] == '\r'))) {
      begin = i;
      break;
    }
    if (!lf && c == '\r') {
      begin = i;
      break;
    }
  }
  if (begin == 0 && from > 1) return false;  // longer than the window: no rule's line
  line.assign(v.substr(begin));
  return true;
}

}  // namespace

bool NewsItemStartsAt(DosFile& f, int64_t start, bool lf, const std::string& separator) {
  if (start == 1) return true;
  std::string line;
  if (!LineBefore(f, start, lf, line)) return false;
  return line == "." || (!separator.empty() && TrimRight(line) == separator);
}

bool FuzzyItemStartsAt(DosFile& f, int64_t start, bool lf) {
  if (start == 1) return true;
  std::string line;
  return LineBefore(f, start, lf, line) && line.empty();
}

bool MboxItemStartsAt(DosFile& f, int64_t start, bool lf) {
  char buf[1024];
  size_t got = 0;
  if (f.ReadAt(start, buf, sizeof buf, got) != 0) return false;
  std::string_view line(buf, got);
  line = line.substr(0, lf ? line.find('\n') : line.find_first_of("\r\n"));
  if (!IsPostmarkLine(line)) return false;
  if (start == 1) return true;
  std::string before;
  return LineBefore(f, start, lf, before) && before.empty();
}

bool ItemStartsAt(Mode mode, DosFile& f, int64_t start, bool lf, const std::string& separator) {
  switch (mode) {
    case Mode::MailNews: return NewsItemStartsAt(f, start, lf, separator);
    case Mode::MailFuzzy: return FuzzyItemStartsAt(f, start, lf);
    case Mode::MailMbox: return MboxItemStartsAt(f, start, lf);
    default: return true;
  }
}

}  // namespace kv
