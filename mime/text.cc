// Charsets through iconv, the transfer encodings and encoded words in header fields.
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <map>

#include "mime/internal.h"
#include "mime/mime.h"
#include "platform/cp437.h"
#include "platform/unicode.h"

namespace kv::mime {

// Only A-Z change, whatever the locale. Bytes from 0x80 up pass through, so UTF-8 text survives.
std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return r;
}

// The result is a view into s and is valid only as long as the bytes behind s are.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The choice is made for the whole string: one byte sequence that is not UTF-8 turns every high
// byte into a code page 437 character. The lone byte 0x82, for example, comes out as é.
std::string UnlabelledToUtf8(std::string_view bytes) {
  if (!HasHighByte(bytes) || IsValidUtf8(bytes)) return std::string(bytes);
  return Cp437ToUtf8(bytes);
}

namespace {

// ---- charsets ----

// The name iconv knows a label by, or "" for a label that must not reach it (a
// label is outside input: only the characters charset names are made of).
std::string IconvName(std::string_view label) {
  std::string l = AsciiLower(TrimBlanks(label));
  if (l.size() >= 2 && l.front() == '"' && l.back() == '"') l = l.substr(1, l.size() - 2);
  if (l.empty() || l.size() > 40) return {};
  // '/' is not in the set, so a label cannot carry an iconv suffix such as "//TRANSLIT".
  for (char c : l) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
              c == ':' || c == '+' || c == '(' || c == ')';
    if (!ok) return {};
  }
  // Keys are lower case because l already is; an upper-case key would never match.
  static const std::map<std::string_view, std::string_view> aliases = {
      {"x-sjis", "SHIFT_JIS"},         {"sjis", "SHIFT_JIS"},        {"shift-jis", "SHIFT_JIS"},
      {"ks_c_5601-1987", "CP949"},     {"ks_c_5601", "CP949"},       {"iso-8859-8-i", "ISO-8859-8"},
      {"x-mac-roman", "MACINTOSH"},    {"windows-874", "CP874"},     {"x-euc-jp", "EUC-JP"},
      {"unicode-1-1-utf-8", "UTF-8"},  {"utf8", "UTF-8"},            {"x-gbk", "GBK"},
      {"gb2312", "GB18030"},           {"x-unicode-2-0-utf-7", "UTF-7"},
  };
  if (auto it = aliases.find(l); it != aliases.end()) return std::string(it->second);
  return l;
}

// Expects a label that is already lowered and trimmed. The empty label counts as ASCII, so callers
// must test the label itself and not the result of IconvName, which is also empty for a rejected
// label.
bool IsAscii(std::string_view l) {
  return l.empty() || l == "us-ascii" || l == "ascii" || l == "ansi_x3.4-1968" || l == "us_ascii" ||
         l == "iso646-us";
}

// Both spellings occur: IconvName gives "UTF-8" through its aliases and "utf-8" for the plain
// label.
bool IsUtf8(std::string_view l) { return l == "utf-8" || l == "UTF-8"; }

// Converters stay open: a folder search converts thousands of parts in a few charsets.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [name, cd] : open_) {
      if (cd != iconv_t(-1)) iconv_close(cd);
    }
  }
  // The key starts with the direction, so "<name" (to UTF-8) and ">name" (from UTF-8) are separate
  // converters. A failed open is stored as well, so a charset iconv lacks is not looked up again
  // for every part.
  iconv_t Get(const std::string& name, bool from_utf8 = false) {
    const std::string key = (from_utf8 ? ">" : "<") + name;
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    // Labels come from messages, so the cache is bounded. Clearing closes every descriptor handed
    // out earlier: use the result of Get before calling Get again, and do not store it.
    if (open_.size() > 64) {
      for (auto& [n, cd] : open_) {
        if (cd != iconv_t(-1)) iconv_close(cd);
      }
      open_.clear();
    }
    iconv_t cd = from_utf8 ? iconv_open(name.c_str(), "UTF-8") : iconv_open("UTF-8", name.c_str());
    open_.emplace(key, cd);
    return cd;
  }

 private:
  std::map<std::string, iconv_t> open_;
};

// One cache per thread, because a descriptor carries conversion state and two threads must not use
// it at once.
IconvCache& Cache() {
  thread_local IconvCache cache;
  return cache;
}

iconv_t Converter(const std::string& name) { return Cache().Get(name); }

std::string Utf8Repaired(std::string_view bytes, bool& ok) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  ok = false;
  std::string out;
  out.reserve(bytes.size());
  // NextCodePoint moves i forward itself, which is why the loop has no increment.
  for (size_t i = 0; i < bytes.size();) AppendUtf8(out, NextCodePoint(bytes, i));
  return out;
}

