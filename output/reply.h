// Reply files for an outside mail or news program: the file name from the templates,
// the header lines taken from the item, and quoted reply lines re-flowed to the reply
// line length. Ctrl+F4 and Ctrl+F5 of the viewer are declared in output/output.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kv {

struct App;

// F4 with reply mode on, ENTER at the "Appd.to:" question: the marked lines (or,
// confirmed, the item from its last condensed header line) appended to the current
// output file as quoted lines; then the block is cleared, the status line drawn and
// the screen redrawn.
void AppendQuotedLines(App& app);

// The reply file name that a template gives for a counter; limit is the highest
// counter the template has room for (0: none fits).
std::string ReplyFileName(std::string_view tmpl, int counter, int& limit);

// The reply's subject from a Subject: header line; "" when the line has no text.
std::string ReplySubject(std::string_view subject_line);

// The first blank-separated word holding "@", its angle brackets removed or added;
// "" when no word holds one.
std::string AddressIn(std::string_view text, bool brackets_kept);

// Re-flows trimmed lines into quoted lines of at most width characters after "> ".
// Each finished line goes to the sink, which returns false when it could not write.
// columns: the lines are UTF-8 (the decoded view), measured in screen columns, so a
// quoted line of accented or wide text fills the same width on screen as ASCII.
class ReplyQuoter {
 public:
  using Sink = std::function<bool(const std::string&)>;
  ReplyQuoter(int width, Sink sink, bool columns = false);
  bool Add(std::string_view line);
  bool Finish();  // writes the pending text

 private:
  bool Put(const std::string& text) { return sink_("> " + text); }
  bool Fill(std::string t);
  size_t Width(std::string_view t) const;
  size_t CutAt(std::string_view t) const;  // bytes of t that fill one whole line
  size_t width_;
  bool columns_;
  Sink sink_;
  std::string pending_;
};

}  // namespace kv
