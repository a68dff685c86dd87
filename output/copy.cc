// Copy and print: the marked block as its display lines, or the whole item as the
// source's own lines, appended to a buffer file or sent to the printer device.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/app.h"
#include "output/output.h"
#include "common/prompts.h"
#include "output/reply.h"
#include "output/transfer.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/maildir.h"
#include "reading/reading.h"
#include "reading/scanner.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

const char* const kPrinterNotReady =
    "PRINTER NOT READY or wrong printer port - please correct !  [press any key] ";
const char* const kBadTarget =
    "Bad target File/Path; or: Disk full, or Printer not ready !       [any key]";
const char* const kCutBack =
    "Write error (disk full ?) - target cut back to its old length !  [any key]";
const char* const kSourceUnreadable =
    "The item cannot be read from its file - transfer stopped !  [any key] ";

// Where a transfer writes: a printer device, or a file that is appended to.
class Target {
 public:
  int Open(App& app, const std::string& name) {
    if (DosFs::IsPrinterDevice(name)) {
      printer_ = true;
      return app.fs.OpenPrinter(name, stream_);
    }
    fs_ = &app.fs;
    name_ = name;
    FileId id;
    created_ = app.fs.Identity(name, id) != 0;
    if (int rc = app.fs.Open(name, OpenMode::Append, file_)) return rc;
    old_length_ = file_.Length();
    return file_.Append("");  // the test write of nothing
  }
  int WriteLine(std::string_view line) {
    return printer_ ? stream_.WriteLine(line) : file_.WriteLine(line);
  }
  // Everything written reaches the disk (or the printing command) before we say so.
  int Finish() {
    if (printer_) return stream_.Close();
    if (int rc = file_.Sync()) return rc;
    return file_.Close();
  }
  // A buffer file keeps exactly what it held before the transfer.
  void CutBack() {
    if (printer_) {
      stream_.Close();
      return;
    }
    if (file_.IsOpen()) {
      // A first try may fail writing what was still held; that is dropped by then.
      if (file_.Truncate(old_length_) != 0) file_.Truncate(old_length_);
      file_.Close();
    }
    // One this transfer made goes again, rather than stay empty.
    if (created_ && fs_) fs_->Delete(name_);
    created_ = false;
  }
  bool IsPrinter() const { return printer_; }

 private:
  DosFile file_;
  PrinterStream stream_;
  bool printer_ = false;
  int64_t old_length_ = 0;
  DosFs* fs_ = nullptr;
  std::string name_;
  bool created_ = false;
};

// The file of the current item and where the item lies in it (until 0: to the end).
struct ItemFile {
  std::string name;
  int64_t from = 1, until = 0;
};

ItemFile CurrentItemFile(const App& app) {
  const Shared& s = app.s;
  const ItemTable& t = app.items;
  const int k = s.CurrentItem;
  ItemFile f;
  if (s.ReadingMode == Mode::FileSeries) {
    f.name = s.SeriesPath + SeriesMemberName(app, k);  // each member is one item
  } else {
    f.name = s.SourceFile;
    if (s.ReadingMode != Mode::TextHtml && k >= 1 && k <= t.Capacity()) {
      f.from = std::max<int64_t>(1, t.start[size_t(k)]);
      f.until = (k < s.ItemCount && k + 1 <= t.Capacity()) ? t.start[size_t(k) + 1] : t.read_limit;
    }
  }
  return f;
}

struct Written {
  int rc = 0;
  bool source = false;  // the error was reading the source, not writing the target
};

// The display lines of the block, as the screen has them, without trailing blanks.
Written WriteBlock(App& app, Target& out) {
  const ViewerState& v = app.view;
  const int first = std::max(1, v.block_start);
  int last = v.block_end ? v.block_end : v.block_start;
  if (!HasLine(app, last)) last = app.loaded.ShownLineCount;
  for (int n = first; n <= last; ++n)
    if (int rc = out.WriteLine(TrimRight(FetchWholeLine(app, n)))) return {rc, false};
  return {};
}

// The item's source lines unchanged, each with CR LF. The length is taken once: a file
// that grows meanwhile is copied only as far as it reached then.
Written WriteItem(App& app, Target& out) {
  const ItemFile item = CurrentItemFile(app);
  DosFile f;
  if (int rc = app.fs.Open(item.name, OpenMode::Read, f)) return {rc, true};
  const int64_t length = f.Length();
  const bool lf_only = app.s.ReadingMode == Mode::FileSeries ? DetectLfOnly(f) : app.s.LfOnly != 0;
  int64_t until = length + 1;
  if (item.until > 0 && item.until < until) until = item.until;
  LineReader in(&f);
  in.Seek(item.from);
  std::string line;
  while (in.Position() < until) {
    const int64_t at = in.Position();
    if (!in.ReadLine(line, lf_only)) break;
    if (in.Position() - 1 > length && at + int64_t(line.size()) - 1 > length)
      line.resize(size_t(std::max<int64_t>(0, length - at + 1)));
    if (int rc = out.WriteLine(line)) return {rc, false};
  }
  if (in.Error()) return {in.Error(), true};
  return {};
}

