/*
 * Converts between bytes in a page's character set and the code page 437 bytes of the screen, with
 * UTF-32 text as the step between. A label is turned into a Charset by CharsetFromLabel, or
 * checked with IconvKnows when it has no built-in decoder; Decode or DecodeWithIconv then yields
 * the code points. ToCp437 passes these one by one to AppendCp437, which tries an exact glyph
 * first and rougher replacements after it, down to a question mark. The tables are constant and no
 * state is kept between calls.
 */
#include "charsets.h"

#include "platform/cp437.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace htmstrip {

namespace {

// Windows-1252 bytes 128..159 (0 where the byte is undefined).
constexpr std::array<char16_t, 32> kCp1252C1 = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Base letters of U+00C0..U+00FF and U+0100..U+017F for letters code page 437
// lacks ('.' = no plain stand-in, handled below).
constexpr std::string_view kLatin1Base =
    "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
// The dots stand at U+0132, U+0133, U+0152 and U+0153, whose two-letter forms come from kStandIns,
// which AppendCp437 asks before it looks here.
constexpr std::string_view kLatinExtABase =
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "Ii..JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo" "Oo..RrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";

// Greek letters without a code page 437 glyph.
constexpr std::string_view kGreekUpper = "ABGDEZHQIKLMNXOPR?STYFXYW";  // U+0391..U+03A9
constexpr std::string_view kGreekLower = "abgdezhqiklmnxoprsstyfxyw";  // U+03B1..U+03C9

// The text is appended as code page 437 bytes, not UTF-8, so "\xE1" is one screen byte. An empty
// text drops the character, which is different from having no entry.
struct StandIn {
  char32_t cp;
  const char* text;
};

// Readable stand-ins, sorted by code point.
constexpr StandIn kStandIns[] = {
    {0x00A4, "$"},    {0x00A6, "|"},   {0x00A7, "S."},   {0x00A8, "\""},
    {0x00A9, "(C)"},  {0x00AD, ""},    {0x00AE, "(R)"},  {0x00AF, "-"},
    {0x00B3, "3"},    {0x00B4, "'"},   {0x00B6, "P."},   {0x00B8, ","},
    {0x00B9, "1"},    {0x00BE, "3/4"}, {0x00C6, "AE"},   {0x00D0, "D"},
    {0x00D7, "x"},    {0x00DE, "Th"},  {0x00F0, "d"},    {0x00FE, "th"},
    {0x0132, "IJ"},   {0x0133, "ij"},  {0x0152, "OE"},   {0x0153, "oe"},
    {0x02C6, "^"},    {0x02C7, "^"},   {0x02DA, "o"},    {0x02DC, "~"},
    {0x03A7, "Ch"},   {0x03A8, "Ps"},  {0x03B2, "\xE1"}, {0x03B8, "th"},
    {0x03BC, "\xE6"},
    {0x03C7, "ch"},   {0x03C8, "ps"},  {0x03D1, "th"},   {0x03D2, "Y"},
    {0x03D6, "pi"},   {0x2002, " "},   {0x2003, " "},    {0x2004, " "},
    {0x2005, " "},    {0x2006, " "},   {0x2007, " "},    {0x2008, " "},
    {0x2009, " "},    {0x200A, " "},   {0x200B, ""},     {0x200C, ""},
    {0x200D, ""},     {0x200E, ""},    {0x200F, ""},     {0x2010, "-"},
    {0x2011, "-"},    {0x2012, "-"},   {0x2013, "-"},    {0x2014, "-"},
    {0x2015, "-"},    {0x2016, "||"},  {0x2017, "_"},    {0x2018, "'"},
    {0x2019, "'"},    {0x201A, ","},   {0x201B, "'"},    {0x201C, "\""},
    {0x201D, "\""},   {0x201E, "\""},  {0x201F, "\""},   {0x2020, "+"},
    {0x2021, "++"},   {0x2022, "\xF9"}, {0x2023, ">"},   {0x2024, "."},   {0x2025, ".."},
    {0x2026, "..."},  {0x2028, " "},   {0x2029, " "},    {0x202F, " "},
    {0x2030, "o/oo"}, {0x2032, "'"},   {0x2033, "\""},   {0x2039, "<"},
    {0x203A, ">"},    {0x203E, "-"},   {0x2043, "-"},    {0x2044, "/"},    {0x2060, ""},
    {0x20AC, "EUR"},  {0x2111, "I"},   {0x2116, "No."},  {0x2118, "P"},
    {0x211C, "R"},    {0x2122, "(TM)"}, {0x2126, "\xEA"}, {0x2135, "N"},
    {0x2190, "<-"},   {0x2191, "^"},   {0x2192, "->"},   {0x2193, "v"},
    {0x2194, "<->"},  {0x21B5, "<-'"}, {0x21D0, "<="},   {0x21D1, "^"},
    {0x21D2, "=>"},   {0x21D3, "v"},   {0x21D4, "<=>"},  {0x2200, "A"},
    {0x2202, "d"},    {0x2203, "E"},   {0x2205, "0"},    {0x2207, "V"},
    {0x2208, "\xEE"}, {0x2209, "!\xEE"}, {0x220B, "3"},  {0x220F, "\xE3"},
    {0x2211, "\xE4"}, {0x2212, "-"},   {0x2215, "/"},    {0x2217, "*"},
    {0x221D, "~"},    {0x2220, "<"},   {0x2223, "|"},    {0x2227, "^"},
    {0x2228, "v"},    {0x222A, "U"},   {0x222B, "\xF4\xF5"}, {0x2234, ":."},
    {0x223C, "~"},    {0x2245, "~="},  {0x2260, "!="},   {0x2282, "(="},
    {0x2283, "=)"},   {0x2284, "!(="}, {0x2286, "(="},   {0x2287, "=)"},
    {0x2295, "(+)"},  {0x2297, "(x)"}, {0x22A5, "_|_"},  {0x22C5, "\xFA"},
    {0x2308, "|"},    {0x2309, "|"},   {0x230A, "|"},    {0x230B, "|"},
    {0x2329, "<"},    {0x232A, ">"},   {0x25A1, "\xFE"}, {0x25AA, "\xFE"},
    {0x25AB, "\xFE"}, {0x25B2, "^"},    {0x25B6, ">"},
    {0x25BA, ">"},    {0x25BC, "v"},   {0x25C0, "<"},    {0x25C4, "<"},
    {0x25CA, "<>"},   {0x25CB, "o"},   {0x25CF, "o"},    {0x25E6, "o"},    {0x2605, "*"},
    {0x2606, "*"},    {0x2660, "^"},   {0x2663, "+"},    {0x2665, "<3"},
    {0x2666, "<>"},   {0x2713, "v"},   {0x2714, "v"},    {0x2715, "x"},
    {0x2716, "x"},    {0x2717, "x"},   {0x2718, "x"},    {0x27E8, "<"},
    {0x27E9, ">"},    {0xFEFF, ""},
};

// FindStandIn does a binary search, so an entry added out of order would make others impossible to
// find; this stops the build instead.
static_assert(std::is_sorted(std::begin(kStandIns), std::end(kStandIns),
                             [](const StandIn& a, const StandIn& b) { return a.cp < b.cp; }));
// AppendCp437 indexes these strings by code point minus the start of the range, so one letter too
// few or too many would shift all that follow.
static_assert(kLatin1Base.size() == 64 && kLatinExtABase.size() == 128);
// Index 17 is U+03A2 in the upper row, held by '?' to keep the later letters in step, and the
// final sigma in the lower row.
static_assert(kGreekUpper.size() == 25 && kGreekLower.size() == 25);

// The code page 437 byte above 127 for a character, or -1.
int FromCp437(char32_t c) {
  // A result below 128 counts as no match, because AppendCp437 has dealt with ASCII and the
  // controls before it asks.
  int b = kv::UnicodeToCp437(c);
  return b >= 128 ? b : -1;
}

// Box-drawing characters code page 437 lacks (heavy, dashed, rounded, half lines),
// as the light line of the same shape, so a rule drawn with them stays a rule.
char32_t LightBoxLine(char32_t c) {
  constexpr char32_t kH = 0x2500, kV = 0x2502;
  // Bit 1 tells the direction: 0x2500 and 0x2501 have it clear and are horizontal, 0x2502 and
  // 0x2503 have it set and are vertical.
  if (c <= 0x2503) return (c & 2) ? kV : kH;
  if (c <= 0x250B) return (c & 2) ? kV : kH;  // dashed: 2504/5 and 2508/9 horizontal
  // Clearing the low two bits of the offset gives the first, light form of each group of four:
  // 0x2513 is offset 7, which becomes 4 and so 0x2510.
  if (c <= 0x251B) return 0x250C + ((c - 0x250C) & ~char32_t(3));  // corners, four each
  // Same with groups of eight: 0x252F is offset 19, which becomes 16 and so 0x252C.
  if (c <= 0x253B) return 0x251C + ((c - 0x251C) & ~char32_t(7));  // tees, eight each
  if (c <= 0x254B) return 0x253C;
  if (c <= 0x254F) return (c & 2) ? kV : kH;
  switch (c) {
    case 0x256D: return 0x250C;
    case 0x256E: return 0x2510;
    case 0x256F: return 0x2518;
    case 0x2570: return 0x2514;
    // The diagonals come back as ASCII, which is why AppendCp437 checks for values below 0x80
    // before it looks for a glyph.
    case 0x2571: return '/';
    case 0x2572: return '\\';
    case 0x2573: return 'X';
    default: break;
  }
  // In the half lines the lowest bit tells the direction, even for horizontal and odd for
  // vertical.
  if (c >= 0x2574 && c <= 0x257F) return (c & 1) ? kV : kH;
  return 0;
}

// Finds the first entry not below c and then checks that it is an exact match. Returns nullptr for
// no entry, while "" means write nothing, so callers must test the pointer and not the text.
const char* FindStandIn(char32_t c) {
  size_t lo = 0, hi = std::size(kStandIns);
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kStandIns[mid].cp < c) lo = mid + 1;
    else hi = mid;
  }
  if (lo < std::size(kStandIns) && kStandIns[lo].cp == c) return kStandIns[lo].text;
  return nullptr;
}

