/*
 * Turns an HTML page into plain text lines of limited width, with numbered link references at the
 * end. DetectCharset works on the raw bytes, while HtmlToText and HtmlToUtf8Text expect Unicode
 * and run a Converter over it. The Converter walks the page once, tag by tag, keeps stacks for
 * open lists, definition lists and tables, and drives a Layout that collects words, wraps them and
 * owes blank lines until the next text comes. Entities are decoded after the tags are split off,
 * so an escaped "<" cannot open a tag. FinishText fits finished lines once more and joins them
 * with CR LF.
 */
#include "html_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/unicode.h"

namespace htmstrip {

namespace {

// ---------------------------------------------------------------- entities

// ISO-8859-1 names for U+00A0..U+00FF, in code order.
constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Greek letters U+0391..U+03A9 and U+03B1..U+03C9 (U+03A2 is unassigned).
constexpr const char* kGreekNames[25] = {
    "Alpha", "Beta", "Gamma", "Delta",   "Epsilon", "Zeta", "Eta",     "Theta", "Iota",
    "Kappa", "Lambda", "Mu",  "Nu",      "Xi",      "Omicron", "Pi",   "Rho",   nullptr,
    "Sigma", "Tau",  "Upsilon", "Phi",   "Chi",     "Psi",  "Omega"};

struct Named {
  const char* name;
  char32_t cp;
};

// The rest of the HTML 4 set, and apos.
constexpr Named kOtherNames[] = {
    {"quot", 34},       {"amp", 38},       {"apos", 39},      {"lt", 60},
    {"gt", 62},         {"OElig", 338},    {"oelig", 339},    {"Scaron", 352},
    {"scaron", 353},    {"Yuml", 376},     {"fnof", 402},     {"circ", 710},
    {"tilde", 732},     {"sigmaf", 962},   {"thetasym", 977}, {"upsih", 978},
    {"piv", 982},       {"ensp", 8194},    {"emsp", 8195},    {"thinsp", 8201},
    {"zwnj", 8204},     {"zwj", 8205},     {"lrm", 8206},     {"rlm", 8207},
    {"ndash", 8211},    {"mdash", 8212},   {"lsquo", 8216},   {"rsquo", 8217},
    {"sbquo", 8218},    {"ldquo", 8220},   {"rdquo", 8221},   {"bdquo", 8222},
    {"dagger", 8224},   {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},
    {"permil", 8240},   {"prime", 8242},   {"Prime", 8243},   {"lsaquo", 8249},
    {"rsaquo", 8250},   {"oline", 8254},   {"frasl", 8260},   {"euro", 8364},
    {"image", 8465},    {"weierp", 8472},  {"real", 8476},    {"trade", 8482},
    {"alefsym", 8501},  {"larr", 8592},    {"uarr", 8593},    {"rarr", 8594},
    {"darr", 8595},     {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},
    {"uArr", 8657},     {"rArr", 8658},    {"dArr", 8659},    {"hArr", 8660},
    {"forall", 8704},   {"part", 8706},    {"exist", 8707},   {"empty", 8709},
    {"nabla", 8711},    {"isin", 8712},    {"notin", 8713},   {"ni", 8715},
    {"prod", 8719},     {"sum", 8721},     {"minus", 8722},   {"lowast", 8727},
    {"radic", 8730},    {"prop", 8733},    {"infin", 8734},   {"ang", 8736},
    {"and", 8743},      {"or", 8744},      {"cap", 8745},     {"cup", 8746},
    {"int", 8747},      {"there4", 8756},  {"sim", 8764},     {"cong", 8773},
    {"asymp", 8776},    {"ne", 8800},      {"equiv", 8801},   {"le", 8804},
    {"ge", 8805},       {"sub", 8834},     {"sup", 8835},     {"nsub", 8836},
    {"sube", 8838},     {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},
    {"perp", 8869},     {"sdot", 8901},    {"lceil", 8968},   {"rceil", 8969},
    {"lfloor", 8970},   {"rfloor", 8971},  {"lang", 9001},    {"rang", 9002},
    {"loz", 9674},      {"spades", 9824},  {"clubs", 9827},   {"hearts", 9829},
    {"diams", 9830},
};

// Built at the first call and kept for the life of the program, so the reference stays valid.
// Names are case-sensitive, as "Dagger" and "dagger" differ.
const std::map<std::string, char32_t>& EntityTable() {
  static const auto* table = [] {
    auto* t = new std::map<std::string, char32_t>();
    for (int i = 0; i < 96; ++i) (*t)[kLatin1Names[i]] = char32_t(0xA0 + i);
    for (int i = 0; i < 25; ++i) {
      // The gap in the capitals has a lower-case partner, 0x3B1 + 17 = 0x3C2, which comes in as
      // "sigmaf" from the other table.
      if (!kGreekNames[i]) continue;
      std::string upper = kGreekNames[i];
      (*t)[upper] = char32_t(0x391 + i);
      std::string lower = upper;
      lower[0] = char(lower[0] - 'A' + 'a');
      (*t)[lower] = char32_t(0x3B1 + i);
    }
    for (const Named& n : kOtherNames) (*t)[n.name] = n.cp;
    return t;
  }();
  return *table;
}

// Old pages write these without the semicolon.
bool LegacyName(const std::string& n) {
  return n == "amp" || n == "lt" || n == "gt" || n == "quot" || n == "nbsp" || n == "copy" ||
         n == "reg";
}

bool IsAsciiAlnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Zero, surrogates and values past the end of Unicode become the replacement character. 128 to 159
// are read as windows-1252, so 150 gives an en dash, not a control code.
char32_t NumericValue(unsigned long v) {
  if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
  if (v >= 0x80 && v < 0xA0) return Windows1252((unsigned char)v);
  return char32_t(v);
}

char32_t Lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Characters outside ASCII become "?", one for one, so the result can be compared with names and
// labels but not shown as text.
std::string AsciiLower(std::u32string_view s) {
  std::string r;
  for (char32_t c : s) r += (c < 0x80) ? char(Lower(c)) : '?';
  return r;
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::u32string_view TrimSpace(std::u32string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---------------------------------------------------------------- line layout

// Lays text out in lines of at most `width` characters; one byte is one column.
class Layout {
 public:
  // Text passes through three stages: word_ gathers characters, line_ is the line being built,
  // lines_ holds what is done. A word waits in word_ until white space or a break ends it, because
  // the next call may still add to it.
  explicit Layout(size_t width) : width_(width) {}

  // A word may span calls: "foo" followed by "bar" from inside a <b> element comes out as
  // "foobar". Runs of white space shrink to one remembered blank, and none is remembered at the
  // start of a line.
  void Text(std::string_view s) {
    for (char c : s) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        FlushWord();
        if (line_text_) space_ = true;
      } else {
        word_ += c;
      }
    }
  }

  // Text of <pre>: kept as is, only cut at the width.
  void PreText(std::string_view s) {
    FlushWord();
    for (char c : s) {
      if (c == '\r') continue;
      // The line is opened even for a bare line end, so empty lines in preformatted text survive.
      if (!line_open_) StartLine();
      if (c == '\n') {
        EmitLine();
        continue;
      }
      if (c == '\t') {
        // Tab stops count from behind the indent and bullet: at column 3 the TAB adds 8 - 3 = 5
        // blanks, fewer when the width is reached.
        size_t col = line_.size() - line_indent_;
        size_t spaces = 8 - col % 8;
        for (size_t i = 0; i < spaces && line_.size() < width_; ++i) line_ += ' ';
        line_text_ = true;
        continue;
      }
      if (line_.size() >= width_) {
        EmitLine();
        StartLine();
      }
      line_ += c;
      line_text_ = true;
    }
  }

  // Glued to the word before it, e.g. a link's "[3]".
  void Marker(std::string_view s) {
    // A blank just before the marker is dropped, so a link text ending in a blank still gives
    // "text[3]". The marker joins word_ and therefore wraps together with the word it follows.
    if (word_.empty() && space_ && line_text_) space_ = false;
    word_ += s;
  }

  void LineBreak() {
    FlushWord();
    if (line_open_) {
      // The first break only ends the open line. A second one finds none open and adds an empty
      // line, except at the top or where Block already owes blank lines.
      EmitLine();
    } else if (blank_pending_ == 0 && !lines_.empty()) {
      StartLine();
      EmitLine();
    }
  }

  // Ends the line in progress; the next text starts after `blank_lines` empty lines.
  void Block(int blank_lines) {
    FlushWord();
    if (line_open_) EmitLine();
    // The larger request wins, they are not added up: </p> followed by <p> asks twice for one
    // empty line and gets one.
    blank_pending_ = std::max(blank_pending_, blank_lines);
  }

  // A whole line of its own, cut into pieces of the width when longer.
  void Literal(std::string_view s) {
    Block(0);
    // The body runs at least once, so an empty string still makes a line. A room of at least 1
    // guarantees that each pass takes something off a non-empty rest.
    do {
      StartLine();
      size_t room = width_ > line_.size() ? width_ - line_.size() : 1;
      line_ += s.substr(0, room);
      s.remove_prefix(std::min(room, s.size()));
      line_text_ = true;
      EmitLine();
    } while (!s.empty());
  }

  void Rule() {
    Block(0);
    StartLine();
    size_t n = std::min<size_t>(72, width_ - std::min(width_, line_.size()));
    line_ += std::string(n, '-');
    line_text_ = true;
    EmitLine();
  }

  // Text so far keeps the indent it was written under.
  void SetIndent(int n) {
    // The waiting word belongs to the old indent and must be placed first. A line already open
    // keeps its indent; the new one takes effect at the next StartLine.
    FlushWord();
    indent_ = std::max(0, n);
  }
  int Indent() const { return indent_; }
  void SetBullet(std::string b) { bullet_ = std::move(b); }
  size_t LineCount() const { return lines_.size(); }
  const std::string& LineAt(size_t i) const { return lines_[i]; }

  // Draws as wide as the longest line from index first on, leading blanks not counted. It looks at
  // finished lines alone, so the caller must end the heading's line before.
  void Underline(size_t first, char ch) {
    size_t len = 0;
    for (size_t i = first; i < lines_.size(); ++i) {
      size_t b = lines_[i].find_first_not_of(' ');
      if (b != std::string::npos) len = std::max(len, lines_[i].size() - b);
    }
    if (len == 0) return;
    StartLine();
    line_ += std::string(std::min(len, width_ - std::min(width_, line_.size())), ch);
    line_text_ = true;
    EmitLine();
  }

  // Moves the lines out, so the object is not to be used for more text afterwards.
  std::vector<std::string> Finish() {
    Block(0);
    return std::move(lines_);
  }

 private:
  // Capped at half the width, so that deep nesting still leaves room for text.
  size_t EffectiveIndent() const { return std::min<size_t>(size_t(indent_), width_ / 2); }

  void StartLine() {
    if (!lines_.empty()) {
      // Empty lines already at the end count toward those owed, and the top of the text gets none.
      int trailing = 0;
      for (auto it = lines_.rbegin(); it != lines_.rend() && it->empty(); ++it) ++trailing;
      for (int i = trailing; i < blank_pending_; ++i) lines_.emplace_back();
    }
    blank_pending_ = 0;
    size_t indent = EffectiveIndent();
    // The bullet hangs inside the indent: with indent 5 and "1. " the line starts with 2 blanks
    // and the bullet, and wrapped lines begin at column 5 under the text.
    size_t pad = indent > bullet_.size() ? indent - bullet_.size() : 0;
    line_.assign(pad, ' ');
    line_ += bullet_;
    bullet_.clear();
    line_indent_ = line_.size();
    line_open_ = true;
    line_text_ = false;
    space_ = false;
  }

  void EmitLine() {
    while (!line_.empty() && (line_.back() == ' ' || line_.back() == '\xFF')) line_.pop_back();
    // Byte 255, the fixed blank, is an ordinary letter to the line breaker up to here; it turns
    // into a blank once the line can no longer be broken.
    for (char& c : line_)
      if (c == '\xFF') c = ' ';
    lines_.push_back(std::move(line_));
    line_.clear();
    line_open_ = false;
    line_text_ = false;
    space_ = false;
  }

  void FlushWord() {
    if (word_.empty()) return;
    if (!line_open_) {
      StartLine();
    } else if (line_text_ && space_) {
      // The 1 is the blank between: a line of 10 and a word of 5 fit a width of 16 exactly. When
      // the line breaks, the blank is dropped with it.
      if (line_.size() + 1 + word_.size() > width_) {
        EmitLine();
        StartLine();
      } else {
        line_ += ' ';
      }
    }
    // A word longer than the room left is cut.
    while (line_.size() + word_.size() > width_) {
      size_t room = width_ > line_.size() ? width_ - line_.size() : 0;
      if (room == 0) {
        EmitLine();
        StartLine();
        continue;
      }
      line_.append(word_, 0, room);
      word_.erase(0, room);
      line_text_ = true;
      EmitLine();
      StartLine();
    }
    line_ += word_;
    line_text_ = true;
    word_.clear();
    space_ = false;
  }

  size_t width_;
  std::vector<std::string> lines_;
  std::string line_;
  std::string word_;
  std::string bullet_;
  size_t line_indent_ = 0;
  int indent_ = 0;
  // Empty lines owed before the next line, paid by StartLine, so a page that ends here leaves none
  // behind.
  int blank_pending_ = 0;
  bool line_open_ = false;
  // Set once the open line holds more than its indent and bullet; before that, white space is
  // ignored.
  bool line_text_ = false;
  bool space_ = false;
};

// ---------------------------------------------------------------- tags

struct Tag {
  std::string name;  // lower case
  bool end = false;
  std::map<std::string, std::u32string> attrs;  // names lower case, values decoded