void Message(App& app, const char* text) {
  StatusPrompt(app);
  app.con.Write(text);
  app.con.WaitKey();
  TextColors(app);
}

// Writes the block or the item to an opened target and closes it.
TransferEnd Transfer(App& app, Target& out) {
  ViewerState& v = app.view;
  ShowBusy(app);
  const bool block = v.block_marked;
  Written w = block ? WriteBlock(app, out) : WriteItem(app, out);
  if (w.rc == 0) w.rc = out.Finish();
  if (w.rc == 0) {
    if (block) v.ClearBlock();
    return TransferEnd::Done;
  }
  const bool printer = out.IsPrinter();
  out.CutBack();
  Message(app, w.source ? kSourceUnreadable : printer ? kPrinterNotReady : kCutBack);
  return TransferEnd::WriteFailed;
}

}  // namespace

bool IsSourceFile(App& app, const std::string& dos_name) {
  const Shared& s = app.s;
  for (const std::string& name :
       {s.SourceFile, s.IndexFileName, app.loaded.src_name, CurrentItemFile(app).name})
    if (!name.empty() && app.fs.SameFile(name, dos_name)) return true;
  return false;
}

void BadTargetMessage(App& app) {
  ErrorBeep(app);
  Message(app, kBadTarget);
}

TransferEnd CopyToTarget(App& app, const std::string& target) {
  if (!DosFs::IsPrinterDevice(target) && IsSourceFile(app, target)) {
    BadTargetMessage(app);
    return TransferEnd::OpenFailed;
  }
  Target out;
  if (out.Open(app, target) != 0) {
    out.CutBack();
    BadTargetMessage(app);
    return TransferEnd::OpenFailed;
  }
  return Transfer(app, out);
}

bool TestListTarget(App& app, const std::string& target) {
  // Items are joined into a mail file, never into the folder they come from.
  if (!DosFs::IsPrinterDevice(target) && IsSourceFile(app, target)) {
    ErrorBeep(app);
    Message(app, "Target is this folder or its index file: choose another  [any key]");
    return false;
  }
  if (DosFs::IsPrinterDevice(target)) {
    BadTargetMessage(app);
    return false;
  }
  if (IsMaildir(app, target)) return true;  // each item is delivered as a new message
  DosFile f;
  int rc = app.fs.Open(target, OpenMode::Append, f);
  if (rc == 0) rc = f.Append("");
  if (int closed = f.Close(); rc == 0) rc = closed;
  if (rc != 0) {
    BadTargetMessage(app);
    return false;
  }
  return true;
}

void CopyFromViewer(App& app) {
  ViewerState& v = app.view;
  Console& c = app.con;
  for (;;) {
    if (v.reply_mode) {
      StatusPrompt(app);
      c.Write("Appd.to:" + LastChars(v.output_file, 12) +
              " - Reply FORMATTED:[ENTER] - NOT form'd:[SPACE] - or back");
      const std::string k = c.WaitKey();
      if (k == key::kEnter) {
        AppendQuotedLines(app);  // it redraws the viewer itself
        return;
      }
      if (k != key::kSpace) {
        DrawViewerStatus(app);
        DrawViewerText(app);  // a list window may still stand over the text
        return;
      }
      v.reply_mode = false;
    }
    const DialogEnd end = BufferFileDialog(app, false);
    if (end == DialogEnd::ReplyOn) continue;
    // A copy that failed keeps its block, so it can be tried again.
    if (end != DialogEnd::Failed) v.ClearBlock();
    DrawViewerStatus(app);
    DrawViewerText(app);
    return;
  }
}

void CopyFromIndexList(App& app) {
  // Quoting works on the item shown in the viewer, not on the list's cursor item, so
  // the list copies whole items only.
  if (BufferFileDialog(app, false) != DialogEnd::Failed) app.view.ClearBlock();
}

bool ChooseJoinTarget(App& app) { return BufferFileDialog(app, true) == DialogEnd::Done; }

void PrintFromViewer(App& app) {
  std::string device = Trim(app.s.PrinterDevice);
  if (device.empty()) device = "LPT1:";
  bool printed = false;
  Target out;
  if (!DosFs::IsPrinterDevice(device) && IsSourceFile(app, device)) {
    BadTargetMessage(app);
  } else if (out.Open(app, device) != 0) {
    out.CutBack();
    Message(app, kPrinterNotReady);
  } else {
    printed = Transfer(app, out) == TransferEnd::Done;
  }
  DrawViewerStatus(app);
  if (!printed) return;  // the block stays for another try
  app.view.ClearBlock();
  DrawViewerText(app);
}

}  // namespace kv
