// The structure of a MIME message, walked once into the decoded view: header fields,
// multiparts with their boundaries, nested messages, and each leaf part decoded or named.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "mime/internal.h"
#include "mime/mime.h"
#include "platform/unicode.h"
#include "tools/htmstrip/html_text.h"

namespace kv::mime {

namespace {

constexpr int kMaxDepth = 50;          // nested multiparts and messages
constexpr int kMaxParts = 10000;       // leaves listed; past that the rest stays as it stands
constexpr size_t kHtmlWidth = 76;

struct Field {
  std::string_view name;
  std::string value;  // unfolded, as in the source
};

struct Header {
  std::vector<Field> fields;
  size_t body = 0;  // offset of the body within the entity
  const Field* Find(std::string_view name) const {
    for (const Field& f : fields) {
      if (f.name.size() == name.size() &&
          std::equal(f.name.begin(), f.name.end(), name.begin(),
                     [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
        return &f;
    }
    return nullptr;
  }
};

// One line at `at`: its text without the line end, and where the next one starts.
std::string_view LineAt(std::string_view s, size_t at, size_t& next) {
  const char* nl = static_cast<const char*>(std::memchr(s.data() + at, '\n', s.size() - at));
  size_t end = nl ? size_t(nl - s.data()) : s.size();
  next = nl ? end + 1 : s.size();
  if (end > at && s[end - 1] == '\r') --end;
  return s.substr(at, end - at);
}

bool IsFieldName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return uint8_t(c) > 32 && uint8_t(c) < 127 && c != ':';
  });
}

// The header ends at the first empty line, or at a line that is neither a field
// nor a continuation (then that line starts the body).
Header ParseHeader(std::string_view e) {
  Header h;
  size_t at = 0, next = 0;
  if (e.starts_with("From ")) LineAt(e, 0, at);  // mbox separator line
  while (at < e.size()) {
    std::string_view line = LineAt(e, at, next);
    if (line.empty()) {
      h.body = next;
      return h;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !h.fields.empty()) {
      h.fields.back().value += line;
      at = next;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsFieldName(TrimBlanks(line.substr(0, colon)))) {
      h.body = at;
      return h;
    }
    h.fields.push_back({TrimBlanks(line.substr(0, colon)), std::string(line.substr(colon + 1))});
    at = next;
  }
  h.body = e.size();
  return h;
}

// ---- Content-Type and Content-Disposition ----

struct Params {
  std::string value;  // "text/plain", lower case
  std::vector<std::pair<std::string, std::string>> list;  // names lower case
  const std::string* Get(std::string_view name) const {
    for (const auto& [n, v] : list) {
      if (n == name) return &v;
    }
    return nullptr;
  }
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += char(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A structured field value with its parameters: quoted strings, and the extended
// forms of RFC 2231 (name*=charset'lang'%XX, and name*0, name*1 ... continued).
Params ParseParams(std::string_view v) {
  Params p;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  };
  size_t semi = v.find(';');
  p.value = AsciiLower(TrimBlanks(v.substr(0, semi)));
  if (semi == std::string_view::npos) return p;
  i = semi + 1;
  struct Piece {
    std::string name;
    int index;
    bool extended;
    std::string text;
  };
  std::vector<Piece> pieces;
  while (i < v.size()) {
    skip_blanks();
    size_t eq = v.find('=', i);
    size_t sc = v.find(';', i);
    if (eq == std::string_view::npos || (sc != std::string_view::npos && sc < eq)) {
      if (sc == std::string_view::npos) break;
      i = sc + 1;
      continue;
    }
    std::string name = AsciiLower(TrimBlanks(v.substr(i, eq - i)));
    i = eq + 1;
    skip_blanks();
    std::string text;
    if (i < v.size() && v[i] == '"') {
      ++i;
      while (i < v.size() && v[i] != '"') {
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        text += v[i++];
      }
      if (i < v.size()) ++i;
      size_t end = v.find(';', i);
      i = end == std::string_view::npos ? v.size() : end + 1;
    } else {
      size_t end = v.find(';', i);
      text = std::string(TrimBlanks(v.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
      i = end == std::string_view::npos ? v.size() : end + 1;
    }
    Piece piece{name, -1, false, text};
    if (!piece.name.empty() && piece.name.back() == '*') {
      piece.extended = true;
      piece.name.pop_back();
    }
    if (size_t star = piece.name.find('*'); star != std::string::npos) {
      std::string_view num = std::string_view(piece.name).substr(star + 1);
      if (!num.empty() && num.size() < 4 && std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        piece.index = std::stoi(std::string(num));
        piece.name.erase(star);
      }
    }
    pieces.push_back(std::move(piece));
  }
  // Join continued pieces in index order; the charset is in the first extended one.
  for (const Piece& first : pieces) {
    if (p.Get(first.name)) continue;
    std::vector<const Piece*> parts;
    for (const Piece& q : pieces) {
      if (q.name == first.name) parts.push_back(&q);
    }
    std::stable_sort(parts.begin(), parts.end(), [](const Piece* a, const Piece* b) { return a->index < b->index; });
    std::string charset, joined;
    bool any_extended = false;
    for (size_t k = 0; k < parts.size(); ++k) {
      const Piece& q = *parts[k];
      if (!q.extended) {
        joined += q.text;
        continue;
      }
      std::string_view t = q.text;
      if (!any_extended) {
        size_t a1 = t.find('\''), a2 = a1 == std::string_view::npos ? a1 : t.find('\'', a1 + 1);
        if (a2 != std::string_view::npos) {
          charset = std::string(t.substr(0, a1));
          t = t.substr(a2 + 1);
        }
      }
      any_extended = true;
      joined += PercentDecoded(t);
    }
    if (any_extended) joined = charset.empty() ? UnlabelledToUtf8(joined) : ToUtf8(joined, charset);
    p.list.emplace_back(first.name, std::move(joined));
  }
  return p;
}

// Outside text for a line of the view: UTF-8, no control characters.
std::string SafeDisplay(std::string_view raw) {
  std::string s = UnlabelledToUtf8(raw);
  for (char& c : s) {
    if (uint8_t(c) < 32 || c == 127) c = ' ';
  }
  return s;
}

// ---- line ends ----

// CR LF -> LF; a lone CR becomes `lone_cr` (LF for text shown, itself in a payload).
std::string CrLfToLf(std::string_view s, char lone_cr = '\r') {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char* cr = static_cast<const char*>(std::memchr(s.data() + i, '\r', s.size() - i));
    size_t stop = cr ? size_t(cr - s.data()) : s.size();
    out.append(s.data() + i, stop - i);
    if (!cr) break;
    if (stop + 1 >= s.size() || s[stop + 1] != '\n') out += lone_cr;
    i = stop + 1;
  }
  return out;
}

std::string LfOnly(std::string_view s) { return CrLfToLf(s, '\n'); }

// The part's payload: base64 undone, or its lines (with LF ends) with
// quoted-printable undone.
std::string Transfer(std::string_view body, const std::string& encoding, bool* clean) {
  if (encoding == "base64") return DecodeBase64(body, clean);
  if (!std::memchr(body.data(), '\r', body.size())) {
    return encoding == "quoted-printable" ? DecodeQuotedPrintable(body) : std::string(body);
  }
  // Lines of a folder with CR LF ends are lines: saved as this system writes them.
  std::string lf = CrLfToLf(body);
  if (encoding == "quoted-printable") return DecodeQuotedPrintable(lf);
  return lf;
}

// ASCII letters folded when ignore_case; other bytes as they are.
bool Contains(std::string_view hay, std::string_view needle, bool ignore_case) {
  if (needle.empty()) return true;
  if (!ignore_case) return hay.find(needle) != std::string_view::npos;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c; };
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                     [&](char a, char b) { return fold(a) == fold(b); }) != hay.end();
}


// ---- the walk ----

class Walk {
 public:
  explicit Walk(std::string_view msg) : msg_(msg) {}
  // Looking for a needle instead of keeping the text: each piece is looked at and
  // dropped, single-byte text is searched in its own charset, and the walk stops
  // at the first find.
  Walk(std::string_view msg, std::string_view needle, bool ignore_case)
      : msg_(msg), needle_(needle), ignore_case_(ignore_case), searching_(true) {}
  bool Found() {
    Run();
    return found_;
  }