std::string Lower(std::string_view s) {
  std::string r;
  // The cast matters: std::tolower is undefined for the negative values a plain char can have
  // above 127.
  for (char c : s) r += char(std::tolower((unsigned char)c));
  return r;
}

// Length of the UTF-8 sequence at p (0 when it is not a valid one); cp gets its value.
size_t Utf8Sequence(const unsigned char* p, size_t left, char32_t& cp) {
  // Needs left to be at least 1. When the function returns 0, cp may be unset or hold a half-built
  // value and must not be used.
  unsigned char b = p[0];
  size_t n;
  char32_t min;
  if (b < 0x80) { cp = b; return 1; }
  if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; min = 0x10000; }
  else return 0;
  // Has to come before the loop, which reads up to n - 1 bytes past the first.
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Refuses forms longer than needed, such as C0 AF for '/', as well as surrogates and values past
  // the end of Unicode.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

// Matches without regard to case, after blanks and quotes are cut from both ends. On false, out
// keeps its old value.
bool CharsetFromLabel(std::string_view label, Charset& out) {
  std::string l = Lower(label);
  while (!l.empty() && (l.back() == ' ' || l.back() == '"' || l.back() == '\'')) l.pop_back();
  size_t b = l.find_first_not_of(" \"'");
  l = b == std::string::npos ? "" : l.substr(b);
  if (l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8") { out = Charset::Utf8; return true; }
  // ISO-8859-1 and ASCII labels share the windows-1252 decoder, which differs from them just in
  // bytes that would be controls or undefined there.
  if (l == "iso-8859-1" || l == "iso8859-1" || l == "latin1" || l == "latin-1" || l == "l1" ||
      l == "iso_8859-1" || l == "windows-1252" || l == "cp1252" || l == "x-cp1252" ||
      l == "us-ascii" || l == "ascii" || l == "ansi_x3.4-1968" || l == "iso-ir-100" ||
      l == "cp819" || l == "ibm819") {
    out = Charset::Windows1252;
    return true;
  }
  if (l == "iso-8859-15" || l == "iso8859-15" || l == "latin9" || l == "latin-9" ||
      l == "iso_8859-15") {
    out = Charset::Latin9;
    return true;
  }
  if (l == "ibm437" || l == "cp437" || l == "437" || l == "csibm437") { out = Charset::Cp437; return true; }
  if (l == "utf-16le") { out = Charset::Utf16Le; return true; }
  // A label without a byte order is taken as big-endian.
  if (l == "utf-16be" || l == "utf-16") { out = Charset::Utf16Be; return true; }
  return false;
}

namespace {

// iconv's names are plain ASCII words; anything else is not handed to it.
bool SaneLabel(const std::string& label) {
  // Slashes are refused, so a label cannot carry an iconv option such as "//TRANSLIT".
  return !label.empty() && label.size() < 40 &&
         std::all_of(label.begin(), label.end(), [](char c) {
           return std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.' || c == ':';
         });
}

// UTF-32 in the machine's byte order, so the output needs no byte swapping.
const char* Utf32Native() {
  const uint16_t probe = 1;
  // The first byte of the 16-bit value 1 is 1 on a little-endian machine and 0 on a big-endian
  // one.
  return *reinterpret_cast<const unsigned char*>(&probe) ? "UTF-32LE" : "UTF-32BE";
}

}  // namespace

bool IconvKnows(const std::string& label) {
  if (!SaneLabel(label)) return false;
  // Opens the same conversion that DecodeWithIconv will use, and closes it at once.
  iconv_t cd = iconv_open(Utf32Native(), label.c_str());
  if (cd == iconv_t(-1)) return false;
  iconv_close(cd);
  return true;
}

std::u32string DecodeWithIconv(std::string_view bytes, const std::string& label) {
  std::u32string out;
  iconv_t cd = SaneLabel(label) ? iconv_open(Utf32Native(), label.c_str()) : iconv_t(-1);
  if (cd == iconv_t(-1)) return Decode(bytes, Charset::Windows1252);
  std::vector<char32_t> block(16384);
  // iconv takes a non-const pointer but does not write to its input.
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char* o = reinterpret_cast<char*>(block.data());
    size_t o_left = block.size() * sizeof(char32_t);
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    // Kept even when iconv reports an error, since the block then holds all that was converted
    // before the bad spot.
    out.append(block.data(), (block.size() * sizeof(char32_t) - o_left) / sizeof(char32_t));
    // E2BIG just means the block is full; iconv has moved in and in_left forward, so the next
    // round goes on from there.
    if (r != size_t(-1) || errno == E2BIG) continue;
    // An invalid or cut-off sequence: one stand-in, then on from the next byte.
    out += char32_t(0xFFFD);
    ++in;
    --in_left;
    // Puts the converter back in its initial shift state, so a broken sequence does not colour the
    // bytes after it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    // Plain ASCII skips the full check. An empty text is valid.
    if (p[i] < 0x80) { ++i; continue; }
    char32_t cp;
    size_t len = Utf8Sequence(p + i, n - i, cp);
    if (!len) return false;
    i += len;
  }
  return true;
}

