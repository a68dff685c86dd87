// Flush, join and extract: the items that stay are written into work files that take
// the old files' places only when they are complete and on disk; items moved to a
// target are appended to it and its index, which are cut back when anything fails.
// Until the last rename nothing under the folder's own name changes.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/entry_format.h"
#include "reading/index_file.h"
#include "reading/maildir.h"
#include "reading/mbox.h"
#include "reading/reading.h"
#include "reading/scanner.h"
#include "upkeep/item_starts.h"
#include "upkeep/upkeep.h"

namespace kv {

namespace {

// An index header without its first two blank-separated words ("*" and the size).
std::string HeaderLabel(std::string_view header) {
  std::string_view v = header;
  for (int word = 0; word < 2; ++word) {
    size_t b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    v.remove_prefix(b);
    size_t e = v.find(' ');
    if (e == std::string_view::npos) return {};
    v.remove_prefix(e);
  }
  return TrimRight(TrimLeft(v));
}

std::string RightAligned(const std::string& s, size_t w) {
  return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), ' ') + s;
}

std::string ModeLabel(Mode mode, const std::string& file) { return ModeLabelText(mode) + file; }

// A header line as the index check accepts it for a file of `size` bytes.
bool HeaderFits(std::string_view first_line, int64_t index_length, int64_t size) {
  std::string line = TrimLeft(first_line.substr(0, first_line.find_first_of("\r\x1a")));
  if (line.empty() || line[0] != '*') return false;
  std::string rest = TrimLeft(std::string_view(line).substr(1));
  size_t blank = rest.find(' ');
  if (blank == std::string::npos) return false;
  int64_t recorded = LeadingNumber(std::string_view(rest).substr(0, blank));
  return recorded >= size - 1 && recorded <= size + 1 && index_length >= kIndexLine &&
         (index_length - kIndexLine) % kIndexEntry == 0;
}

std::string ErrorText(int e) {
  switch (e) {
    case err::kDiskFull: return "disk full";
    case err::kAccessDenied:
    case err::kPermission: return "access denied";
    case err::kFileNotFound: return "file not found";
    case err::kPathNotFound: return "path not found";
    case err::kDriveNotReady: return "drive not ready";
    case err::kFileExists: return "name taken meanwhile";
    default: return "disk error " + std::to_string(e);
  }
}

// True when one of the last three lines of bytes [from, to) of a file is exactly ".".
bool EndsWithDotLine(DosFile& f, int64_t from, int64_t to, bool lf) {
  int64_t window = 4096;
  std::string buf;
  for (;;) {
    const int64_t begin = std::max(from, to - window);
    buf.resize(size_t(to - begin));
    size_t got = 0;
    if (!buf.empty() && (f.ReadAt(begin, buf.data(), buf.size(), got) != 0 || got != buf.size()))
      return false;
    std::string_view v(buf);
    int lines = 0;
    while (!v.empty() && lines < 3) {
      // Take off the line end of the last line, then find where that line starts.
      if (v.back() == '\n') {
        v.remove_suffix(1);
        if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
      } else if (!lf && v.back() == '\r') {
        v.remove_suffix(1);
      }
      size_t cut = lf ? v.rfind('\n') : v.find_last_of("\r\n");
      // In the CR rule a lone LF belongs to its line; only CR (and CR LF) ends one.
      while (!lf && cut != std::string_view::npos && v[cut] == '\n' && (cut == 0 || v[cut - 1] != '\r'))
        cut = cut == 0 ? std::string_view::npos : v.find_last_of("\r\n", cut - 1);
      if (cut == std::string_view::npos) {
        if (begin > from) break;  // the line may begin before the window
        return v == ".";
      }
      if (v.substr(cut + 1) == ".") return true;
      v = v.substr(0, cut + 1);
      ++lines;
    }
    if (lines >= 3 || begin <= from || window >= (int64_t(1) << 20)) return false;
    window *= 8;
  }
}

// Length of the line end that ends `t` by a file's line rule (0: none).
size_t LineEndAtEnd(std::string_view t, bool lf) {
  if (t.empty()) return 0;
  const bool cr_before = t.size() >= 2 && t[t.size() - 2] == '\r';
  if (t.back() == '\n') return cr_before ? 2 : lf ? 1 : 0;
  return !lf && t.back() == '\r' ? 1 : 0;
}

// The first line of a file is a postmark.
bool BeginsWithPostmark(DosFile& f, int64_t at = 1) {
  char b[1024];
  size_t got = 0;
  if (f.ReadAt(at, b, sizeof b, got) != 0) return false;
  std::string_view v(b, got);
  return IsPostmarkLine(v.substr(0, v.find('\n')));
}

// One mail file being written: a work file or an appended target, with its index.
struct Output {
  DosFile* file = nullptr;
  DosFile* index = nullptr;
  bool lf = false;           // its lines end with LF alone
  bool mbox = false;         // a Unix mailbox: messages begin with postmarks, no "." lines
  bool byte_sizes = false;   // its entries show byte sizes (its index is an mbox index)
  int64_t length = 0;        // bytes it holds
  bool line_open = false;    // its last byte ends no line
  std::string tail;          // its last bytes (up to 4)
  int number = 0;            // entries in its index
  int64_t last_start = 0;    // where its last item begins (0: none)
  const char* what = "";     // for messages
  const char* index_what = "";
  // Bytes of a source still to be appended: consecutive items go in one copy.
  DosFile* copy_from = nullptr;
  int64_t copy_start = 0, copy_end = 0;
};

class Rewriter {
 public:
  explicit Rewriter(App& app) : app_(app), s_(app.s), action_(app.s.PendingAction) {}
  ~Rewriter() { ReleaseLocks(); }
  void Run();