  DecodedView Run() {
    Entity(0, msg_.size(), 0, true, true, "text/plain");
    // Lines separated, not ended, by '\n'; no empty lines at the end.
    std::string& t = view_.text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return std::move(view_);
  }

 private:
  // The entity msg_[begin, end): its header, then its body by type.
  void Entity(size_t begin, size_t end, int depth, bool show, bool show_header,
              std::string_view default_type) {
    if (found_) return;
    const std::string_view e = msg_.substr(begin, end - begin);
    const Header h = ParseHeader(e);
    const size_t body_begin = begin + h.body, body_end = end;
    if (show && show_header) ShowHeader(h);
    const Field* ct_field = h.Find("Content-Type");
    Params ct = ct_field ? ParseParams(ct_field->value) : Params{};
    // A type that is no "type/subtype" token is taken as none, as Python's email package does.
    const bool token = std::all_of(ct.value.begin(), ct.value.end(),
                                   [](char c) { return uint8_t(c) > 32 && uint8_t(c) < 127; });
    if (ct.value.empty() || std::count(ct.value.begin(), ct.value.end(), '/') != 1 || !token) {
      ct.value = std::string(default_type);
      if (!ct.Get("charset") && ct.value == "text/plain") ct.list.emplace_back("charset", "");
    }
    if (depth >= kMaxDepth) {
      Problem("[Parts nested more than " + std::to_string(kMaxDepth) + " deep; shown as they stand]", show);
      if (show) Source(body_begin, body_end);
      return;
    }
    if (ct.value.starts_with("multipart/")) {
      Multipart(ct, body_begin, body_end, depth, show);
      return;
    }
    const Field* cte = h.Find("Content-Transfer-Encoding");
    const std::string encoding = cte ? AsciiLower(TrimBlanks(cte->value)) : std::string();
    if ((ct.value == "message/rfc822" || ct.value == "message/news" || ct.value == "message/global" ||
         ct.value == "message/external-body") &&
        (encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary")) {
      if (show) Separate();
      Entity(body_begin, body_end, depth + 1, show, true, "text/plain");
      return;
    }
    Leaf(h, ct, encoding, body_begin, body_end, show);
  }

  void ShowHeader(const Header& h) {
    std::string& t = view_.text;
    if (searching_) {
      for (const Field& f : h.fields) {
        const std::string_view value = TrimBlanks(f.value);
        // Mostly plain text: looked at where it stands.
        if (value.find("=?") == std::string_view::npos && !HasHighByte(value)) {
          found_ = found_ || Contains(std::string(f.name) + ": " + std::string(value), needle_, ignore_case_);
          continue;
        }
        const std::string line = std::string(f.name) + ": " + DecodeHeaderText(value);
        if (Contains(line, needle_, ignore_case_)) found_ = true;
      }
      return;
    }
    for (const Field& f : h.fields) {
      t.append(f.name);
      t += ": ";
      t += SafeDisplay(DecodeHeaderText(TrimBlanks(f.value)));
      t += '\n';
    }
    t += '\n';
  }

  void Multipart(const Params& ct, size_t body_begin, size_t body_end, int depth, bool show) {
    const std::string* boundary = ct.Get("boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200) {
      Unsplit(ct, body_begin, body_end, show, "[A multipart without a boundary; shown as it stands]");
      return;
    }
    const std::string delim = "--" + *boundary;
    // Bodies of the parts: after each delimiter line up to the line end before the next.
    std::vector<std::pair<size_t, size_t>> bodies;
    bool closed = false;
    size_t from = body_begin;
    size_t part_start = std::string_view::npos;
    const std::string_view m = msg_;
    while (from < body_end) {
      size_t at = m.substr(0, body_end).find(delim, from);
      if (at == std::string_view::npos) break;
      from = at + delim.size();
      if (at != body_begin && m[at - 1] != '\n') continue;
      const size_t after = at + delim.size();
      const bool close = m.substr(after, 2) == "--" && after + 2 <= body_end;
      // The rest of the line must be blanks (or "--"): "--b" is not "--bb".
      size_t next = 0;
      std::string_view rest = LineAt(m.substr(0, body_end), after, next).substr(close ? 2 : 0);
      if (!TrimBlanks(rest).empty() && !close) continue;
      // Two delimiter lines in a row enclose no part.
      if (part_start != std::string_view::npos && part_start < at) {
        size_t e = at;
        if (e > part_start && m[e - 1] == '\n') --e;
        if (e > part_start && m[e - 1] == '\r') --e;
        bodies.emplace_back(part_start, std::max(e, part_start));
      }
      if (close) {
        closed = true;
        break;
      }
      part_start = next;
      from = next;
      if (view_.parts.size() + bodies.size() > size_t(kMaxParts)) break;
    }
    if (part_start == std::string_view::npos) {
      Unsplit(ct, body_begin, body_end, show, "[The parts' boundary was not found; shown as it stands]");
      return;
    }
    bool too_many = false;
    if (!closed) {
      if (view_.parts.size() + bodies.size() >= size_t(kMaxParts)) {
        too_many = true;
      } else {
        bodies.emplace_back(part_start, body_end);
      }
    }
    const bool alternative = ct.value == "multipart/alternative";
    const std::string child_default = ct.value == "multipart/digest" ? "message/rfc822" : "text/plain";
    size_t chosen = alternative ? ChooseAlternative(bodies) : 0;
    for (size_t k = 0; k < bodies.size(); ++k) {
      if (int(view_.parts.size()) >= kMaxParts) {
        too_many = true;
        part_start = bodies[k].first;
        break;
      }
      const bool show_child = show && (!alternative || k == chosen);
      Entity(bodies[k].first, bodies[k].second, depth + 1, show_child, false, child_default);
    }
    if (too_many) {
      Problem("[More than " + std::to_string(kMaxParts) + " parts; the rest is shown as it stands]", show);
      if (show) Source(part_start, body_end);
    }
  }

  // A multipart that cannot be split is one part, shown as it stands.
  void Unsplit(const Params& ct, size_t body_begin, size_t body_end, bool show, const std::string& problem) {
    Part p;
    p.number = int(view_.parts.size()) + 1;
    p.type = ct.value;
    p.body_begin = body_begin;
    p.body_end = body_end;
    p.size = int64_t(PartBytes(msg_, p).size());
    view_.parts.push_back(p);
    // Nothing to show (a multipart of no parts) needs no word about it.
    std::string_view body = TrimBlanks(msg_.substr(body_begin, body_end - body_begin));
    const std::string* b = ct.Get("boundary");
    if (!show || body.empty() || (b && body == "--" + *b + "--")) return;
    Separate();
    Problem(problem, true);
    Source(body_begin, body_end);
  }

  // The last text/plain alternative, else the last text/html one, else the first.
  size_t ChooseAlternative(const std::vector<std::pair<size_t, size_t>>& bodies) const {
    size_t plain = bodies.size(), html = bodies.size();
    for (size_t k = 0; k < bodies.size(); ++k) {
      std::string_view e = msg_.substr(bodies[k].first, bodies[k].second - bodies[k].first);
      Header h = ParseHeader(e);
      const Field* f = h.Find("Content-Type");
      std::string type = f ? ParseParams(f->value).value : "text/plain";
      if (type.empty()) type = "text/plain";
      if (type == "text/plain") plain = k;
      if (type == "text/html") html = k;
    }
    if (plain < bodies.size()) return plain;
    if (html < bodies.size()) return html;
    return 0;
  }

  void Leaf(const Header& h, const Params& ct, const std::string& encoding, size_t body_begin,
            size_t body_end, bool show) {
    Part p;
    p.number = int(view_.parts.size()) + 1;
    p.type = ct.value;
    p.encoding = encoding;
    if (const std::string* cs = ct.Get("charset")) p.charset = AsciiLower(TrimBlanks(*cs));
    const Field* cd = h.Find("Content-Disposition");
    Params disp = cd ? ParseParams(cd->value) : Params{};
    const std::string* fn = disp.Get("filename");
    if (!fn) fn = ct.Get("name");
    if (fn) p.filename = SafeDisplay(DecodeHeaderText(*fn));
    p.body_begin = body_begin;
    p.body_end = body_end;
    const std::string_view body = msg_.substr(body_begin, body_end - body_begin);
    const bool known = encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary" ||
                       encoding == "base64" || encoding == "quoted-printable";
    const bool textual = p.type.starts_with("text/") || p.type == "message/delivery-status";
    const bool inline_text = textual && disp.value != "attachment";
    std::string decoded;
    bool clean = true;
    if (inline_text || !known || encoding != "base64") {
      decoded = Transfer(body, encoding, &clean);
      p.size = int64_t(decoded.size());
    } else {
      p.size = Base64Size(body, &clean);
    }
    view_.parts.push_back(p);
    if (!show) return;
    Separate();
    if (!known) {
      Problem("[Part " + std::to_string(p.number) + ": unknown transfer encoding \"" + SafeDisplay(encoding) +
                  "\"; shown as it stands]", true);
      Source(body_begin, body_end);
      return;
    }
    if (!inline_text) {
      Line(PartLine(p));
      if (!clean) Problem("[Part " + std::to_string(p.number) + ": broken " + encoding + "; saved as far as it decodes]", true);
      return;
    }
    if (!clean) Problem("[Part " + std::to_string(p.number) + ": broken " + encoding + "; shown as far as it decodes]", true);
    if (searching_ && p.type != "text/html") {
      Search(decoded, p.charset);
      return;
    }
    bool converted = true;
    std::string text;
    if (p.charset.empty()) {
      text = UnlabelledToUtf8(decoded);
    } else if (!KnownCharset(p.charset)) {
      Problem("[Part " + std::to_string(p.number) + ": unknown charset \"" + SafeDisplay(p.charset) +
                  "\"; shown as it stands]", true);
      text = UnlabelledToUtf8(decoded);
    } else {
      text = ToUtf8(decoded, p.charset, &converted);
      if (!converted)
        Problem("[Part " + std::to_string(p.number) + ": some bytes are not " + SafeDisplay(p.charset) + "]", true);
    }
    if (p.type == "text/html") text = HtmlText(text);
    Text(LfOnly(text));
  }

  // The decoded size without decoding: three bytes per four characters.
  static int64_t Base64Size(std::string_view body, bool* clean) {
    // The same reading as DecodeBase64, counting instead of writing.
    static const auto table = [] {
      std::array<int8_t, 256> t{};
      t.fill(-1);
      const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      for (int i = 0; i < 64; ++i) t[uint8_t(a[i])] = 1;
      t[uint8_t('=')] = 2;
      t[uint8_t(' ')] = t[uint8_t('\t')] = t[uint8_t('\r')] = t[uint8_t('\n')] = 0;
      return t;
    }();
    int64_t chars = 0;
    int pads = 0;
    bool good = true;
    for (char c : body) {
      const int8_t v = table[uint8_t(c)];
      if (v == 1) {
        if (pads > 0) break;
        ++chars;
      } else if (v == 2) {
        if (chars % 4 >= 2 && chars % 4 + ++pads >= 4) break;
      } else if (v < 0) {
        good = false;
      }
    }
    const int64_t rest = chars % 4;
    if (rest == 1) good = false;
    *clean = good;
    return chars / 4 * 3 + (rest == 2 ? 1 : rest == 3 ? 2 : 0);
  }

  static std::string HtmlText(const std::string& utf8) {
    std::u32string page;
    page.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) page += NextCodePoint(utf8, i);
    // The converter breaks long words by bytes: a character cut in two at a line's
    // end goes whole to the next line.
    std::string out, carry;
    for (const std::string& piece : htmstrip::HtmlToUtf8Text(page, kHtmlWidth)) {
      std::string line = carry + piece;
      carry.clear();
      size_t lead = line.size();
      while (lead > 0 && line.size() - lead < 4 && (uint8_t(line[lead - 1]) & 0xC0) == 0x80) --lead;
      if (lead > 0 && uint8_t(line[lead - 1]) >= 0xC0) {
        const uint8_t b = uint8_t(line[lead - 1]);
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (line.size() - (lead - 1) < need) {
          carry = line.substr(lead - 1);
          line.resize(lead - 1);
        }
      }
      out += line;
      out += '\n';
    }
    out += carry;
    if (IsValidUtf8(out)) return out;
    std::string fixed;
    for (size_t i = 0; i < out.size();) AppendUtf8(fixed, NextCodePoint(out, i));
    return fixed;
  }