  // Null means the attribute is absent; one without a value gives an empty string. The pointer is
  // good as long as the tag lives.
  const std::u32string* Attr(const std::string& n) const {
    auto it = attrs.find(n);
    return it == attrs.end() ? nullptr : &it->second;
  }
};

bool IsTagNameStart(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Parses the tag starting at page[i] == '<'; i moves past its '>'.
Tag ParseTag(std::u32string_view page, size_t& i) {
  Tag t;
  size_t n = page.size();
  ++i;
  if (i < n && page[i] == '/') {
    t.end = true;
    ++i;
  }
  while (i < n && !IsSpace(page[i]) && page[i] != '>' && page[i] != '/') {
    t.name += page[i] < 0x80 ? char(Lower(page[i])) : '?';
    ++i;
  }
  for (;;) {
    while (i < n && (IsSpace(page[i]) || page[i] == '/')) ++i;
    if (i >= n) break;
    if (page[i] == '>') {
      ++i;
      break;
    }
    std::string name;
    // A slash ends the name, and the skip at the top of the loop passes over it, so "<br/>" and
    // "<br />" read like "<br>".
    while (i < n && !IsSpace(page[i]) && page[i] != '>' && page[i] != '=' &&
           !(page[i] == '/' && !name.empty())) {
      name += page[i] < 0x80 ? char(Lower(page[i])) : '?';
      ++i;
    }
    while (i < n && IsSpace(page[i])) ++i;
    std::u32string value;
    if (i < n && page[i] == '=') {
      ++i;
      while (i < n && IsSpace(page[i])) ++i;
      if (i < n && (page[i] == '"' || page[i] == '\'')) {
        char32_t q = page[i++];
        size_t e = page.find(q, i);
        // With no closing quote the value takes the rest of the page.
        if (e == std::u32string_view::npos) e = n;
        value.append(page.begin() + std::ptrdiff_t(i), page.begin() + std::ptrdiff_t(e));
        i = std::min(n, e + 1);
      } else {
        while (i < n && !IsSpace(page[i]) && page[i] != '>') value += page[i++];
      }
    }
    // The first of duplicate attributes counts, and a value without a name is dropped. Entities
    // are decoded here, so "a?x=1&amp;y=2" arrives as the real address.
    if (!name.empty() && !t.attrs.count(name)) t.attrs[name] = DecodeEntities(value);
  }
  return t;
}

// Position of "</name" (any case) from `from`, or npos.
size_t FindEndTag(std::u32string_view page, size_t from, std::string_view name) {
  for (size_t i = page.find(U'<', from); i != std::u32string_view::npos;
       i = page.find(U'<', i + 1)) {
    // Skips a "<" with too little page behind it, which keeps the comparison below within bounds.
    if (i + 1 + name.size() >= page.size() || page[i + 1] != '/') continue;
    bool match = true;
    // Only the page's side is lowered, so name must come in lower case.
    for (size_t k = 0; k < name.size() && match; ++k)
      match = Lower(page[i + 2 + k]) == char32_t(name[k]);
    if (!match) continue;
    // The name must end here, so "</titles>" does not close a title; the end of the page counts as
    // an end.
    char32_t after = i + 2 + name.size() < page.size() ? page[i + 2 + name.size()] : U'>';
    if (IsSpace(after) || after == '>' || after == '/') return i;
  }
  return std::u32string_view::npos;
}

bool OneOf(const std::string& s, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

// Elements that only start and end a line of their own.
bool IsPlainBlock(const std::string& n) {
  return OneOf(n, {"div", "section", "article", "header", "footer", "nav", "main", "aside",
                   "figure", "figcaption", "form", "fieldset", "legend", "address", "center",
                   "details", "summary", "caption", "noscript", "hgroup"});
}

// Collapses white space of a short text (title, headings) to single blanks.
std::string CollapseSpace(std::string_view s) {
  std::string r;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\xFF') {
      // The blank is written when the next letter comes, so none appears at either end: "  a  b "
      // gives "a b".
      space = !r.empty();
    } else {
      if (space) r += ' ';
      space = false;
      r += c;
    }
  }
  return r;
}

// Turns one page into lines. An object serves for a single Run, since its state is not reset and
// the finished lines are moved out.
class Converter {
 public:
  Converter(size_t width, bool utf8) : utf8_(utf8), out_(width), width_(width) {}

