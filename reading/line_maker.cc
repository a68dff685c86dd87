#include "reading/line_maker.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "common/app.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "platform/byte_scan.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "platform/unicode.h"
#include "reading/display_lines.h"
#include "reading/reading.h"

namespace kv {

namespace {

constexpr char kCtrlZ = 0x1a;
constexpr size_t kNone = size_t(-1);
constexpr size_t kSweep = 1 << 12;    // bytes swept for control bytes at a time
constexpr int64_t kSpacing = 1 << 16;  // source bytes between checkpoints ...
constexpr int kSpacingLines = 4096;    // ... or display lines, whichever comes first
constexpr size_t kLineWindow = 4096;   // as much of a line as any display width needs
constexpr int kBehind = 8;             // lines kept made before the one asked for

using Clock = std::chrono::steady_clock;

// A long-item line as the screen shows it: cleaned, cut to the width, no trailing blanks.
std::string OneLineText(std::string_view v, const MakeRules& r) {
  std::string line = CleanLine(v.substr(0, kLineWindow), r.tab_expand, r.tab_width);
  line = TrimRight(line);
  if (r.columns)
    line = std::string(CutToColumns(line, r.width));
  else if (line.size() > size_t(r.width))
    line.resize(size_t(r.width));
  return TrimRight(line);
}

}  // namespace

LineMaker::LineMaker(App& app, DosFile& src, const MakeRules& rules)
    : LineMaker(app, &src, nullptr, rules) {}

LineMaker::LineMaker(App& app, std::shared_ptr<const std::string> text, const MakeRules& rules)
    : LineMaker(app, nullptr, std::move(text), rules) {}

LineMaker::LineMaker(App& app, DosFile* src, std::shared_ptr<const std::string> text,
                     const MakeRules& rules)
    : app_(app), src_(src), text_(std::move(text)), r_(rules) {
  r_.width = std::clamp(r_.width, 1, 80);
  if (r_.from < 1) r_.from = 1;
  front_.pos = r_.from;
  checkpoints_.push_back({front_.pos, 0, 0, 0, 0, false});
  hits_.resize(kSweep);
}

LineMaker::~LineMaker() = default;

int64_t LineMaker::BytesFor(int64_t item_bytes) {
  // One entry per block of the source beyond the first, with its carry-over.
  return std::max<int64_t>(item_bytes, 0) / kSpacing * int64_t(sizeof(Checkpoint) + 8);
}

int64_t LineMaker::Bytes() const {
  return int64_t(checkpoints_.capacity() * sizeof(Checkpoint) + carry_pool_.capacity());
}

bool LineMaker::Fill(int64_t pos, size_t size) {
  // Blocks that stay in the cache while they are swept; a line longer than one is
  // read again from its start in a block as large as the longest line held.
  if (size == 0) size = fill_size_;
  if (buf_size_ < size) {
    // Half a page past a page boundary: a copy from page-aligned cache pages into a
    // buffer at the same offset stalls on false store-to-load aliasing.
    constexpr size_t kPage = 4096;
    buf_.assign(size + kPage, 0);
    const size_t at = size_t(reinterpret_cast<uintptr_t>(buf_.data()) % kPage);
    buf_at_ = buf_.data() + (kPage / 2 + kPage - at) % kPage;
    buf_size_ = size;
  }
  base_ = pos;
  len_ = 0;
  eof_ = true;
  hit_at_ = hit_count_ = swept_ = sweep_from_ = last_from_ = 0;
  size_t got = 0;
  if (!ReadAt(pos, buf_at_, size, got)) return false;
  len_ = got;
  eof_ = got < size;
  return got > 0;
}

bool LineMaker::ReadAt(int64_t pos, char* to, size_t n, size_t& got) {
  got = 0;
  if (text_) {
    const size_t at = size_t(std::max<int64_t>(pos, 1) - 1);
    if (at < text_->size()) got = text_->copy(to, n, at);
    return true;
  }
  return src_ && src_->IsOpen() && src_->ReadAt(pos, to, n, got) == 0;
}

// A walk that starts again further back in the same block.
void LineMaker::Rewind(size_t from) {
  if (from >= sweep_from_) {
    hit_at_ = size_t(std::lower_bound(hits_.begin(), hits_.begin() + long(hit_count_), uint32_t(from)) -
                     hits_.begin());
  } else {
    hit_at_ = hit_count_ = 0;
    swept_ = sweep_from_ = from;
  }
}

size_t LineMaker::Sweep(size_t from) {
  for (;;) {
    while (hit_at_ < hit_count_ && hits_[hit_at_] < from) ++hit_at_;
    if (hit_at_ < hit_count_) return hits_[hit_at_];
    const size_t start = std::max(from, swept_);
    if (start >= len_) return kNone;
    const size_t n = std::min(len_ - start, kSweep);
    const char* p = buf_at_ + start;
    // Long-item lines need only their ends: half the hits of CR LF text.
    if (!r_.one_per_line)
      hit_count_ = FindEveryControl(p, n, hits_.data(), hits_.size());
    else if (r_.lf_only)
      hit_count_ = FindEvery(p, n, '\n', hits_.data(), hits_.size());
    else
      hit_count_ = FindEveryOf(p, n, '\r', kCtrlZ, hits_.data(), hits_.size());
    for (size_t i = 0; i < hit_count_; ++i) hits_[i] += uint32_t(start);
    hit_at_ = 0;
    sweep_from_ = start;
    swept_ = hit_count_ == hits_.size() ? hits_[hit_count_ - 1] + 1 : start + n;
  }
}

// The source line at pos by the line rule; false when no line is left.
bool LineMaker::NextLine(int64_t pos, SourceLine& l) {
  if (!(pos >= base_ && pos < base_ + int64_t(len_)) && !Fill(pos)) return false;
  for (;;) {
    const size_t off = size_t(pos - base_);
    l = SourceLine{};
    l.off = off;
    size_t controls = 0, last_control = 0;
    for (size_t h = NextControl(off);; h = NextControl(h + 1)) {
      if (h == kNone) {
        if (eof_) {  // the last line has no line end
          l.len = len_ - off;
          l.plain = controls == 0;
          l.next = base_ + int64_t(len_);
          return true;
        }
        break;
      }
      const char c = buf_at_[h];
      if (r_.lf_only && c == '\n') {
        l.len = h - off;
        const bool cr = l.len > 0 && buf_at_[h - 1] == '\r';
        if (cr) --l.len;
        l.plain = controls == 0 || (controls == 1 && cr && last_control == h - 1);
        l.next = base_ + int64_t(h) + 1;
        return true;
      }
      if (!r_.lf_only && c == kCtrlZ) {
        if (h == off) return false;
        l.len = h - off;
        l.plain = controls == 0;
        l.next = base_ + int64_t(h);
        l.text_end = true;
        return true;
      }
      if (!r_.lf_only && c == '\r') {
        l.len = h - off;
        l.plain = controls == 0;
        if (h + 1 < len_) {
          l.next = base_ + int64_t(h) + 1 + (buf_at_[h + 1] == '\n' ? 1 : 0);
        } else if (eof_) {
          l.next = base_ + int64_t(h) + 1;
        } else if (off > 0) {
          break;  // the LF of the pair may begin the next block: read from the line
        } else {
          char next = 0;
          size_t got = 0;
          ReadAt(base_ + int64_t(h) + 1, &next, 1, got);
          l.next = base_ + int64_t(h) + 1 + (got == 1 && next == '\n' ? 1 : 0);
        }
        return true;
      }
      ++controls;
      last_control = h;
    }
    // The line runs past the block: read again from its start, or in pieces when it
    // is longer than a block.
    if (off == 0 && len_ >= kBlock) {
      l.too_long = true;
      return true;
    }
    if (!Fill(pos, off == 0 ? kBlock : 0)) return false;
  }
}

// Counts, without making them, the lines of the block from s on that each give exactly
// one display line and need nothing else: the lines of ordinary text. Stops before any
// other line, which the caller then takes the long way.
void LineMaker::CountPlainLines(State& s, const DisplayLineBuilder& b, int stop) {
  if (!(s.pos >= base_ && s.pos < base_ + int64_t(len_))) return;
  if (!r_.one_per_line && !b.Carry().empty()) return;
  const int64_t until = r_.until;
  const int cap = r_.capacity;
  size_t off = size_t(s.pos - base_);
  int line = s.line;
  const Checkpoint* last = &checkpoints_.back();
  const size_t w = size_t(r_.width);
  // Mail items under the wrap rule: a "." line and the first header lines are lines of
  // their own kind.
  const bool check_mail = r_.wrap && r_.mail;
  if (!check_mail) {
    // Whole runs of ordinary lines, a block of checkpoints' spacing at a time.
    LineCountRules rules;
    rules.crlf = !r_.lf_only;
    rules.plain = !r_.one_per_line;
    rules.max_len = r_.one_per_line ? size_t(-1) : w;
    size_t limit = len_;
    if (until) limit = std::min<int64_t>(int64_t(limit), std::max<int64_t>(until - base_ - 1, 0));
    while (off < limit && line < stop) {
      int64_t allowed = int64_t(stop) - line;
      if (cap) allowed = std::min<int64_t>(allowed, int64_t(cap) - 1 - line);
      if (allowed <= 0) break;
      const size_t chunk = std::min(limit - off, size_t(kSpacing));
      size_t got = 0;
      const size_t used = CountLines(buf_at_ + off, chunk, rules, size_t(allowed), got);
      if (got == 0) break;
      line += int(got);
      off += used;
      s.pos = base_ + int64_t(off);
      s.line = line;
      Advance(s);
      last = &checkpoints_.back();
    }
  }
  for (size_t h = NextControl(off); h != kNone && line < stop; h = NextControl(off)) {
    const char c = buf_at_[h];
    size_t next;
    if (c == '\r' && h + 1 < len_ && buf_at_[h + 1] == '\n') {
      next = h + 2;  // CR LF ends the line by either rule
    } else if (r_.lf_only ? c == '\n' : c == '\r' && h + 1 < len_) {
      next = h + 1;
    } else {
      break;
    }
    if (until && base_ + int64_t(next) >= until) break;
    if (cap && line + 1 >= cap) break;
    if (!r_.one_per_line) {
      const size_t n = h - off;
      if (n == 0 || n > w) break;
      if (check_mail && !b.GivesItself(std::string_view(buf_at_ + off, n))) break;
    }
    ++line;
    off = next;
    const int64_t pos = base_ + int64_t(off);
    if (pos - last->pos >= kSpacing || line - last->line >= kSpacingLines) {
      s.pos = pos;
      s.line = line;
      Advance(s);
      last = &checkpoints_.back();
    }
  }
  s.pos = base_ + int64_t(off);
  s.line = line;
}

bool LineMaker::Store(State& s, std::string_view text) {
  const int n = s.line + 1;
  if (r_.capacity && n >= r_.capacity) {
    overflow_ = true;
    return false;
  }
  s.line = n;
  if (n >= keep_lo_ && n < keep_hi_) Keep(n, text, line_start_);
  return true;
}

void LineMaker::Keep(int n, std::string_view text, int64_t start) {
  if (n != win_first_ + int(win_text_.size())) return;
  if (r_.one_per_line) {
    // The text of the line from its start, wherever the block now is.
    char buf[kLineWindow];
    size_t got = 0;
    ReadAt(start, buf, sizeof buf, got);
    std::string_view v(buf, got);
    size_t end = r_.lf_only ? v.find('\n') : FindEither(v, '\r', kCtrlZ);
    if (end == std::string_view::npos) end = got;
    if (r_.lf_only && end > 0 && end != got && v[end - 1] == '\r') --end;
    win_text_.push_back(OneLineText(v.substr(0, end), r_));
  } else {
    win_text_.emplace_back(text);
  }
  win_start_.push_back(start);
}

LineMaker::State LineMaker::FromCheckpoint(const Checkpoint& c) const {
  State s;
  s.pos = c.pos;
  s.line = c.line;
  s.carry = carry_pool_.substr(c.carry_at, c.carry_len);
  s.header_lines = c.header_lines;
  s.in_long = c.in_long;
  return s;
}

// Notes how far lines are known, with a checkpoint now and then.
void LineMaker::Advance(const State& s) {
  if (s.pos < front_.pos || (s.pos == front_.pos && s.line <= front_.line)) return;
  front_.pos = s.pos;
  front_.line = s.line;
  front_.carry = s.carry;
  front_.header_lines = s.header_lines;
  front_.in_long = s.in_long;
  const Checkpoint& last = checkpoints_.back();
  if (s.pos - last.pos < kSpacing && s.line - last.line < kSpacingLines) return;
  if (r_.table_budget && Bytes() + int64_t(sizeof(Checkpoint)) * 2 > r_.table_budget) return;
  checkpoints_.push_back({s.pos, s.line, uint32_t(carry_pool_.size()), uint8_t(s.carry.size()),
                          uint8_t(std::min(s.header_lines, 255)), s.in_long});
  carry_pool_ += s.carry;
}

// A line longer than a block, in pieces: the cut rule, whatever the wrap setting, so
// that no more than a block of it is ever held. Returns at the line's end (ended when
// the item ends with it), or inside it at a piece start once s.line reaches stop.
bool LineMaker::LongLine(State& s, DisplayLineBuilder& b, int stop, bool& ended) {
  (void)b;
  const size_t w = size_t(r_.width);
  std::string piece;
  size_t col = 0;
  bool ok = true;
  auto emit = [&] {
    if (!r_.one_per_line && ok) ok = Store(s, piece);
    piece.clear();
    col = 0;
  };
  auto add = [&](const char* p, size_t n) {
    while (n > 0 && ok) {
      const size_t take = std::min(w - col, n);
      if (s.line + 1 >= keep_lo_ && s.line + 1 < keep_hi_) piece.append(p, take);
      col += take;
      p += take;
      n -= take;
      if (col == w) emit();
    }
  };
  auto finish_line = [&](int64_t next, bool text_end) {
    if (r_.one_per_line) {
      const bool reached = r_.until && next >= r_.until;
      if (!reached) ok = Store(s, "");
    } else if (col > 0) {
      emit();
    }
    s.in_long = false;
    s.pos = next;
    ended = text_end || !ok || (r_.until && next >= r_.until);
  };
  for (;;) {
    if (!(s.pos >= base_ && s.pos < base_ + int64_t(len_)) && !Fill(s.pos)) {
      finish_line(s.pos, true);
      return ok;
    }
    size_t off = size_t(s.pos - base_);
    const size_t h = NextControl(off);
    const size_t run_end = h == kNone ? len_ : h;
    if (r_.one_per_line) {
      off = run_end;
    } else {
      while (off < run_end && ok) {
        const size_t take = std::min(w - col, run_end - off);
        if (s.line + 1 >= keep_lo_ && s.line + 1 < keep_hi_) piece.append(buf_at_ + off, take);
        col += take;
        off += take;
        if (col < w) break;
        emit();
        // A piece start in plain text: lines can be made again from here.
        s.pos = base_ + int64_t(off);
        if (!ok) break;
        Advance(s);
        if (s.line >= stop) return true;
      }
    }
    if (!ok) {
      ended = true;
      return false;
    }
    if (h == kNone) {
      s.pos = base_ + int64_t(len_);
      if (eof_) {
        finish_line(s.pos, true);
        return ok;
      }
      continue;
    }
    const char c = buf_at_[h];
    int64_t next = base_ + int64_t(h) + 1;
    if (r_.lf_only ? c == '\n' : (c == '\r' || c == kCtrlZ)) {
      if (c == '\r') {
        char lf = 0;
        size_t got = 0;
        if (h + 1 < len_) {
          lf = buf_at_[h + 1];
        } else {
          ReadAt(next, &lf, 1, got);
          if (got != 1) lf = 0;
        }
        if (lf == '\n') ++next;
      }
      finish_line(c == kCtrlZ ? next - 1 : next, c == kCtrlZ);
      return ok;
    }
    if (!r_.one_per_line) {
      if (c == '\n' || c == '\r') {
        if (col > 0) emit();
      } else if (c == '\t') {
        const size_t n = r_.tab_expand ? size_t(std::max(r_.tab_width, 0)) : 1;
        const std::string blanks(n, ' ');
        add(blanks.data(), n);
      } else if (c != '\f') {
        add(&c, 1);
      }
    }
    s.pos = next;
  }
}

bool LineMaker::Walk(State& s, int stop, int lo, int hi, bool poll) {
  keep_lo_ = lo;
  keep_hi_ = hi;
  if (lo < hi) {
    win_first_ = lo;
    win_text_.clear();
    win_start_.clear();
  }
  bool ok = true;
  auto sink = [this, &s, &ok](std::string_view t) {
    if (ok) ok = Store(s, t);
    return ok;
  };
  DisplayLineBuilder b(r_.width, r_.wrap, r_.mail, sink);
  b.CountColumns(r_.columns);
  b.Restart(s.carry, s.header_lines);
  auto sync = [&] {
    s.carry = b.Carry();
    s.header_lines = b.HeaderLines();
  };
  const Clock::time_point began = Clock::now();
  auto next_poll = began + std::chrono::milliseconds(150);
  int64_t polled_pos = s.pos;
  bool ended = false;
  std::string line;
  for (;;) {
    if (!ok) {
      ended = true;
      break;
    }
    if (s.line >= stop) break;
    if (poll && s.pos - polled_pos >= int64_t(kBlock)) {
      // ESC stops a count that takes long; a short one never reads the keyboard.
      polled_pos = s.pos;
      if (Clock::now() >= next_poll) {
        next_poll = Clock::now() + std::chrono::milliseconds(50);
        if (app_.con.PollKey() == key::kEsc) {
          sync();
          Advance(s);
          keep_lo_ = keep_hi_ = 0;
          return false;
        }
      }
    }
    if (!s.carry.empty() || !b.Carry().empty() || s.header_lines != b.HeaderLines()) sync();
    if (lo >= hi && !r_.remap && !s.in_long) {
      CountPlainLines(s, b, stop);
      if (s.line >= stop) break;
    }
    Advance(s);
    if (s.in_long) {
      line_start_ = s.pos;
      LongLine(s, b, stop, ended);
      if (ended) break;
      continue;
    }
    if (r_.until && s.pos >= r_.until) {
      ended = true;
      break;
    }
    SourceLine l;
    if (!NextLine(s.pos, l)) {
      ended = true;
      break;
    }
    if (l.too_long) {
      if (r_.wrap && !r_.one_per_line) b.Finish();
      sync();
      s.in_long = true;
      continue;
    }
    const bool reached = r_.until && l.next >= r_.until;
    line_start_ = s.pos;
    const std::string_view v(buf_at_ + l.off, l.len);
    if (r_.one_per_line) {
      // The line that reached the next item's start is not shown in this mode.
      if (!reached) ok = Store(s, "");
    } else if (!r_.remap && l.plain) {
      const int n = s.line + 1;
      if (b.GivesItself(v) && (n < keep_lo_ || n >= keep_hi_))
        ok = Store(s, {});  // counted only: the common case
      else
        b.AddPlainLine(v);
    } else {
      line.assign(v);
      const bool remap = r_.remap && !line.empty();
      if (!remap && l.plain) {
        b.AddPlainLine(line);
      } else {
        if (FindEither(line, '\t', '\f') != std::string::npos)
          line = CleanLine(line, r_.tab_expand, r_.tab_width);
        if (!remap || MapLine(app_, line)) b.AddLine(line);
      }
    }
    s.pos = l.next;
    if (l.text_end || reached) {
      ended = true;
      break;
    }
  }
  if (ended) {
    if (!r_.one_per_line && ok) {
      b.Finish();
      if (s.line == 0 && ok) Store(s, "");  // an item shows one line at least
    }
    sync();
    if (s.pos >= front_.pos) {
      front_.pos = s.pos;
      front_.line = std::max(front_.line, s.line);
      complete_ = true;
    }
  } else {
    sync();
    Advance(s);
  }
  keep_lo_ = keep_hi_ = 0;
  return true;
}

bool LineMaker::Has(int n) {
  while (!complete_ && front_.line < n) {
    State s = front_;
    Walk(s, n, 0, 0, false);
  }
  return n >= 1 && front_.line >= n;
}

void LineMaker::MakeThrough(int64_t bytes) {
  while (!complete_ && front_.pos < r_.from + bytes) {
    State s = front_;
    Walk(s, front_.line + kSpacingLines, 0, 0, false);
  }
}

bool LineMaker::FindEnd(bool poll) {
  while (!complete_) {
    State s = front_;
    if (!Walk(s, std::numeric_limits<int>::max(), 0, 0, poll)) return false;
  }
  return true;
}

std::string LineMaker::Text(int n) {
  if (!Has(n)) return {};
  if (n >= win_first_ && n < win_first_ + int(win_text_.size()))
    return win_text_[size_t(n - win_first_)];
  // Start from the last checkpoint before the line, or from where the last walk
  // stopped when that is nearer (paging and searches go forward).
  auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), n - 1,
                             [](int line, const Checkpoint& c) { return line < c.line; });
  State s = FromCheckpoint(*std::prev(it));
  if (have_cursor_ && cursor_.line < n && cursor_.line >= s.line) s = cursor_;
  const int lo = std::max(s.line + 1, n - kBehind);
  const int hi = lo + kWindowLines;
  Walk(s, hi - 1, lo, hi, false);
  cursor_ = s;
  have_cursor_ = true;
  if (n >= win_first_ && n < win_first_ + int(win_text_.size()))
    return win_text_[size_t(n - win_first_)];
  return {};
}

int64_t LineMaker::Start(int n) {
  if (!Has(n)) return 0;
  Text(n);
  if (n >= win_first_ && n < win_first_ + int(win_start_.size()))
    return win_start_[size_t(n - win_first_)];
  return 0;
}

}  // namespace kv
