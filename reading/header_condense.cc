/*
 * Finds the header lines that matter among an item's display lines and puts them in a fixed order.
 * FindHeaderLines comes first; its line numbers then go to SlotLines for positions or to SlotTexts
 * for reformatted text. SlotTexts fetches the lines again, so get must still return the same ones.
 */
#include "reading/header_condense.h"

#include "common/prompts.h"
#include "reading/reading.h"

namespace kv {

namespace {

std::string From(const std::string& s, size_t n) { return s.size() >= n ? s.substr(n - 1) : ""; }

std::string Cut80(std::string s) {
  if (s.size() > 80) s.resize(80);
  return s;
}

// The keyword part (first n characters), a gap of blanks, then the value.
std::string Aligned(const std::string& t, size_t n, size_t gap) {
  return Cut80(t.substr(0, n) + std::string(gap, ' ') + TrimLeft(From(t, n + 1)));
}

}  // namespace

std::string HeaderTestText(const std::string& line) { return Trim(ReplaceTabs(line)); }

HeaderLines FindHeaderLines(int count, bool with_newsgroups,
                            const std::function<std::string(int)>& get) {
  return FindHeaderLines([count](int i) { return i <= count; }, with_newsgroups, get);
}

HeaderLines FindHeaderLines(const std::function<bool(int)>& has, bool with_newsgroups,
                            const std::function<std::string(int)>& get) {
  HeaderLines h;
  int found = 0;
  for (int i = 1; has(i); ++i) {
    // Trimming makes a line of blanks count as empty, but a "To: " without a value loses its blank
    // and is not matched.
    std::string t = HeaderTestText(get(i));
    if (t.empty()) {
      // Empty lines above the header are skipped, as fewer than two header lines were found.
      if (found >= 2) {
        h.end = i;
        return h;
      }
      continue;
    }
    int* slot = nullptr;
    if (with_newsgroups && StartsWithNoCase(t, "newsgroups:"))
      slot = &h.newsgroups;
    else if (StartsWithNoCase(t, "subject:"))
      slot = &h.subject;
    else if (StartsWithNoCase(t, "from:"))
      slot = &h.sender;
    else if (StartsWithNoCase(t, "date:"))
      slot = &h.date;
    else if (StartsWithNoCase(t, "reply-to:"))
      slot = &h.reply;
    else if (StartsWithNoCase(t, "to: "))
      slot = &h.addressee;
    if (slot) {
      *slot = i;
      // Repeats count too: two "From:" lines make a header, and the slot keeps the later one.
      ++found;
    }
  }
  // The lines ran out before a closing empty line, so partial finds are dropped.
  return HeaderLines{};
}

std::vector<int> SlotLines(const HeaderLines& h) {
  int slots[5] = {h.date, 0, 0, 0, 0};
  if (h.newsgroups) {
    slots[1] = h.newsgroups;
    slots[2] = h.sender ? h.sender : h.addressee;
  } else {
    slots[1] = h.sender;
    slots[2] = h.addressee;
  }
  // Without a reply line the subject moves up: date 3, sender 1, addressee 2 and subject 4 give 3,
  // 1, 2, 4.
  slots[3] = h.reply ? h.reply : h.subject;
  slots[4] = h.reply ? h.subject : 0;
  std::vector<int> out;
  for (int s : slots)
    if (s) out.push_back(s);
  return out;
}

std::vector<std::string> SlotTexts(const HeaderLines& h,
                                   const std::function<std::string(int)>& get) {
  auto text = [&](int line) { return HeaderTestText(get(line)); };
  std::vector<std::string> out;
  out.push_back(h.date ? Aligned(text(h.date), 6, 6) : "(no Date:)");
  // Keyword and gap add up to 12 for date, sender, addressee and reply (6 + 6, 4 + 8, 10 + 2), so
  // their values line up.
  std::string sender = h.sender ? Aligned(text(h.sender), 6, 6) : "";
  std::string addressee = h.addressee ? Aligned(text(h.addressee), 4, 8) : "";
  if (h.newsgroups) {
    out.push_back(Cut80(text(h.newsgroups)));
    out.push_back(!sender.empty() ? sender : addressee);
  } else {
    out.push_back(sender);
    out.push_back(addressee);
  }
  if (h.reply) out.push_back(Aligned(text(h.reply), 10, 2));
  out.push_back(h.subject
                    ? Cut80(text(h.subject).substr(0, 9) + TrimLeft(From(text(h.subject), 10)))
                    : "(no Subject:)");
  // Empty texts stand for a missing sender or addressee and are dropped here.
  std::vector<std::string> filled;
  for (auto& s : out)
    if (!s.empty()) filled.push_back(s);
  return filled;
}

}  // namespace kv
