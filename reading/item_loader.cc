#include "reading/item_loader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/byte_scan.h"
#include "platform/console.h"
#include "reading/display_lines.h"
#include "reading/header_condense.h"
#include "reading/index_file.h"
#include "reading/reading.h"
#include "reading/scanner.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr size_t kField = 80;          // width of a line-table field
constexpr size_t kFetchWindow = 4096;  // enough of a line for any display width
constexpr int kMaxLines = 1 << 30;     // display-line numbers stay ints

int Width(const App& app) { return std::clamp(app.s.DisplayWidth, 1, int(kField)); }

// The LF-only flag only says how a line ends; the table is chosen by the item's size.
bool OffsetMode(const App& app) { return app.loaded.LongItem; }

bool EnsureSource(App& app) {
  LoadedItem& L = app.loaded;
  if (L.src.IsOpen()) return true;
  if (L.src_name.empty() || app.fs.Open(L.src_name, OpenMode::Read, L.src) != 0) return false;
  L.reader.Attach(&L.src);
  return true;
}

// The start of the source line at pos, by the line rule in force: `complete` tells
// whether the whole line fitted the window.
std::string LineStartAt(App& app, int64_t pos, bool& complete) {
  complete = true;
  if (!EnsureSource(app)) return {};
  char buf[kFetchWindow];
  size_t got = 0;
  if (app.loaded.src.ReadAt(pos, buf, sizeof buf, got) != 0) return {};
  std::string_view v(buf, got);
  size_t end = app.s.LfOnly ? v.find('\n') : FindEither(v, '\r', '\x1a');
  if (end == std::string_view::npos) {
    complete = got < sizeof buf;
    end = got;
  } else if (app.s.LfOnly && end > 0 && v[end - 1] == '\r') {
    --end;  // the CR of a CR LF line end
  }
  return std::string(v.substr(0, end));
}

std::string WholeLineAt(App& app, int64_t pos) {
  if (!EnsureSource(app)) return {};
  std::string line;
  app.loaded.reader.Seek(pos);
  app.loaded.reader.ReadLine(line, app.s.LfOnly != 0, std::string::npos);
  return line;
}

// The file of the current item and where the item lies in it (until 0 = end of file).
struct ItemPlace {
  std::string name;
  int64_t from = 1, until = 0;
};

ItemPlace PlaceOf(const App& app) {
  const Shared& s = app.s;
  ItemPlace p;
  const int k = s.CurrentItem;
  if (s.ReadingMode == Mode::FileSeries) {
    p.name = s.SeriesPath + SeriesMemberName(app, k);
  } else if (s.ReadingMode == Mode::TextHtml) {
    p.name = s.SourceFile;
  } else {
    p.name = s.SourceFile;
    const ItemTable& t = app.items;
    if (k >= 1 && k <= t.Capacity()) p.from = std::max<int64_t>(1, t.start[size_t(k)]);
    if (k < s.ItemCount && k + 1 <= t.Capacity())
      p.until = t.start[size_t(k) + 1];
    else
      p.until = t.read_limit;
  }
  return p;
}

void SetEmptyItem(LoadedItem& L) {
  L.lines.assign(2, "");
  L.LineCount = L.ShownLineCount = 1;
  L.CondensedLines = 0;
}

enum class TableOutcome { Fits, Overflow, LineTooLong };

TableOutcome ReadTable(App& app, const ItemPlace& p, int64_t free_bytes) {
  Shared& s = app.s;
  LoadedItem& L = app.loaded;
  const size_t cap = size_t(L.capacity);
  L.lines.assign(1, "");
  // The table holds capacity - 1 lines; its last entry is kept for condensing.
  auto sink = [&L, cap](std::string_view text) {
    if (L.lines.size() >= cap) return false;
    L.lines.push_back(text);
    return true;
  };
  const bool mail = s.ReadingMode != Mode::TextHtml;
  DisplayLineBuilder builder(Width(app), s.WrapLines != 0, mail, sink);
  L.reader.Seek(p.from);
  std::string line;
  // A line longer than the memory for the table cannot be held: long-item mode.
  const size_t keep = size_t(std::max<int64_t>(free_bytes, 0)) + 1;
  int64_t length = 0;
  while (!(p.until && L.reader.Position() >= p.until) &&
         L.reader.ReadLine(line, s.LfOnly != 0, keep, &length)) {
    if (length > free_bytes) return TableOutcome::LineTooLong;
    const bool remap = (s.RemapMode == 1 || s.RemapMode == 2) && !line.empty();
    if (!remap && !HasControlByte(line)) {
      builder.AddPlainLine(line);
    } else {
      if (FindEither(line, '\t', '\f') != std::string::npos)
        line = CleanLine(line, s.TabExpand != 0, s.TabWidth);
      if (remap && !MapLine(app, line)) continue;
      builder.AddLine(line);
    }
    if (builder.Overflow()) return TableOutcome::Overflow;
  }
  builder.Finish();
  if (builder.Overflow()) return TableOutcome::Overflow;
  if (L.lines.size() == 1) L.lines.push_back("");
  L.LineCount = int(L.lines.size()) - 1;
  return TableOutcome::Fits;
}