 private:
  bool TakeLocks(const std::string& name, DosFile& file, WorkFile& dot);
  bool Refuse(const std::string& text, int pending_after);
  bool Fail(const char* what, int code);
  bool CheckSource();
  bool ReadSourceIndex();
  bool PrepareTarget();
  bool PrepareMaildirTarget();
  bool DeliverItem(int i);
  bool IndexTargetContent(std::vector<std::string>& lines);
  bool CreateWorkFiles();
  bool CopyItems();
  bool CopyRange(DosFile& in, bool in_lf, int64_t from, int64_t to, Output& out);
  bool Write(Output& out, std::string_view bytes);
  bool Defer(Output& out, DosFile& in, int64_t from, int64_t to);
  bool FlushCopy(Output& out);
  bool EndLine(Output& out);
  bool EndEmptyLine(Output& out);
  bool WriteAsMboxMessage(DosFile& in, bool in_lf, int64_t from, int64_t to, Output& out,
                          std::string& postmark);
  void NoteTail(Output& out, std::string_view bytes);
  bool WriteHeaders();
  bool Commit();
  bool ChooseSeriesNames();
  void Undo();
  void ReleaseLocks();
  void Finish();
  void CheckResult();

  bool Series() const { return s_.ReadingMode == Mode::FileSeries; }
  // A Maildir keeps its files: only the messages with the delete mark go.
  bool MaildirSrc() const { return MaildirSource(app_); }
  bool ToTarget() const { return action_ == 4 || action_ == 8; }
  bool KeepsSource() const { return action_ != 4; }

  App& app_;
  Shared& s_;
  const int action_;

  DosFile src_;          // the source, locked while it is read and replaced
  WorkFile dot_lock_;    // its lock file, where one can be made
  WorkFile target_lock_;
  bool src_lf_ = false;
  // Its items are mbox messages (read as Mail/mbox, or as Mail/fuzzy on a file that
  // begins with a postmark): copied as they are, never given a "." line.
  bool src_postmarks_ = false;
  std::string index_;    // the source's index file
  int kept_ = 0;         // items left in the source
  // A scan that stopped at a limit left the rest of the source unread: it stays as it
  // is after the items kept, and the header records only what the entries describe.
  int64_t unindexed_at_ = -1;

  WorkFile work_, work_index_;
  Output work_out_;

  std::string target_, target_index_;
  DosFile target_file_, target_index_file_;
  Output target_out_;
  int64_t target_length0_ = 0, target_index_length0_ = 0;
  bool target_index_new_ = false;
  std::string target_header0_;
  bool target_touched_ = false;
  Mode target_mode_ = Mode::MailNews;  // the kind of folder the target is
  int64_t target_last_start_ = 0;      // start of its last indexed item (0: none)

  std::string result_, result_index_;  // a series' new mail file and its index
  bool maildir_target_ = false;        // the target is a Maildir: each item is delivered
  std::vector<std::string> delivered_;  // ... as these files
};

// Delivery holds its locks briefly: a few tries before the user is asked to wait.
bool Rewriter::TakeLocks(const std::string& name, DosFile& file, WorkFile& dot) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int e = app_.fs.DotLock(name, dot);
    if (e == err::kFileExists) continue;
    // Where no lock file can be made (a directory we may not write), the others do.
    if (file.Lock(true) == 0) return true;
    app_.fs.DropWork(dot);
  }
  return false;
}

bool Rewriter::Refuse(const std::string& text, int pending_after) {
  // The viewer leaves or reloads the folder next: the marks set in the list go into
  // its index first, as the rewrite would have kept them.
  if (pending_after > 0 && s_.IndexPresent) StoreMarks(app_);
  ReleaseLocks();  // delivery need not wait for the user to read the message
  ErrorBeep(app_);
  StatusPrompt(app_);
  app_.con.Write(text);
  app_.con.WaitKey();
  TextColors(app_);
  s_.PendingAction = pending_after;
  return false;
}

// A write, flush, rename or delete failed: everything goes back as it was.
bool Rewriter::Fail(const char* what, int code) {
  Undo();
  return Refuse("Rewrite failed (" + std::string(what) + ": " + ErrorText(code) +
                    ") - nothing changed [any key]",
                0);
}

void Rewriter::ReleaseLocks() {
  src_.Close();
  target_file_.Close();
  target_index_file_.Close();
  app_.fs.DropWork(dot_lock_);
  app_.fs.DropWork(target_lock_);
}

void Rewriter::Undo() {
  if (target_touched_) {
    target_file_.Truncate(target_length0_);
    target_file_.Sync();
    if (target_index_new_) {
      target_index_file_.Close();
      app_.fs.Delete(target_index_);
    } else {
      target_index_file_.Truncate(target_index_length0_);
      if (!target_header0_.empty()) target_index_file_.WriteAt(1, target_header0_);
      target_index_file_.Sync();
    }
  }
  app_.fs.DropWork(work_);
  app_.fs.DropWork(work_index_);
  for (const std::string& d : delivered_) app_.fs.Delete(d);
  delivered_.clear();
}

