// The two 80-character lines of an index entry and the header-line tests the scanner
// uses to fill them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

constexpr int kEntryWidth = 80;
// Starts up to 99,999,999 and numbers up to 9999 are written as decimal digits, as
// always. A larger value is written in base 36 (0-9, A-Z) led by a letter, in the same
// width: value = 10^w + (base-36 value of the field - 10 * 36^(w-1)). An index of a
// smaller folder keeps its bytes, and an old reader sees no number in such a field.
constexpr int64_t kDecimalStart = 99999999;  // eight digits
constexpr int kDecimalNumber = 9999;         // four digits
constexpr int64_t kMaxEntryStart = 99999999 + 26 * 78364164096LL;  // 26 * 36^7 more
// Item numbers have no limit of their own: an entry's number is its place in the file,
// and one beyond the four-character form is written as "****".

// The header lines of one item as read (whole source lines, "" when missing).
struct HeaderFields {
  std::string sender, addressee, subject, date, newsgroups;
  void Clear() { *this = HeaderFields{}; }
};

enum class HeaderKind { None, Sender, Addressee, Subject, Date, Newsgroups, ReplyTo };

// The kind of a header line: a case-insensitive keyword at the very start.
HeaderKind ClassifyHeader(std::string_view line);

// Index-entry field texts, before padding.
std::string SenderText(std::string_view from_line);
std::string AddresseeText(std::string_view to_line, std::string_view newsgroups_line);
std::string SubjectText(std::string_view subject_line);
std::string DateText(std::string_view date_line);  // right-aligned in 11 characters
// Byte size as shown in the list: 99999, 97+K, 1M, 1.9M; never longer than 5.
std::string SizeText(int64_t bytes);
// Line count for the modes that show lines: 99999, then 123k, 12M; never longer than 5.
std::string LineCountText(int64_t lines);

// Both lines of an entry, exactly 80 characters each.
void FormatEntry(int64_t start, int number, std::string_view size_text, const HeaderFields& h,
                 std::string& line1, std::string& line2);

// An index line cut or blank-padded to the entry width.
std::string PadEntry(std::string line);
// A number with leading zeros to the width.
std::string ZeroPadded(int64_t n, size_t width);
// The start field (8 characters) and the number field (4 characters) of an entry.
std::string EntryStartText(int64_t start);
std::string EntryNumberText(int64_t number);
// The value of a start field; -1 when it holds neither form.
int64_t EntryStartValue(std::string_view field);

// A number at the start of a text (leading blanks skipped, rounded; other text gives 0),
// saturated instead of overflowing.
int64_t LeadingNumber(std::string_view text);

}  // namespace kv
