// Display lines of one item made when they are needed. Only positions are kept: a
// checkpoint per block of the source (with the wrap carry-over in force there), from
// which the lines of a screen are made again by the cut or wrap rule. Memory does not
// grow with the text beyond one small entry per block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct App;
class DosFile;
class DisplayLineBuilder;

struct MakeRules {
  int width = 80;
  bool wrap = false;
  bool mail = false;          // a "." line and header lines get display lines of their own
  bool lf_only = false;       // the line rule: LF, else CR (LF) with ^Z ending the text
  bool one_per_line = false;  // long-item mode: each source line is one display line
  bool remap = false;
  bool columns = false;       // UTF-8 text measured in screen columns (the decoded view)
  bool tab_expand = true;
  int tab_width = 8;
  int64_t from = 1, until = 0;  // the item's bytes; until 0: to the end of the file
  int capacity = 0;             // display lines held at most (0: no limit)
  int64_t table_budget = 0;     // bytes the position table may take (0: no limit)
};

class LineMaker {
 public:
  static constexpr size_t kBlock = size_t(4) << 20;  // also the longest line held whole
  static constexpr int kWindowLines = 40;            // display lines kept made

  LineMaker(App& app, DosFile& src, const MakeRules& rules);
  // Lines of a text held in memory (the decoded view of an item), position 1 its first byte.
  LineMaker(App& app, std::shared_ptr<const std::string> text, const MakeRules& rules);
  ~LineMaker();

  // Makes display lines until line n is known or the item has ended; true when the
  // item has line n.
  bool Has(int n);
  // Makes display lines until `bytes` of the item are read, or its end.
  void MakeThrough(int64_t bytes);
  // Goes on to the item's end. With poll, ESC stops a long count: false then.
  bool FindEnd(bool poll);

  bool Complete() const { return complete_; }
  int Known() const { return front_.line; }
  bool Overflow() const { return overflow_; }
  // Display line n (1..Known) as the rule made it (one_per_line: the source line's
  // start, cleaned, cut to the width, trailing blanks removed).
  std::string Text(int n);
  // one_per_line: the position of source line n.
  int64_t Start(int n);
  // What the tables take now.
  int64_t Bytes() const;
  // What the tables of an item of `item_bytes` bytes take at most, for the decision
  // whether it can be held at all.
  static int64_t BytesFor(int64_t item_bytes);

 private:
  LineMaker(App& app, DosFile* src, std::shared_ptr<const std::string> text,
            const MakeRules& rules);
  struct State {
    int64_t pos = 1;
    int line = 0;          // display lines made before pos
    std::string carry;     // wrap carry-over at pos
    int header_lines = 0;  // header lines stored so far (wrap rule of mail items)
    bool in_long = false;  // pos lies inside a line too long to hold (at a piece start)
  };
  struct Checkpoint {
    int64_t pos;
    int line;
    uint32_t carry_at;
    uint8_t carry_len;
    uint8_t header_lines;
    bool in_long;
  };
  struct SourceLine {
    size_t off = 0, len = 0;  // in the block
    bool plain = true;        // no byte below 32
    int64_t next = 0;         // position after the line and its line end
    bool text_end = false;    // a ^Z ended the text behind this line
    bool too_long = false;    // no line end within a block: read in pieces
  };

  // Walks from s, keeping made lines lo..hi-1; stops at a line boundary once s.line
  // reaches stop, or at the item's end. Returns false when ESC stopped it.
  bool Walk(State& s, int stop, int lo, int hi, bool poll);
  bool NextLine(int64_t pos, SourceLine& l);
  void CountPlainLines(State& s, const DisplayLineBuilder& b, int stop);
  bool LongLine(State& s, DisplayLineBuilder& b, int stop, bool& ended);
  bool Fill(int64_t pos, size_t size = 0);
  // Bytes at pos from the file or the text; false on a read error.
  bool ReadAt(int64_t pos, char* to, size_t n, size_t& got);
  // The next byte at or after `from` that matters (below 32; in long-item mode only
  // line ends), or size_t(-1).
  size_t NextControl(size_t from) {
    if (from < last_from_) Rewind(from);
    last_from_ = from;
    while (hit_at_ < hit_count_ && hits_[hit_at_] < from) ++hit_at_;
    return hit_at_ < hit_count_ ? hits_[hit_at_] : Sweep(from);
  }
  void Rewind(size_t from);
  size_t Sweep(size_t from);
  bool Store(State& s, std::string_view text);
  void Advance(const State& s);
  void Keep(int n, std::string_view text, int64_t start);
  State FromCheckpoint(const Checkpoint& c) const;

  App& app_;
  DosFile* src_ = nullptr;
  std::shared_ptr<const std::string> text_;
  MakeRules r_;
  // The block read.
  std::vector<char> buf_;
  char* buf_at_ = nullptr;  // where the block's bytes begin in buf_
  size_t buf_size_ = 0;
  int64_t base_ = 1;
  size_t len_ = 0;
  bool eof_ = false;
  size_t fill_size_ = size_t(1) << 17;
  std::vector<uint32_t> hits_;  // control bytes of the block, swept part by part
  size_t hit_at_ = 0, hit_count_ = 0, swept_ = 0;
  size_t sweep_from_ = 0, last_from_ = 0;  // where the hits begin; the last offset asked
  // The tables.
  std::vector<Checkpoint> checkpoints_;
  std::string carry_pool_;
  State front_;           // how far lines are known
  bool complete_ = false;
  bool overflow_ = false;
  State cursor_;          // where the last walk for the window stopped
  bool have_cursor_ = false;
  // Made lines lo_ .. lo_ + size - 1.
  int lo_ = 0, hi_ = 0;
  int win_first_ = 1;
  std::vector<std::string> win_text_;
  std::vector<int64_t> win_start_;
  int keep_lo_ = 0, keep_hi_ = 0;
  int64_t line_start_ = 0;  // source position of the line being made (one_per_line)
  int64_t polled_at_ = 0;
};

}  // namespace kv