  std::vector<std::string> Run(std::u32string_view page) {
    size_t n = page.size();
    size_t i = 0;
    while (i < n) {
      if (page[i] != '<') {
        size_t e = page.find(U'<', i);
        if (e == std::u32string_view::npos) e = n;
        AddText(page.substr(i, e - i));
        i = e;
        continue;
      }
      if (page.substr(i, 4) == U"<!--") {
        size_t e = page.find(U"-->", i + 4);
        // An unclosed comment swallows the rest of the page.
        i = e == std::u32string_view::npos ? n : e + 3;
        continue;
      }
      if (i + 1 < n && (page[i + 1] == '!' || page[i + 1] == '?')) {
        size_t e = page.find(U'>', i);
        i = e == std::u32string_view::npos ? n : e + 1;
        continue;
      }
      // A "<" without a letter or "/" and a letter behind it is text, so "a < b" keeps its sign.
      bool tag_start = i + 1 < n && (IsTagNameStart(page[i + 1]) ||
                                     (page[i + 1] == '/' && i + 2 < n && IsTagNameStart(page[i + 2])));
      if (!tag_start) {
        AddText(page.substr(i, 1));
        ++i;
        continue;
      }
      Tag t = ParseTag(page, i);
      if (t.end) {
        EndTag(t);
        continue;
      }
      // Elements whose content is not markup.
      if (OneOf(t.name, {"script", "style", "title", "textarea", "xmp"})) {
        // The end is searched for directly, so a "<" in a script or title is not taken for a tag.
        size_t e = FindEndTag(page, i, t.name);
        std::u32string_view body = page.substr(i, (e == std::u32string_view::npos ? n : e) - i);
        if (t.name == "title" && title_.empty()) {
          title_ = CollapseSpace(Enc(DecodeEntities(body)));
        } else if (t.name == "textarea") {
          AddText(body);
        } else if (t.name == "xmp") {
          out_.Block(1);
          // The body goes out without decoding entities: "&amp;" in an xmp element stays as
          // written, while textarea goes through AddText and is decoded.
          out_.PreText(Enc(body));
          out_.Block(1);
        }
        if (e == std::u32string_view::npos) break;
        size_t gt = page.find(U'>', e);
        i = gt == std::u32string_view::npos ? n : gt + 1;
        continue;
      }
      StartTag(t);
    }
    // A link still open at the end of the page gets its number before the reference list is
    // written.
    CloseLink();
    return Finish();
  }