std::string Iconv(iconv_t cd, std::string_view bytes, bool& ok) {
  // The descriptor is shared through the cache and may hold shift state from an earlier text, so
  // it is put back to its initial state first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  // A first guess, not a limit. The added 16 keeps the size above zero, so doubling always makes
  // room.
  out.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  size_t used = 0;
  const std::string replacement = "\xEF\xBF\xBD";
  while (in_left > 0) {
    char* dst = out.data() + used;
    size_t dst_left = out.size() - used;
    size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    // Taken before the result is looked at, since iconv has usually written some output even when
    // it reports an error.
    used = out.size() - dst_left;
    if (r != size_t(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so dst is worked out again from used at the top of the loop.
      // The input position has already advanced, and conversion resumes where it stopped.
      out.resize(out.size() * 2);
      continue;
    }
    ok = false;
    if (out.size() - used < replacement.size()) out.resize(out.size() * 2);
    out.replace(used, replacement.size(), replacement);
    used += replacement.size();
    if (errno == EINVAL) break;  // cut off inside a character
    // One bad byte is skipped and the state reset, so the text after it still converts.
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Shift states (ISO-2022-JP) end with their reset sequence.
  char* dst = out.data() + used;
  size_t dst_left = out.size() - used;
  if (dst_left >= 8) {
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    used = out.size() - dst_left;
  }
  out.resize(used);
  return out;
}

// ---- transfer encodings ----

constexpr int8_t kNotBase64 = -1, kPad = -2, kBlank = -3;

// Entries of 0 or more are six-bit values ('A' is 0, '/' is 63); the negative ones sort the other
// bytes into padding, blanks and foreign characters. Index it with uint8_t, since a plain char may
// be negative.
struct Base64Table {
  int8_t v[256];
  constexpr Base64Table() : v() {
    for (int i = 0; i < 256; ++i) v[i] = kNotBase64;
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) v[uint8_t(a[i])] = int8_t(i);
    v[uint8_t('=')] = kPad;
    v[uint8_t(' ')] = v[uint8_t('\t')] = v[uint8_t('\r')] = v[uint8_t('\n')] = kBlank;
  }
};
constexpr Base64Table kBase64;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ---- encoded words ----

struct EncodedWord {
  size_t end = 0;  // just past "?="
  std::string charset;
  std::string bytes;
  bool cut = false;  // the text ended inside it
};

// Reads "=?charset?X?text?=" at raw[at]; false when that is not an encoded word.
bool ReadEncodedWord(std::string_view raw, size_t at, EncodedWord& w) {
  // The caller has already found "=?" at position at. On success w.end is where reading goes on;
  // on false the caller treats the "=?" as plain text.
  size_t q1 = raw.find('?', at + 2);
  if (q1 == std::string_view::npos) {
    // Cut inside the charset: nothing of it can be shown.
    std::string_view cs = raw.substr(at + 2);
    bool name = !cs.empty() && cs.size() < 40 &&
                std::all_of(cs.begin(), cs.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '-' || c == '_'; });
    if (!name) return false;
    // The charset stays empty here and in the next two cut cases. DecodeHeaderText takes an empty
    // charset together with cut as nothing to show.
    w.cut = true;
    w.end = raw.size();
    return true;
  }
  std::string_view cs = raw.substr(at + 2, q1 - at - 2);
  if (cs.empty() || cs.size() > 60 || cs.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  if (q1 + 1 >= raw.size()) {
    w.cut = true;
    w.end = raw.size();
    return true;
  }
  // Setting bit 0x20 folds B and Q to lower case.
  const char enc = char(raw[q1 + 1] | 0x20);
  if (enc != 'b' && enc != 'q') return false;
  if (q1 + 2 >= raw.size()) {
    w.cut = true;
    w.end = raw.size();
    return true;
  }
  if (raw[q1 + 2] != '?') return false;
  const size_t text_at = q1 + 3;
  // The search starts after the third '?', so Q text that begins with an escape does not end the
  // word early. In "=?utf-8?Q?=41?=" text_at is 10, close is 13 and end is 15.
  size_t close = raw.find("?=", text_at);
  std::string_view text;
  if (close == std::string_view::npos) {
    w.cut = true;
    text = raw.substr(text_at);
    // A cut "?" of the closing "?=" is not text.
    if (!text.empty() && text.back() == '?') text.remove_suffix(1);
    w.end = raw.size();
  } else {
    text = raw.substr(text_at, close - text_at);
    w.end = close + 2;
  }
  w.charset = std::string(cs.substr(0, cs.find('*')));  // RFC 2231 language suffix
  if (enc == 'b') {
    bool clean = true;
    // With 10 characters left of a cut word, 8 are decoded into 6 bytes and the last 2 are
    // dropped.
    if (w.cut) text = text.substr(0, text.size() / 4 * 4);  // whole groups only
    w.bytes = DecodeBase64(text, &clean);
  } else {
    std::string& out = w.bytes;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '_') {
        out += ' ';
      } else if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                 HexValue(text[i + 2]) >= 0) {
        // "=E9" gives the byte 0xE9. An '=' without two hex digits after it is kept as a literal
        // character, unless the word was cut right there.
        out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
      } else if (c == '=' && w.cut && i + 2 >= text.size()) {
        break;  // an escape cut short
      } else {
        out += c;
      }
    }
  }
  return true;
}

