// Start-up and the source-selection loop: which file, directory or series to read,
// and in which reading mode.
#include "frame/item_loop.h"
#include "frame/main_loop.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/browser.h"
#include "config/config.h"
#include "common/app.h"
#include "frame/command_line.h"
#include "frame/html_conversion.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/maildir.h"
#include "reading/mbox.h"
#include "reading/reading.h"
#include "upkeep/upkeep.h"

namespace kv {

namespace {

const char* const kSourceChoice = "[ENTER] - Other: any key - Exit:[ESC] ";

bool EndsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }
// A spec for the browser rather than a file: "*" or "?" anywhere in it.

// A long name on the "Source: " prompt: "..." and its first 23 characters.
std::string Shorten(const std::string& s, size_t limit) {
  return s.size() > limit ? "..." + s.substr(0, 23) : s;
}

// The source can be opened and holds at least one byte.
bool SourceReadable(App& app, const std::string& name) {
  DosFile f;
  if (app.fs.Open(name, OpenMode::Read, f) != 0) return false;
  char c;
  size_t got = 0;
  return f.ReadAt(1, &c, 1, got) == 0 && got == 1;
}

// A source that can be opened and read from (a directory cannot). One byte is
// enough: a first line of gigabytes is not read to find that out.
bool SourceOpensForLines(App& app, const std::string& name) {
  DosFile f;
  if (app.fs.Open(name, OpenMode::Read, f) != 0) return false;
  char c;
  size_t got = 0;
  return f.ReadAt(1, &c, 1, got) == 0;
}

void BrowseCurrentPath(App& app) { app.s.BrowseSpec = app.s.CurrentPath + "*.*"; }

void SplitInto(App& app, const std::string& spec) {
  app.s.BrowseSpec = spec;
  SplitPath(app);
}

std::string ModeLabel20(Mode m) {
  switch (m) {
    case Mode::MailNews: return "Mail/News (Folder)  ";
    case Mode::MailFuzzy: return "Mail-fuzzy,-Digest  ";
    case Mode::MailMbox: return "Mail/mbox (Unix)    ";
    case Mode::FileSeries: return "File Series         ";
    case Mode::TextHtml: return "Text HTML/ASCII     ";
  }
  return "";
}

const char* TogglePrompt(Mode m) {
  switch (m) {
    case Mode::MailNews:
      return "Source file: Mail/News format - [ENTER] to read, other key to toggle mode ";
    case Mode::MailFuzzy:
      return "Source file: poor-format MAIL - [ENTER] to read, other key to toggle mode ";
    case Mode::MailMbox:
      return "Source file: Unix mailbox (mbox) - [ENTER] to read, other key to toggle mode ";
    case Mode::FileSeries:
      return "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode ";
    case Mode::TextHtml:
      return "Source file: Html or ASCII/Text - [ENTER] to read, other key to toggle mode ";
  }
  return "";
}

// Outcome of a DOS existence test: exists, absent, or a disk error already shown.
enum class Probe { Yes, No, DiskError };

Probe ProbeWith(App& app, int err) {
  if (err == 0) return Probe::Yes;
  if (err == err::kFileNotFound || err == err::kPathNotFound) return Probe::No;
  DiskMessageHandler(app, err);
  return Probe::DiskError;
}

void MessageAndKey(App& app, const std::string& text) {
  ErrorBeep(app);
  ClearStatusRow(app);
  app.con.Write(text);
  app.con.WaitKey();
}

// A typed target as a full name: a relative one is taken from the current directory
// (the file and directory tests look there, and the split would take it from the
// root), "." and ".." are taken out, ".." never above the root. A name relative to
// another drive's current directory stays as typed.
std::string FullTarget(const App& app, const std::string& answer) {
  std::string drive, rest = answer;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  const char current = app.fs.CurrentDrive();
  if (!EndsWith(drive, ':')) drive = std::string(1, current) + ":";
  if (rest.empty() || rest[0] != '\\') {
    if (Upper(drive)[0] != current) return answer;
    std::string dir = app.fs.CurrentDir();
    rest = "\\" + dir + (dir.empty() ? "" : "\\") + rest;
  }
  std::vector<std::string> parts;
  size_t from = 1;
  while (from <= rest.size()) {
    size_t to = rest.find('\\', from);
    std::string part = rest.substr(from, to == std::string::npos ? std::string::npos : to - from);
    from = to == std::string::npos ? rest.size() + 1 : to + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full = drive + "\\";
  for (size_t i = 0; i < parts.size(); ++i) full += (i ? "\\" : "") + parts[i];
  if (EndsWith(rest, '\\') && !parts.empty()) full += "\\";
  return full;
}

// A new target typed at the "Source: " prompt: a drive, a folder or a file.
// Returns false when the loop is to restart.
bool TakeNewTarget(App& app, std::string answer) {
  Shared& s = app.s;
  answer = SlashesToBackslashes(Trim(answer));
  s.BrowseSpec.clear();
  if (EndsWith(answer, '\\')) {
    const std::string full = FullTarget(app, answer);
    std::string dir = full.substr(0, full.size() - 1);
    if (dir.empty() || EndsWith(dir, ':')) dir += "\\";
    Probe p = ProbeWith(app, app.fs.TestDir(dir));
    if (p == Probe::DiskError) return false;
    if (p == Probe::No) {
      MessageAndKey(app, answer + " - no Path with that name ! ");
      return false;
    }
    SplitInto(app, full);
    BrowseCurrentPath(app);
    s.SourceFile.clear();
    return true;
  }
  if (answer.size() == 1) {
    char c = Upper(answer)[0];
    if (c >= 'A' && c <= 'Z') {
      SplitInto(app, std::string(1, c) + ":\\");
      BrowseCurrentPath(app);
      return false;
    }
  }
  if (answer.size() == 2 && answer[1] == ':') {
    SplitInto(app, answer + "\\");
    BrowseCurrentPath(app);
    return false;
  }
  const std::string full = FullTarget(app, answer);
  Probe file = ProbeWith(app, app.fs.TestFile(full));
  if (file == Probe::DiskError) return false;
  if (file == Probe::Yes) {
    s.SourceFile = full;
    SplitInto(app, full);
    s.BrowseSpec.clear();
    return true;
  }
  Probe dir = ProbeWith(app, app.fs.TestDir(full));
  if (dir == Probe::DiskError) return false;
  // A Maildir is a source; typed with a "\" at its end it is browsed like any folder.
  if (dir == Probe::Yes && IsMaildir(app, full)) {
    s.SourceFile = full;
    return true;
  }
  if (dir == Probe::Yes) {
    SplitInto(app, EndsWith(full, '\\') ? full : full + "\\");
    BrowseCurrentPath(app);
    s.SourceFile.clear();
    return true;
  }
  MessageAndKey(app, answer + " - no File or Path with that name ! ");
  return false;
}

// No source yet: the "Source: " prompt offers the last spec or asks for a new
// target. Returns false when the loop is to restart.
bool AskForSource(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  if (s.BrowseSpec.empty()) {
    SplitInto(app, "");
    BrowseCurrentPath(app);
  } else if (EndsWith(s.BrowseSpec, '\\')) {
    s.BrowseSpec += "*.*";
  }
  const std::string shown = s.BrowseSpec;
  c.Column(2);
  c.Write("Source: " + Shorten(shown, 26));
  c.Column(37);
  c.Write(kSourceChoice);
  std::string k = c.WaitKey();
  ClearStatusRow(app);
  if (k == key::kEsc) throw ProgramEnd{};
  if (k != key::kEnter) {
    KeyRowPrompt(app);
    c.Write("Input a drive letter or a complete Path: ");
    TextColors(app);
    c.Locate(s.ScreenRows, 1);
    c.BlankRow();
    c.Column(2);
    std::string answer = c.LineInput(" New Target: ");
    if (Trim(answer).empty()) {
      SplitInto(app, shown);
      BrowseCurrentPath(app);
    } else if (!TakeNewTarget(app, answer)) {
      return false;
    }
  }
  ClearStatusRow(app);
  c.Write("\xfe\xfe\xfe ");
  c.Refresh();
  return true;
}

// A series or a spec from the command line is offered first.
void OfferGivenSource(App& app) {
  Shared& s = app.s;
  if (EndsWith(s.SourceFile, ':')) s.SourceFile += "\\";
  if (EndsWith(s.SourceFile, '\\')) s.SourceFile += "*.*";
  app.con.Column(2);
  app.con.Write("Source: " + Shorten(s.SourceFile, 31));
  app.con.Column(42);
  app.con.Write(kSourceChoice);
  std::string k = app.con.WaitKey();
  if (k == key::kEsc) throw ProgramEnd{};
  if (k != key::kEnter) {
    BrowseCurrentPath(app);
    s.SourceFile.clear();
  }
}

// The source named on the command line is listed (a directory is browsed). A
// wildcard spec is taken as it is: opening it as a file would only fail.
void TakeCommandLineSource(App& app) {
  Shared& s = app.s;
  if (!EndsWith(s.SourceFile, '\\') && !HasWildcard(s.SourceFile)) {
    if (IsMaildir(app, s.SourceFile)) {
      s.CmdLineSource = 0;
      s.BrowseSpec.clear();
      return;
    }
    if (!SourceOpensForLines(app, s.SourceFile)) {
      s.SourceFile += EndsWith(s.SourceFile, '\\') ? "*.*" : "\\*.*";
    }
  }
  SplitInto(app, s.SourceFile);
  s.SeriesPath = s.CurrentPath;
  s.SeriesRoot = s.SplitRoot;
  s.SeriesExt = s.SplitExt;
  s.BrowseSpec = s.CurrentPath + s.SplitRoot + "." + s.SplitExt;
  BuildList(app);
  s.BrowseSpec.clear();
  if (HasWildcard(s.SourceFile)) s.BrowseSpec = s.SourceFile;
  s.CmdLineSource = 0;
}

// Where the loop goes on: select a new source, repeat the inner loop, or read.
enum class Next { Select, Inner, Read };

// A Unix mailbox: its first line is a postmark.
bool BeginsWithPostmark(App& app, const std::string& name) {
  DosFile f;
  char b[1024];
  size_t got = 0;
  if (app.fs.Open(name, OpenMode::Read, f) != 0 || f.ReadAt(1, b, sizeof b, got) != 0) return false;
  std::string_view first(b, got);
  return IsPostmarkLine(first.substr(0, first.find('\n')));
}

// The format question and the mode toggle (with the series kind).
Next AskFormat(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  // Unless the user chose a mode, a source is offered the mode it looks like; the
  // configured type is the default for a file that shows none.
  if (!s.ModeChosen && s.ModeToggledFor != s.SourceFile && !s.SeriesActive &&
      s.ReadingMode != Mode::FileSeries) {
    const Mode fallback = s.ConfiguredMode == Mode::FileSeries ? Mode::MailNews : s.ConfiguredMode;
    if (BeginsWithPostmark(app, s.SourceFile))
      s.ReadingMode = Mode::MailMbox;
    else if (s.ReadingMode == Mode::MailMbox || s.ReadingMode == Mode::MailFuzzy)
      s.ReadingMode = fallback;
  }
  bool toggle = s.ReadingMode == Mode::FileSeries;
  for (;;) {
    if (!toggle) {
      StatusPrompt(app);
      c.Write("Format: ");
      c.Write(ModeLabel20(s.ReadingMode));
      c.Write("Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
      std::string k = c.WaitKey();
      TextColors(app);
      if (k == key::kEsc) {
        s.SourceFile.clear();
        BrowseCurrentPath(app);
        return Next::Select;
      }
      if (k != key::kSpace) return Next::Read;
    }
    // Mode toggle.
    ClearStatusRow(app);
    if (s.SeriesActive) return Next::Read;
    for (;;) {
      StatusPrompt(app);
      c.Write(TogglePrompt(s.ReadingMode));
      std::string k = c.WaitKey();
      TextColors(app);
      if (k != key::kEnter) {
        s.ReadingMode = NextMode(s.ReadingMode);
        s.ModeToggledFor = s.SourceFile;
        if (k == key::kEsc) {
          // Back to the "Source: " prompt with the same source.
          s.BrowseSpec = s.SourceFile;
          return Next::Select;
        }
        continue;
      }
      if (s.ReadingMode != Mode::FileSeries) break;  // back to the format question
      StatusPrompt(app);
      AttentionBeep(app);
      c.Write("File SERIES / use: - SAME ROOT name: [R] - SAME EXTension: [E] - ALL: [*] ");
      std::string kind = Lower(c.WaitKey());
      TextColors(app);
      if (kind == "r") {
        s.SeriesKind = 1;
      } else if (kind == "e") {
        s.SeriesKind = 2;
      } else if (kind == "*") {
        s.SeriesKind = 3;
      } else {
        if (kind != key::kEsc) {
          s.SeriesActive = 0;
          s.SeriesKind = 0;
        }
        continue;
      }
      s.SeriesActive = 1;
      s.BrowseSpec = s.SourceFile;
      StartFileSeries(app);
      s.SourceFile = s.BrowseSpec;
      if (!s.SeriesActive) {
        // Nothing belongs to the series: show the directory instead.
        s.SourceFile.clear();
        return Next::Select;
      }
      return Next::Read;
    }
    toggle = false;
  }
}

// Clears the key and status rows and settles the source: the command line's, or one
// asked for at the "Source: " prompt. Returns false to start over.
bool SelectSource(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  s.ErrorFlag = 0;
  PromptColors(app);
  c.Locate(s.ScreenRows - 1, 1);
  c.BlankRow();
  TextColors(app);
  c.Locate(s.ScreenRows, 1);
  c.BlankRow();
  c.Column(2);
  if (!s.SourceFile.empty()) {
    if (s.CmdLineSource) s.BrowseSpec.clear();
    if (!s.BrowseSpec.empty()) {
      OfferGivenSource(app);
    } else if (s.CmdLineSource) {
      TakeCommandLineSource(app);
    }
    return true;
  }
  return AskForSource(app);
}

std::string SeriesName(const App& app, int n) {
  std::string name = app.series.names[size_t(n)];
  std::string out;
  for (char ch : name)
    if (ch != ' ') out += ch;
  return out;
}

// HTML conversion, series collection, the reading message, then the reading itself,
// again as long as a reload is asked for.
Next ReadChosenSource(App& app) {
  Shared& s = app.s;
  ShowBusy(app);
  if (s.SourceFile.empty()) return Next::Select;
  if (s.ReadingMode == Mode::TextHtml && !s.SeriesActive) {
    if (HtmlTestAndConvert(app) == HtmlOutcome::Restart) return Next::Inner;
  }
  const std::string read_first = s.SourceFile;
  // A series in a Maildir's cur/ or new/ would put its files there: read the Maildir.
  if (s.SeriesActive && s.SeriesKind != kMaildirSeries) {
    const std::string around = MaildirAround(app, s.SeriesPath);
    if (!around.empty()) StartMaildir(app, around);
  }
  app.maildir.open = s.SeriesActive && s.SeriesKind == kMaildirSeries;
  if (s.SeriesActive && !app.maildir.open) {
    CollectSeries(app);
    if (app.series.count < 1) {
      s.SeriesActive = 0;
      s.SeriesKind = 0;
      s.SourceFile.clear();
      BrowseCurrentPath(app);
      return Next::Select;
    }
    s.SourceFile = s.SeriesPath + SeriesName(app, 1);
  }
  ReadingMessage(app);
  if (s.PurgeCtrlZ) PurgeCtrlZ(app);
  s.MailSeparatorSuspended = false;
  app.fs.LimitNewFiles(s.SourceFile);  // what is made from the folder is as private
  do {
    ReadSource(app);
    if (s.JumpMode == 2) s.JumpMode = 1;
  } while (s.ReloadState == 1);
  EndMaildir(app);
  app.fs.LimitNewFiles("");
  DropTemporaryConversion(app, read_first);
  // A mode chosen in the viewer's settings line was for the next source.
  if (s.NextReadingMode) {
    s.ReadingMode = *s.NextReadingMode;
    s.ModeChosen = true;
    s.NextReadingMode.reset();
  }
  app.items.RecreateUpTo(s.MaxItems);
  s.ReloadState = 0;
  return Next::Inner;
}

// The inner loop over one chosen source: the browser for a spec, the open test, Find
// index, the format question and the reading. Returns when a new source is to be
// selected.
void OpenChosenSource(App& app) {
  Shared& s = app.s;
  for (;;) {
    s.ExitRequest = 0;
    if (!s.SeriesActive) {
      if (s.BrowseSpec.empty() && !s.SourceFile.empty()) {
        if (EndsWith(s.SourceFile, ':')) s.SourceFile += "\\*.*";
        if (HasWildcard(s.SourceFile)) {
          SplitInto(app, s.SourceFile);
          BrowseCurrentPath(app);
          s.SourceFile.clear();
          continue;
        }
      }
      if (s.BrowseSpec.empty() && s.SourceFile.empty()) {
        s.BrowseSpec = "*.*";
        s.CursorRestoreCount = 0;
        Browse(app);
        s.SourceFile = s.BrowseSpec;
      }
      if (HasWildcard(s.BrowseSpec)) {
        Browse(app);
        s.SourceFile = s.BrowseSpec;
        s.BrowseSpec.clear();
      }
      if (s.ExitRequest) {
        StatusPrompt(app);
        app.con.Write("[ESC] to exit Kovalin, any other key to continue ");
        std::string k = app.con.WaitKey();
        TextColors(app);
        if (k == key::kEsc) throw ProgramEnd{};
        s.ExitRequest = 0;
        s.SourceFile.clear();
        s.BrowseSpec.clear();
        return;
      }
    }
    if (s.SourceFile.empty()) {
      BrowseCurrentPath(app);
      return;
    }
    if (!s.SeriesActive && IsMaildir(app, s.SourceFile)) StartMaildir(app, s.SourceFile);
    s.ErrorFlag = 0;
    bool format_question = true;
    // A source read through its index is read in the mode its index was made in.
    std::optional<Mode> kept_mode;
    if (!s.SeriesActive) {
      if (!SourceReadable(app, s.SourceFile)) {
        QuietHandler(app, err::kFileNotFound);
        const int test = app.fs.TestFile(s.SourceFile);
        if (test == 0 || test == err::kAccessDenied) {
          // A file with no byte to read (or none we may read): its own folder, not
          // the file taken for a folder.
          SplitInto(app, s.SourceFile);
          BrowseCurrentPath(app);
        } else if (s.SourceFile.size() > 3) {
          s.BrowseSpec = s.SourceFile + (EndsWith(s.SourceFile, '\\') ? "" : "\\") + "*.*";
        } else {
          BrowseCurrentPath(app);
        }
        s.SourceFile.clear();
        s.SeriesActive = 0;
        s.SeriesKind = 0;
        return;
      }
      KeyRowPrompt(app);
      app.con.Write(s.SourceFile);
      ClearStatusRow(app);
      RecoverSource(app);
      if (s.ReloadState != 2) FindIndex(app);
      if (s.ReloadState == 1) {
        format_question = false;
        Mode indexed;
        if (IndexLabelMode(app, indexed)) {
          kept_mode = s.ReadingMode;
          s.ReadingMode = indexed;
        }
      } else {
        s.ReloadState = 0;
      }
    }
    if (format_question) {
      Next n = AskFormat(app);
      if (n == Next::Select) return;
    }
    const Mode read_as = s.ReadingMode;
    Next n = ReadChosenSource(app);
    if (kept_mode && s.ReadingMode == read_as) s.ReadingMode = *kept_mode;
    if (n == Next::Select) return;
  }
}

}  // namespace

void ReadingMessage(App& app) {
  const Shared& s = app.s;
  StatusPrompt(app);
  std::string text;
  if (s.SeriesActive && s.SeriesKind == 1) {
    text = "Reading all " + s.SeriesRoot + ".*...";
  } else if (s.SeriesActive && s.SeriesKind == 2) {
    text = "Reading all *." + s.SeriesExt + "...";
  } else if (s.SeriesActive && s.SeriesKind == 3) {
    text = "Reading all files " + s.SeriesPath + "*.* ...";
  } else if (s.SeriesActive && s.SeriesKind == kMaildirSeries) {
    text = "Reading Maildir: " + s.SourceFile;
  } else {
    text = "Reading: " + s.SourceFile;
  }
  app.con.Write(text);
  app.con.Column(59);
  app.con.Write(" ... please wait ...");
  TextColors(app);
  app.con.Refresh();  // shown during the scan, which reads no key
}

void StartUp(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  app.items.RecreateUpTo(s.MaxItems);
  TextColors(app);
  c.SetCursorVisible(true);
  c.Clear();
  s.ErrorFlag = 0;
  ReadConfiguration(app);
  s.ErrorFlag = 0;
  // A terminal smaller than the configured height (but usable) sets the height.
  if (c.DeviceRows() < s.ScreenRows && c.DeviceRows() >= 10) {
    s.ScreenRows = c.DeviceRows();
    s.TextRows = s.ScreenRows - 1;
  }
  app.items.RecreateUpTo(s.MaxItems);
  s.BrowseSpec.clear();
  SetUpKeyTables(app);
  if (!Trim(app.command_line).empty()) {
    if (!ParseCommandLine(app, app.command_line)) throw ProgramEnd{};
  } else {
    c.WriteLine();
    c.WriteLine();
    c.Write(" Starting KOVALIN: Select Drive:\\Path\\[File] to go to !");
  }
  if (s.ShowHelp) {
    ShowHelpScreen(app);
    s.ShowHelp = 0;
  }
  if (s.ColorsConfigured) {
    // Configured colours survive; inverse video swaps them.
    if (s.InverseVideo) std::swap(s.TextFg, s.TextBg);
  } else if (s.InverseVideo) {
    s.TextFg = 7;
    s.TextBg = 0;
  } else {
    s.TextFg = 0;
    s.TextBg = 7;
  }
  TextColors(app);
  c.Clear();
  TitleBar(app);
  TextColors(app);
}

void MainLoop(App& app) {
  for (;;) {
    if (!SelectSource(app)) continue;
    OpenChosenSource(app);
  }
}

}  // namespace kv