// The source is locked against delivery and must be the file its index describes.
bool Rewriter::CheckSource() {
  if (!s_.IndexPresent || s_.IndexFileName.empty())
    return Refuse("No index file: the folder cannot be rewritten [any key]", 0);
  if (Series()) return ReadSourceIndex();
  // All three locks delivery programs take: the lock file, fcntl and flock. The text is
  // replaced in place, so one that opened the folder before and waits still writes
  // into it.
  if (int e = app_.fs.Open(s_.SourceFile, OpenMode::ReadWrite, src_)) return Fail("folder", e);
  if (!TakeLocks(s_.SourceFile, src_, dot_lock_))
    return Refuse("Folder locked by another program (mail delivery?) - try again [any key]", 0);
  if (src_.Length() != s_.SourceSize)
    return Refuse("Folder changed on disk (new mail?): nothing changed, read it again [any key]", 5);
  src_lf_ = DetectLfOnly(src_);
  src_postmarks_ = s_.ReadingMode == Mode::MailMbox ||
                   (s_.ReadingMode == Mode::MailFuzzy && BeginsWithPostmark(src_));
  return ReadSourceIndex();
}

// The index in memory, checked against the item table and, for a single file, against
// the source: every item starts where the reading mode begins one, in rising order.
bool Rewriter::ReadSourceIndex() {
  static const char* const kMismatch =
      "Index does not fit the folder - nothing changed: delete the index to re-index";
  DosFile f;
  if (int e = app_.fs.Open(s_.IndexFileName, OpenMode::Read, f)) return Fail("index", e);
  const int64_t length = f.Length();
  const int n = s_.ItemCount;
  if (n < 1 || n > app_.items.Capacity() || length != kIndexLine + kIndexEntry * n)
    return Refuse(kMismatch, 0);
  index_.resize(size_t(length));
  size_t got = 0;
  if (int e = f.ReadAt(1, index_.data(), index_.size(), got)) return Fail("index", e);
  if (got != index_.size()) return Refuse(kMismatch, 0);
  const int64_t size = Series() ? 0 : s_.SourceSize;
  int64_t previous = 0;
  for (int i = 1; i <= n; ++i) {
    std::string_view e(index_.data() + EntryPosition(i) - 1, size_t(kIndexEntry));
    if (e.substr(80, 2) != "\r\n" || e.substr(162, 2) != "\r\n") return Refuse(kMismatch, 0);
    const int64_t start = app_.items.start[size_t(i)];
    if (EntryStartValue(e.substr(0, 8)) != start) return Refuse(kMismatch, 0);
    if (Series()) continue;
    if (start <= previous || start > size) return Refuse(kMismatch, 0);
    previous = start;
    // Where the mode begins an item: an entry moved into a message would glue the
    // lines before it to the item ahead.
    if (!ItemStartsAt(s_.ReadingMode, src_, start, src_lf_, s_.MailSeparator))
      return Refuse(kMismatch, 0);
  }
  return true;
}

// Scans a target that has content but no index in its own kind (an mbox as one, other
// folders in the source's mode), so its items stay listed (and are kept by its next
// flush).
bool Rewriter::IndexTargetContent(std::vector<std::string>& lines) {
  const Shared saved = s_;
  const ItemTable saved_items = app_.items;
  s_.SourceFile = target_;
  s_.ReadingMode = target_mode_;
  s_.LfOnly = target_out_.lf ? 1 : 0;
  s_.SourceSize = target_length0_;
  s_.MaxItems = kMostItems;
  s_.CurrentItem = 1;
  app_.items.RecreateUpTo(kMostItems);
  ScanResult r = Scan(app_, 1, [&lines](const std::string& a, const std::string& b) {
    lines.push_back(a);
    lines.push_back(b);
  });
  s_ = saved;
  app_.items = saved_items;
  if (r.stopped) {
    lines.clear();
    return Refuse("Target holds too many items to be indexed - nothing written [any key]", 0);
  }
  return true;
}