char32_t Windows1252(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) {
    char16_t c = kCp1252C1[b - 0x80];
    // The five undefined bytes keep their own value as controls, which AppendCp437 drops. Byte
    // 0x96 is index 22 and gives the dash U+2013.
    return c ? c : char32_t(b);
  }
  return b;
}

std::u32string Decode(std::string_view bytes, Charset cs) {
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  std::u32string out;
  // Enough for the whole result, as no charset here makes more than one character from a byte.
  out.reserve(n);
  switch (cs) {
    case Charset::Utf8:
      for (size_t i = 0; i < n;) {
        char32_t cp;
        size_t len = Utf8Sequence(p + i, n - i, cp);
        if (len) {
          out += cp;
          i += len;
        } else {
          // Just the one bad byte is read as windows-1252; the next one may start a valid sequence
          // again.
          out += Windows1252(p[i]);
          ++i;
        }
      }
      break;
    case Charset::Iconv:  // needs its label: DecodeWithIconv
    case Charset::Windows1252:
      for (size_t i = 0; i < n; ++i) out += Windows1252(p[i]);
      break;
    case Charset::Latin9:
      // Differs from ISO-8859-1 in the eight bytes below; 0x80..0x9F stay controls here, unlike in
      // windows-1252.
      for (size_t i = 0; i < n; ++i) {
        char32_t c = p[i];
        switch (c) {
          case 0xA4: c = 0x20AC; break;
          case 0xA6: c = 0x0160; break;
          case 0xA8: c = 0x0161; break;
          case 0xB4: c = 0x017D; break;
          case 0xB8: c = 0x017E; break;
          case 0xBC: c = 0x0152; break;
          case 0xBD: c = 0x0153; break;
          case 0xBE: c = 0x0178; break;
          default: break;
        }
        out += c;
      }
      break;
    case Charset::Cp437:
      for (size_t i = 0; i < n; ++i) out += p[i] < 0x80 ? char32_t(p[i]) : kv::Cp437ToUnicode(p[i]);
      break;
    case Charset::Utf16Le:
    case Charset::Utf16Be: {
      bool le = cs == Charset::Utf16Le;
      // An odd byte at the end is left out.
      for (size_t i = 0; i + 1 < n; i += 2) {
        char32_t u = le ? (p[i] | p[i + 1] << 8) : (p[i] << 8 | p[i + 1]);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
          char32_t v = le ? (p[i + 2] | p[i + 3] << 8) : (p[i + 2] << 8 | p[i + 3]);
          if (v >= 0xDC00 && v < 0xE000) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            out += 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
            // With the loop's own step this passes all four bytes of the pair.
            i += 2;
            continue;
          }
        }
        // A surrogate without its partner costs two bytes, so the unit after it is still read by
        // itself.
        out += (u >= 0xD800 && u < 0xE000) ? char32_t(0xFFFD) : u;
      }
      break;
    }
  }
  return out;
}

