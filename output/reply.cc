// Reply mode, reply files and quoted reply lines.
#include "output/reply.h"

#include <algorithm>
#include <vector>

#include "common/app.h"
#include "output/output.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "platform/unicode.h"
#include "reading/header_condense.h"
#include "reading/maildir.h"
#include "reading/reading.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr size_t kHeaderKeep = 1 << 16;  // longest header line taken from the source
const char* const kNoAddress = "(NO ADDRESS found - insert any here !)";
const char* const kNoMailSubject = "Re: (SUBJECT here or line all empty; NEXT LINE MUST BE EMPTY too !)";
const char* const kNoNewsSubject = "(enter SUBJECT here or leave empty -- ! NEXT LINE MUST BE EMPTY ! )";

// The header lines of the current item that a reply takes, read whole from the
// source (the display holds them cut to its width).
struct ItemHeader {
  std::string date, newsgroups, from, to, reply_to, subject;
};

bool MailSource(const Shared& s) {
  return s.ReadingMode == Mode::MailNews || s.ReadingMode == Mode::MailFuzzy ||
         s.ReadingMode == Mode::MailMbox;
}

// Reads the item's header as the item loader finds it (the last line of each kind,
// up to the first empty line after two header lines), but from the source lines.
ItemHeader ReadItemHeader(App& app) {
  ItemHeader out;
  const Shared& s = app.s;
  if (s.ReadingMode == Mode::TextHtml || (s.ItemCount == 1 && !s.HeaderSeen)) return out;
  DosFile f;
  if (app.loaded.src_name.empty() || app.fs.Open(app.loaded.src_name, OpenMode::Read, f) != 0)
    return out;
  int64_t from = 1, until = 0;
  const int k = s.CurrentItem;
  if (MailSource(s) && k >= 1 && k <= app.items.Capacity()) {
    from = std::max<int64_t>(1, app.items.start[size_t(k)]);
    until = k < s.ItemCount && k + 1 <= app.items.Capacity() ? app.items.start[size_t(k) + 1]
                                                             : app.items.read_limit;
  }
  const bool lf = s.LfOnly != 0;
  LineReader r(&f);
  auto get = [&](const std::vector<int64_t>& starts, int i) {
    std::string line;
    r.Seek(starts[size_t(i)]);
    r.ReadLine(line, lf, kHeaderKeep);
    if (lf && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  // Line positions are collected in growing batches: a header is found in the first
  // few lines, and an item without one is still read only once more than needed.
  std::vector<int64_t> starts{0};
  int64_t next = from;
  bool more = true;
  HeaderLines h;
  for (size_t batch = 64; more; batch *= 2) {
    r.Seek(next);
    const size_t want = starts.size() + batch;
    const bool reached = r.LineStarts(lf, until, starts, want);
    next = r.Position();
    more = !reached && starts.size() == want;
    h = FindHeaderLines(int(starts.size()) - 1, s.ReadingMode == Mode::MailNews,
                        [&](int i) { return get(starts, i); });
    if (h.end) break;
  }
  if (!h.end) return out;
  auto text = [&](int line) { return line ? HeaderTestText(get(starts, line)) : std::string(); };
  out.date = text(h.date);
  out.newsgroups = text(h.newsgroups);
  out.from = text(h.sender);
  out.to = text(h.addressee);
  out.reply_to = text(h.reply);
  out.subject = text(h.subject);
  return out;
}

// The whole header line behind a condensed line of the display, by its keyword.
const std::string* HeaderLineFor(const ItemHeader& h, const std::string& shown) {
  const std::string t = HeaderTestText(shown);
  const std::string* line = nullptr;
  if (StartsWithNoCase(t, "newsgroups:"))
    line = &h.newsgroups;
  else if (StartsWithNoCase(t, "subject:"))
    line = &h.subject;
  else if (StartsWithNoCase(t, "from:"))
    line = &h.from;
  else if (StartsWithNoCase(t, "date:"))
    line = &h.date;
  else if (StartsWithNoCase(t, "reply-to:"))
    line = &h.reply_to;
  else if (StartsWithNoCase(t, "to:"))
    line = &h.to;
  return line && !line->empty() ? line : nullptr;
}

// Where the first word holding "@" lies in text: [a, b); false when there is none.
bool FindAddressWord(std::string_view text, size_t& a, size_t& b) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i && text.substr(i, j - i).find('@') != std::string_view::npos) {
      a = i;
      b = j;
      return true;
    }
    i = j;
  }
  return false;
}