 private:
  // The text as the caller wants it: code page 437 for htmstrip's file, UTF-8 for
  // the mail reader's decoded view.
  std::string Enc(std::u32string_view text) const {
    if (!utf8_) return ToCp437(text);
    std::string out;
    // In UTF-8 output the no-break space becomes a plain blank at once, as the 255 convention
    // belongs to code page 437.
    for (char32_t c : text) kv::AppendUtf8(out, c == 0xA0 ? U' ' : c);
    return out;
  }
  bool utf8_ = false;
  void AddText(std::u32string_view raw) {
    if (skip_depth_ > 0) return;
    std::string text = Enc(DecodeEntities(raw));
    if (pre_depth_ > 0) {
      if (pre_start_) {
        // A line end right after <pre> is not content.
        size_t k = 0;
        if (k < text.size() && text[k] == '\r') ++k;
        if (k < text.size() && text[k] == '\n') text.erase(0, k + 1);
        if (!text.empty()) pre_start_ = false;
      }
      out_.PreText(text);
    } else {
      out_.Text(text);
    }
    // A copy of the heading's text without link markers or bullets, used by EndHeading for the
    // comparison with the title.
    if (heading_ > 0) heading_text_ += text;
  }

  void StartTag(const Tag& t) {
    const std::string& n = t.name;
    if (skip_depth_ > 0) {
      // Nested elements of the same name are counted, so the inner end tag does not end the
      // skipping early.
      if (n == skip_name_) ++skip_depth_;
      return;
    }
    if (OneOf(n, {"svg", "math", "template"})) {
      skip_name_ = n;
      skip_depth_ = 1;
      return;
    }
    if (n == "br") {
      out_.LineBreak();
    } else if (n == "p") {
      out_.Block(1);
    } else if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
      // Ends a heading whose end tag was missing, so its underline is drawn before the next one
      // starts.
      EndHeading();
      out_.Block(1);
      heading_ = n[1] - '0';
      // Taken before the owed empty line is added, so that line falls into Underline's range; it
      // does no harm, since empty lines have no length there.
      heading_first_ = out_.LineCount();
      heading_text_.clear();
    } else if (OneOf(n, {"ul", "ol", "menu", "dir"})) {
      // A blank line sets off an outermost list; nested lists follow their item directly.
      out_.Block(lists_.empty() ? 1 : 0);
      List l;
      l.ordered = n == "ol";
      if (const auto* s = t.Attr("start")) l.counter = std::max(0, Number(*s, 1));
      lists_.push_back(l);
      Indent(2);
    } else if (n == "li") {
      out_.Block(0);
      // An item outside a list opens a bullet list of its own, which later items share.
      if (lists_.empty()) {
        lists_.push_back(List{});
        Indent(2);
      }
      List& l = lists_.back();
      // Items often lack their end tag, so the previous one's indent is taken back before the new
      // one is added.
      CloseItem(l);
      if (const auto* v = t.Attr("value")) l.counter = Number(*v, l.counter);
      // A value attribute was stored in the counter first, so later items count on from it. For
      // item 10 of an outermost list the bullet "10. " is 4 wide: the indent goes from 2 to 6 and
      // wrapped lines start at column 6. Bullets alternate by depth, "* " at the first level and
      // "- " at the second.
      std::string bullet =
          l.ordered ? std::to_string(l.counter++) + ". " : (lists_.size() % 2 ? "* " : "- ");
      l.item_width = int(bullet.size());
      Indent(l.item_width);
      out_.SetBullet(bullet);
    } else if (n == "dl") {
      out_.Block(dl_.empty() ? 1 : 0);
      dl_.push_back(false);
    } else if (n == "dt") {
      out_.Block(0);
      CloseDd();
    } else if (n == "dd") {
      out_.Block(0);
      // The flag for the innermost list says whether its indent is already in force, so several dd
      // elements in a row are not indented further and further.
      if (!dl_.empty() && !dl_.back()) {
        dl_.back() = true;
        Indent(4);
      }
    } else if (n == "blockquote") {
      out_.Block(1);
      // Counted so that a stray end tag cannot take away an indent that a list put there.
      ++quotes_;
      Indent(4);
    } else if (n == "pre" || n == "listing" || n == "plaintext") {
      out_.Block(1);
      ++pre_depth_;
      pre_start_ = true;
    } else if (n == "hr") {
      out_.Rule();
    } else if (n == "table") {
      out_.Block(1);
      // One entry for each open table, holding the cells seen in the current row; an inner table
      // leaves the outer row's count alone.
      cells_.push_back(0);
    } else if (n == "tr") {
      out_.Block(0);
      if (!cells_.empty()) cells_.back() = 0;
    } else if (n == "td" || n == "th") {
      // The separator goes before the second cell and later ones, so a row reads "a | b" with
      // nothing at its edges.
      if (!cells_.empty() && cells_.back()++ > 0) out_.Text(" | ");
    } else if (n == "a") {
      // Links do not nest, so one still open gets its marker here.
      CloseLink();
      if (const auto* href = t.Attr("href")) {
        std::string url = Enc(TrimSpace(*href));
        // 11 is the length of "javascript:". Such links, empty ones and jumps within the page get
        // no number, as a reference to them would lead nowhere on paper.
        std::string lower = AsciiLower(std::u32string(TrimSpace(*href)).substr(0, 11));
        if (!url.empty() && url[0] != '#' && lower != "javascript:") {
          link_open_ = true;
          link_url_ = url;
        }
      }
    } else if (n == "img") {
      if (const auto* alt = t.Attr("alt")) {
        std::string a = CollapseSpace(Enc(*alt));
        if (!a.empty()) out_.Text("[" + a + "]");
      }
    } else if (n == "q") {
      out_.Marker("\"");
    } else if (IsPlainBlock(n) || OneOf(n, {"body", "option", "frameset", "frame", "iframe"})) {
      out_.Block(0);
    }
  }

