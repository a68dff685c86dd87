/*
 * Builds the two fixed-width lines of an index entry and reads numbers back from such text.
 * FormatEntry turns line-breaking bytes in the raw header lines into blanks, sends them through
 * the field functions and joins the padded results. EntryStartText and EntryStartValue must change
 * together, since one reads what the other writes. Nothing here keeps state, and widths count
 * bytes.
 */
#include "reading/entry_format.h"

#include <cmath>

#include "common/prompts.h"

namespace kv {

namespace {

// Text from the n-th character (1-based) on.
std::string_view From(std::string_view s, size_t n) {
  return s.size() >= n ? s.substr(n - 1) : std::string_view();
}

std::string Cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

std::string PadRight(std::string s, size_t width) {
  // Cutting first keeps width - s.size() from wrapping below zero, as both are unsigned.
  s = Cut(std::move(s), width);
  s.append(width - s.size(), ' ');
  return s;
}

std::string PadLeft(std::string s, size_t width, char fill) {
  s = Cut(std::move(s), width);
  s.insert(0, width - s.size(), fill);
  return s;
}

// A line end or ^Z inside a field would break the fixed layout for readers that go by
// lines, so those bytes become blanks.
std::string Clean(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == 0x1a) c = ' ';
  return s;
}

}  // namespace

std::string PadEntry(std::string line) {
  line.resize(size_t(kEntryWidth), ' ');
  return line;
}

// A number too long for the width would lose its last digits, so the entry functions test the
// decimal limit first.
std::string ZeroPadded(int64_t n, size_t width) { return PadLeft(std::to_string(n), width, '0'); }

namespace {

constexpr char kDigits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int64_t Power(int64_t base, size_t n) {
  int64_t p = 1;
  while (n--) p *= base;
  return p;
}

// The letter-led base-36 form of a value above the decimal range of the width; "" when
// it does not fit either.
std::string Base36Field(int64_t value, size_t width) {
  // Counts from just past the decimal range: for width 8, 100000000 gives 0 here, and adding 10 *
  // 36^7 turns that into "A0000000".
  const int64_t beyond = value - Power(10, width);
  const int64_t lead = Power(36, width - 1);
  // The leading letter has 26 values of 36^(width-1) each; at width 4 the last number that fits is
  // 10000 + 26 * 46656 - 1 = 1223055.
  if (beyond < 0 || beyond >= 26 * lead) return {};
  int64_t v = beyond + 10 * lead;
  std::string text(width, '0');
  for (size_t i = width; i-- > 0; v /= 36) text[i] = kDigits36[v % 36];
  return text;
}

}  // namespace

std::string EntryStartText(int64_t start) {
  if (start <= kDecimalStart) return ZeroPadded(start, 8);
  std::string text = Base36Field(start, 8);
  return text.empty() ? std::string(8, '*') : text;
}

std::string EntryNumberText(int64_t number) {
  if (number <= kDecimalNumber) return ZeroPadded(number, 4);
  std::string text = Base36Field(number, 4);
  return text.empty() ? std::string(4, '*') : text;
}

int64_t EntryStartValue(std::string_view field) {
  field = field.substr(0, 8);
  // Only a full-width field led by a capital letter is base 36; other fields go to LeadingNumber.
  if (field.size() == 8 && field[0] >= 'A' && field[0] <= 'Z') {
    int64_t v = 0;
    for (char c : field) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 36 + d;
    }
    // Undoes Base36Field: "A0000001" has the base-36 value 10 * 36^7 + 1 and comes back as
    // 100000001.
    return v - 10 * Power(36, 7) + Power(10, 8);
  }
  return LeadingNumber(field);
}

// A keyword (given in lower case) at the start of a line, without regard to case. It
// runs on every line of a poorly formatted folder, so it copies nothing.
bool HasKeyword(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    if (c != keyword[i]) return false;
  }
  return true;
}

// The first letter picks the one keyword to compare. The blank in "to: " is part of the test, so
// "To:x" is no addressee line.
HeaderKind ClassifyHeader(std::string_view line) {
  if (line.empty()) return HeaderKind::None;
  switch (line[0]) {
    case 'f':
    case 'F':
      return HasKeyword(line, "from:") ? HeaderKind::Sender : HeaderKind::None;
    case 't':
    case 'T':
      return HasKeyword(line, "to: ") ? HeaderKind::Addressee : HeaderKind::None;
    case 's':
    case 'S':
      return HasKeyword(line, "subject:") ? HeaderKind::Subject : HeaderKind::None;
    case 'd':
    case 'D':
      return HasKeyword(line, "date:") ? HeaderKind::Date : HeaderKind::None;
    case 'n':
    case 'N':
      return HasKeyword(line, "newsgrou") ? HeaderKind::Newsgroups : HeaderKind::None;
    case 'r':
    case 'R':
      return HasKeyword(line, "reply-") ? HeaderKind::ReplyTo : HeaderKind::None;
    default:
      return HeaderKind::None;
  }
}