// The marked display line n as the address source. cut: the address in it may have
// been cut by the display width (the line table holds lines cut or wrapped to it).
std::string MarkedLine(App& app, const ItemHeader& h, int n, bool& cut) {
  cut = false;
  const LoadedItem& L = app.loaded;
  if (!HasLine(app, n)) return {};
  const std::string line = TrimRight(FetchWholeLine(app, n));
  if (L.LongItem) return line;  // long-item mode: the whole source line
  if (n <= L.CondensedLines) {
    if (const std::string* whole = HeaderLineFor(h, line)) return *whole;
  }
  size_t a = 0, b = 0;
  if (!FindAddressWord(line, a, b)) return line;
  const size_t width = size_t(std::clamp(app.s.DisplayWidth, 1, kScreenCols));
  const bool at_end = b == line.size() && line.size() >= width;
  const bool at_start =
      a == 0 && n > 1 && n - 1 > L.CondensedLines && TrimRight(FetchWholeLine(app, n - 1)).size() >= width;
  cut = at_end || at_start;
  return line;
}

// The recipient address of a mail reply; "" when none was found.
std::string RecipientAddress(App& app, const ItemHeader& h) {
  ViewerState& v = app.view;
  const bool single = v.block_start != 0 && v.block_end == 0;
  const bool block = v.block_start != 0 && v.block_end != 0;
  const std::string& header = !h.reply_to.empty() ? h.reply_to : h.from;
  std::string text;
  bool cut = false;
  if (single) {
    text = MarkedLine(app, h, v.block_start, cut);
  } else if (!header.empty() && !block) {
    text = header;
  } else {
    return {};
  }
  std::string address = AddressIn(Trim(text), app.s.BracketsKept != 0);
  if (address.empty() || cut) {
    v.ClearBlock();
    return {};
  }
  return address;
}

std::string ShortName(const std::string& name) {
  const std::string t = TrimRight(name);
  return t.size() > 15 ? "..." + t.substr(t.size() - 12) : t;
}

// Writes the reply's header lines; false after a disk error (already reported).
bool WriteReplyHeader(App& app, DosFile& f, const ItemHeader& h) {
  std::vector<std::string> lines;
  const std::string subject = ReplySubject(h.subject);
  if (!h.newsgroups.empty()) {
    lines = {"post", "From: " + app.s.EmailAddress, h.newsgroups,
             "Subject: " + (subject.empty() ? std::string(kNoNewsSubject) : subject), ""};
  } else {
    std::string address = RecipientAddress(app, h);
    if (address.empty()) {
      ErrorBeep(app);
      address = kNoAddress;
    }
    lines = {address, subject.empty() ? std::string(kNoMailSubject) : subject, ""};
  }
  for (const std::string& line : lines)
    if (DiskMessageHandler(app, f.WriteLine(line))) return false;
  return !DiskMessageHandler(app, f.Close());
}

bool Exists(App& app, const std::string& name) {
  const int e = app.fs.TestFile(name);
  return e == 0 || e == err::kAccessDenied || app.fs.DirExists(name);
}

// OutputPath, or the DOS current directory when it is empty, so that the current
// output file is a full path whatever directory is current later.
std::string ReplyFolder(App& app) {
  if (!app.s.OutputPath.empty()) return app.s.OutputPath;
  const std::string dir = app.fs.CurrentDir();
  return std::string(1, app.fs.CurrentDrive()) + ":\\" + dir + (dir.empty() ? "" : "\\");
}

void TooManyReplies(App& app, const std::string& tmpl) {
  ClearStatusRow(app);
  ErrorBeep(app);
  app.view.reply_mode = false;
  app.view.reply_counter = 1;
  StatusPrompt(app);
  app.con.Write("!!! Too many replies with " + tmpl + " !!! [press any key]");
  app.con.WaitKey();
}

std::string Template(const App& app) {
  const auto& names = app.s.ReplyFileNames;
  const int i = app.s.ReplyFileIndex;
  return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : std::string();
}

void EndBlockCommand(App& app) {
  app.view.block_start = app.view.block_end = 0;
  app.view.block_marked = false;
  DrawViewerStatus(app);
  DrawViewerText(app);
}

}  // namespace