  void EndTag(const Tag& t) {
    const std::string& n = t.name;
    if (skip_depth_ > 0) {
      if (n == skip_name_) --skip_depth_;
      return;
    }
    if (n == "p") {
      out_.Block(1);
    } else if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
      EndHeading();
    } else if (OneOf(n, {"ul", "ol", "menu", "dir"})) {
      if (!lists_.empty()) {
        // The item's indent goes first, then the list's own 2, the reverse of how they were added:
        // 5, 2, 0 for an outermost list at "1. ".
        CloseItem(lists_.back());
        Indent(-2);
        lists_.pop_back();
      }
      out_.Block(lists_.empty() ? 1 : 0);
    } else if (n == "li") {
      out_.Block(0);
      if (!lists_.empty()) CloseItem(lists_.back());
    } else if (n == "dd") {
      out_.Block(0);
      CloseDd();
    } else if (n == "dl") {
      CloseDd();
      if (!dl_.empty()) dl_.pop_back();
      out_.Block(dl_.empty() ? 1 : 0);
    } else if (n == "blockquote") {
      if (quotes_ > 0) {
        --quotes_;
        Indent(-4);
      }
      out_.Block(1);
    } else if (n == "pre" || n == "listing") {
      if (pre_depth_ > 0) --pre_depth_;
      out_.Block(1);
    } else if (n == "table") {
      if (!cells_.empty()) cells_.pop_back();
      out_.Block(1);
    } else if (n == "tr") {
      out_.Block(0);
    } else if (n == "a") {
      CloseLink();
    } else if (n == "q") {
      out_.Marker("\"");
    } else if (IsPlainBlock(n)) {
      out_.Block(0);
    }
  }