std::string SenderText(std::string_view from_line) { return Cut(TrimLeft(From(from_line, 6)), 27); }

std::string AddresseeText(std::string_view to_line, std::string_view newsgroups_line) {
  std::string to = Trim(From(to_line, 5));
  // Without an addressee the groups are shown: "Newsgroups: comp.lang.c" becomes
  // "Newsgr.:comp.lang.c".
  if (to.empty() && !newsgroups_line.empty()) {
    size_t colon = newsgroups_line.find(':');
    std::string_view groups =
        colon == std::string_view::npos ? std::string_view() : newsgroups_line.substr(colon + 1);
    to = "Newsgr.:" + TrimLeft(groups);
  }
  return Cut(std::move(to), 27);
}

std::string SubjectText(std::string_view subject_line) {
  return Cut(TrimLeft(From(subject_line, 9)), 69);
}

std::string DateText(std::string_view date_line) {
  std::string d = Trim(From(date_line, 6));
  // Starting at the first digit drops the weekday: "Date: Mon, 1 Jan 1998 10:00" is cut to "1 Jan
  // 1998 ", trimmed, and gets one blank in front.
  size_t first_digit = d.find_first_of("0123456789");
  d = first_digit == std::string::npos ? std::string() : d.substr(first_digit);
  d = TrimRight(Cut(std::move(d), 11));
  return PadLeft(std::move(d), 11, ' ');
}

std::string SizeText(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes <= 99999) return std::to_string(bytes);
  // Divisions round down: 100000 bytes give "97+K", and 1999999 give k = 1953, m = 19 and "1.9M".
  int64_t k = bytes / 1024;
  if (k <= 999) return std::to_string(k) + "+K";
  int64_t m = k * 10 / 1000;  // tenths of the "M" unit
  std::string text = std::to_string(m / 10);
  if (m % 10 != 0) text += "." + std::to_string(m % 10);
  text += "M";
  if (text.size() <= 5) return text;
  // Items past 100 M: whole units, then thousands of them, so the field never overflows.
  text = std::to_string(m / 10) + "M";
  if (text.size() <= 5) return text;
  // Reached from 10000 M on, where "10000M" would take six characters; it becomes "10G".
  int64_t g = m / 10 / 1000;
  return g <= 9999 ? std::to_string(g) + "G" : std::string("9999G");
}

std::string LineCountText(int64_t lines) {
  if (lines < 0) lines = 0;
  if (lines <= 99999) return std::to_string(lines);
  // The unit changes where five characters would be exceeded: 9999999 lines give "9999k", 10000000
  // give "10M".
  if (lines <= 9999999) return std::to_string(lines / 1000) + "k";
  int64_t m = lines / 1000000;
  return m <= 9999 ? std::to_string(m) + "M" : std::string("9999M");
}

void FormatEntry(int64_t start, int number, std::string_view size_text, const HeaderFields& h,
                 std::string& line1, std::string& line2) {
  // The widths add up to 80: 8 + 5 + 11 + 1 + 27 + 1 + 27. LoadIndex and IndexCheck expect the
  // mark at offset 9, so these widths are part of the index format.
  line1 = EntryStartText(start) + " -.- " + DateText(Clean(h.date)) + " " +
          PadRight(SenderText(Clean(h.sender)), 27) + " " +
          PadRight(AddresseeText(Clean(h.addressee), Clean(h.newsgroups)), 27);
  // Here 4 + 1 + 5 + 1 + 69 make 80; LastItemReachesEnd takes the size from offset 5.
  line2 = EntryNumberText(number) + " " + PadLeft(std::string(size_text), 5, ' ') + " " +
          PadRight(SubjectText(Clean(h.subject)), 69);
  line1 = PadRight(std::move(line1), kEntryWidth);
  line2 = PadRight(std::move(line2), kEntryWidth);
}

int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr int64_t kLimit = int64_t(1) << 53;
  int64_t v = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // From 2^53 on, further digits are passed over but not added, so v stays within 64 bits and i
    // still ends behind the last digit for the fraction test.
    if (v < kLimit) v = v * 10 + (text[i] - '0');
  }
  if (!digits) return 0;
  if (v > kLimit) v = kLimit;
  // Rounded like any number read from a file: a fraction of .5 or more counts up.
  if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '5' && text[i + 1] <= '9') ++v;
  return negative ? -v : v;
}

}  // namespace kv