void AppendCp437(std::string& out, char32_t c) {
  if (c >= 0x20 && c < 0x7F) {
    out += char(c);
    return;
  }
  if (c == '\t' || c == '\n' || c == '\r') {  // the caller's layout decides about these
    out += char(c);
    return;
  }
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return;  // controls carry no text
  int b = FromCp437(c);
  if (b >= 0) {
    out += char(b);
    return;
  }
  if (c >= 0x2500 && c <= 0x257F) {
    if (char32_t l = LightBoxLine(c)) {
      int lb = l < 0x80 ? int(l) : FromCp437(l);
      if (lb >= 0) {
        out += char(lb);
        return;
      }
    }
  }
  if (const char* s = FindStandIn(c)) {
    out += s;
    return;
  }
  if (c >= 0xC0 && c <= 0xFF && kLatin1Base[c - 0xC0] != '.') {
    out += kLatin1Base[c - 0xC0];
    return;
  }
  if (c >= 0x100 && c <= 0x17F && kLatinExtABase[c - 0x100] != '.') {
    out += kLatinExtABase[c - 0x100];
    return;
  }
  if (c >= 0x391 && c <= 0x3A9) {
    char g = kGreekUpper[c - 0x391];
    if (g != '?') {
      out += g;
      return;
    }
  }
  if (c >= 0x3B1 && c <= 0x3C9) {
    out += kGreekLower[c - 0x3B1];
    return;
  }
  if (c >= 0x300 && c <= 0x36F) return;  // combining marks: the base letter stands alone
  if (c >= 0xFE00 && c <= 0xFE0F) return;  // variation selectors
  if (c >= 0xFF01 && c <= 0xFF5E) {        // full-width ASCII
    // U+FF21 gives 0x21 - 0x01 + 0x21 = 0x41, the letter A.
    out += char(c - 0xFF01 + 0x21);
    return;
  }
  out += '?';
}

std::string ToCp437(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  // One character may add several bytes or none, so positions in text and out do not correspond.
  for (char32_t c : text) AppendCp437(out, c);
  return out;
}

}  // namespace htmstrip