  struct List {
    bool ordered = false;
    int counter = 1;
    int item_width = 0;  // indent added by the open item, 0 when none is open
  };

  static int Number(const std::u32string& s, int fallback) {
    std::string a = AsciiLower(TrimSpace(s));
    if (a.empty() || !(std::isdigit((unsigned char)a[0]) || a[0] == '-')) return fallback;
    // Stops at the first non-digit, so "12px" gives 12. The clamp fits the value into an int and
    // leaves room for counting on.
    long v = std::strtol(a.c_str(), nullptr, 10);
    return int(std::clamp(v, -100000L, 100000L));
  }

  void Indent(int delta) { out_.SetIndent(out_.Indent() + delta); }

  void CloseItem(List& l) {
    // The width is stored with the item because bullets differ: "9. " takes 3 columns, "10. "
    // takes 4.
    if (l.item_width) Indent(-l.item_width);
    l.item_width = 0;
  }

  void CloseDd() {
    if (!dl_.empty() && dl_.back()) {
      dl_.back() = false;
      Indent(-4);
    }
  }

  void EndHeading() {
    if (heading_ == 0) return;
    // Closes the heading's last line, which Underline needs. Levels 1 and 2 get a rule, deeper
    // ones just the empty line after them.
    out_.Block(0);
    if (heading_ <= 2) out_.Underline(heading_first_, heading_ == 1 ? '=' : '-');
    if (first_heading_.empty()) first_heading_ = CollapseSpace(heading_text_);
    heading_ = 0;
    out_.Block(1);
  }

  void CloseLink() {
    if (!link_open_) return;
    link_open_ = false;
    // A URL met before keeps its first number, so repeated links share one entry in the list.
    auto it = std::find(refs_.begin(), refs_.end(), link_url_);
    size_t number = size_t(it - refs_.begin()) + 1;
    if (it == refs_.end()) refs_.push_back(link_url_);
    out_.Marker("[" + std::to_string(number) + "]");
  }

  std::vector<std::string> Finish() {
    EndHeading();
    if (!refs_.empty()) {
      out_.Block(1);
      // Lists or quotes left open by the page may still hold an indent, which the reference list
      // must not inherit.
      out_.SetIndent(0);
      out_.Text("References");
      out_.Block(1);
      size_t digits = std::to_string(refs_.size()).size();
      for (size_t k = 0; k < refs_.size(); ++k) {
        std::string num = std::to_string(k + 1);
        // Numbers are right-aligned: with 12 references, 1 gets three blanks before it and 12 gets
        // two. Literal keeps the URL free of word wrapping and cuts it at the width alone.
        out_.Literal(std::string(2 + digits - num.size(), ' ') + num + ". " + refs_[k]);
      }
    }
    std::vector<std::string> lines = out_.Finish();
    // The title heads the text unless the page's first heading says the same.
    if (!title_.empty() && title_ != first_heading_) {
      // The first heading is known only after the whole page was read, so the title gets a layout
      // of its own and is put in front afterwards.
      Layout head(width_);
      head.Text(title_);
      head.Block(0);
      head.Underline(0, '=');
      std::vector<std::string> top = head.Finish();
      top.emplace_back();
      lines.insert(lines.begin(), top.begin(), top.end());
    }
    return lines;
  }