  // A part as it stands in the source, its lines as they are (UTF-8 or code page 437).
  void Source(size_t begin, size_t end) { Text(LfOnly(UnlabelledToUtf8(msg_.substr(begin, end - begin)))); }

  // A text part's decoded bytes: looked at in its own charset where that is one
  // byte per character, else converted.
  void Search(const std::string& bytes, const std::string& charset) {
    std::string n;
    if (charset == "utf-8" || charset == "utf8") {
      // A valid UTF-8 needle matches the bytes where it matches them repaired.
      found_ = found_ || Contains(bytes, needle_, ignore_case_);
      return;
    }
    if (charset.empty() || charset == "us-ascii") {
      if (IsValidUtf8(bytes)) {
        found_ = found_ || Contains(bytes, needle_, ignore_case_);
        return;
      }
    } else if (SingleByteCharset(charset) && FromUtf8(needle_, charset, n)) {
      found_ = found_ || Contains(bytes, n, ignore_case_);
      return;
    }
    found_ = found_ || Contains(charset.empty() ? UnlabelledToUtf8(bytes) : ToUtf8(bytes, charset), needle_, ignore_case_);
  }

  void Text(std::string_view t) {
    if (searching_) {
      found_ = found_ || Contains(t, needle_, ignore_case_);
      return;
    }
    view_.text.append(t);
    if (!t.empty() && t.back() != '\n') view_.text += '\n';
    shown_body_ = true;
  }
  void Line(std::string_view t) {
    if (searching_) {
      found_ = found_ || Contains(t, needle_, ignore_case_);
      return;
    }
    view_.text.append(t);
    view_.text += '\n';
    shown_body_ = true;
  }
  // An empty line between two parts shown one after the other.
  void Separate() {
    std::string& t = view_.text;
    if (shown_body_ && !t.empty() && !t.ends_with("\n\n")) t += '\n';
  }
  void Problem(const std::string& line, bool show) {
    if (!show) return;
    view_.problems.push_back(line);
    Line(line);
  }