// Long-item mode: only the position of each line is kept. The table grows past its
// first capacity when the item has more (short) lines than it was sized for.
void ReadOffsets(App& app, const ItemPlace& p) {
  LoadedItem& L = app.loaded;
  const bool lf = app.s.LfOnly != 0;
  L.offsets.assign(1, 0);
  // Room for lines of 24 bytes on average: pages of it that no line needs are never
  // touched, and the table is not copied as it grows.
  const int64_t bytes = (p.until ? p.until : app.s.SourceSize + 1) - p.from;
  const int64_t guess = std::clamp<int64_t>(bytes / 24, 1 << 12, int64_t(kMaxLines) + 1);
  L.offsets.reserve(size_t(guess) + 1);
  L.reader.Seek(p.from);
  const bool at_next = L.reader.LineStarts(lf, p.until, L.offsets, size_t(kMaxLines) + 1);
  // The line that reached the next item's start (its "." line) is not shown.
  if (at_next) L.offsets.pop_back();
  L.LineCount = int(L.offsets.size()) - 1;
  L.capacity = std::max(L.capacity, L.LineCount + 1);
}

bool LongItemPrompt(App& app) {
  const bool wrap = app.s.WrapLines != 0;
  ErrorBeep(app);
  StatusPrompt(app);
  if (wrap)
    app.con.Write("Long item: lines show not-wrapped, maybe cut (to" +
                  NumberText(app.s.DisplayWidth) + ")   [press a key or ESC]");
  else
    app.con.Write("Long file: lines show not-wrapped, maybe cut (to" +
                  NumberText(app.s.DisplayWidth) + ") [Press a key or ESC]");
  std::string k = app.con.WaitKey();
  if (k == key::kEsc) {
    TextColors(app);
    return false;
  }
  app.con.Column(wrap ? 61 : 62);
  app.con.Write("...please wait...");
  app.con.Refresh();
  TextColors(app);
  return true;
}

void Condense(App& app) {
  Shared& s = app.s;
  LoadedItem& L = app.loaded;
  const int k = s.CurrentItem;
  if (s.HeaderShown == 1) return;
  const bool digest_part = s.ReadingMode == Mode::MailNews && k >= 1 && k <= app.items.Capacity() &&
                           app.items.digest[size_t(k)];
  if (digest_part && s.HeaderShown == 0) s.HeaderShown = 2;
  const bool offsets = OffsetMode(app);
  if (offsets && !L.LongItemNotice) return;
  auto get = [&](int i) -> std::string {
    if (!offsets) return std::string(L.lines[size_t(i)]);
    bool complete;
    return LineStartAt(app, L.offsets[size_t(i)], complete);
  };
  HeaderLines h = FindHeaderLines(L.LineCount, s.ReadingMode == Mode::MailNews, get);
  if (h.end == 0 || s.HeaderShown > 0) return;
  const int j = h.end;
  if (!offsets) {
    std::vector<std::string> slots = SlotTexts(h, get);
    const int c = int(slots.size());
    if (c > j) return;
    LineTable out;
    out.push_back("");
    for (auto& t : slots) out.push_back(t);
    for (int i = j; i <= L.LineCount; ++i) out.push_back(L.lines[size_t(i)]);
    L.lines.swap(out);
    L.CondensedLines = c;
  } else {
    std::vector<int> slots = SlotLines(h);
    const int c = int(slots.size());
    if (c > j) return;
    std::vector<int64_t> out;
    out.reserve(size_t(c + L.LineCount - j + 2));
    out.push_back(0);
    for (int line : slots) out.push_back(L.offsets[size_t(line)]);
    out.insert(out.end(), L.offsets.begin() + j, L.offsets.begin() + L.LineCount + 1);
    L.offsets.swap(out);
    L.CondensedLines = c;
  }
  L.ShownLineCount = L.CondensedLines + L.LineCount - j + 1;
}

void LeaveForMemory(App& app) {
  MemoryMessage(app);
  DropSmallIndex(app);
  app.s.ReloadState = 0;
  app.s.PendingAction = 0;
  app.s.IndexPresent = 0;
  CloseSource(app);
}

}  // namespace

