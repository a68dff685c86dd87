#include "reading/display_lines.h"

#include <algorithm>

#include "common/prompts.h"
#include "platform/byte_scan.h"
#include "platform/unicode.h"

namespace kv {

namespace {

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool IsMailHeader(std::string_view line) {
  for (std::string_view k : {"from:", "date:", "to: ", "subject:", "reply-to:", "newsgroups:"})
    if (StartsWithNoCase(line, k)) return true;
  return false;
}

}  // namespace

std::string CleanLine(std::string_view line, bool tab_expand, int tab_width) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\f') continue;
    if (c == '\t')
      out.append(tab_expand ? size_t(tab_width > 0 ? tab_width : 0) : 1, ' ');
    else
      out += c;
  }
  return out;
}

DisplayLineBuilder::DisplayLineBuilder(int width, bool wrap, bool mail, Sink sink)
    : width_(width < 1 ? 1 : width), wrap_(wrap), mail_(mail), sink_(std::move(sink)) {}

size_t DisplayLineBuilder::Len(std::string_view s) const {
  return columns_ ? size_t(TextColumns(s)) : s.size();
}

// The longest start of s that fits w (columns or bytes); in columns one character at
// least, so that a wide character on a display one column wide still moves on.
std::string_view DisplayLineBuilder::Head(std::string_view s, size_t w) const {
  if (!columns_) return s.substr(0, w);
  std::string_view h = CutToColumns(s, int(w));
  if (h.empty() && !s.empty()) {
    size_t i = 0;
    NextCodePoint(s, i);
    h = s.substr(0, i);
  }
  return h;
}

void DisplayLineBuilder::Store(std::string_view text) {
  if (overflow_) return;
  if (!sink_(text)) overflow_ = true;
}

void DisplayLineBuilder::StoreUnlessBlank(const std::string& text) {
  if (!IsBlank(text)) Store(text);
}

void DisplayLineBuilder::AddLine(const std::string& line) {
  if (wrap_)
    Wrap(line);
  else
    Cut(line);
}

void DisplayLineBuilder::AddPlainLine(std::string_view line) {
  if (columns_) {
    AddLine(std::string(line));
    return;
  }
  if (!wrap_ && !line.empty()) {
    for (size_t p = 0; p < line.size(); p += size_t(width_)) Store(line.substr(p, size_t(width_)));
    return;
  }
  if (wrap_ && !mail_ && carry_.empty() && !line.empty() && line.size() <= size_t(width_)) {
    Store(line);
    return;
  }
  AddLine(std::string(line));
}

bool DisplayLineBuilder::GivesItself(std::string_view line) const {
  if (line.empty() || Len(line) > size_t(width_)) return false;
  if (!wrap_) return true;
  if (!carry_.empty()) return false;
  if (!mail_) return true;
  return line != "." && !(header_lines_ < 5 && IsMailHeader(line));
}

void DisplayLineBuilder::Cut(std::string_view line) {
  if (line.empty()) {
    Store("");
    return;
  }
  // Each run between line-end bytes is a line of its own; runs of them give nothing.
  size_t i = 0;
  while (i < line.size()) {
    size_t end = FindEither(line, '\n', '\r', i);
    if (end == std::string_view::npos) end = line.size();
    for (std::string_view part = line.substr(i, end - i); !part.empty();) {
      const std::string_view piece = Head(part, size_t(width_));
      Store(piece);
      part.remove_prefix(piece.size());
    }
    i = end + 1;
  }
}

void DisplayLineBuilder::Wrap(const std::string& line) {
  // Line-end bytes inside the line (LF lines in a CR LF file) end lines here as they do
  // with the cut rule: each run between them is a source line of its own.
  if (FindEither(line, '\n', '\r', 0) != std::string_view::npos) {
    size_t i = 0;
    while (i < line.size()) {
      size_t end = FindEither(line, '\n', '\r', i);
      if (end == std::string_view::npos) end = line.size();
      if (end > i) WrapPart(line.substr(i, end - i));
      i = end + 1;
    }
    return;
  }
  WrapPart(line);
}

void DisplayLineBuilder::WrapPart(const std::string& line) {
  if (mail_) {
    if (line == ".") {
      StoreUnlessBlank(carry_);
      carry_.clear();
      Store(".");
      return;
    }
    if (header_lines_ < 5 && IsMailHeader(line)) {
      ++header_lines_;
      Store(Head(line, size_t(width_)));
      return;
    }
  }
  if (line.empty()) {
    StoreUnlessBlank(carry_);
    carry_.clear();
    Store("");
    return;
  }
  if (carry_.empty() && Len(line) <= size_t(width_)) {
    Store(line);  // the common case: a line that fits, nothing pending
    return;
  }
  std::string text = carry_;
  if (!carry_.empty() && carry_.back() != ' ' && line.front() != ' ') text += ' ';
  text += line;
  carry_.clear();
  if (Len(text) <= size_t(width_)) {
    Store(text);
    return;
  }
  WrapWords(text);
}

// Words (text up to and including a blank) fill display lines; what is left when the
// text runs out becomes the carry-over for the next source line.
void DisplayLineBuilder::WrapWords(const std::string& text) {
  const size_t w = size_t(width_);
  std::string d;
  // A word on a fresh display line; words longer than the width are cut into pieces.
  auto place = [&](std::string_view word, bool last) {
    while (Len(word) > w) {
      const std::string_view piece = Head(word, w);
      StoreUnlessBlank(std::string(piece));
      word.remove_prefix(piece.size());
    }
    if (Len(word) == w && !last) {
      StoreUnlessBlank(std::string(word));
    } else {
      d = word;
    }
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t blank = text.find(' ', i);
    bool last = blank == std::string::npos;
    std::string_view word =
        last ? std::string_view(text).substr(i) : std::string_view(text).substr(i, blank - i + 1);
    i += word.size();
    size_t total = Len(d) + Len(word);
    if (last ? total <= w : total < w) {
      d += word;
    } else if (!last && total == w) {
      d += word;
      StoreUnlessBlank(d);
      d.clear();
    } else {
      StoreUnlessBlank(d);
      d.clear();
      place(word, last);
    }
  }
  carry_ = d;
}

void DisplayLineBuilder::Finish() {
  StoreUnlessBlank(carry_);
  carry_.clear();
}

}  // namespace kv