  Layout out_;
  size_t width_;
  std::string title_;
  std::string first_heading_;
  std::string heading_text_;
  int heading_ = 0;
  size_t heading_first_ = 0;
  std::vector<List> lists_;
  std::vector<bool> dl_;
  std::vector<int> cells_;
  int quotes_ = 0;
  int pre_depth_ = 0;
  bool pre_start_ = false;
  int skip_depth_ = 0;
  std::string skip_name_;
  bool link_open_ = false;
  std::string link_url_;
  std::vector<std::string> refs_;
};

// The value of a charset=... inside a content type.
std::string CharsetParameter(std::string_view content) {
  // The search is case-sensitive, so content must be in lower case. From "text/html;
  // charset=utf-8" it returns "utf-8", quotes left out.
  size_t p = content.find("charset");
  if (p == std::string_view::npos) return "";
  p += 7;
  while (p < content.size() && content[p] == ' ') ++p;
  if (p >= content.size() || content[p] != '=') return "";
  ++p;
  while (p < content.size() && (content[p] == ' ' || content[p] == '"' || content[p] == '\'')) ++p;
  size_t e = p;
  while (e < content.size() && content[e] != ';' && content[e] != ' ' && content[e] != '"' &&
         content[e] != '\'')
    ++e;
  return std::string(content.substr(p, e - p));
}

}  // namespace

std::u32string DecodeEntities(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c != '&' || i + 1 >= n) {
      out += c;
      continue;
    }
    if (text[i + 1] == '#') {
      size_t k = i + 2;
      bool hex = k < n && (text[k] == 'x' || text[k] == 'X');
      if (hex) ++k;
      unsigned long v = 0;
      size_t digits = 0;
      while (k < n) {
        char32_t d = text[k];
        int dv = (d >= '0' && d <= '9')             ? int(d - '0')
                 : (hex && d >= 'a' && d <= 'f')    ? int(d - 'a' + 10)
                 : (hex && d >= 'A' && d <= 'F')    ? int(d - 'A' + 10)
                                                    : -1;
        if (dv < 0) break;
        // Stops growing once past the last Unicode value, so a long run of digits cannot overflow.
        // The digits are still consumed, and NumericValue turns the result into U+FFFD.
        if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + unsigned(dv);
        ++digits;
        ++k;
      }
      if (digits == 0) {
        out += c;
        continue;
      }
      if (k < n && text[k] == ';') ++k;
      out += NumericValue(v);
      // One short of the next character, since the loop adds 1.
      i = k - 1;
      continue;
    }
    size_t k = i + 1;
    std::string name;
    while (k < n && IsAsciiAlnum(text[k]) && name.size() < 32) name += char(text[k++]);
    const auto& table = EntityTable();
    bool semicolon = k < n && text[k] == ';';
    auto it = table.find(name);
    if (it == table.end() && semicolon) {
      // "&AMP;" and friends in capitals.
      std::string lower;
      for (char ch : name) lower += char(Lower(char32_t(ch)));
      if (LegacyName(lower)) it = table.find(lower);
    }
    if (it != table.end() && semicolon) {
      out += it->second;
      i = k;
      continue;
    }
    // The equals sign matters in addresses: "?a=1&copy=2" keeps its parameter, while "&copy 1999"
    // becomes the sign.
    if (it != table.end() && LegacyName(name) && !(k < n && (IsAsciiAlnum(text[k]) || text[k] == '='))) {
      out += it->second;
      i = k - 1;
      continue;
    }
    // Nothing matched: the "&" stays, and the characters after it are read again as ordinary text.
    out += c;
  }
  return out;
}