std::string ReplyFileName(std::string_view tmpl, int counter, int& limit) {
  std::string t = Trim(tmpl);
  const bool dot = t.find('.') != std::string::npos, paren = t.find('(') != std::string::npos;
  if (!dot && !paren) t = "MAIL.$()";
  else if (!dot) t += '.';
  else if (!paren) t = "MAIL-().OUT";
  const size_t d = t.find('.'), p = t.find('(');
  std::string name = t.substr(0, d), ext = t.substr(d);
  const std::string number = std::to_string(counter);
  if (p > d) {
    const size_t at = p - d + 1;  // the "." is position 1
    limit = at == 2 ? 999 : at == 3 ? 99 : at == 4 ? 9 : 0;
    ext = ext.substr(0, at - 1) + number;
  } else {
    const size_t at = p + 1;
    limit = at < 7 ? 999 : at == 7 ? 99 : at == 8 ? 9 : 0;
    name = name.substr(0, at - 1) + number;
  }
  std::string result = name + ext;
  // "NAME." is NAME without an extension, as DOS reads it.
  if (result.size() > 1 && result.back() == '.') result.pop_back();
  return result;
}

std::string ReplySubject(std::string_view subject_line) {
  const std::string line = TrimLeft(subject_line);
  const std::string text = line.size() > 8 ? Trim(std::string_view(line).substr(8)) : std::string();
  if (text.empty()) return {};
  return Upper(std::string_view(text).substr(0, 3)) == "RE:" ? text : "Re: " + text;
}

std::string AddressIn(std::string_view text, bool brackets_kept) {
  size_t a = 0, b = 0;
  if (!FindAddressWord(text, a, b)) return {};
  std::string word(text.substr(a, b - a));
  if (brackets_kept) {
    if (word.front() != '<') word.insert(0, 1, '<');
    if (word.back() != '>') word += '>';
  } else {
    if (word.front() == '<') word.erase(0, 1);
    if (!word.empty() && word.back() == '>') word.pop_back();
  }
  return word;
}

ReplyQuoter::ReplyQuoter(int width, Sink sink, bool columns)
    : width_(size_t(std::max(1, width))), columns_(columns), sink_(std::move(sink)) {}

size_t ReplyQuoter::Width(std::string_view t) const {
  return columns_ ? size_t(TextColumns(t)) : t.size();
}

size_t ReplyQuoter::CutAt(std::string_view t) const {
  if (!columns_) return std::min(width_, t.size());
  size_t n = CutToColumns(t, int(width_)).size();
  // A wide character alone wider than the line still goes out, so the fill moves on.
  if (n == 0 && !t.empty()) NextCodePoint(t, n);
  return n;
}

bool ReplyQuoter::Add(std::string_view line) {
  std::string t = Trim(line);
  if (t.empty()) {
    if (!pending_.empty() && !Put(pending_)) return false;
    pending_.clear();
    return Put("");
  }
  if (!pending_.empty()) {
    t = pending_ + (pending_.back() == ' ' ? "" : " ") + t;
    pending_.clear();
  }
  if (Width(t) <= width_) return Put(t);
  return Fill(std::move(t));
}

// Fills quoted lines word by word; a word is the text up to and including a blank.
bool ReplyQuoter::Fill(std::string t) {
  std::string& p = pending_;
  const size_t r = width_;
  while (!t.empty()) {
    const size_t blank = t.find(' ');
    if (blank != std::string::npos) {
      const size_t w = blank + 1;
      if (Width(p) + Width(std::string_view(t).substr(0, w)) < r) {
        p += t.substr(0, w);
        t.erase(0, w);
      } else if (!p.empty()) {
        if (!Put(p)) return false;
        p.clear();
      } else {
        const size_t cut = CutAt(t);
        if (!Put(t.substr(0, cut))) return false;
        t.erase(0, cut);
      }
      continue;
    }
    // The last word of the line.
    if (Width(p) + Width(t) < r) {
      p += t;
      return true;
    }
    if (!p.empty()) {
      // It does not fit beside the pending text: that goes out as its own line and the
      // word goes on alone, so only a word longer than a line is ever cut.
      if (!Put(p)) return false;
      p.clear();
      continue;
    }
    const size_t cut = CutAt(t);
    if (!Put(t.substr(0, cut))) return false;
    t.erase(0, cut);
  }
  return true;
}

bool ReplyQuoter::Finish() {
  if (pending_.empty()) return true;
  const bool ok = Put(pending_);
  pending_.clear();
  return ok;
}

void ToggleReplyMode(App& app) {
  AttentionBeep(app);
  StatusPrompt(app);
  app.con.Write(std::string("Formatting REPLY LINES toggled ") +
                (app.view.reply_mode ? "OFF !  " : "ON !   ") + "-- press any key to continue ");
  app.view.reply_mode = !app.view.reply_mode;
  app.con.WaitKey();
  DrawViewerStatus(app);
}