bool Rewriter::PrepareTarget() {
  target_ = app_.view.output_file;
  if (target_.empty()) return Refuse("No target file - nothing written [any key]", 0);
  target_index_ = IndexNameFor(app_, target_);
  // The target must be none of the files being read or replaced, however it is named.
  std::vector<FileId> own;
  FileId id;
  if (!Series() && src_.Identity(id) == 0) own.push_back(id);
  if (app_.fs.Identity(s_.IndexFileName, id) == 0) own.push_back(id);
  if (Series())
    for (int k = 1; k <= s_.ItemCount; ++k)
      if (app_.fs.Identity(s_.SeriesPath + SeriesMemberName(app_, k), id) == 0) own.push_back(id);
  const char* kOwn = "Target is this folder or its index file: nothing written [any key]";
  FileId tid, xid;
  const bool target_exists = app_.fs.Identity(target_, tid) == 0;
  const bool index_exists = app_.fs.Identity(target_index_, xid) == 0;
  for (const FileId& o : own)
    if ((target_exists && o == tid) || (index_exists && o == xid)) return Refuse(kOwn, 0);
  if (Upper(target_index_) == Upper(target_) || (target_exists && index_exists && tid == xid))
    return Refuse("Target is an index file: nothing written [any key]", 0);

  if (int e = app_.fs.Open(target_, OpenMode::Append, target_file_)) return Fail("target", e);
  if (!TakeLocks(target_, target_file_, target_lock_))
    return Refuse("Target locked by another program (mail delivery?) - try again [any key]", 0);
  target_length0_ = target_file_.Length();
  size_t got = 0;
  target_out_.lf = target_length0_ > 0 ? DetectLfOnly(target_file_) : work_out_.lf;
  if (target_length0_ > 0) {
    char last[4];
    const int64_t n = std::min<int64_t>(4, target_length0_);
    if (int e = target_file_.ReadAt(target_length0_ - n + 1, last, size_t(n), got))
      return Fail("target", e);
    NoteTail(target_out_, std::string_view(last, got));
  }
  target_out_.length = target_length0_;
  target_out_.file = &target_file_;
  target_out_.index = &target_index_file_;
  target_out_.what = "target";
  target_out_.index_what = "target index";

  // Its index: an index of this target, or none (a new one is made).
  DosFile probe;
  int e = app_.fs.Open(target_index_, OpenMode::Read, probe);
  int64_t index_length = e == 0 ? probe.Length() : 0;
  if (e != 0 && e != err::kFileNotFound) return Fail("target index", e);
  if (index_length > 0) {
    char head[kEntryWidth + 2] = {};
    if (int r = probe.ReadAt(1, head, sizeof head, got)) return Fail("target index", r);
    if (!HeaderFits(std::string_view(head, got), index_length, target_length0_))
      return Refuse("NAME collision: NON-index file with target's INDEX filname: rename that one !",
                    action_);
    target_header0_.assign(head, std::min<size_t>(got, size_t(kEntryWidth)));
    if (index_length > kIndexLine) {
      char start[8];
      const int64_t at = EntryPosition((index_length - kIndexLine) / kIndexEntry);
      if (probe.ReadAt(at, start, sizeof start, got) == 0 && got == sizeof start)
        target_last_start_ = std::max<int64_t>(0, EntryStartValue(std::string_view(start, sizeof start)));
    }
  }
  probe.Close();
  // The target's kind: its index label, else its first line; a new one is the source's.
  Mode labelled;
  const bool has_label = LabelMode(HeaderLabel(target_header0_), labelled);
  const bool postmark = target_length0_ > 0 && BeginsWithPostmark(target_file_);
  if (has_label) {
    target_mode_ = labelled;
    target_out_.mbox = labelled == Mode::MailMbox || (labelled == Mode::MailFuzzy && postmark);
  } else if (target_length0_ > 0) {
    target_mode_ = postmark                                 ? Mode::MailMbox
                   : s_.ReadingMode == Mode::MailFuzzy ? Mode::MailFuzzy
                                                            : Mode::MailNews;
    target_out_.mbox = postmark;
  } else {
    target_mode_ = Series() ? Mode::MailNews : s_.ReadingMode;
    target_out_.mbox = src_postmarks_;
  }
  target_out_.byte_sizes = target_mode_ == Mode::MailMbox;
  std::vector<std::string> scanned;
  if (index_length == 0 && target_length0_ > 0 && !IndexTargetContent(scanned)) return false;
  if (index_length == 0 && scanned.size() >= 2)
    target_last_start_ = std::max<int64_t>(0, EntryStartValue(scanned[scanned.size() - 2]));
  target_out_.last_start = target_last_start_;
  target_index_new_ = e != 0;
  if (int r = app_.fs.Open(target_index_, OpenMode::Append, target_index_file_))
    return Fail("target index", r);
  target_index_length0_ = index_length;
  target_touched_ = true;
  if (index_length == 0) {
    // An empty file of that name is as good as none; what it held (nothing) comes back.
    if (int r = target_index_file_.WriteLine(std::string(size_t(kEntryWidth), ' ')))
      return Fail("target index", r);
    for (const std::string& l : scanned)
      if (int r = target_index_file_.WriteLine(l)) return Fail("target index", r);
    target_out_.number = int(scanned.size() / 2);
  } else {
    target_out_.number = int(std::min<int64_t>((index_length - kIndexLine) / kIndexEntry, kMostItems));
  }
  return true;
}

bool Rewriter::PrepareMaildirTarget() {
  target_ = app_.view.output_file;
  if (MaildirSrc() && app_.fs.SameFile(target_, s_.SourceFile))
    return Refuse("Target is this folder or its index file: nothing written [any key]", 0);
  maildir_target_ = true;
  return true;
}

// Item i as a new message of the target Maildir; a mail folder's end line stays behind.
bool Rewriter::DeliverItem(int i) {
  DosFile member;
  DosFile* in = &src_;
  int64_t from = app_.items.start[size_t(i)];
  int64_t to = i < s_.ItemCount ? app_.items.start[size_t(i) + 1] : src_.Length() + 1;
  if (Series()) {
    int r = app_.fs.Open(s_.SeriesPath + SeriesMemberName(app_, i), OpenMode::Read, member);
    if (r == err::kFileNotFound) return true;  // gone meanwhile: nothing to deliver
    if (r != 0) return Fail("series file", r);
    in = &member;
    from = 1;
    to = member.Length() + 1;
  } else {
    char tail[4] = {};
    size_t got = 0;
    if (to - from >= 4 && in->ReadAt(to - 4, tail, 4, got) == 0 && got == 4) {
      const std::string_view t(tail, 4);
      if (t == "\n.\r\n")
        to -= 3;
      else if (t.substr(1) == "\n.\n")
        to -= 2;
    }
  }
  std::string name;
  if (int r = DeliverToMaildir(app_, target_, *in, from, to, name)) return Fail("target", r);
  delivered_.push_back(name);
  return true;
}

bool Rewriter::CreateWorkFiles() {
  work_out_.file = &work_.file;
  work_out_.index = &work_index_.file;
  work_out_.what = "work file";
  work_out_.index_what = "work index";
  if (!KeepsSource() || MaildirSrc()) return true;
  const std::string first = Series() ? s_.SeriesPath + SeriesMemberName(app_, 1) : s_.SourceFile;
  const std::string beside = Series() ? s_.SeriesPath + "Kvl2temp.$$$" : s_.SourceFile;
  if (int e = app_.fs.CreateWork(beside, "Kvl2temp.$$$", first, work_)) return Fail("work file", e);
  const std::string index_beside = Series() ? beside : s_.IndexFileName;
  if (int e = app_.fs.CreateWork(index_beside, "Kvl2indx.$$$", Series() ? first : s_.IndexFileName,
                                 work_index_))
    return Fail("work index", e);
  if (int e = work_index_.file.WriteLine(std::string(size_t(kEntryWidth), ' ')))
    return Fail("work index", e);
  return true;
}

