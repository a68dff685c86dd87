// Find in Item and Find in Folder: the next line of the item, or the next item of the
// source, holding the search string. Both read the source in large blocks; a line is
// never read twice and the keyboard is polled once per block, not once per line.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/app.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "platform/byte_scan.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/display_lines.h"
#include "reading/reading.h"
#include "reading/scanner.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr size_t kLineWindow = 4096;  // as much of a line as any display width needs
constexpr char kCtrlZ = 0x1a;

// A block of one file held in memory: bytes base .. base + len - 1 (1-based).
struct Window {
  DosFile* file = nullptr;
  size_t block = kBlock;  // bytes read at a time
  ReadBuffer buf;  // allocated once
  int64_t base = 1;
  size_t len = 0;
  bool to_end = false;  // the block holds the file up to its end
  int error = 0;

  void Reset(DosFile* f) {
    file = f;
    base = 1;
    len = 0;
    to_end = false;
    error = 0;
  }
  // Reads the block that starts at pos; false on a read error.
  bool Fill(int64_t pos) {
    if (buf.size() < block) buf.Resize(block);
    base = pos;
    len = 0;
    size_t got = 0;
    error = file ? file->ReadAt(pos, buf.data(), buf.size(), got) : 1;
    if (error) {
      to_end = true;
      return false;
    }
    len = got;
    to_end = got < buf.size();
    return true;
  }
  bool Holds(int64_t pos, size_t n) const {
    if (pos < base) return false;
    const int64_t end = base + int64_t(len);
    return pos + int64_t(n) <= end || (to_end && pos <= end);
  }
  const char* At(int64_t pos) const { return buf.data() + (pos - base); }
  int64_t End() const { return base + int64_t(len); }
};

// ---- Find in Item ----

// Display lines of a long item read through the line-offset table, cleaned as the
// screen shows them, from a window of the source instead of one read per line.
class OffsetLines {
 public:
  explicit OffsetLines(App& app) : app_(app) {}
  ~OffsetLines() { file_.Close(); }

  std::string Line(int n) {
    const LoadedItem& L = app_.loaded;
    if (n < 1 || size_t(n) >= L.offsets.size()) return {};
    if (!opened_) {
      opened_ = true;
      if (app_.fs.Open(L.src_name, OpenMode::Read, file_) == 0) win_.Reset(&file_);
    }
    if (!file_.IsOpen()) return {};
    const int64_t pos = L.offsets[size_t(n)];
    if (!win_.Holds(pos, kLineWindow) && !win_.Fill(pos)) return {};
    const size_t avail = size_t(std::min<int64_t>(win_.End() - pos, int64_t(kLineWindow)));
    std::string_view v(win_.At(pos), avail);
    const bool lf = app_.s.LfOnly != 0;
    size_t end = lf ? v.find('\n') : FindEither(v, '\r', '\x1a');
    bool complete = true;
    if (end == std::string_view::npos) {
      complete = avail < kLineWindow;
      end = avail;
    } else if (lf && end > 0 && v[end - 1] == '\r') {
      --end;  // a CR before the LF is not part of the line
    }
    std::string line = CleanLine(v.substr(0, end), app_.s.TabExpand != 0, app_.s.TabWidth);
    if (complete) line = TrimRight(line);
    const size_t w = size_t(std::clamp(app_.s.DisplayWidth, 1, 80));
    if (line.size() > w) line.resize(w);
    return TrimRight(line);
  }

 private:
  App& app_;
  DosFile file_;
  Window win_;
  bool opened_ = false;
};

}  // namespace

void FindInItem(App& app) {
  ViewerState& v = app.view;
  const int row = v.cursor_row;
  const int start = v.top + row;
  if (!SearchPrompt(app, SearchKind::Item)) {
    ClearStatusRow(app);
    DrawViewerStatus(app);
    DrawViewerText(app);
    return;
  }
  const std::string& text = v.search;
  const int count = std::max(0, app.loaded.ShownLineCount);
  const bool offsets = app.loaded.LongItem;
  OffsetLines long_lines(app);
  // Each line once: after the start line to the last, then from line 1 up to the
  // start line. A start below the last line tests every line from 1.
  const int first = start < count ? start + 1 : 1;
  const int tests = start >= 1 && start <= count ? count - 1 : count;
  int found = 0;
  for (int k = 0, j = first; k < tests && !text.empty(); ++k, j = j % count + 1) {
    // The line table's field unchanged, trailing blanks included.
    const std::string line = offsets ? long_lines.Line(j) : FetchWholeLine(app, j);
    if (line.find(text) != std::string::npos) {
      found = j;
      break;
    }
  }
  if (found) {
    v.cursor_row = std::max(1, std::min(row, found));
    v.top = found - v.cursor_row;
    AttentionBeep(app);
    ClearStatusRow(app);
    DrawViewerStatus(app);
    DrawViewerText(app);
    return;
  }
  ErrorBeep(app);
  v.cursor_row = row;
  ClearStatusRow(app);
  DrawViewerStatus(app);
}

// ---- Find in Folder ----

namespace {

enum class Outcome { Found, EndOfItem, EndOfFile, Aborted };

// The matching step: whether a span of an item's bytes (no ^Z in it under the CR rule)
// holds the string. The read loop hands every byte of an item to it once, in spans
// that overlap by the string's length less one.
bool SpanMatches(std::string_view span, const std::string& text) {
  return span.size() >= text.size() && memmem(span.data(), span.size(), text.data(), text.size());
}

// Looks for the search string in the items of one file, block by block.
class FolderSearch {
 public:
  FolderSearch(App& app, const std::string& text)
      : app_(app), text_(text), cr_rule_(app.s.LfOnly == 0) {
    // A block always holds more than the string, so every read moves on.
    win_.block = std::max(kBlock, 2 * text.size());
  }