// Clues are tried in order of trust: a byte order mark, the XML declaration, a meta tag, and last
// whether the bytes are valid UTF-8. The label and cs are set together, and bom is the number of
// bytes the mark takes.
PageCharset DetectCharset(std::string_view page) {
  PageCharset r;
  if (page.substr(0, 3) == "\xEF\xBB\xBF") {
    r.cs = Charset::Utf8;
    r.label = "utf-8";
    r.bom = 3;
    return r;
  }
  if (page.substr(0, 2) == "\xFF\xFE" || page.substr(0, 2) == "\xFE\xFF") {
    r.cs = page[0] == '\xFF' ? Charset::Utf16Le : Charset::Utf16Be;
    r.label = page[0] == '\xFF' ? "utf-16le" : "utf-16be";
    r.bom = 2;
    return r;
  }
  // Just the first 16384 bytes are searched for a declaration. They are lowered so that tags,
  // "encoding" and labels match in any case.
  std::string head(page.substr(0, 16384));
  for (char& c : head) c = char(std::tolower((unsigned char)c));
  std::string declared;
  if (head.compare(0, 5, "<?xml") == 0) {
    size_t e = head.find("?>");
    std::string decl = head.substr(0, e);
    size_t p = decl.find("encoding");
    if (p != std::string::npos) {
      size_t q = decl.find_first_of("\"'", p);
      if (q != std::string::npos) {
        size_t qe = decl.find(decl[q], q + 1);
        if (qe != std::string::npos) declared = decl.substr(q + 1, qe - q - 1);
      }
    }
  }
  for (size_t p = head.find("<meta"); declared.empty() && p != std::string::npos;
       p = head.find("<meta", p + 5)) {
    std::u32string tag32;
    size_t e = head.find('>', p);
    std::string_view tag(head.data() + p, (e == std::string::npos ? head.size() : e + 1) - p);
    // Bytes are widened one to one, since the charset is still unknown; tag and attribute names
    // are ASCII anyway.
    for (char c : tag) tag32 += char32_t((unsigned char)c);
    size_t i = 0;
    Tag t = ParseTag(tag32, i);
    if (const auto* cs = t.Attr("charset")) {
      declared = AsciiLower(TrimSpace(*cs));
    } else if (const auto* he = t.Attr("http-equiv")) {
      if (AsciiLower(TrimSpace(*he)) == "content-type")
        if (const auto* content = t.Attr("content")) declared = CharsetParameter(AsciiLower(*content));
    }
  }
  bool ours = !declared.empty() && CharsetFromLabel(declared, r.cs);
  if (ours) {
    // A page that says UTF-16 but is read as bytes here was saved as 8-bit text.
    if (r.cs != Charset::Utf16Le && r.cs != Charset::Utf16Be) {
      r.label = declared;
      return r;
    }
  }
  // Read as 16- or 32-bit units, a page found to be 8-bit text would turn to rubbish, so iconv is
  // not asked for these labels.
  bool wide = declared.rfind("utf-16", 0) == 0 || declared.rfind("utf-32", 0) == 0 ||
              declared.rfind("ucs", 0) == 0 || declared.rfind("utf16", 0) == 0 ||
              declared.rfind("utf32", 0) == 0;
  if (!ours && !wide && !declared.empty() && IconvKnows(declared)) {
    r.cs = Charset::Iconv;
    r.label = declared;
    return r;
  }
  // Plain ASCII passes as UTF-8. Other 8-bit text seldom forms valid sequences, which makes this a
  // good guess.
  bool valid = IsValidUtf8(page);
  r.cs = valid ? Charset::Utf8 : Charset::Windows1252;
  // A label nobody here can decode is still handed to lynx or w3m.
  bool sane = !declared.empty() && declared.size() < 40 &&
              std::all_of(declared.begin(), declared.end(), [](char c) {
                return std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.' || c == ':';
              });
  r.label = sane ? declared : (valid ? "utf-8" : "windows-1252");
  return r;
}

std::vector<std::string> HtmlToText(std::u32string_view page, size_t width) {
  return Converter(width, false).Run(page);
}

std::vector<std::string> HtmlToUtf8Text(std::u32string_view page, size_t width) {
  return Converter(width, true).Run(page);
}

std::string FinishText(const std::vector<std::string>& lines, size_t width) {
  std::vector<std::string> fitted;
  for (const std::string& raw : lines) {
    std::string line;
    for (char c : raw) {
      if (c == '\t') {
        // Adds at least one blank and goes on to the next multiple of 8.
        do line += ' ';
        while (line.size() % 8);
      } else if ((unsigned char)c >= 0x20 && c != 0x7F) {
        line += c == '\xFF' ? ' ' : c;
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    size_t lead = line.find_first_not_of(' ');
    // Continuation lines repeat the line's own indent, up to half the width, so a wrapped list
    // entry stays in its column.
    std::string cont_indent(lead == std::string::npos ? 0 : std::min(lead, width / 2), ' ');
    bool first = true;
    while (line.size() > width) {
      size_t from = first ? 0 : cont_indent.size();
      // The search includes index width itself: a blank there leaves a head of exactly width
      // characters.
      size_t cut = line.rfind(' ', width);
      size_t rest;
      // A blank within the indent is no place to break, as it would give an empty line and no
      // progress; the word is cut at the width instead.
      if (cut == std::string::npos || cut <= from || cut <= line.find_first_not_of(' ')) {
        cut = width;
        rest = width;
      } else {
        rest = cut + 1;
      }
      std::string head = line.substr(0, cut);
      while (!head.empty() && head.back() == ' ') head.pop_back();
      fitted.push_back(head);
      size_t b = line.find_first_not_of(' ', rest);
      line = b == std::string::npos ? "" : cont_indent + line.substr(b);
      first = false;
    }
    fitted.push_back(line);
  }
  // Empty lines at both ends are dropped, so a page without text gives an empty string.
  size_t b = 0, e = fitted.size();
  while (b < e && fitted[b].empty()) ++b;
  while (e > b && fitted[e - 1].empty()) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) {
    out += fitted[i];
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> Utf8Lines(std::string_view utf8) {
  std::vector<std::string> lines;
  std::u32string text = Decode(utf8, Charset::Utf8);
  size_t start = 0;
  for (;;) {
    size_t e = text.find(U'\n', start);
    std::u32string_view line(text.data() + start, (e == std::u32string::npos ? text.size() : e) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (e == std::u32string::npos) {
      // Text after the last line feed makes a line only when there is some, so a file ending in a
      // line feed gets no extra empty line.
      if (!line.empty()) lines.push_back(ToCp437(line));
      break;
    }
    lines.push_back(ToCp437(line));
    start = e + 1;
  }
  return lines;
}

}  // namespace htmstrip