// True for an empty string too, so encoded words with nothing between them are joined as well.
bool AllBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

// Judges by the spelling of the label alone and does not ask iconv whether the charset exists.
bool SingleByteCharset(std::string_view charset) {
  const std::string l = AsciiLower(TrimBlanks(charset));
  for (std::string_view p : {"iso-8859-", "iso8859-", "windows-125", "cp125", "koi8-", "latin"}) {
    if (l.starts_with(p)) return true;
  }
  return false;
}

// All or nothing: when iconv stops at a character it cannot convert, the result is false. Use out
// only when true is returned.
bool FromUtf8(std::string_view utf8, std::string_view charset, std::string& out) {
  const std::string name = IconvName(charset);
  if (name.empty()) return false;
  iconv_t cd = Cache().Get(name, true);
  if (cd == iconv_t(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // There is no growing loop here, so the buffer must hold the whole result at once: four bytes
  // for each input byte plus 16.
  out.assign(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(cd, &in, &in_left, &dst, &dst_left) == size_t(-1)) return false;
  out.resize(out.size() - dst_left);
  return true;
}

// A successful check leaves the converter open in the cache, so a ToUtf8 call that follows finds
// it there.
bool KnownCharset(std::string_view charset) {
  std::string name = IconvName(charset);
  if (IsAscii(AsciiLower(TrimBlanks(charset))) || IsUtf8(name)) return true;
  return !name.empty() && Converter(name) != iconv_t(-1);
}

std::string ToUtf8(std::string_view bytes, std::string_view charset, bool* ok) {
  bool good = true;
  std::string out;
  const std::string lower = AsciiLower(TrimBlanks(charset));
  const std::string name = IconvName(charset);
  // The lowered label is tested, not name: name is empty both for no label and for a refused one,
  // and only the first may be read as unlabelled text. good stays true here even when code page
  // 437 was used.
  if (IsAscii(lower)) {
    out = UnlabelledToUtf8(bytes);
  } else if (IsUtf8(name)) {
    out = Utf8Repaired(bytes, good);
  } else if (iconv_t cd = name.empty() ? iconv_t(-1) : Converter(name); cd != iconv_t(-1)) {
    out = Iconv(cd, bytes, good);
  } else {
    // A charset nobody here knows: ASCII shows, every other byte does not.
    good = false;
    for (char c : bytes) {
      if (uint8_t(c) < 0x80) {
        out += c;
      } else {
        AppendUtf8(out, kReplacementChar);
      }
    }
  }
  if (ok) *ok = good;
  return out;
}

// acc collects six bits per character and n counts the characters of the open group, so 4
// characters yield 3 bytes. Blanks are skipped silently; foreign characters are skipped too but
// make clean false.
std::string DecodeBase64(std::string_view in, bool* clean) {
  std::string out;
  out.reserve(in.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int n = 0, pads = 0;
  bool good = true;
  for (char ch : in) {
    const int8_t v = kBase64.v[uint8_t(ch)];
    if (v >= 0) {
      if (pads > 0) break;  // data after the padding: that is where it ends
      acc = (acc << 6) | uint32_t(v);
      if (++n == 4) {
        out += char(acc >> 16);
        out += char(acc >> 8);
        out += char(acc);
        acc = 0;
        n = 0;
      }
    } else if (v == kPad) {
      // Padding counts only once the group has two characters, so a stray '=' after a complete
      // group is ignored and decoding goes on. In "QQ==" n is 2, and the second '=' brings the sum
      // to 4 and ends the loop.
      if (n >= 2 && n + ++pads >= 4) break;
    } else if (v == kNotBase64) {
      good = false;
    }
  }
  // A short last group. "QQ" leaves acc at 1040, and 1040 >> 4 is 65, 'A'. Three characters hold
  // 18 bits, of which the upper 16 make two bytes.
  if (n == 2) {
    out += char(acc >> 4);
  } else if (n == 3) {
    out += char(acc >> 10);
    out += char(acc >> 2);
  } else if (n == 1) {
    good = false;  // six bits make no byte
  }
  if (clean) *clean = good;
  return out;
}

// As Python's binascii.a2b_qp reads it, so a saved part equals what Python saves.
std::string DecodeQuotedPrintable(std::string_view in) {
  // Written through a pointer into room for the whole input: the output is never longer.
  std::string out(in.size(), '\0');
  char* o = out.data();
  const char* p = in.data();
  const char* const e = p + in.size();
  while (p < e) {
    const char c = *p++;
    if (c != '=') {
      *o++ = c;
      continue;
    }
    // A lone '=' at the very end is dropped.
    if (p >= e) break;
    if (*p == '\n' || *p == '\r') {  // soft line break
      while (p < e && *p != '\n') ++p;
      // Steps over the line feed, so "=\r\n" vanishes as a whole and the two lines join.
      if (p < e) ++p;
    } else if (*p == '=') {
      *o++ = '=';
      ++p;
    } else if (p + 1 < e && HexValue(p[0]) >= 0 && HexValue(p[1]) >= 0) {
      *o++ = char(HexValue(p[0]) * 16 + HexValue(p[1]));
      p += 2;
    } else {
      *o++ = '=';
    }
  }
  // Cuts off the unused room: "a=3D" takes 4 bytes and leaves 2.
  out.resize(size_t(o - out.data()));
  return out;
}

std::string DecodeHeaderText(std::string_view raw) {
  std::string out;
  std::string run_charset, run_bytes;  // adjacent words of one charset convert together
  bool after_word = false;
  // Has to run before anything else is appended to out, or text would overtake the words collected
  // before it.
  auto flush = [&] {
    if (run_bytes.empty() && run_charset.empty()) return;
    out += ToUtf8(run_bytes, run_charset);
    run_bytes.clear();
    run_charset.clear();
  };
  size_t i = 0;
  while (i < raw.size()) {
    size_t at = raw.find("=?", i);
    // With no further "=?" the rest of the value becomes between, is appended below, and the loop
    // ends.
    if (at == std::string_view::npos) at = raw.size();
    std::string_view between = raw.substr(i, at - i);
    EncodedWord w;
    const bool word = at < raw.size() && ReadEncodedWord(raw, at, w);
    if (at < raw.size() && !word) {
      // Not a word after all: text up to and including "=?".
      flush();
      out += UnlabelledToUtf8(raw.substr(i, at + 2 - i));
      after_word = false;
      // Moving past "=?" guarantees progress, and a real encoded word later in the value is still
      // found.
      i = at + 2;
      continue;
    }
    // Blanks between two encoded words are not text.
    if (!(word && after_word && AllBlank(between))) {
      flush();
      out += UnlabelledToUtf8(between);
    }
    if (!word) break;
    i = w.end;
    // "Hi =?utf" shows "Hi ": the text before the word has already been written.
    if (w.charset.empty() && w.cut) {
      after_word = false;
      continue;  // cut in its charset: nothing to show
    }
    if (!KnownCharset(w.charset)) {
      flush();
      // The word is shown in its raw form. Clearing after_word also keeps the blanks that follow
      // it.
      out += UnlabelledToUtf8(raw.substr(at, w.end - at));
      after_word = false;
      continue;
    }
    if (AsciiLower(w.charset) != AsciiLower(run_charset)) flush();
    run_charset = w.charset;
    // Bytes are joined before conversion because senders split characters between words:
    // "=?utf-8?Q?=C3?= =?utf-8?Q?=A9?=" collects C3 A9 and becomes one é.
    run_bytes += w.bytes;
    after_word = true;
    if (w.cut) {
      // Drop a character cut in two rather than show a replacement for it.
      std::string text = ToUtf8(run_bytes, run_charset);
      size_t keep = text.size();
      if (keep >= 3 && text.compare(keep - 3, 3, "\xEF\xBF\xBD") == 0) keep -= 3;
      out += text.substr(0, keep);
      // A cut word reaches the end of raw, so the loop stops after this. Emptying the run keeps
      // the last flush from writing it a second time.
      run_bytes.clear();
      run_charset.clear();
    }
  }
  // Writes the run still open when the value ends with an encoded word.
  flush();
  return out;
}

}  // namespace kv::mime
