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
#include "mime/mime.h"
#include "platform/byte_scan.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "platform/unicode.h"
#include "reading/reading.h"
#include "reading/scanner.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr char kCtrlZ = 0x1a;
// Items larger than this are searched in their source bytes only: the decoded
// text of one would take more memory than the whole program may.
constexpr int64_t kMaxDecodedSearch = 32 << 20;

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
  const SearchForms forms = SearchText(app);
  // The line table's field unchanged, trailing blanks included; a long item's line as
  // the screen shows it.
  const bool long_item = app.loaded.LongItem;
  auto holds = [&](int j) {
    const std::string line = long_item ? FetchLine(app, j) : FetchWholeLine(app, j);
    return forms.InLine(line, app.loaded.decoded);
  };
  // Each line once: after the start line to the last, then from line 1 up to the
  // start line. A start below the last line tests every line from 1. ESC stops the
  // count of a long item and, now and then, a long search.
  int found = 0;
  bool stopped = !FindItemEnd(app, true);
  const int count = std::max(0, app.loaded.ShownLineCount);
  const bool on_line = start >= 1 && start <= count;
  for (int k = 0, j = on_line ? start + 1 : 1; !stopped && !text.empty() && k < count; ++k, ++j) {
    if (j > count) j = 1;
    if (on_line && j == start) break;
    if ((k & 0xffff) == 0xffff && app.con.PollKey() == key::kEsc) stopped = true;
    if (!stopped && holds(j)) {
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
  FolderSearch(App& app, const SearchForms& forms)
      : app_(app), text_(forms.bytes), decoded_text_(forms.utf8), cr_rule_(app.s.LfOnly == 0) {
    // A block always holds more than the string, so every read moves on.
    win_.block = std::max(kBlock, 2 * text_.size());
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

  // Whether the item's decoded text (encoded words, quoted-printable, base64,
  // charsets, UTF-8 bytes) holds the text as UTF-8.
  bool DecodedMatch(int64_t from, int64_t until) {
    if (until <= from || until - from > kMaxDecodedSearch) return false;
    const size_t n = size_t(until - from);
    std::string_view item;
    if (win_.Holds(from, n) && from + int64_t(n) <= win_.End()) {
      item = std::string_view(win_.At(from), n);
    } else {
      item_.resize(n);
      size_t got = 0;
      if (file_.ReadAt(from, item_.data(), n, got) != 0) return false;
      item = std::string_view(item_.data(), got);
    }
    if (cr_rule_) item = item.substr(0, item.find(kCtrlZ));
    return mime::DecodedContains(item, decoded_text_, false);
  }
  int64_t FileSize() const { return file_.Length(); }

 private:
  bool Escape() { return app_.con.PollKey() == key::kEsc; }

  App& app_;
  const std::string text_;
  const std::string decoded_text_;
  const bool cr_rule_;
  DosFile file_;
  Window win_;
  std::string item_;  // an item the window does not hold whole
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
  FolderSearch search(app, SearchText(app));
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
    int64_t from = 1, until = 0;
    if (series) {
      // Each member is a file of its own, read whole; one that vanished is skipped.
      const bool open = search.Open(s.SeriesPath + SeriesMemberName(app, i));
      o = open ? search.Search(1, 0) : Outcome::EndOfItem;
      if (o == Outcome::EndOfFile) o = Outcome::EndOfItem;
      if (open) until = 1 + search.FileSize();
    } else if (i > t.Capacity()) {
      o = Outcome::EndOfFile;
    } else {
      from = t.start[size_t(i)];
      until = i < n && i + 1 <= t.Capacity() ? t.start[size_t(i) + 1] : t.read_limit;
      o = search.Search(from, until);
    }
    // Not in the source's bytes: perhaps in what they decode to (the last item may
    // run to the end of the file).
    if (o == Outcome::EndOfFile && until == 0 && !series && i <= t.Capacity()) {
      if (search.DecodedMatch(from, 1 + search.FileSize())) o = Outcome::Found;
    } else if (o == Outcome::EndOfItem && search.DecodedMatch(from, until)) {
      o = Outcome::Found;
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
    app.con.Refresh();  // shown while the item loads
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
