// Command-line parsing: source words and switches. Switch letters are compared
// without regard to case; names and values keep the case they were typed in, since
// host names are case-sensitive and DOS names resolve without regard to case anyway.
#include "frame/command_line.h"

#include <algorithm>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {

// The number of a numbered switch: the second character is skipped unread.
int SwitchNumber(const std::string& text) {
  return text.size() > 2 ? NumberValue(std::string_view(text).substr(2)) : 0;
}

// A screen height the screen cannot show ends the program after one key.
bool ScreenLengthSwitch(App& app, const std::string& text) {
  Shared& s = app.s;
  Console& c = app.con;
  int n = SwitchNumber(text);
  s.ScreenRows = n > 0 ? n : 25;
  s.TextRows = s.ScreenRows - 1;
  s.ErrorFlag = 0;
  // Fewer than 10 rows leave no room for the screens' fixed rows.
  bool shown = s.ScreenRows >= 10 && s.ScreenRows <= kMaxScreenRows &&
               s.ScreenRows <= c.DeviceRows();
  if (shown && c.Rows() < s.ScreenRows) c.Resize(s.ScreenRows);
  shown = shown && RowProbe(app);
  s.ErrorFlag = 0;
  if (shown) return true;
  ErrorBeep(app);
  c.WriteLine();
  c.WriteLine(" (KOVALIN / Command Line:) Invalid Screen Length Switch given ! ");
  c.Write(" [press any key to exit to DOS]");
  c.WaitKey();
  return false;
}

// /sX-spec: the series of the files in spec's directory that share its root (r),
// its extension (e) or all of them (*).
void SeriesSwitch(App& app, const std::string& raw) {
  Shared& s = app.s;
  s.SeriesActive = 1;
  s.ReadingMode = Mode::FileSeries;
  s.ModeChosen = true;
  s.BrowseSpec = raw.size() > 3 ? SlashesToBackslashes(TrimRight(std::string_view(raw).substr(3)))
                                : std::string();
  SplitPath(app);
  s.SeriesPath = s.CurrentPath;
  s.SeriesRoot = s.SplitRoot;
  s.SeriesExt = s.SplitExt;
  const char kind = raw.size() > 1 ? Lower(raw.substr(1, 1))[0] : '\0';
  if (kind == 'r') {
    s.SeriesKind = 1;
    s.SourceFile = s.SeriesPath + s.SeriesRoot + ".*";
  } else if (kind == 'e') {
    s.SeriesKind = 2;
    s.SourceFile = s.SeriesPath + "*." + s.SeriesExt;
  } else if (kind == '*') {
    s.SeriesKind = 3;
    s.SourceFile = s.SeriesPath + "*.*";
  }
}

// One switch word without its "/". Returns false when the program is to stop.
bool TakeSwitch(App& app, const std::string& raw) {
  Shared& s = app.s;
  const std::string text = Lower(raw);
  const char first = text.empty() ? '\0' : text[0];
  if (text == "i") {
    s.InverseVideo = !s.InverseVideo;
  } else if (first == 'v') {
    return ScreenLengthSwitch(app, text);
  } else if (text == "?") {
    s.ShowHelp = 1;
  } else if (text == "m") {
    s.ReadingMode = Mode::MailFuzzy;
    s.ModeChosen = true;
  } else if (text == "u") {
    s.ReadingMode = Mode::MailMbox;
    s.ModeChosen = true;
  } else if (text == "n") {
    s.ReadingMode = Mode::MailNews;
    s.ModeChosen = true;
  } else if (text == "h") {
    s.ReadingMode = Mode::TextHtml;
    s.ModeChosen = true;
  } else if (text == "z") {
    s.PurgeCtrlZ = 1;
  } else if (text == "q") {
    s.BracketsKept = 1;
  } else if (text == "x") {
    s.JumpMode = 1;
  } else if (first == 'f') {
    s.FlushListMode = 1;
    size_t eq = raw.find('=');
    s.FlushListFile =
        eq == std::string::npos ? "flushit.kvl" : SlashesToBackslashes(raw.substr(eq + 1));
  } else if (first == 'l') {
    // Without a number the length in force (as the user sees it) stays.
    int n = SwitchNumber(text);
    if (n <= 0) n = s.ReplyLineLength + 2;
    s.ReplyLineLength = std::clamp(n, 20, 80) - 2;
  } else if (first == 'w') {
    int n = SwitchNumber(text);
    if (n > 0) s.DisplayWidth = n;
    s.DisplayWidth = std::clamp(s.DisplayWidth, 20, 80);
  } else if (first == 's') {
    SeriesSwitch(app, raw);
  } else if (first == 'p') {
    if (text.size() > 2 && text[2] >= '2' && text[2] <= '4') {
      s.PrinterDevice = std::string("LPT") + text[2];
    }
  }
  return true;
}

// Shell globbing hands over many names; opening one of them silently would surprise.
bool ConflictingSources(App& app) {
  AttentionBeep(app);
  ClearStatusRow(app);
  app.con.Write("Two conflicting source files given ! Restart please. [press any key]");
  app.con.WaitKey();
  return false;
}

}  // namespace

bool ParseCommandLine(App& app, const std::string& line) {
  Shared& s = app.s;
  std::string rest = Trim(line);
  if (rest == "?") rest = "/?";
  bool have_source = false;
  while (!rest.empty()) {
    size_t blank = rest.find(' ');
    std::string word = rest.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : TrimLeft(rest.substr(blank));
    if (word == "?") word = "/?";
    if (word.find('/') == std::string::npos) {
      if (have_source) return ConflictingSources(app);
      have_source = true;
      s.SourceFile = word;
      s.CmdLineSource = 1;
      if (rest.empty()) s.BrowseSpec.clear();
      continue;
    }
    if (!TakeSwitch(app, word.substr(1))) return false;
  }
  return true;
}

std::string CommandLineFromArgs(const DosFs& fs, const std::vector<std::string>& args,
                                ArgsRequest& request) {
  request = ArgsRequest::Run;
  std::string line;
  for (const std::string& a : args) {
    std::string w = a;
    if (w == "--help" || w == "--version") {
      if (request == ArgsRequest::Run)
        request = w == "--help" ? ArgsRequest::Help : ArgsRequest::Version;
      continue;
    }
    if (!w.empty()) {
      // A host path (an existing one, a relative one with "/" inside, or an absolute
      // one in an existing folder) becomes its DOS name; "/w-72" names no existing
      // path and stays a switch.
      std::string dos = fs.ToDos(w);
      const size_t last_slash = w.rfind('/');
      if (!dos.empty() && (fs.FileExists(dos) || fs.DirExists(dos))) {
        w = dos;
      } else if (w.front() != '/' && last_slash != std::string::npos) {
        w = dos.empty() ? SlashesToBackslashes(w) : dos;
      } else if (w.front() == '/' && last_slash > 0 && !dos.empty()) {
        std::string folder = fs.ToDos(w.substr(0, last_slash));
        if (!folder.empty() && fs.DirExists(folder)) w = dos;
      }
    }
    if (w.empty()) continue;
    if (!line.empty()) line += ' ';
    line += w;
  }
  return line;
}

}  // namespace kv
