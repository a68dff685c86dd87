#include "reading/scanner.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/maildir.h"
#include "reading/entry_format.h"
#include "reading/mbox.h"
#include "reading/reading.h"

namespace kv {

bool DetectLfOnly(DosFile& file) {
  const int64_t length = file.Length();
  std::vector<char> buf(1 << 16);
  int lf = 0, cr = 0;
  // Four line ends are mostly in the first few hundred bytes, and the reading reads
  // them again: small reads first.
  size_t want = 4096;
  for (int64_t pos = 1; lf < 4; want = std::min(want * 2, buf.size())) {
    size_t got = 0;
    if (file.ReadAt(pos, buf.data(), want, got) != 0 || got == 0) break;
    const char* p = buf.data();
    const char* end = p + got;
    while (p < end && lf < 4) {
      const char* q = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      const char* stop = q ? q : end;
      if (std::memchr(p, '\r', size_t(stop - p))) ++cr;
      if (!q) break;
      ++lf;
      p = q + 1;
    }
    pos += int64_t(got);
  }
  return lf >= 1 && cr == 0 && length > 80;
}

void ExamineSource(App& app) {
  Shared& s = app.s;
  DosFile f;
  s.SourceSize = 0;
  s.LfOnly = 0;
  if (app.fs.Open(s.SourceFile, OpenMode::Read, f) != 0) return;
  s.SourceSize = f.Length();
  s.LfOnly = DetectLfOnly(f) ? 1 : 0;
}

std::string SeriesMemberName(const App& app, int k) {
  if (MaildirSource(app)) return MaildirMemberName(app, k);
  if (k < 1 || k >= int(app.series.names.size())) return {};
  std::string name = app.series.names[size_t(k)];
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

namespace {

// The working fields of the item being collected.
struct ItemFields {
  HeaderFields h;
  int count = 0;      // header count
  bool body = false;  // in-body flag
  int64_t top = 0;    // "+top" size, 0 = none
  int64_t lines = 0;  // line count
  void Clear() {
    h.Clear();
    count = 0;
    body = false;
    top = 0;
  }
};

class Scanner {
 public:
  Scanner(App& app, const EntrySink& sink) : app_(app), s_(app.s), sink_(sink) {
    limit_ = std::min({s_.MaxItems, kMostItems, app.items.Limit()});
  }

  ScanResult Run(int64_t from);

 private:
  void ScanMailNews(int64_t from);
  void ScanMailFuzzy(int64_t from);
  void ScanMailMbox(int64_t from);
  void ScanSeries();
  void TestHeader(std::string_view line, ItemFields& f, bool count_newsgroups);
  bool AskSeparator();
  bool Emit(int64_t start, const HeaderFields& h, const std::string& size, bool digest);
  void LimitMessage(const std::string& text);
  bool OpenSource(const std::string& name);

  App& app_;
  Shared& s_;
  const EntrySink& sink_;
  bool ReadLine(std::string_view& line, bool lf);

  DosFile file_;
  LineReader reader_;
  int64_t length_ = 0;  // full length of the line read last
  int limit_ = 0;
  ScanResult result_;
};

// Only the start of a line matters to the scan; a line of any length costs no memory.
constexpr size_t kKeep = 1 << 16;

bool Scanner::ReadLine(std::string_view& line, bool lf) {
  return reader_.NextLine(line, lf, kKeep, &length_);
}

bool Scanner::OpenSource(const std::string& name) {
  file_.Close();
  if (app_.fs.Open(name, OpenMode::Read, file_) != 0) return false;
  reader_.Attach(&file_);
  return true;
}

void Scanner::LimitMessage(const std::string& text) {
  ErrorBeep(app_);
  StatusPrompt(app_);
  app_.con.Write(text);
  app_.con.WaitKey();
  TextColors(app_);
}

// Hands one finished item to the table and the index. At a limit the scan stops and
// the items found so far are what the source is read as.
bool Scanner::Emit(int64_t start, const HeaderFields& h, const std::string& size, bool digest) {
  if (result_.stopped) return false;
  const bool series = s_.ReadingMode == Mode::FileSeries;
  const int n = s_.CurrentItem;
  // The messages fit the status row; they name the setting that raises a limit.
  std::string why;
  if (n > limit_ || !app_.items.Room(n)) {
    why = "More than " + std::to_string(limit_) + (series ? " files" : " items");
    if (limit_ == s_.MaxItems && s_.MaxItems < kMostItems)
      why += ": rest not read - raise 'large' in KVL-CONF.KVL [any key]";
    else
      why += ": the rest is not read  [any key]";
  } else if (!series && start > kMaxEntryStart) {
    why = "Folder larger than " + std::to_string(kMaxEntryStart) +
          " bytes: the rest is not read  [any key]";
  }
  if (!why.empty()) {
    result_.stopped = true;
    result_.covered = start - 1;
    LimitMessage(why);
    return false;
  }
  app_.items.start[size_t(n)] = series ? 1 : start;
  app_.items.mark[size_t(n)] = 0;
  app_.items.digest[size_t(n)] = digest ? 1 : 0;
  std::string l1, l2;
  FormatEntry(series ? 1 : start, n, size, h, l1, l2);
  sink_(l1, l2);
  ++s_.CurrentItem;
  return true;
}

void Scanner::TestHeader(std::string_view line, ItemFields& f, bool count_newsgroups) {
  std::string* stored = nullptr;
  bool counts = true;
  switch (ClassifyHeader(line)) {
    case HeaderKind::Sender:
      stored = &f.h.sender;
      break;
    case HeaderKind::Addressee:
      stored = &f.h.addressee;
      break;
    case HeaderKind::Subject:
      stored = &f.h.subject;
      break;
    case HeaderKind::Date:
      stored = &f.h.date;
      break;
    case HeaderKind::Newsgroups:
      stored = &f.h.newsgroups;
      counts = count_newsgroups;
      break;
    case HeaderKind::ReplyTo:
      ++f.count;
      break;
    case HeaderKind::None:
      break;
  }
  // A repeated identical line counts once; a different one replaces it.
  if (stored && *stored != line) {
    *stored = line;
    if (counts) ++f.count;
  }
  if (f.count > 2) s_.HeaderSeen = 1;
  if (s_.ReadingMode == Mode::MailNews && line.size() >= 4 && line.compare(0, 4, "+top") == 0) {
    int64_t top = LeadingNumber(line.size() > 5 ? line.substr(5) : "");
    f.top = top > 0 ? top : 0;
  }
}

// The configured separator was met: the user says whether it splits this item.
bool Scanner::AskSeparator() {
  ErrorBeep(app_);
  StatusPrompt(app_);
  app_.con.Write("Found mail separator defined in KOVALIN.USR: use for this mailfile ? ==> [Y]es");
  std::string k = app_.con.WaitKey();
  bool yes = k == "y" || k == "Y";
  StatusPrompt(app_);
  app_.con.Write(yes ? "... reading & indexing (including DIGEST)..."
                     : "... continue reading & indexing ...");
  app_.con.Column(59);
  app_.con.Write("... please wait ...");
  app_.con.Refresh();
  TextColors(app_);
  return yes;
}

void Scanner::ScanMailNews(int64_t from) {
  const bool lf = s_.LfOnly != 0;
  reader_.Seek(from);
  int64_t start = from;
  ItemFields f;
  int sep = 0;  // 0 not asked, 1 accepted, 2 declined for this item
  std::string_view line;
  auto is_separator = [&](std::string_view l) {
    return !s_.MailSeparator.empty() && length_ <= int64_t(kKeep) &&
           TrimRight(l) == s_.MailSeparator;
  };
  auto end_item = [&](int64_t end, bool digest) {
    for (std::string* l : {&f.h.sender, &f.h.addressee, &f.h.subject, &f.h.date, &f.h.newsgroups})
      *l = ReplaceTabs(*l);
    int64_t size = f.top > 0 ? f.top : end - start;
    bool ok = Emit(start, f.h, SizeText(size), digest);
    f.Clear();
    start = end;
    return ok;
  };
  while (ReadLine(line, lf)) {
    const int64_t pos = reader_.Position();
    if (sep == 0 && !s_.MailSeparatorSuspended && is_separator(line)) {
      if (AskSeparator()) {
        sep = 1;
      } else {
        sep = 2;
        s_.MailSeparatorSuspended = true;
      }
    }
    if (!f.body) {
      TestHeader(line, f, true);
      if (line.empty()) {
        if (f.count >= 3) f.body = true;
        continue;
      }
    }
    if (line == ".") {
      if (!end_item(pos, sep == 1)) return;
      s_.MailSeparatorSuspended = false;
      sep = 0;
    } else if (sep == 1 && is_separator(line)) {
      if (!end_item(pos, true)) return;
    }
  }
  // A digest without its closing "." still ends with its last part.
  if (sep == 1 && reader_.Position() > start) end_item(reader_.Position(), true);
}

void Scanner::ScanMailFuzzy(int64_t from) {
  const bool lf = s_.LfOnly != 0;
  reader_.Seek(from);
  ItemFields f;
  int64_t cand = from;    // where the next header block may begin
  int64_t cand_line = 0;  // lines read before it
  int64_t line_no = 0;
  // An item's entry waits until its end is known, so that it can carry its line count.
  bool pending = false;
  int64_t pending_start = 0, pending_body = 0;
  HeaderFields pending_h;
  // Where the first header line of the block being collected began, for a block that
  // follows the previous item's text without an empty line in between.
  int64_t block_pos = 0, block_line = 0;
  std::string_view line;
  for (int64_t line_pos = reader_.Position(); ReadLine(line, lf); line_pos = reader_.Position()) {
    ++line_no;
    if (!line.empty()) {
      int before = f.count;
      TestHeader(line, f, false);
      if (before == 0 && f.count > 0) {
        block_pos = line_pos;
        block_line = line_no - 1;
      }
      continue;
    }
    if (f.count < 3) {
      cand = reader_.Position();
      cand_line = line_no;
      f.Clear();
      continue;
    }
    int64_t start = cand, start_line = cand_line;
    if (pending && cand <= pending_start) {
      start = block_pos;
      start_line = block_line;
    }
    if (pending && !Emit(pending_start, pending_h, LineCountText(start_line - pending_body), false))
      return;
    pending = true;
    pending_start = start;
    pending_h = f.h;
    pending_body = line_no;
    f.Clear();
  }
  if (pending) Emit(pending_start, pending_h, LineCountText(line_no - pending_body), false);
}

// A message begins at a postmark at the start (or where the scan starts, an item start
// of an earlier scan) or right after an empty line, and runs to the next one. Its
// header is the lines up to the first empty line; the postmark's date stands in for a
// missing Date: line, its sender for a missing From: line.
void Scanner::ScanMailMbox(int64_t from) {
  const bool lf = s_.LfOnly != 0;
  reader_.Seek(from);
  ItemFields f;
  Postmark mark;
  bool open = false, header = false, after_empty = true;
  int64_t start = from;
  auto end_item = [&](int64_t end) {
    if (f.h.date.empty() && !mark.date.empty()) f.h.date = "Date: " + mark.date;
    if (f.h.sender.empty() && !mark.sender.empty()) f.h.sender = "From: " + mark.sender;
    for (std::string* l : {&f.h.sender, &f.h.addressee, &f.h.subject, &f.h.date, &f.h.newsgroups})
      *l = ReplaceTabs(*l);
    bool ok = Emit(start, f.h, SizeText(end - start), false);
    f.Clear();
    return ok;
  };
  std::string_view line;
  for (int64_t line_pos = reader_.Position(); ReadLine(line, lf); line_pos = reader_.Position()) {
    if (after_empty && length_ <= int64_t(kKeep) && line.compare(0, 5, "From ") == 0 &&
        ReadPostmark(line, mark)) {
      if (open && !end_item(line_pos)) return;
      open = header = true;
      start = line_pos;
      after_empty = false;
      continue;
    }
    after_empty = line.empty();
    if (!header) continue;
    if (line.empty())
      header = false;
    else
      TestHeader(line, f, true);
  }
  if (open) end_item(reader_.Position());
}

void Scanner::ScanSeries() {
  const int members = std::min(app_.series.count, int(app_.series.names.size()) - 1);
  std::string_view line;
  for (int k = 1; k <= members && !result_.stopped; ++k) {
    ItemFields f;
    // A member deleted since the list was made is an empty item, not a stall.
    if (!OpenSource(s_.SeriesPath + SeriesMemberName(app_, k))) {
      Emit(1, f.h, "0", false);
      continue;
    }
    const bool lf = DetectLfOnly(file_);
    while (ReadLine(line, lf)) {
      ++f.lines;
      if (f.body) continue;
      TestHeader(line, f, true);
      if (line.empty() && f.count >= 3) {
        f.body = true;
        f.lines = 0;
      }
    }
    for (std::string* l : {&f.h.sender, &f.h.addressee, &f.h.subject, &f.h.date, &f.h.newsgroups})
      *l = ReplaceTabs(*l);
    Emit(1, f.h, LineCountText(f.lines), false);
    file_.Close();
  }
}

ScanResult Scanner::Run(int64_t from) {
  result_.covered = s_.SourceSize;
  if (s_.ReadingMode == Mode::FileSeries) {
    ScanSeries();
  } else if (OpenSource(s_.SourceFile)) {
    if (s_.ReadingMode == Mode::MailFuzzy)
      ScanMailFuzzy(from);
    else if (s_.ReadingMode == Mode::MailMbox)
      ScanMailMbox(from);
    else
      ScanMailNews(from);
  }
  file_.Close();
  s_.MailSeparatorSuspended = false;
  s_.ItemCount = std::max(1, s_.CurrentItem - 1);
  s_.CurrentItem = 1;
  return result_;
}

}  // namespace

ScanResult Scan(App& app, int64_t from, const EntrySink& sink) {
  Scanner scanner(app, sink);
  return scanner.Run(from);
}

}  // namespace kv
