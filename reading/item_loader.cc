#include "reading/item_loader.h"

#include <algorithm>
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
#include "reading/line_maker.h"
#include "mime/mime.h"
#include "platform/unicode.h"

namespace kv {

namespace {

constexpr int kMaxLines = 1 << 30;            // display-line numbers stay ints
constexpr int64_t kFirstBytes = int64_t(1) << 18;  // made at the load: the first screens
// Larger mail items show their source only: their decoded text is held in memory, and
// with the item's bytes beside it while it is made.
constexpr int64_t kMaxDecoded = int64_t(16) << 20;

int Width(const App& app) { return std::clamp(app.s.DisplayWidth, 1, 80); }

bool EnsureSource(App& app) {
  LoadedItem& L = app.loaded;
  if (L.src.IsOpen()) return true;
  if (L.src_name.empty() || app.fs.Open(L.src_name, OpenMode::Read, L.src) != 0) return false;
  L.reader.Attach(&L.src);
  return true;
}

// The whole source line at pos, at most a block of it (a longer line is never held).
std::string WholeLineAt(App& app, int64_t pos) {
  if (const auto& text = app.loaded.decoded_text) {
    const size_t at = size_t(std::max<int64_t>(pos, 1) - 1);
    if (at >= text->size()) return {};
    const size_t end = std::min(text->find('\n', at), text->size());
    return text->substr(at, std::min(end - at, LineMaker::kBlock));
  }
  if (!EnsureSource(app)) return {};
  std::string line;
  app.loaded.reader.Seek(pos);
  app.loaded.reader.ReadLine(line, app.s.LfOnly != 0, LineMaker::kBlock);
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
  L.maker.reset();
  L.LineCount = L.ShownLineCount = 1;
  L.CondensedLines = 0;
  L.lines_complete = true;
}

MakeRules RulesFor(const App& app, const ItemPlace& p, bool long_item) {
  const Shared& s = app.s;
  MakeRules r;
  r.width = Width(app);
  r.wrap = s.WrapLines != 0;
  r.mail = s.ReadingMode != Mode::TextHtml;
  r.lf_only = s.LfOnly != 0;
  r.one_per_line = long_item;
  r.remap = s.RemapMode == 1 || s.RemapMode == 2;
  r.tab_expand = s.TabExpand != 0;
  r.tab_width = s.TabWidth;
  r.from = p.from;
  r.until = p.until;
  r.table_budget = app.memory_budget - kMemoryReserve;
  if (app.loaded.decoded_text) {
    r.lf_only = true;
    r.from = 1;
    r.until = 0;
    r.remap = false;  // char-lists map the source's bytes
    r.columns = true;
  }
  return r;
}

// Shown line n in the numbers of the made lines.
int MadeLine(const LoadedItem& L, int n) {
  return L.CondensedLines ? n - L.CondensedLines + L.body_from - 1 : n;
}

void SyncCounts(LoadedItem& L) {
  if (!L.maker) return;
  L.LineCount = L.maker->Known();
  L.lines_complete = L.maker->Complete();
  L.ShownLineCount =
      L.CondensedLines ? L.CondensedLines + L.LineCount - L.body_from + 1 : L.LineCount;
}

void StartMaker(App& app, const ItemPlace& p, bool long_item, int capacity) {
  LoadedItem& L = app.loaded;
  MakeRules r = RulesFor(app, p, long_item);
  r.capacity = capacity;
  L.capacity = capacity;
  if (L.decoded_text)
    L.maker = std::make_shared<LineMaker>(app, L.decoded_text, r);
  else
    L.maker = std::make_shared<LineMaker>(app, L.src, r);
}

// The item's bytes, when it is small enough for a decoded view.
bool ReadItemBytes(App& app, const ItemPlace& p, std::string& bytes) {
  const int64_t end = p.until ? std::min(p.until, app.loaded.src.Length() + 1)
                              : app.loaded.src.Length() + 1;
  const int64_t n = end - p.from;
  if (n <= 0 || n > kMaxDecoded) return false;
  bytes.resize(size_t(n));
  size_t got = 0;
  if (app.loaded.src.ReadAt(p.from, bytes.data(), bytes.size(), got) != 0) return false;
  bytes.resize(got);
  return true;
}

bool HasMimeHeader(std::string_view m) {
  for (size_t at = 0; at < m.size();) {
    size_t end = m.find('\n', at);
    if (end == std::string_view::npos) end = m.size();
    std::string_view line = m.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return false;
    if (StartsWithNoCase(line, "mime-version:")) return true;
    at = end + 1;
  }
  return false;
}

// The source's bytes, CR LF read as LF, are the decoded text (up to line ends at the end).
bool SameText(std::string_view source, std::string_view text) {
  size_t i = 0, j = 0;
  while (i < source.size() && j < text.size()) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
    if (source[i] != text[j]) return false;
    ++i;
    ++j;
  }
  auto only_ends = [](std::string_view rest) {
    return rest.find_first_not_of("\r\n") == std::string_view::npos;
  };
  return only_ends(source.substr(i)) && only_ends(text.substr(j));
}

// Mail items with MIME, encoded words or 8-bit text get a decoded view: shown when the
// setting says so, or the other way round for the item the viewer key switched.
void PrepareDecodedView(App& app, const ItemPlace& p) {
  const Shared& s = app.s;
  LoadedItem& L = app.loaded;
  if (s.ReadingMode == Mode::TextHtml) return;
  std::string bytes;
  if (!ReadItemBytes(app, p, bytes) || !mime::NeedsDecodedView(bytes)) return;
  const bool mime_header = HasMimeHeader(bytes);
  // A char-list in force maps the bytes of 8-bit mail without MIME: the user's choice.
  if (!mime_header && (s.RemapMode == 1 || s.RemapMode == 2)) return;
  auto text = std::make_shared<const std::string>(mime::DecodeMessage(bytes).text);
  // Decoding that changes nothing but line ends (7-bit mail that only names its MIME
  // version) leaves the item as it always looked.
  if (SameText(bytes, *text)) return;
  L.has_decoded = true;
  L.mime_header = mime_header;
  const bool wanted = (s.DecodedView != 0) != (L.toggled_item == s.CurrentItem);
  if (!wanted) return;
  L.decoded_text = std::move(text);
  L.decoded = true;
}

ItemPlace CurrentPlace(const App& app) {
  ItemPlace p = PlaceOf(app);
  p.name = app.loaded.src_name;
  return p;
}

// A source of one item whose lines, counted later, came to more than the line table
// holds: from then on it is a long item, as it would have been at once had its lines
// been counted at the load. True when that happened.
bool GoLongAfterOverflow(App& app) {
  LoadedItem& L = app.loaded;
  if (!L.maker || !L.maker->Overflow() || L.LongItem || !L.single) return false;
  L.LongItem = true;
  L.slot_texts.clear();
  L.slot_lines.clear();
  L.CondensedLines = 0;
  L.body_from = 0;
  if (!EnsureSource(app)) return false;
  StartMaker(app, CurrentPlace(app), true, kMaxLines + 1);
  L.maker->MakeThrough(kFirstBytes);
  SyncCounts(L);
  return true;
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
  const bool positions = L.LongItem;
  if (positions && !L.LongItemNotice) return;
  LineMaker& m = *L.maker;
  auto has = [&m](int i) { return m.Has(i); };
  auto get = [&m](int i) { return m.Text(i); };
  HeaderLines h = FindHeaderLines(has, s.ReadingMode == Mode::MailNews, get);
  if (h.end == 0 || s.HeaderShown > 0) return;
  const int j = h.end;
  if (!positions) {
    std::vector<std::string> slots = SlotTexts(h, get);
    // Slots are cut to 80 bytes: a UTF-8 character cut there is dropped whole.
    if (L.decoded)
      for (std::string& t : slots)
        for (int k = 0; k < 3 && !IsValidUtf8(t); ++k) t.pop_back();
    if (int(slots.size()) > j) return;
    L.slot_texts = std::move(slots);
    L.CondensedLines = int(L.slot_texts.size());
  } else {
    std::vector<int> slots = SlotLines(h);
    if (int(slots.size()) > j) return;
    L.slot_lines = std::move(slots);
    L.CondensedLines = int(L.slot_lines.size());
  }
  L.body_from = j;
  SyncCounts(L);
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
  PrepareDecodedView(app, place);
  const std::shared_ptr<const std::string> decoded = L.decoded_text;
  const bool has_decoded = L.has_decoded, mime_header = L.mime_header;
  const int64_t text_size = decoded ? int64_t(decoded->size()) : 0;
  const int64_t size = decoded ? text_size : series ? L.src.Length() : s.SourceSize;
  const bool single = s.ReadingMode == Mode::TextHtml || s.ItemCount == 1;
  L.single = single;
  const int w = Width(app);
  const int64_t free_bytes = app.memory_budget - kMemoryReserve;
  const int64_t item_bytes =
      decoded ? text_size : (place.until ? place.until : L.src.Length() + 1) - place.from;

  for (;;) {
    L.Release();
    L.decoded_text = decoded;
    L.decoded = decoded != nullptr;
    L.has_decoded = has_decoded;
    L.mime_header = mime_header;
    L.CondensedLines = 0;
    if (L.LongItem) {
      // Positions per block of the source: the memory this needs hardly grows with it.
      if (free_bytes < LineMaker::BytesFor(size)) {
        LeaveForMemory(app);
        return LoadResult::Leave;
      }
      StartMaker(app, place, true, kMaxLines + 1);
      L.maker->MakeThrough(kFirstBytes);
      break;
    }
    // The line table's room as it always was: which items show wrapped and which as
    // long items does not change, though the lines are made only when shown.
    const int64_t c = free_bytes > 0 ? free_bytes / (w + 4) : 0;
    if (c < 100 || (single && c * (w + 4) < size)) {
      L.LongItem = true;
      continue;
    }
    StartMaker(app, place, false, int(std::min<int64_t>(c, kMaxLines)));
    // Whether an item of a folder fits must be known before it is shown (the prompt
    // comes first); an item too small to have that many lines is not counted.
    const int64_t most_lines = item_bytes * std::max(1, s.TabWidth) + 1;
    const bool remap = s.RemapMode == 1 || s.RemapMode == 2;
    if (!single && (remap || most_lines >= L.capacity))
      L.maker->Has(L.capacity);
    else
      L.maker->MakeThrough(kFirstBytes);
    if (!L.maker->Overflow()) break;
    if (!single) {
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

  SyncCounts(L);
  // Showing a digest part's header (HeaderShown 2) lasts until an item that is not one,
  // in whatever source that comes: only mail folders have digest parts.
  const int k = s.CurrentItem;
  const bool digest_part = s.ReadingMode == Mode::MailNews && k >= 1 &&
                           k <= app.items.Capacity() && app.items.digest[size_t(k)];
  if (s.HeaderShown == 2 && !digest_part) s.HeaderShown = 0;
  if (s.ReadingMode != Mode::TextHtml && (s.ItemCount != 1 || s.HeaderSeen)) Condense(app);
  return LoadResult::Ok;
}

bool HasLine(App& app, int n) {
  LoadedItem& L = app.loaded;
  if (n < 1) return false;
  if (!L.maker) return n <= L.ShownLineCount;
  EnsureSource(app);
  if (n <= L.CondensedLines) return true;
  L.maker->Has(MadeLine(L, n));
  if (GoLongAfterOverflow(app)) return HasLine(app, n);
  SyncCounts(L);
  return n <= L.ShownLineCount;
}

bool FindItemEnd(App& app, bool poll) {
  LoadedItem& L = app.loaded;
  if (!L.maker) return true;
  EnsureSource(app);
  bool done = L.maker->FindEnd(poll);
  if (GoLongAfterOverflow(app)) done = L.maker->FindEnd(poll);
  SyncCounts(L);
  return done;
}

int ShownLines(App& app) {
  FindItemEnd(app, false);
  return app.loaded.ShownLineCount;
}

bool ShowsDecodedView(const App& app) { return app.loaded.decoded; }

std::string FetchLine(App& app, int n) {
  LoadedItem& L = app.loaded;
  if (!HasLine(app, n) || !L.maker) return {};
  if (!L.LongItem) {
    if (n <= L.CondensedLines) return TrimRight(L.slot_texts[size_t(n - 1)]);
    return TrimRight(L.maker->Text(MadeLine(L, n)));
  }
  return L.maker->Text(n <= L.CondensedLines ? L.slot_lines[size_t(n - 1)] : MadeLine(L, n));
}

std::string FetchWholeLine(App& app, int n) {
  LoadedItem& L = app.loaded;
  if (!HasLine(app, n) || !L.maker) return {};
  if (!L.LongItem) {
    std::string t = n <= L.CondensedLines ? L.slot_texts[size_t(n - 1)]
                                          : L.maker->Text(MadeLine(L, n));
    // The line table's 80-character field, trailing blanks included.
    const size_t used = L.decoded ? size_t(TextColumns(t)) : t.size();
    if (used < 80) t.append(80 - used, ' ');
    return t;
  }
  const int made = n <= L.CondensedLines ? L.slot_lines[size_t(n - 1)] : MadeLine(L, n);
  return WholeLineAt(app, L.maker->Start(made));
}

void CloseSource(App& app) { app.loaded.src.Close(); }

std::string ReplaceTabs(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

}  // namespace kv