  std::string_view msg_;
  std::string_view needle_;
  bool ignore_case_ = false, searching_ = false, found_ = false;
  DecodedView view_;
  bool shown_body_ = false;
};

}  // namespace

bool NeedsDecodedView(std::string_view message) {
  const Header h = ParseHeader(message);
  if (h.Find("MIME-Version")) return true;
  for (const Field& f : h.fields) {
    if (f.value.find("=?") != std::string::npos && DecodeHeaderText(f.value) != f.value) return true;
  }
  return HasHighByte(message);
}

DecodedView DecodeMessage(std::string_view message) { return Walk(message).Run(); }

std::string PartLine(const Part& p) {
  std::string s = "[Part " + std::to_string(p.number) + ": ";
  if (!p.filename.empty()) s += p.filename + ", ";
  s += p.type + ", " + std::to_string(p.size) + (p.size == 1 ? " byte]" : " bytes]");
  return s;
}

int PartNumberOfLine(std::string_view line) {
  constexpr std::string_view kStart = "[Part ";
  if (!line.starts_with(kStart)) return 0;
  size_t i = kStart.size();
  int n = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 100000000) n = n * 10 + (line[i++] - '0');
  if (i == kStart.size() || i >= line.size() || line[i] != ':') return 0;
  return n;
}

std::string PartBytes(std::string_view message, const Part& p) {
  if (p.body_begin > p.body_end || p.body_end > message.size()) return {};
  return Transfer(message.substr(p.body_begin, p.body_end - p.body_begin), p.encoding, nullptr);
}

bool DecodedContains(std::string_view message, std::string_view needle, bool ignore_case) {
  if (needle.empty()) return true;
  return Walk(message, needle, ignore_case).Found();
}

}  // namespace kv::mime