bool ChooseReplyFileName(App& app) {
  Shared& s = app.s;
  for (;;) {
    std::string field = Template(app);
    field.resize(13, ' ');
    StatusPrompt(app);
    app.con.Write("Reply-Filename is set to: " + field + "  -  Toggle:[SPACE]  -  Ok:[ENTER]");
    const std::string k = app.con.WaitKey();
    if (k == key::kEnter) return true;
    if (k == key::kEsc) return false;
    if (k == key::kSpace) {
      s.ReplyFileIndex = s.ReplyFileIndex >= s.ReplyFileLast ? 0 : s.ReplyFileIndex + 1;
      app.view.reply_counter = 1;
    }
  }
}

void CreateReply(App& app) {
  Shared& s = app.s;
  ViewerState& v = app.view;
  if (v.reply_mode) {
    StatusPrompt(app);
    app.con.Write("Already created: " + ShortName(v.output_file) +
                  " - create another new Mail ? Confirm: [y] ");
    const std::string k = app.con.WaitKey();
    if (k != "y" && k != "Y") {
      DrawViewerStatus(app);
      return;
    }
    v.reply_mode = false;
  }
  const bool header = app.loaded.CondensedLines > 0 && !app.loaded.LongItem;
  if (!header && v.block_start == 0) {
    StatusPrompt(app);
    app.con.Write("No Reply-Header read or any address marked: No mailfile created  [any key] ");
    v.reply_mode = false;
    app.con.WaitKey();
    DrawViewerStatus(app);
    return;
  }
  if (!ChooseReplyFileName(app)) {
    DrawViewerStatus(app);
    return;
  }
  v.reply_mode = true;
  if (s.OutputPath.empty() && !MaildirSource(app)) s.OutputPath = s.SeriesPath;
  const ItemHeader h = ReadItemHeader(app);
  const bool news = !h.newsgroups.empty();
  const std::string tmpl = Trim(Template(app));
  std::string full;
  for (;;) {
    int limit = 0;
    const std::string name = news ? "USENET.$" + std::to_string(v.reply_counter)
                                  : ReplyFileName(tmpl, v.reply_counter, limit);
    if (!news && v.reply_counter > limit) {
      TooManyReplies(app, tmpl);
      DrawViewerStatus(app);
      return;
    }
    full = ReplyFolder(app) + name;
    if (!Exists(app, full)) break;
    ++v.reply_counter;
  }
  DosFile f;
  if (DiskMessageHandler(app, app.fs.Open(full, OpenMode::Write, f))) {
    v.reply_mode = false;  // no file to append to
    DrawViewerStatus(app);
    return;
  }
  v.output_file = full;
  if (!WriteReplyHeader(app, f, h)) {
    DrawViewerStatus(app);
    return;
  }
  AttentionBeep(app);
  if (s.ItemCount > 1 && s.CurrentItem >= 1 && s.CurrentItem <= app.items.Capacity())
    app.items.mark[size_t(s.CurrentItem)] = 3;
  DrawViewerStatus(app);
}

void AppendQuotedLines(App& app) {
  ViewerState& v = app.view;
  const LoadedItem& L = app.loaded;
  const int first = v.block_start ? v.block_start : std::max(1, L.CondensedLines);
  int last = v.block_end;
  if (v.block_end == 0 && v.block_start != 0) {
    last = v.block_start;
  } else if (v.block_end == 0) {
    ErrorBeep(app);
    StatusPrompt(app);
    app.con.Write("Copy WHOLE item to " + v.output_file + " ??? Confirm:[y] ");
    const std::string k = app.con.WaitKey();
    if (k != "y" && k != "Y") {
      EndBlockCommand(app);
      return;
    }
    last = ShownLines(app);
  }
  if (!HasLine(app, last)) last = L.ShownLineCount;
  DosFile f;
  if (!DiskMessageHandler(app, app.fs.Open(v.output_file, OpenMode::Append, f))) {
    ReplyQuoter q(
        app.s.ReplyLineLength,
        [&](const std::string& line) { return !DiskMessageHandler(app, f.WriteLine(line)); },
        L.decoded);
    bool ok = true;
    for (int n = first; ok && n <= last; ++n) ok = q.Add(FetchWholeLine(app, n));
    if (ok && q.Finish()) DiskMessageHandler(app, f.Close());
  }
  EndBlockCommand(app);
}

}  // namespace kv
