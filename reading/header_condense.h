// Header condensing: the few header lines that matter move to the top of an item and
// the rest of its header is hidden.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv {

// Display-line numbers (1-based) of the last occurrence of each header line; 0 = none.
struct HeaderLines {
  int date = 0, newsgroups = 0, sender = 0, addressee = 0, reply = 0, subject = 0;
  int end = 0;  // the empty line that ends the header; 0 = no header was found
};

// A display line with blanks trimmed on both sides and TABs as single blanks.
std::string HeaderTestText(const std::string& line);

// Reads display lines 1..count through get (which returns the raw line) until the first
// empty line after at least two header lines. Newsgroups lines count only when asked.
HeaderLines FindHeaderLines(int count, bool with_newsgroups,
                            const std::function<std::string(int)>& get);
// The same over the lines for which has(i) is true, so that an item whose lines are
// made as they are read is read only to the end of its header.
HeaderLines FindHeaderLines(const std::function<bool(int)>& has, bool with_newsgroups,
                            const std::function<std::string(int)>& get);

// Line numbers of the filled slots in slot order: date, then newsgroups and sender or
// addressee (or sender and addressee), reply address, subject. Missing lines leave
// their slot empty (the positional form used in long-item mode).
std::vector<int> SlotLines(const HeaderLines& h);

// The slot texts of the line-table form, reformatted, with "(no Date:)" and
// "(no Subject:)" for missing lines; get returns the raw display line.
std::vector<std::string> SlotTexts(const HeaderLines& h,
                                   const std::function<std::string(int)>& get);

}  // namespace kv