bool Rewriter::Defer(Output& out, DosFile& in, int64_t from, int64_t to) {
  if (from >= to) return true;
  if (out.copy_from != &in || out.copy_end != from) {
    if (!FlushCopy(out)) return false;
    out.copy_from = &in;
    out.copy_start = from;
  }
  out.copy_end = to;
  char c[4];
  const int64_t n = std::min<int64_t>(4, to - from);
  size_t got = 0;
  if (int e = in.ReadAt(to - n, c, size_t(n), got)) return Fail("folder", e);
  out.length += to - from;
  NoteTail(out, std::string_view(c, got));
  return true;
}

void Rewriter::NoteTail(Output& out, std::string_view bytes) {
  out.tail += bytes;
  if (out.tail.size() > 4) out.tail.erase(0, out.tail.size() - 4);
  out.line_open = LineEndAtEnd(out.tail, out.lf) == 0;
}

bool Rewriter::FlushCopy(Output& out) {
  if (!out.copy_from) return true;
  DosFile* in = out.copy_from;
  out.copy_from = nullptr;
  const int64_t n = out.copy_end - out.copy_start;
  int64_t copied = 0;
  if (int e = out.file->AppendFrom(*in, out.copy_start, n, copied)) return Fail(out.what, e);
  if (copied != n) {
    Undo();
    return Refuse("Folder changed on disk (new mail?): nothing changed, read it again [any key]", 5);
  }
  return true;
}

bool Rewriter::Write(Output& out, std::string_view bytes) {
  if (bytes.empty()) return true;
  if (!FlushCopy(out)) return false;
  if (int e = out.file->Append(bytes)) return Fail(out.what, e);
  out.length += int64_t(bytes.size());
  NoteTail(out, bytes);
  return true;
}

bool Rewriter::EndLine(Output& out) {
  return !out.line_open || Write(out, out.lf ? "\n" : "\r\n");
}

// An mbox message begins at the start of the file or after an empty line.
bool Rewriter::EndEmptyLine(Output& out) {
  if (out.length == 0) return true;
  if (!EndLine(out)) return false;
  const size_t n = LineEndAtEnd(out.tail, out.lf);
  const std::string_view before = std::string_view(out.tail).substr(0, out.tail.size() - n);
  if (out.length == int64_t(n) || LineEndAtEnd(before, out.lf) > 0) return true;
  return Write(out, out.lf ? "\n" : "\r\n");
}

// An item of another kind of folder as a message of an mbox: a postmark from its From:
// and Date: lines, body lines "From " quoted as ">From ", the mbox's line ends, no
// final "." line, an empty line after it.
bool Rewriter::WriteAsMboxMessage(DosFile& in, bool in_lf, int64_t from, int64_t to, Output& out,
                                  std::string& postmark) {
  LineReader reader(&in);
  reader.Seek(from);
  std::string line, sender, date;
  while (reader.Position() < to && reader.ReadLine(line, in_lf, 4096) && !line.empty()) {
    if (in_lf && !line.empty() && line.back() == '\r') line.pop_back();
    const HeaderKind k = ClassifyHeader(line);
    if (k == HeaderKind::Sender && sender.empty()) sender = line;
    if (k == HeaderKind::Date && date.empty()) date = line;
  }
  if (reader.Error()) return Fail("folder", reader.Error());
  const char* end = out.lf ? "\n" : "\r\n";
  postmark = MakePostmark(sender, date, std::time(nullptr));
  if (!Write(out, postmark) || !Write(out, end)) return false;
  reader.Seek(from);
  std::optional<std::string> held;  // the last line is written once it is known not to be "."
  bool last_empty = false;
  for (int64_t at = reader.Position(); at < to; at = reader.Position()) {
    if (!reader.ReadLine(line, in_lf) || reader.Position() > to) {
      reader.Seek(at);
      break;
    }
    if (in_lf && !line.empty() && line.back() == '\r') line.pop_back();
    if (held && (!Write(out, *held) || !Write(out, end))) return false;
    if (held) last_empty = held->empty();
    held = line.compare(0, 5, "From ") == 0 ? ">" + line : line;
  }
  if (reader.Error()) return Fail("folder", reader.Error());
  if (held && *held != ".") {
    if (!Write(out, *held) || !Write(out, end)) return false;
    last_empty = held->empty();
  }
  // A ^Z ends the readable text, not the mail: the rest goes as it is.
  const int64_t rest = std::min(to, reader.Position());
  if (rest < to && !Defer(out, in, rest, to)) return false;
  if (!EndLine(out)) return false;
  return last_empty || Write(out, end);
}

// Bytes [from, to) of a file into an output: as they are when both have the same line
// end, otherwise line by line with the output's line end.
bool Rewriter::CopyRange(DosFile& in, bool in_lf, int64_t from, int64_t to, Output& out) {
  if (in_lf != out.lf) {
    LineReader reader(&in);
    reader.Seek(from);
    std::string line;
    const char* end = out.lf ? "\n" : "\r\n";
    for (int64_t at = reader.Position(); at < to; at = reader.Position()) {
      if (!reader.ReadLine(line, in_lf)) break;
      if (reader.Position() > to) {
        reader.Seek(at);  // a line across the item's end: its bytes go as they are
        break;
      }
      if (in_lf && !line.empty() && line.back() == '\r') line.pop_back();
      if (!Write(out, line) || !Write(out, end)) return false;
    }
    if (reader.Error()) return Fail("folder", reader.Error());
    // A ^Z ends the readable text, not the mail: the rest goes as it is.
    from = std::min(to, reader.Position());
  }
  return Defer(out, in, from, to);
}