LoadResult LoadItem(App& app) {
  Shared& s = app.s;
  LoadedItem& L = app.loaded;
  L.LongItem = false;
  L.LongItemNotice = false;
  L.Release();
  L.LineCount = L.ShownLineCount = L.CondensedLines = 0;

  const ItemPlace place = PlaceOf(app);
  CloseSource(app);
  L.src_name = place.name;
  // A file that vanished since it was listed or indexed shows as an empty item.
  if (!EnsureSource(app)) {
    SetEmptyItem(L);
    return LoadResult::Ok;
  }
  const bool series = s.ReadingMode == Mode::FileSeries;
  if (series) s.LfOnly = DetectLfOnly(L.src) ? 1 : 0;
  const int64_t size = series ? L.src.Length() : s.SourceSize;
  const bool single = s.ReadingMode == Mode::TextHtml || s.ItemCount == 1;
  const int w = Width(app);
  const int64_t free_bytes = app.memory_budget - kMemoryReserve;

  for (;;) {
    L.Release();
    if (OffsetMode(app)) {
      const int64_t cap = free_bytes > 0 ? free_bytes / 5 : 0;
      if (cap < size / w) {
        LeaveForMemory(app);
        return LoadResult::Leave;
      }
      L.capacity = int(std::min<int64_t>(cap, INT_MAX / 2));
      ReadOffsets(app, place);
      break;
    }
    const int64_t c = free_bytes > 0 ? free_bytes / (w + 4) : 0;
    if (c < 100 || (single && c * (w + 4) < size)) {
      L.LongItem = true;
      continue;
    }
    L.capacity = int(std::min<int64_t>(c, kMaxLines));
    TableOutcome t = ReadTable(app, place, free_bytes);
    if (t == TableOutcome::Fits) break;
    if (t == TableOutcome::Overflow && !single) {
      if (!LongItemPrompt(app)) {
        CloseSource(app);
        L.Release();
        s.SourceFile.clear();
        s.BrowseSpec = s.CurrentPath + "*.*";
        return LoadResult::Leave;
      }
      L.LongItemNotice = true;
    }
    L.LongItem = true;
  }

  L.ShownLineCount = L.LineCount;
  L.CondensedLines = 0;
  // Showing a digest part's header (HeaderShown 2) lasts until an item that is not one,
  // in whatever source that comes: only mail folders have digest parts.
  const int k = s.CurrentItem;
  const bool digest_part = s.ReadingMode == Mode::MailNews && k >= 1 &&
                           k <= app.items.Capacity() && app.items.digest[size_t(k)];
  if (s.HeaderShown == 2 && !digest_part) s.HeaderShown = 0;
  if (s.ReadingMode != Mode::TextHtml && (s.ItemCount != 1 || s.HeaderSeen)) Condense(app);
  return LoadResult::Ok;
}

void RunItems(App& app) {
  Shared& s = app.s;
  LoadedItem& L = app.loaded;
  L.stop = false;
  for (bool first = true;; first = false) {
    if (first && s.JumpMode == 2) {
      // The index list opens at once; the item it picks is loaded afterwards.
      L.Release();
      L.LineCount = L.ShownLineCount = L.CondensedLines = 0;
      app.view.pending_index = true;
    } else {
      s.CurrentItem = std::clamp(s.CurrentItem, 1, std::max(1, s.ItemCount));
      if (LoadItem(app) == LoadResult::Leave) break;
    }
    ViewItem(app);
    if (L.stop) break;
  }
  L.stop = false;
  L.Release();
  L.LineCount = L.ShownLineCount = L.CondensedLines = 0;
  L.LongItem = false;
  L.LongItemNotice = false;
  s.LfOnly = 0;
  CloseSource(app);
}

std::string FetchLine(App& app, int n) {
  const LoadedItem& L = app.loaded;
  if (n < 1 || n > L.ShownLineCount) return {};
  if (!OffsetMode(app)) {
    if (size_t(n) >= L.lines.size()) return {};
    return TrimRight(L.lines[size_t(n)]);
  }
  if (size_t(n) >= L.offsets.size()) return {};
  bool complete;
  std::string line = LineStartAt(app, L.offsets[size_t(n)], complete);
  // The same clean-up as lines of the line table get, so TABs line up alike.
  line = CleanLine(line, app.s.TabExpand != 0, app.s.TabWidth);
  if (complete) line = TrimRight(line);
  if (line.size() > size_t(Width(app))) line.resize(size_t(Width(app)));
  return complete ? line : TrimRight(line);
}

std::string FetchWholeLine(App& app, int n) {
  const LoadedItem& L = app.loaded;
  if (n < 1 || n > L.ShownLineCount) return {};
  if (!OffsetMode(app))
    return size_t(n) < L.lines.size() ? std::string(L.lines[size_t(n)]) : std::string();
  if (size_t(n) >= L.offsets.size()) return {};
  return WholeLineAt(app, L.offsets[size_t(n)]);
}

void CloseSource(App& app) { app.loaded.src.Close(); }

std::string ReplaceTabs(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

}  // namespace kv
