#include "reading/index_file.h"

#include <algorithm>
#include <vector>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/byte_scan.h"
#include "platform/console.h"
#include "reading/entry_format.h"
#include "reading/maildir.h"
#include "reading/reading.h"
#include "reading/scanner.h"

namespace kv {

namespace {

const char* const kNewsLabel = "News/Mail in File ";
const char* const kFuzzyLabel = "Digest/Mails in File ";
const char* const kMboxLabel = "Mail/mbox in File ";

// The first line of a file by the CR rule, read by position: only its start matters
// here, so a file without line ends is never read whole.
bool ReadFirstLine(DosFile& f, std::string& line) {
  char buf[4096];
  size_t got = 0;
  if (f.ReadAt(1, buf, sizeof buf, got) != 0 || got == 0) return false;
  std::string_view v(buf, got);
  v = v.substr(0, FindEither(v, '\r', '\x1a'));
  line.assign(v);
  return true;
}

void LeaveToDirectory(App& app) {
  CloseSource(app);
  app.s.SourceFile.clear();
  app.s.BrowseSpec = app.s.CurrentPath + "*.*";
}

void ResetIndexState(App& app) {
  app.s.ReloadState = 0;
  app.s.IndexPresent = 0;
  app.s.PendingAction = 0;
}

void FreshItemTable(App& app) {
  app.items.RecreateUpTo(app.s.MaxItems);
  if (app.items.Capacity() >= 1) app.items.start[1] = 1;
  app.s.CurrentItem = 1;
  app.s.ItemCount = 0;
}

}  // namespace

std::string ModeLabelText(Mode mode) {
  return mode == Mode::MailFuzzy  ? kFuzzyLabel
         : mode == Mode::MailMbox ? kMboxLabel
                                  : kNewsLabel;
}

bool LabelMode(std::string_view label, Mode& mode) {
  for (Mode m : {Mode::MailNews, Mode::MailFuzzy, Mode::MailMbox})
    if (label.substr(0, ModeLabelText(m).size()) == ModeLabelText(m)) {
      mode = m;
      return true;
    }
  return false;
}

std::string IndexNameFor(App& app, const std::string& source) {
  size_t cut = source.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : source.substr(0, cut + 1);
  // The name the directory lists: a folder reached by its long name, its alias or in
  // another case gets the one index of its own, and the case of its name is kept, so
  // inbox.txt and INBOX.TXT beside it have two.
  std::string name = app.fs.ListedName(source);
  size_t dot = name.find('.');
  std::string root = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::string idx = (ext.empty() || Upper(ext) == "DLU") ? "IDX" : ext.substr(0, 1) + "_X";
  return dir + root + "." + idx;
}

// A series is scanned anew on every visit, so its index may as well live in the
// temporary folder when the series' own folder cannot be written.
std::string SeriesIndexName(App& app) {
  const std::string beside = app.s.SeriesPath + ".kovalin-series";
  if (CanCreate(app, beside)) return beside;
  std::string dir = TempFolder(app);
  return dir.empty() ? beside : dir + ".kovalin-series";
}

std::string HeaderSizeField(int64_t size, int64_t whole) {
  return whole >= 0 && whole != size ? std::to_string(size) + "/" + std::to_string(whole)
                                     : std::to_string(size);
}

std::string IndexHeader(const App& app, int64_t size, int64_t whole) {
  const Shared& s = app.s;
  if (s.ReadingMode == Mode::FileSeries) {
    std::string pattern = s.SeriesKind == 1   ? s.SeriesRoot + ".*"
                          : s.SeriesKind == 2 ? "*." + s.SeriesExt
                                              : "*.*";
    return PadEntry("**** Mail files in Dir " + s.SeriesPath + " - all: " + pattern);
  }
  return PadEntry("* " + HeaderSizeField(size, whole) + " " + ModeLabelText(s.ReadingMode) +
                  s.SourceFile);
}

std::string MarkText(int mark) {
  switch (mark) {
    case 1:
      return "-d-";
    case 2:
      return "-*-";
    case 3:
      return "-r-";
    default:
      return "-.-";
  }
}

int MarkFromText(std::string_view text) {
  if (text == "-d-") return 1;
  if (text == "-*-") return 2;
  if (text == "-r-") return 3;
  return 0;
}

// Indexes written before index names kept their source's case are all upper case
// (INBOX.T_X for inbox.txt). Such an index is renamed to the source's own index name
// when no other source of the folder has that upper-case name for its index; the
// marks in it are the user's.
static void TakeOverUpperCaseIndex(App& app, const std::string& dir, const std::string& source) {
  const std::string& name = app.s.IndexFileName;
  const std::string upper = dir + Upper(name.substr(dir.size()));
  if (upper == name || app.fs.FileExists(name) || !app.fs.FileExists(upper)) return;
  const std::string listed = app.fs.ListedName(source);
  std::vector<FindEntry> found;
  const std::string root = listed.substr(0, listed.find('.'));
  app.fs.FindAll(dir + root + ".*", 0, found);
  for (const FindEntry& e : found) {
    const std::string other = dir + e.name;
    if (e.name != listed && other != upper && IndexNameFor(app, other) == upper) return;
  }
  app.fs.Rename(upper, name);
}

void FindIndex(App& app) {
  Shared& s = app.s;
  // The split leaves CurrentPath on the source's directory, where the browser goes back.
  std::string spec = s.BrowseSpec;
  s.BrowseSpec = s.SourceFile;
  SplitPath(app);
  s.BrowseSpec = spec;
  s.IndexFileName = IndexNameFor(app, s.SourceFile);
  // Nothing but messages may go into a Maildir's folders: a message read alone there
  // is read without an index.
  if (!MaildirAround(app, s.SourceFile).empty()) {
    s.IndexFileName.clear();
    s.ReloadState = 0;
    return;
  }
  // A source that is itself named as its index would be (X.T_X) is read without one.
  const size_t cut = s.SourceFile.find_last_of("\\/:");
  if (s.IndexFileName == s.SourceFile.substr(0, cut + 1) + app.fs.ListedName(s.SourceFile)) {
    s.IndexFileName.clear();
    s.ReloadState = 0;
    return;
  }
  TakeOverUpperCaseIndex(app, s.SourceFile.substr(0, cut + 1), s.SourceFile);
  DosFile f;
  std::string line;
  s.ReloadState =
      app.fs.Open(s.IndexFileName, OpenMode::Read, f) == 0 && ReadFirstLine(f, line) ? 1 : 0;
}

namespace {

// The size field of a header line and the label after it; false when it is no header.
bool SplitHeader(const std::string& first_line, std::string& size, std::string& label) {
  const std::string line = TrimLeft(first_line);
  if (line.empty() || line[0] != '*') return false;
  const std::string rest = TrimLeft(std::string_view(line).substr(1));
  const size_t blank = rest.find(' ');
  if (blank == std::string::npos) return false;
  size = rest.substr(0, blank);
  label = TrimLeft(std::string_view(rest).substr(blank + 1));
  return true;
}

bool IsNumberText(std::string_view text) {
  size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// The start of the last entry, read by position (0 when there is none).
int64_t LastEntryStart(DosFile& f, int64_t entries) {
  if (entries < 1 || entries > kMostItems) return 0;
  char b[8];
  size_t got = 0;
  if (f.ReadAt(EntryPosition(int(entries)), b, sizeof b, got) != 0 || got != sizeof b) return 0;
  return std::max<int64_t>(0, EntryStartValue(std::string_view(b, sizeof b)));
}

}  // namespace

bool IndexLabelMode(App& app, Mode& mode) {
  DosFile f;
  std::string line, size, label;
  if (app.s.IndexFileName.empty() || app.fs.Open(app.s.IndexFileName, OpenMode::Read, f) != 0 ||
      !ReadFirstLine(f, line) || !SplitHeader(line, size, label))
    return false;
  return LabelMode(label, mode);
}

void CheckHeader(App& app) {
  Shared& s = app.s;
  DosFile f;
  std::string line, size, label;
  if (app.fs.Open(s.IndexFileName, OpenMode::Read, f) != 0 || !ReadFirstLine(f, line)) {
    s.ReloadState = 0;  // gone since it was found: build a new one
    return;
  }
  if (!SplitHeader(line, size, label)) {
    s.ReloadState = 2;
    return;
  }
  const int64_t length = f.Length();
  const bool whole = length >= kIndexLine && (length - kIndexLine) % kIndexEntry == 0;
  const int64_t recorded = LeadingNumber(size);
  // A size that is none, or that ends before the last item begins, says nothing about
  // where the indexed part ends: an update from it would index from a wrong place.
  if (!IsNumberText(size) || recorded < 0 ||
      (whole && recorded < LastEntryStart(f, (length - kIndexLine) / kIndexEntry))) {
    s.ReloadState = 0;
    return;
  }
  s.IndexedSize = recorded;
  bool fits = s.IndexedSize >= s.SourceSize - 1 && s.IndexedSize <= s.SourceSize + 1;
  s.ReloadState = fits && whole ? 1 : 6;
}

int IndexedItemsAtLimit(App& app) {
  const Shared& s = app.s;
  DosFile f;
  if (s.IndexedSize >= s.SourceSize || app.fs.Open(s.IndexFileName, OpenMode::Read, f) != 0)
    return 0;
  // The whole size it records must still be the source's: a folder replaced by another
  // (a rewrite killed before its index took the old one's place) is a changed one.
  std::string line, size, label;
  if (!ReadFirstLine(f, line) || !SplitHeader(line, size, label)) return 0;
  if (const size_t slash = size.find('/'); slash != std::string::npos) {
    const int64_t whole = LeadingNumber(std::string_view(size).substr(slash + 1));
    if (whole < s.SourceSize - 1 || whole > s.SourceSize + 1) return 0;
  }
  const int64_t length = f.Length();
  if (length < kIndexLine || (length - kIndexLine) % kIndexEntry != 0) return 0;
  const int64_t entries = (length - kIndexLine) / kIndexEntry;
  // Only a limit the user set stops a scan before the end (or a folder beyond what a
  // start field holds); an index of a whole folder that does not fit is a changed one.
  const bool at_limit = (s.MaxItems < kMostItems && entries == s.MaxItems) ||
                        s.IndexedSize >= kMaxEntryStart;
  return at_limit && entries >= 1 && entries <= kMostItems ? int(entries) : 0;
}

bool LoadIndex(App& app, bool update) {
  Shared& s = app.s;
  s.IndexPresent = 0;
  DosFile f;
  std::string line;
  if (app.fs.Open(s.IndexFileName, OpenMode::Read, f) != 0 || !ReadFirstLine(f, line)) return false;
  line = TrimLeft(line);
  if (line.empty() || line[0] != '*') return false;
  const int64_t length = f.Length();
  if (length < kIndexLine || (length - kIndexLine) % kIndexEntry != 0) return false;
  const int64_t count = (length - kIndexLine) / kIndexEntry;
  if (count > kMostItems) return false;
  const int n = int(count);
  if (update) {
    // An update only extends an index of a source that grew.
    if (s.IndexedSize > s.SourceSize || !app.items.Room(n)) return false;
  } else {
    if (n < 1) return false;
    app.items.Recreate(n);
  }
  const int64_t last_allowed = update ? s.IndexedSize : s.SourceSize;
  constexpr int kChunk = 1024;  // entries per read
  std::vector<char> buf(size_t(kChunk * kIndexEntry));
  int64_t previous = 0;
  for (int64_t first = 1; first <= n; first += kChunk) {
    const int in_chunk = int(std::min<int64_t>(kChunk, n - first + 1));
    const size_t want = size_t(in_chunk * kIndexEntry);
    size_t got = 0;
    if (f.ReadAt(EntryPosition(first), buf.data(), want, got) != 0 || got != want) return false;
    for (int i = 0; i < in_chunk; ++i) {
      std::string_view e(buf.data() + size_t(i * kIndexEntry), size_t(kIndexEntry));
      if (e.substr(80, 2) != "\r\n" || e.substr(162, 2) != "\r\n") return false;
      const int64_t start = EntryStartValue(e.substr(0, 8));
      // Starts must lie in the source and follow each other, or reading would leave it.
      if (start < 1 || start > last_allowed || start <= previous) return false;
      previous = start;
      const size_t item = size_t(first + i);
      app.items.start[item] = start;
      app.items.mark[item] = int16_t(MarkFromText(e.substr(9, 3)));
      app.items.digest[item] = 0;
    }
  }
  s.ItemCount = update ? n : std::max(1, n);
  s.IndexPresent = 1;
  return true;
}

void IndexWriter::Append(const std::string& line1, const std::string& line2) {
  if (!on || failed) return;
  if (cut_at > 0 && file.Truncate(cut_at) != 0) failed = true;
  cut_at = 0;
  if (file.WriteLine(line1) != 0 || file.WriteLine(line2) != 0) failed = true;
}

void BeginIndex(App& app, IndexWriter& w) {
  Shared& s = app.s;
  w.on = false;
  w.failed = false;
  w.cut_at = 0;
  if (s.IndexFileName.empty()) return;
  if (s.ReloadState == 0) {
    if (app.fs.Open(s.IndexFileName, OpenMode::Write, w.file) != 0) return;
    w.on = true;
    if (w.file.WriteLine(std::string(size_t(kEntryWidth), ' ')) != 0) w.failed = true;
  } else if (s.ReloadState == 9) {
    // The entries from CurrentItem on are written again.
    if (app.fs.Open(s.IndexFileName, OpenMode::ReadWrite, w.file) != 0) return;
    w.on = true;
    w.cut_at = EntryPosition(s.CurrentItem) - 1;
  }
}

void FinishIndex(App& app, IndexWriter& w, int64_t covered) {
  Shared& s = app.s;
  if (!w.on) return;
  w.on = false;
  if (w.file.Close() != 0) w.failed = true;
  // An index that misses entries would be trusted on the next visit: none is better.
  auto discard = [&] {
    app.fs.Delete(s.IndexFileName);
    s.IndexPresent = 0;
  };
  if (s.ItemCount < 2 || w.failed) {
    discard();
    return;
  }
  DosFile f;
  if (app.fs.Open(s.IndexFileName, OpenMode::ReadWrite, f) != 0 ||
      f.WriteAt(1, IndexHeader(app, covered, s.SourceSize)) != 0 || f.Close() != 0) {
    discard();
    return;
  }
  s.IndexPresent = 1;
}

void StoreMarks(App& app, bool with_flush_list) {
  Shared& s = app.s;
  if (MaildirSource(app)) StoreMaildirFlags(app);
  if (!s.IndexPresent) {
    ErrorBeep(app);
    return;
  }
  DosFile f;
  if (app.fs.Open(s.IndexFileName, OpenMode::ReadWrite, f) != 0) {
    ErrorBeep(app);
    return;
  }
  const int64_t length = f.Length();
  const int64_t whole = length >= kIndexLine ? (length - kIndexLine) / kIndexEntry : 0;
  const int entries = int(std::min<int64_t>(whole, kMostItems));
  const int items = std::min(s.ItemCount, app.items.Capacity());
  DosFile list;
  const bool flush_list = with_flush_list || s.FlushListMode;
  bool list_ok = flush_list && app.fs.Open(s.FlushListFile, OpenMode::Write, list) == 0;
  bool ok = true;
  for (int n = 1; n <= items; ++n) {
    const int mark = app.items.mark[size_t(n)];
    // Only the mark bytes of entries the file really has are touched.
    if (ok && n <= entries && f.WriteAt(MarkPosition(n), MarkText(mark)) != 0) ok = false;
    if (list_ok && mark == 1 && list.WriteLine(std::to_string(n)) != 0) list_ok = false;
  }
  if (f.Close() != 0) ok = false;
  if (list.IsOpen() && list.Close() != 0) list_ok = false;
  if (!ok || (flush_list && !list_ok)) ErrorBeep(app);
}

void DropSmallIndex(App& app) {
  Shared& s = app.s;
  if (s.ReadingMode == Mode::TextHtml || !s.IndexPresent || s.SmallSourceLimit <= 0 ||
      s.ItemCount >= s.SmallSourceLimit)
    return;
  app.fs.Delete(s.IndexFileName);
  s.IndexPresent = 0;
}

bool ReadIndexEntry(App& app, int n, std::string& line1, std::string& line2) {
  const Shared& s = app.s;
  if (!s.IndexPresent || s.IndexFileName.empty() || n < 1 || n > s.ItemCount) return false;
  DosFile f;
  if (app.fs.Open(s.IndexFileName, OpenMode::Read, f) != 0) return false;
  char buf[kIndexEntry];
  size_t got = 0;
  if (f.ReadAt(EntryPosition(n), buf, sizeof buf, got) != 0 || got != sizeof buf) return false;
  line1.assign(buf, 80);
  line2.assign(buf + kIndexLine, 80);
  return true;
}

namespace {

// "no index of": the file with the index name is something else.
bool DeletePrompt(App& app) {
  Shared& s = app.s;
  ErrorBeep(app);
  StatusPrompt(app);
  app.con.Write("File: " + s.IndexFileName + " no index of " + s.SourceFile + " ! ");
  app.con.WaitKey();
  StatusPrompt(app);
  app.con.Write("Delete " + s.IndexFileName);
  app.con.Column(49);
  app.con.Write("  [Y]es, or [ESC] to exit");
  std::string k;
  do k = app.con.WaitKey();
  while (k != "y" && k != "Y" && k != key::kEsc);
  ResetIndexState(app);
  if (k == key::kEsc) {
    TextColors(app);
    LeaveToDirectory(app);
    return false;
  }
  StatusPrompt(app);
  app.con.Write("Reading and indexing                        ... please wait ...");
  app.con.Refresh();
  TextColors(app);
  app.fs.Delete(s.IndexFileName);
  return true;
}

// News/Mail and mbox entries hold their item's size in bytes: after the last News/Mail
// item the folder holds no further "." line, the last message of an mbox runs to its
// end, or the index was cut short.
bool LastItemReachesEnd(App& app) {
  const Shared& s = app.s;
  const bool mbox = s.ReadingMode == Mode::MailMbox;
  if ((s.ReadingMode != Mode::MailNews && !mbox) || s.ItemCount < 1) return true;
  std::string line1, line2;
  if (!ReadIndexEntry(app, s.ItemCount, line1, line2)) return false;
  const std::string size = Trim(std::string_view(line2).substr(5, 5));
  if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos)
    return true;  // a rounded size ("97+K") tells no position
  const int64_t end = app.items.start[size_t(s.ItemCount)] + std::stoll(size);
  if (end > s.SourceSize + 1) return false;
  if (mbox) return end == s.SourceSize + 1;  // the last message runs to the end
  DosFile f;
  if (app.fs.Open(s.SourceFile, OpenMode::Read, f) != 0) return true;  // the reading reports it
  LineReader reader(&f);
  reader.Seek(end);
  std::string line;
  int64_t length = 0;
  while (reader.ReadLine(line, s.LfOnly != 0, 2, &length))
    if (length == 1 && line == ".") return false;
  return true;
}

// A later visit of a folder that was indexed up to a limit.
void LimitNotice(App& app, int items) {
  const Shared& s = app.s;
  std::string text = "Index covers the first " + std::to_string(items) + " items";
  if (items >= s.MaxItems && s.MaxItems < kMostItems)
    text += " - raise 'large' in KVL-CONF.KVL [any key]";
  else
    text += " of the folder  [any key]";
  AttentionBeep(app);
  StatusPrompt(app);
  app.con.Write(text);
  app.con.WaitKey();
  TextColors(app);
}

// "changed": update, rebuild or leave.
bool ChangedPrompt(App& app) {
  Shared& s = app.s;
  ErrorBeep(app);
  StatusPrompt(app);
  app.con.Write("IndexFile: " + s.IndexFileName + " changed ! (Corrupt?) [any key]");
  app.con.WaitKey();
  StatusPrompt(app);
  app.con.Write("Index: " + s.IndexFileName + " - UPDATE:[y] Re-Index:[*] Exit:[other]");
  std::string k = app.con.WaitKey();
  TextColors(app);
  if (k == "*") {
    s.ReloadState = 0;
  } else if (k != "y" && k != "Y") {
    ResetIndexState(app);
    LeaveToDirectory(app);
    return false;
  }
  return true;
}

}  // namespace

CheckResult IndexCheck(App& app) {
  Shared& s = app.s;
  if (MaildirSource(app)) return MaildirCheck(app);
  FreshItemTable(app);
  ExamineSource(app);  // the size, and the line rule a load needs as much as a scan
  s.IndexedSize = 0;
  s.IndexPresent = 0;  // a fresh table has no index yet
  s.HeaderSeen = 0;
  if (s.ReadingMode == Mode::FileSeries) {
    // A series is always scanned anew; its index only serves the list and the marks.
    s.IndexFileName = SeriesIndexName(app);
    s.ReloadState = 0;
  }
  // Before anything reads or deletes "the index", make sure it is not the source itself.
  if (!s.IndexFileName.empty() && Upper(s.IndexFileName) == Upper(s.SourceFile)) {
    ErrorBeep(app);
    StatusPrompt(app);
    app.con.Write("INDEX-file accessed, or other name collision - read as Text: [any key or ESC]");
    std::string k = app.con.WaitKey();
    TextColors(app);
    ResetIndexState(app);
    s.IndexFileName.clear();
    if (k == key::kEsc) {
      CloseSource(app);
      return CheckResult::Leave;
    }
    s.ReadingMode = Mode::TextHtml;
    return CheckResult::AsText;
  }
  if (s.IndexFileName.empty()) s.ReloadState = 0;
  if (s.ReloadState == 1) CheckHeader(app);
  if (s.ReloadState == 2 && !DeletePrompt(app)) return CheckResult::Leave;
  // An index that stopped at a limit holds the first items; more cannot be indexed.
  int64_t read_limit = 0;
  if (s.ReloadState == 6) {
    if (const int first = IndexedItemsAtLimit(app)) {
      LimitNotice(app, first);
      s.ReloadState = 1;
      read_limit = s.IndexedSize + 1;
    }
  }
  if (s.ReloadState == 6 && !ChangedPrompt(app)) return CheckResult::Leave;
  if (s.ReloadState == 1) {
    // An index stopped at a limit ends before the folder does.
    if (LoadIndex(app, false) && (read_limit > 0 || LastItemReachesEnd(app))) {
      app.items.read_limit = read_limit;
      s.CurrentItem = 1;
      if (s.JumpMode == 1) s.JumpMode = 2;
      return CheckResult::Read;
    }
    // One that does not load is none: the user may have it rebuilt.
    s.IndexPresent = 0;
    FreshItemTable(app);
    if (!DeletePrompt(app)) return CheckResult::Leave;
    FreshItemTable(app);
  }
  int64_t from = 1;
  int again = 0;  // the item the update reads again
  int16_t again_mark = 0;
  if (s.ReloadState == 6) {
    s.ReloadState = 9;
    if (LoadIndex(app, true) && s.ItemCount >= 1) {
      // The update goes on from the start of the last item: it may have had no end
      // line yet, or the scan stopped at a limit after it, and what was appended then
      // belongs to it or follows it. Its entry is written again, with its mark.
      again = s.ItemCount;
      again_mark = app.items.mark[size_t(again)];
      from = app.items.start[size_t(again)];
      s.CurrentItem = again;
    } else {
      s.ReloadState = 0;
      FreshItemTable(app);
    }
  }
  if (!s.IndexFileName.empty() && s.JumpMode == 1) s.JumpMode = 2;
  IndexWriter w;
  BeginIndex(app, w);
  bool first_entry = true;
  ScanResult r = Scan(app, from, [&](const std::string& a, const std::string& b) {
    if (first_entry && again > 0) {
      std::string marked = a;
      marked.replace(9, 3, MarkText(again_mark));
      w.Append(marked, b);
    } else {
      w.Append(a, b);
    }
    first_entry = false;
  });
  if (again > 0 && again <= app.items.Capacity()) {
    app.items.mark[size_t(again)] = again_mark;
    // Read again, the last item no longer ends (a digest's last part without its
    // separator question): it stays as it was, running to the end.
    if (first_entry) {
      app.items.start[size_t(again)] = from;
      s.ItemCount = std::max(s.ItemCount, again);
    }
  }
  FinishIndex(app, w, r.stopped ? r.covered : s.SourceSize);
  if (r.stopped) app.items.read_limit = r.covered + 1;
  return CheckResult::Read;
}

}  // namespace kv