  bool Open(const std::string& name) {
    file_.Close();
    win_.Reset(&file_);  // no note of the last file's end is kept
    return app_.fs.Open(name, OpenMode::Read, file_) == 0;
  }

  // Bytes from .. until - 1 (until 0: to the end of the file). Nothing of the item
  // before is carried over: each item starts with a fresh read position and no note
  // of an earlier end of file.
  Outcome Search(int64_t from, int64_t until) {
    // Folders of many small items: the keyboard is asked every so many items too.
    if (++items_ % 256 == 0 && Escape()) return Outcome::Aborted;
    const size_t n = text_.size();
    int64_t pos = std::max<int64_t>(1, from);
    for (;;) {
      if (until && pos >= until) return Outcome::EndOfItem;
      if (!win_.Holds(pos, n)) {
        if (!win_.Fill(pos)) return Outcome::EndOfFile;
        if (Escape()) return Outcome::Aborted;  // once per block read
      }
      const char* p = win_.At(pos);
      int64_t stop = win_.End();
      if (until && until < stop) stop = until;
      size_t span = size_t(stop - pos);
      // A ^Z ends the readable text under the CR rule.
      bool text_end = false;
      if (cr_rule_) {
        if (const void* z = std::memchr(p, kCtrlZ, span)) {
          span = size_t(static_cast<const char*>(z) - p);
          text_end = true;
        }
      }
      if (SpanMatches(std::string_view(p, span), text_)) return Outcome::Found;
      if (text_end) return Outcome::EndOfFile;
      if (until && until <= win_.End()) return Outcome::EndOfItem;
      if (win_.to_end) return Outcome::EndOfFile;
      // The next block repeats the last n - 1 bytes: a match across the two is found.
      pos = std::max(pos + 1, win_.End() - int64_t(n) + 1);
    }
  }

 private:
  bool Escape() { return app_.con.PollKey() == key::kEsc; }

  App& app_;
  const std::string& text_;
  const bool cr_rule_;
  DosFile file_;
  Window win_;
  unsigned items_ = 0;
};

// A line never holds a CR or LF byte, nor a ^Z under the CR rule.
bool CanMatch(const App& app, const std::string& text) {
  if (text.empty()) return false;
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  return app.s.LfOnly || text.find(kCtrlZ) == std::string::npos;
}

// The item after `start` that holds the text: each item once, from start + 1 to the
// last, then from item 1. 0 when none does, -1 when ESC stopped the search.
int SearchItems(App& app, int start) {
  const Shared& s = app.s;
  const ItemTable& t = app.items;
  const int n = s.ItemCount;
  const bool series = s.ReadingMode == Mode::FileSeries;
  FolderSearch search(app, app.view.search);
  if (!CanMatch(app, app.view.search)) return 0;
  if (!series && !search.Open(s.SourceFile)) return 0;
  bool wrapped = false;
  int i = start + 1;
  if (i > n) {
    i = 1;
    wrapped = true;
  }
  while (i != start) {
    Outcome o;
    if (series) {
      // Each member is a file of its own, read whole; one that vanished is skipped.
      o = search.Open(s.SeriesPath + SeriesMemberName(app, i)) ? search.Search(1, 0)
                                                                : Outcome::EndOfItem;
      if (o == Outcome::EndOfFile) o = Outcome::EndOfItem;
    } else if (i > t.Capacity()) {
      o = Outcome::EndOfFile;
    } else {
      const int64_t until = i < n && i + 1 <= t.Capacity() ? t.start[size_t(i) + 1] : t.read_limit;
      o = search.Search(t.start[size_t(i)], until);
    }
    switch (o) {
      case Outcome::Found: return i;
      case Outcome::Aborted: return -1;
      case Outcome::EndOfItem:
        if (++i > n) {
          if (wrapped) return 0;
          i = 1;
          wrapped = true;
        }
        break;
      case Outcome::EndOfFile:
        // A source that ends before its last item ends the first pass; a second end
        // of file means the items before the start are gone too.
        if (wrapped) return 0;
        i = 1;
        wrapped = true;
        break;
    }
  }
  return 0;
}

}  // namespace

ViewerStep FindInFolder(App& app, bool from_index_list) {
  Shared& s = app.s;
  // LF-only sources are searched like the others; a source of one item has nothing
  // else to search.
  if (s.ItemCount <= 1) {
    ErrorBeep(app);
    DrawViewerStatus(app);
    return ViewerStep::Stay;
  }
  if (!from_index_list && !SearchPrompt(app, SearchKind::Folder)) {
    ClearStatusRow(app);
    DrawViewerStatus(app);
    return ViewerStep::Stay;
  }
  CloseSource(app);
  const int start = std::clamp(s.CurrentItem, 1, s.ItemCount);
  const int found = SearchItems(app, start);
  if (found > 0) {
    s.CurrentItem = found;
    AttentionBeep(app);
    StatusPrompt(app);
    app.con.Write("Found in Msg#" + NumberText(found) + "/ reading \xfe\xfe\xfe");
    TextColors(app);
    CloseSource(app);
    return ViewerStep::ToLoader;
  }
  ErrorBeep(app);
  ClearStatusRow(app);
  DrawViewerStatus(app);
  return ViewerStep::Stay;
}

}  // namespace kv