bool Rewriter::CopyItems() {
  const int n = s_.ItemCount;
  // Items that came without an end line get a "." line in a folder of that format.
  const bool needs_dot = s_.ReadingMode == Mode::MailFuzzy || Series() || src_postmarks_;
  // Text before the first item (a poorly formatted folder's preamble) is no item to
  // delete: it stays in the source, or goes with the first item joined.
  int64_t preamble_to = Series() ? 1 : app_.items.start[1];
  if (KeepsSource() && preamble_to > 1) {
    if (!CopyRange(src_, src_lf_, 1, preamble_to, work_out_)) return false;
    preamble_to = 1;
  }
  for (int i = 1; i <= n; ++i) {
    const int mark = app_.items.mark[size_t(i)];
    if (mark == 1) continue;
    Output& out = (action_ == 4 || (action_ == 8 && mark == 2)) ? target_out_ : work_out_;
    if (&out == &work_out_) ++kept_;
    if (&out == &work_out_ && MaildirSrc()) continue;  // its file stays as it is
    if (&out == &target_out_ && maildir_target_) {
      if (!DeliverItem(i)) return false;
      continue;
    }
    if (!EndLine(out)) return false;
    if (out.mbox && &out == &target_out_) {
      // A message appended to an mbox needs the empty line before it; into an mbox a
      // preamble goes as it is, before the first message. The target's last message
      // grows by what comes before the next postmark.
      const int64_t before = out.length;
      if (!EndEmptyLine(out)) return false;
      if (src_postmarks_ && preamble_to > 1) {
        if (!CopyRange(src_, src_lf_, 1, preamble_to, out) || !EndEmptyLine(out)) return false;
        preamble_to = 1;
      }
      if (out.length != before && out.byte_sizes && out.number >= 1 && out.last_start > 0) {
        const std::string size = RightAligned(SizeText(out.length + 1 - out.last_start), 5);
        if (int r = out.index->WriteAt(EntryPosition(out.number) + kIndexLine + 5, size))
          return Fail(out.index_what, r);
      }
    }
    const int64_t start = out.length + 1;
    const int64_t number = int64_t(out.number) + 1;
    if (start > kMaxEntryStart || number > kMostItems) {
      Undo();
      return Refuse(std::string("Too many items or bytes for the ") + out.index_what +
                        " - nothing changed [any key]",
                    0);
    }
    std::string_view e(index_.data() + EntryPosition(i) - 1, size_t(kIndexEntry));
    std::string line2(e.substr(82, 80));
    line2 = PadEntry(line2.substr(0, line2.find('\r')));
    std::string line1 = EntryStartText(start) + std::string(e.substr(8, 72));
    line1.replace(9, 3, MarkText(mark));
    line2 = EntryNumberText(number) + line2.substr(4);
    // The entry goes in when the item is written: its size may follow the bytes.
    const int64_t entry_at = out.index->Length() + 1;
    if (int r = out.index->WriteLine(line1)) return Fail(out.index_what, r);
    if (int r = out.index->WriteLine(line2)) return Fail(out.index_what, r);
    out.number = int(number);
    out.last_start = start;

    DosFile member;
    DosFile* in = &src_;
    bool in_lf = src_lf_;
    int64_t from = app_.items.start[size_t(i)];
    const int64_t limit = app_.items.read_limit;
    // The folder as it was read: mail delivered since is carried over at the commit.
    int64_t to = i < n                           ? app_.items.start[size_t(i) + 1]
                 : limit > 0 && KeepsSource()    ? limit
                                                 : s_.SourceSize + 1;
    if (Series()) {
      // A member deleted since the series was read is an empty item.
      int r = app_.fs.Open(s_.SeriesPath + SeriesMemberName(app_, i), OpenMode::Read, member);
      if (r != 0 && r != err::kFileNotFound) return Fail("series file", r);
      in = &member;
      in_lf = r == 0 && DetectLfOnly(member);
      from = 1;
      to = r == 0 ? member.Length() + 1 : 1;
    } else if (&out == &target_out_ && preamble_to > 1) {
      from = 1;
      preamble_to = 1;
    }
    const bool message = src_postmarks_ && from < to && BeginsWithPostmark(*in, from);
    if (out.mbox && &out == &target_out_ && !message) {
      std::string postmark;
      if (!WriteAsMboxMessage(*in, in_lf, from, to, out, postmark)) return false;
      // A scan takes a missing date and sender from the postmark: so does the entry.
      Postmark p;
      if (out.byte_sizes && ReadPostmark(postmark, p)) {
        std::string sender = SenderText("From: " + p.sender);
        sender.resize(27, ' ');
        int r = 0;
        if (Trim(line1.substr(13, 11)).empty())
          r = out.index->WriteAt(entry_at + 13, DateText("Date: " + p.date));
        if (r == 0 && Trim(line1.substr(25, 27)).empty()) r = out.index->WriteAt(entry_at + 25, sender);
        if (r != 0) return Fail(out.index_what, r);
      }
    } else {
      if (!CopyRange(*in, in_lf, from, to, out)) return false;
    }
    if (Series() && !FlushCopy(out)) return false;  // the member file closes here
    if (out.mbox) {
      // The next postmark must begin a line; the size counts that line end.
      if (!EndLine(out)) return false;
    } else if (needs_dot && !EndsWithDotLine(*in, from, to, in_lf)) {
      if (!EndLine(out) || !Write(out, out.lf ? ".\n" : ".\r\n")) return false;
    }
    // A byte size that no longer fits the bytes written (other line ends, a series
    // member that counted lines) is the size of what was written.
    const std::string old_size = line2.substr(5, 5);
    const bool bytes_shown = old_size == RightAligned(SizeText(to - from), 5);
    if (Series() || out.byte_sizes || (bytes_shown && in_lf != out.lf)) {
      const std::string size = RightAligned(SizeText(out.length + 1 - start), 5);
      if (size != old_size)
        if (int r = out.index->WriteAt(entry_at + kIndexLine + 5, size)) return Fail(out.index_what, r);
    }
  }
  if (app_.items.read_limit > 0 && KeepsSource() && !Series()) {
    if (!EndLine(work_out_)) return false;
    unindexed_at_ = work_out_.length;
    if (!CopyRange(src_, src_lf_, app_.items.read_limit, s_.SourceSize + 1, work_out_)) return false;
  }
  return FlushCopy(work_out_) && FlushCopy(target_out_);
}

