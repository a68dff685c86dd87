// Turning source lines into display lines: the cut rule (wrapping off) and the wrap
// rule with its carry-over (wrapping on), plus the per-line clean-up before them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kv {

// Form feeds removed; each TAB becomes tab_width blanks (expand) or one blank.
std::string CleanLine(std::string_view line, bool tab_expand, int tab_width);

// Collects display lines of one item. The sink stores one display line and returns false
// when the table has no room; from then on the builder stores nothing more.
class DisplayLineBuilder {
 public:
  using Sink = std::function<bool(std::string_view)>;
  // width: DisplayWidth; wrap: WrapLines; mail: the item is a mail item (a "." line and
  // header lines get their own display lines).
  DisplayLineBuilder(int width, bool wrap, bool mail, Sink sink);

  // UTF-8 text measured in screen columns (the decoded view) instead of bytes.
  void CountColumns(bool on) { columns_ = on; }

  void AddLine(const std::string& line);  // a cleaned (and remapped) source line
  // The same for a line known to hold no byte below 32 (nothing to clean or split).
  void AddPlainLine(std::string_view line);
  void Finish();                          // end of the item: a pending carry-over is stored
  bool Overflow() const { return overflow_; }

  // What the next source line's display lines depend on, so that making them can start
  // again at any source line.
  const std::string& Carry() const { return carry_; }
  int HeaderLines() const { return header_lines_; }
  void Restart(std::string_view carry, int header_lines) {
    carry_ = carry;
    header_lines_ = header_lines;
    overflow_ = false;
  }
  // A plain line (no byte below 32) that gives exactly one display line, itself: the
  // builder then needs to see it only to count it.
  bool GivesItself(std::string_view line) const;

 private:
  void Cut(std::string_view line);
  void Wrap(const std::string& line);
  void WrapPart(const std::string& line);
  void WrapWords(const std::string& text);
  void Store(std::string_view text);
  void StoreUnlessBlank(const std::string& text);

  size_t Len(std::string_view s) const;
  std::string_view Head(std::string_view s, size_t w) const;

  int width_;
  bool wrap_, mail_;
  bool columns_ = false;
  Sink sink_;
  std::string carry_;
  int header_lines_ = 0;
  bool overflow_ = false;
};

}  // namespace kv
