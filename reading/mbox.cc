/*
 * Recognises the "From " line that begins a mailbox message, splits it into sender and date, and
 * builds such a line for a message that has none. Reading cuts the line into words and tries the
 * date at the place the sender leaves for it. Building takes an address and a date from two header
 * lines and falls back to a fixed sender and the local time. Both directions share the name tables
 * and the time parser. Nothing is kept between calls.
 */
#include "reading/mbox.h"

#include <cstdio>
#include <vector>

namespace kv {

namespace {

// The position in each table is the value used: Sunday 0 fits the weekday sum in Ctime, January 0
// fits tm_mon. Reordering either breaks both parsing and output.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The words are views into s, so the text behind s must outlive them. Runs of blanks and tabs give
// no empty words.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Setting bit 0x20 folds ASCII case. The word must have exactly three characters, so "Mon," or
// "Monday" does not match.
bool SameLetters(std::string_view a, const char* b) {
  if (a.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

int IndexIn(std::string_view word, const char* const* names, int n) {
  for (int i = 0; i < n; ++i)
    if (SameLetters(word, names[i])) return i;
  return -1;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only; callers test with AllDigits first.
int Number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// hh:mm or hh:mm:ss.
bool ReadTime(std::string_view w, int& h, int& m, int& sec) {
  sec = 0;
  const size_t c1 = w.find(':');
  if (c1 == std::string_view::npos) return false;
  const std::string_view hh = w.substr(0, c1), rest = w.substr(c1 + 1);
  const size_t c2 = rest.find(':');
  // Without a second colon c2 is npos and substr takes all of the rest, so "10:05" gives minutes
  // "05" and seconds stay 0.
  const std::string_view mm = rest.substr(0, c2);
  if (!AllDigits(hh) || hh.size() > 2 || !AllDigits(mm) || mm.size() != 2) return false;
  if (c2 != std::string_view::npos) {
    const std::string_view ss = rest.substr(c2 + 1);
    if (!AllDigits(ss) || ss.size() != 2) return false;
    sec = Number(ss);
  }
  h = Number(hh);
  m = Number(mm);
  // Second 60 is let through for leap seconds.
  return h < 24 && m < 60 && sec < 61;
}

bool TimeZoneWord(std::string_view w) {
  if (w.empty()) return false;
  if ((w[0] == '+' || w[0] == '-') && w.size() == 5 && AllDigits(w.substr(1))) return true;
  for (char c : w)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return w.size() <= 5;
}

// Weekday, month, day, time, then the year, with up to two time-zone words before it.
bool ReadCtimeDate(const std::vector<std::string_view>& w, size_t at, std::string* text) {
  if (w.size() < at + 5) return false;
  if (IndexIn(w[at], kDays, 7) < 0) return false;
  const int month = IndexIn(w[at + 1], kMonths, 12);
  if (month < 0 || !AllDigits(w[at + 2]) || w[at + 2].size() > 2) return false;
  const int day = Number(w[at + 2]);
  int h, m, s;
  if (day < 1 || day > 31 || !ReadTime(w[at + 3], h, m, s)) return false;
  // The year may be the fifth, sixth or seventh word from the weekday: "10:00:00 2024", "10:00:00
  // CET 2024" or "10:00:00 MET DST 2024". Words after the year are not looked at.
  for (size_t k = at + 4; k < w.size() && k <= at + 6; ++k) {
    if (AllDigits(w[k]) && w[k].size() == 4) {
      if (text) {
        char buf[40];
        // A view has no terminating zero, so the precision in %.4s keeps the read inside the year.
        std::snprintf(buf, sizeof buf, "%d %s %.4s %02d:%02d:%02d", day, kMonths[month],
                      w[k].data(), h, m, s);
        *text = buf;
      }
      return true;
    }
    if (!TimeZoneWord(w[k])) return false;
  }
  return false;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day of the March-based year, 1 March being 0; 1 January gives (153 * 10 + 2) / 5 + 1 - 1 =
  // 306.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Month is 0-based here and passed on 1-based.
std::string Ctime(int year, int month, int day, int h, int m, int s) {
  long days = DaysFromCivil(year, month + 1, day);
  // Before 1970 the remainder can be as low as -6; adding 11 keeps the index positive. Day -1
  // gives 10 % 7 = 3, Wednesday.
  int weekday = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", kDays[weekday], kMonths[month],
                day, h, m, s, year);
  return buf;
}

// The text of a header line after its colon.
std::string_view Value(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// "[Www,] d Mmm yyyy hh:mm[:ss] ..." as ctime, "" when it is no such date.
std::string HeaderDateAsCtime(std::string_view date_line) {
  std::vector<std::string_view> w = Words(Value(date_line));
  size_t at = 0;
  // Only the first three letters are compared, so "Mon," and "Monday," both pass as the optional
  // weekday.
  if (!w.empty() && w[0].size() >= 3 && IndexIn(w[0].substr(0, 3), kDays, 7) >= 0 &&
      !AllDigits(w[0]))
    at = 1;
  if (w.size() < at + 4 || !AllDigits(w[at]) || w[at].size() > 2) return {};
  const int day = Number(w[at]);
  const int month = IndexIn(w[at + 1], kMonths, 12);
  if (month < 0 || !AllDigits(w[at + 2]) || day < 1 || day > 31) return {};
  int year = Number(w[at + 2]);
  // Two-digit years pivot at 50: 24 becomes 2024, 99 becomes 1999.
  if (w[at + 2].size() == 2) year += year < 50 ? 2000 : 1900;
  else if (w[at + 2].size() != 4) return {};
  int h, m, s;
  if (!ReadTime(w[at + 3], h, m, s)) return {};
  // Words after the time, such as a zone, are ignored; the clock time stays as written.
  return Ctime(year, month, day, h, m, s);
}

// The address of a From: header line: inside <...>, else its first word with an "@",
// else its first word; "" when that would not make one blank-free word.
std::string SenderAddress(std::string_view from_line) {
  std::string_view v = Value(from_line);
  std::string_view addr;
  // The search for ">" starts at "<", so a stray ">" earlier in the line cannot make a negative
  // length.
  const size_t lt = v.find('<'), gt = v.find('>', lt == std::string_view::npos ? 0 : lt);
  if (lt != std::string_view::npos && gt != std::string_view::npos) {
    addr = v.substr(lt + 1, gt - lt - 1);
  } else {
    std::vector<std::string_view> w = Words(v);
    for (std::string_view x : w)
      if (x.find('@') != std::string_view::npos) {
        addr = x;
        break;
      }
    if (addr.empty() && !w.empty()) addr = w[0];
  }
  std::string out(addr);
  // A blank inside the sender would shift the date away from the second word, where ReadPostmark
  // looks for it.
  for (char c : out)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return {};
  return out;
}

}  // namespace

bool ReadPostmark(std::string_view line, Postmark& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.substr(0, 5) != "From ") return false;
  std::string_view rest = line.substr(5);
  std::vector<std::string_view> w;
  std::string sender;
  size_t at = 0;  // the word where the date begins
  if (!rest.empty() && rest[0] == '"') {
    // A quoted sender may hold blanks.
    const size_t close = rest.find('"', 1);
    // The sender runs to the first blank after the closing quote, so "a b"@host stays whole,
    // quotes included.
    const size_t end = close == std::string_view::npos ? close : rest.find(' ', close);
    if (end == std::string_view::npos) return false;
    sender.assign(rest.substr(0, end));
    w = Words(rest.substr(end));
  } else {
    // The date is tried after a first word taken as sender; if that fails, at stays 0 and the date
    // must begin the line.
    w = Words(rest);
    // "From  Mon Jan ..." has no sender.
    if (!rest.empty() && rest[0] != ' ' && ReadCtimeDate(w, 1, nullptr)) {
      sender.assign(w[0]);
      at = 1;
    }
  }
  std::string date;
  if (!ReadCtimeDate(w, at, &date)) return false;
  // The result is filled only after the date has parsed, so a rejected line leaves out as it was.
  out.sender = std::move(sender);
  out.date = std::move(date);
  return true;
}

bool IsPostmarkLine(std::string_view line) {
  Postmark p;
  return ReadPostmark(line, p);
}

// The line is returned without a line end, which the caller must add.
std::string MakePostmark(std::string_view from_line, std::string_view date_line, std::time_t now) {
  std::string sender = from_line.empty() ? std::string() : SenderAddress(from_line);
  if (sender.empty()) sender = "MAILER-DAEMON";
  std::string date = date_line.empty() ? std::string() : HeaderDateAsCtime(date_line);
  // Reached both for a missing date line and for one that HeaderDateAsCtime rejects.
  if (date.empty()) {
    std::tm t{};
    localtime_r(&now, &t);
    date = Ctime(t.tm_year + 1900, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  }
  return "From " + sender + " " + date;
}

}  // namespace kv