// The new series file: M_ddmmyy.N for the first free N, else NEWMAILS.$$$ (or the next
// free name of that form); an existing file is never replaced.
bool Rewriter::ChooseSeriesNames() {
  int day, month, year;
  app_.fs.WorkDate(work_, day, month, year);
  const std::string stem =
      s_.SeriesPath + "M_" + ZeroPadded(day, 2) + ZeroPadded(month, 2) + ZeroPadded(year % 100, 2) + ".";
  auto free = [&](const std::string& name) {
    FileId id;
    return !app_.fs.IsLink(name) && app_.fs.Identity(name, id) != 0;
  };
  for (int d = 0; d <= 9; ++d) {
    std::string name = stem + std::to_string(d);
    if (free(name) && free(IndexNameFor(app_, name))) {
      result_ = name;
      result_index_ = IndexNameFor(app_, name);
      return true;
    }
  }
  for (int d = 0; d <= 9; ++d) {
    std::string name = s_.SeriesPath + (d == 0 ? "NEWMAILS" : "NEWMAIL" + std::to_string(d)) + ".$$$";
    if (!free(name) || !free(IndexNameFor(app_, name))) continue;
    result_ = name;
    result_index_ = IndexNameFor(app_, name);
    const size_t cut = s_.SeriesPath.size();
    ErrorBeep(app_);
    StatusPrompt(app_);
    app_.con.Write("Names <M_ddmmyy.N_X> not free: files are named " + result_.substr(cut) + ", " +
                   result_index_.substr(cut) + " !!");
    app_.con.WaitKey();
    TextColors(app_);
    return true;
  }
  Undo();
  return Refuse("No free name for the new mail file in " + s_.SeriesPath + " [any key]", 0);
}

bool Rewriter::WriteHeaders() {
  if (KeepsSource() && !MaildirSrc()) {
    if (Series() && !ChooseSeriesNames()) return false;
    std::string label = Series() ? ModeLabel(Mode::MailNews, result_)
                                 : HeaderLabel(index_.substr(0, size_t(kEntryWidth)));
    if (label.empty()) label = ModeLabel(s_.ReadingMode, s_.SourceFile);
    const int64_t whole = work_out_.length + 1;
    const std::string recorded =
        unindexed_at_ >= 0 ? HeaderSizeField(unindexed_at_, whole) : std::to_string(whole);
    const std::string header = PadEntry("* " + recorded + " " + label);
    if (int e = work_index_.file.WriteAt(1, header)) return Fail("work index", e);
  }
  if (ToTarget() && !maildir_target_) {
    std::string label = HeaderLabel(target_header0_);
    if (label.empty()) label = ModeLabel(target_mode_, target_);
    const std::string header = PadEntry("* " + std::to_string(target_out_.length + 1) + " " + label);
    if (int e = target_file_.Sync()) return Fail("target", e);
    if (int e = target_index_file_.WriteAt(1, header)) return Fail("target index", e);
    if (int e = target_index_file_.Sync()) return Fail("target index", e);
    if (target_index_new_) app_.fs.SyncDirOf(target_index_);
  }
  return true;
}

// The complete files take their places: target first (it is complete and on disk),
// then the source, then its index.
bool Rewriter::Commit() {
  if (MaildirSrc()) {
    // The copies are complete; the Maildir loses only what has the delete mark.
    delivered_.clear();
    target_touched_ = false;
    StoreMaildirFlags(app_);  // the marks of the messages that stay are their flags
    if (DeleteMarkedMessages(app_) > 0)
      Refuse("Some messages marked for deletion could not be deleted [any key]", action_);
    return true;
  }
  if (!KeepsSource()) {
    // Only a program that takes no lock can have written meanwhile.
    if (!Series() && src_.Length() != s_.SourceSize) {
      Undo();
      return Refuse("Folder changed on disk (new mail?): nothing changed, read it again [any key]", 5);
    }
    // Joined: the items are in the target; only now may the source go.
    int e = Series() ? 0 : app_.fs.Delete(s_.SourceFile);
    if (e != 0) {
      Undo();
      return Refuse("Rewrite failed (folder: " + ErrorText(e) + ") - nothing changed [any key]", 0);
    }
    delivered_.clear();
    app_.fs.Delete(s_.IndexFileName);
    app_.fs.SyncDirOf(Series() ? s_.IndexFileName : s_.SourceFile);
    return true;
  }
  if (int e = work_index_.file.Sync()) return Fail("work index", e);
  if (!Series()) {
    bool begun = false;
    const int e = app_.fs.ReplaceContents(src_, s_.SourceSize, work_, work_index_, s_.IndexFileName,
                                          begun);
    if (!begun) return Fail("folder", e);
    target_touched_ = false;  // the moved items are gone from the source: they stay there
    delivered_.clear();
    if (e == 0) {
      s_.IndexPresent = 1;
      return true;
    }
    // Its record and work files stay: the next opening of the folder finishes it.
    s_.IndexPresent = 0;
    Refuse("Rewrite not finished (folder: " + ErrorText(e) +
               ") - it is finished when the folder is opened again [any key]",
           3);
    return false;
  }
  // A series' result is a new file beside its members: no program delivers into it.
  if (int e = app_.fs.PutInPlace(work_, result_, false)) return Fail("folder", e);
  target_touched_ = false;  // the moved items are gone from the source: they stay there
  delivered_.clear();
  if (int e = app_.fs.PutInPlace(work_index_, result_index_, false)) {
    app_.fs.DropWork(work_index_);
    s_.IndexPresent = 0;
    Refuse("Index not replaced (" + ErrorText(e) + "): the folder is indexed anew [any key]",
           action_);
    return true;
  }
  app_.fs.Delete(s_.IndexFileName);
  s_.IndexPresent = 1;
  return true;
}

// A result that cannot be read back goes; one that merely cannot be read now stays.
void Rewriter::CheckResult() {
  if (s_.SourceFile.empty()) {
    s_.BrowseSpec = s_.CurrentPath + "*.*";
    return;
  }
  int e = 0;
  switch (ProbeSource(app_, s_.SourceFile, e)) {
    case SourceState::Readable:
      return;
    case SourceState::Empty:
      app_.fs.Delete(s_.SourceFile);
      if (!s_.IndexFileName.empty()) app_.fs.Delete(s_.IndexFileName);
      break;
    case SourceState::Missing:
      if (!s_.IndexFileName.empty()) app_.fs.Delete(s_.IndexFileName);
      break;
    case SourceState::Unreadable:
      DiskMessageHandler(app_, e);
      break;
  }
  s_.SourceFile.clear();
  s_.IndexPresent = 0;
  s_.BrowseSpec = s_.CurrentPath + "*.*";
  s_.PendingAction = 0;
}

void Rewriter::Finish() {
  ReleaseLocks();
  if (action_ == 4) {
    s_.SourceFile.clear();
    s_.IndexFileName.clear();
    s_.IndexPresent = 0;
  } else if (Series() && !MaildirSrc()) {
    s_.SourceFile = result_;
    s_.IndexFileName = result_index_;
    s_.SeriesActive = 0;
    s_.SeriesKind = 0;
    s_.ReadingMode = Mode::MailNews;
  }
  app_.items.RecreateUpTo(s_.MaxItems);
  s_.ItemCount = action_ == 4 ? 0 : kept_;
  s_.CurrentItem = 1;
  s_.BrowseSpec.clear();
  CheckResult();
}

void Rewriter::Run() {
  if (action_ != 3 && action_ != 4 && action_ != 5 && action_ != 8) return;
  if (!CheckSource()) return;
  work_out_.lf = Series() ? false : src_lf_;
  work_out_.mbox = src_postmarks_;
  work_out_.byte_sizes = s_.ReadingMode == Mode::MailMbox;
  if (Series() && s_.ItemCount >= 1) {
    DosFile first;
    if (app_.fs.Open(s_.SeriesPath + SeriesMemberName(app_, 1), OpenMode::Read, first) == 0)
      work_out_.lf = DetectLfOnly(first);
  }
  const bool into_maildir = ToTarget() && IsMaildir(app_, app_.view.output_file);
  if (ToTarget() && !(into_maildir ? PrepareMaildirTarget() : PrepareTarget())) {
    Undo();
    return;
  }
  // The new indexes take the marks from the table; the old one is written only for the
  // flush list it comes with, and only now: a refused rewrite changes no file.
  if (s_.FlushListMode) StoreMarks(app_);
  if (!CreateWorkFiles() || !CopyItems() || !WriteHeaders() || !Commit()) return;
  Finish();
}

}  // namespace

SourceState ProbeSource(App& app, const std::string& name, int& error) {
  error = 0;
  if (MaildirSource(app) && name == app.s.SourceFile)
    return IsMaildir(app, name) ? SourceState::Readable : SourceState::Missing;
  DosFile f;
  int e = app.fs.Open(name, OpenMode::Read, f);
  if (e == err::kFileNotFound || e == err::kPathNotFound) return SourceState::Missing;
  // One byte tells an emptied file from a readable one; its first line may be huge.
  char c;
  size_t got = 0;
  if (e == 0) e = f.ReadAt(1, &c, 1, got);
  if (e != 0) {
    error = e;
    return SourceState::Unreadable;
  }
  return got == 1 ? SourceState::Readable : SourceState::Empty;
}

void Rewrite(App& app) { Rewriter(app).Run(); }

void RecoverSource(App& app) {
  DosFs::Recovery r;
  if (app.fs.RecoverFolder(app.s.SourceFile, r) != 0) return;
  std::string text;
  if (r.redone) text = "Unfinished rewrite completed";
  if (r.redo_failed) text = "Unfinished rewrite not completed (" + ErrorText(r.redo_failed) + ")";
  std::string removed;
  if (r.lock_removed) removed = "lock file";
  if (r.work_removed > 0)
    removed += (removed.empty() ? "" : ", ") + std::to_string(r.work_removed) +
               (r.work_removed == 1 ? " work file" : " work files");
  if (!removed.empty()) text += (text.empty() ? "Removed " : "; removed ") + removed;
  if (text.empty()) return;
  AttentionBeep(app);
  StatusPrompt(app);
  app.con.Write(text + " of an ended run [any key]");
  app.con.WaitKey();
  TextColors(app);
}

}  // namespace kv
