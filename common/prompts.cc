/*
 * Draws the shared rows of the screen, formats and trims text, turns error codes into flags, and
 * resolves DOS and host paths. The drawing helpers set colours and cursor on the console and leave
 * them so, which means the caller writes next in whatever state the last helper left. The path
 * functions pass their input and results through the shared state: SplitPath takes BrowseSpec
 * apart and sets CurrentPath, which SearchPath then tries first. Lookups that fail answer with an
 * empty string, and callers test for that before appending a name.
 */
#include "common/prompts.h"

#include <algorithm>
#include <cctype>

#include "common/app.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"

namespace kv {

void TextColors(App& app) { app.con.SetColors(app.s.TextFg, app.s.TextBg); }
// The text colours with foreground and background swapped, so prompts stand out in reverse
// whatever colours are set.
void PromptColors(App& app) { app.con.SetColors(app.s.TextBg, app.s.TextFg); }

namespace {
// A row cleared in the colours already set, the cursor at its column 2.
void BlankRowFrom2(App& app, int row) {
  app.con.Locate(row, 1);
  app.con.BlankRow();
  app.con.Column(2);
}
}  // namespace

void StatusPrompt(App& app) {
  PromptColors(app);
  BlankRowFrom2(app, app.s.ScreenRows);
}

void KeyRowPrompt(App& app) {
  PromptColors(app);
  BlankRowFrom2(app, app.s.ScreenRows - 1);
}

void ClearStatusRow(App& app) {
  TextColors(app);
  BlankRowFrom2(app, app.s.ScreenRows);
}

void ShowBusy(App& app) {
  ClearStatusRow(app);
  app.con.Write("\xfe\xfe\xfe");
  app.con.Refresh();  // the work that follows reads no key, so show the marker now
}

void ShellWithNotice(App& app) {
  TextColors(app);
  app.con.Clear();
  app.cmd.Shell("Type EXIT to return to Kovalin");
}

void TitleBar(App& app) {
  TextColors(app);
  app.con.Clear();
  app.con.Locate(1, 2);
  app.con.Write(kTitle);
  app.con.Write("  -  mail, news and text reader");
  PromptColors(app);
  app.con.Locate(2, 1);
  app.con.BlankRow();
  app.con.Column(2);
}

std::string FormatLabel(const App& app) {
  // An open Maildir is read in file-series mode, so this test must come before the switch, which
  // would call it "File-Series".
  if (app.maildir.open && app.s.ReadingMode == Mode::FileSeries) return "Maildir";
  switch (app.s.ReadingMode) {
    case Mode::MailNews: return "News/Mail";
    case Mode::FileSeries: return "File-Series";
    case Mode::TextHtml: return "Html/ASCII";
    case Mode::MailFuzzy: return "Mail/fuzzy";
    case Mode::MailMbox: return "Mail/mbox";
  }
  return "";
}

void StatusLine(App& app, int current, int count, std::string_view tag) {
  StatusPrompt(app);
  Console& c = app.con;
  // Maildir messages are counted as messages, not files, even while a series is active.
  const bool files = app.s.SeriesActive && !(app.maildir.open && app.s.ReadingMode == Mode::FileSeries);
  c.Write(files ? "File#" : "Msg.#");
  // NumberText brings its own blanks, which is why " of" has none after it: 3 and 12 give "Msg.# 3
  // of 12  Type: ".
  c.Write(NumberText(current));
  c.Write(" of");
  c.Write(NumberText(count));
  c.Write(" Type: ");
  c.Write(FormatLabel(app));
  c.Write("  File: ");
  if (tag.empty()) {
    c.Write(app.s.SourceFile);
  } else {
    // The tag stands after the name; a name too long for both keeps its end.
    const int room = std::max(1, 69 - c.Col() - int(tag.size()) - 1);
    // With the cursor at column 50 and a tag of 4 characters, room is 69 - 50 - 4 - 1 = 14: the
    // name fills columns 50 to 63, the tag 65 to 68, and the key hint starts at 69.
    c.Write(LastChars(app.s.SourceFile, size_t(room)));
    c.Write(" ");
    c.Write(tag);
  }
  c.Column(69);
  // A long source name runs on to column 80: blank its last character too.
  c.Write(" SPACE:Keys ");
  TextColors(app);
  c.Locate(1, 1);
}

void ErrorBeep(App& app) { app.con.Tone(800, 2); }

void CannotRun(App& app, const std::string& program) {
  ErrorBeep(app);
  StatusPrompt(app);
  app.con.Write("Cannot run " + program + " !  [any key] ");
  app.con.WaitKey();
  TextColors(app);
}
void AttentionBeep(App& app) { app.con.Tone(400, 2); }
void MemoryBeep(App& app) { app.con.Tone(800, 3); }

std::string NumberText(long long n) {
  if (n < 0) return "-" + std::to_string(-n) + " ";
  return " " + std::to_string(n) + " ";
}

// The trim functions strip blanks only; tabs and carriage returns stay, so LoadHotkeys removes the
// CR itself before trimming.
std::string TrimLeft(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// Changes ASCII letters only, without the locale, so bytes above 127 in DOS names and text come
// through untouched. Lower does the same.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

std::string LastChars(std::string_view text, size_t n) {
  return std::string(text.size() > n ? text.substr(text.size() - n) : text);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

bool QuietHandler(App& app, int err, bool string_space_is_2) {
  // Success leaves ErrorFlag as it was; a caller that reads the flag later has to reset it
  // beforehand.
  if (err == 0) return false;
  app.s.ErrorFlag = (string_space_is_2 && err == err::kOutOfString) ? 2 : 1;
  return true;
}

bool DiskMessageHandler(App& app, int err) {
  if (err == 0) return false;
  StatusPrompt(app);
  app.con.Write(err == err::kDriveNotReady ? "Disk not available ! (Floppy door open ?) "
                                           : "Inaccessible Target Disk/File/Diretory ! ");
  app.con.Write("   [any key to continue] ");
  app.con.WaitKey();
  StatusPrompt(app);
  TextColors(app);
  // Like ErrorFlag, this is set on failure and not cleared on success.
  app.s.DiskErrorFlag = 1;
  return true;
}

// "C:\MAIL\IN.TXT" gives drive "C:", directory "\MAIL\", root "IN", extension "TXT", CurrentPath
// "C:\MAIL\" and leaves "IN.TXT" in BrowseSpec.
void SplitPath(App& app) {
  Shared& s = app.s;
  std::string rest = s.BrowseSpec;
  s.SplitDrive.clear();
  s.SplitDir.clear();
  s.SplitRoot.clear();
  s.SplitExt.clear();
  if (size_t colon = rest.find(':'); colon != std::string::npos) {
    s.SplitDrive = rest.substr(0, colon + 1);
    rest.erase(0, colon + 1);
  }
  for (size_t bs; (bs = rest.find('\\')) != std::string::npos;) {
    s.SplitDir += rest.substr(0, bs + 1);
    rest.erase(0, bs + 1);
  }
  // The first dot divides the name, so "A.B.C" has root "A" and extension "B.C".
  if (size_t dot = rest.find('.'); dot != std::string::npos) {
    s.SplitRoot = rest.substr(0, dot);
    s.SplitExt = rest.substr(dot + 1);
  } else {
    s.SplitRoot = rest;
  }
  // Missing parts become wildcards: an empty name gives "*.*" and ".TXT" gives "*.TXT". A name
  // with a root but no extension keeps the dot, as in "README.".
  if (s.SplitRoot.empty()) s.SplitRoot = "*";
  if (s.SplitExt.empty() && s.SplitRoot == "*") s.SplitExt = "*";
  s.SplitName = s.SplitRoot + "." + s.SplitExt;
  if (s.SplitDrive.empty()) s.SplitDrive = std::string(1, app.fs.CurrentDrive()) + ":";
  if (s.SplitDir.empty()) {
    std::string cur = app.fs.CurrentDir();
    // NULs go first, because Trim would stop at one and leave the blanks before it.
    cur.erase(std::remove(cur.begin(), cur.end(), '\0'), cur.end());
    cur = Trim(cur);
    s.SplitDir = cur.empty() ? "\\" : cur;
    if (s.SplitDir.back() != '\\') s.SplitDir += '\\';
  }
  if (s.SplitDir.front() != '\\') s.SplitDir.insert(0, 1, '\\');
  // SplitDir ends in a backslash on every path to here, so a file name can be appended to
  // CurrentPath directly.
  s.CurrentPath = s.SplitDrive + s.SplitDir;
  // Keeps the name as given, without the wildcards filled in above: for "C:\MAIL\" it is empty
  // while SplitName is "*.*".
  s.BrowseSpec = rest;
}

// A DOS search with attribute 0 matches ordinary files only, so a folder of the same name does not
// count as found.
static bool NormalFileFound(App& app, const std::string& pattern) {
  FindEntry e;
  return app.fs.FindFirst(pattern, 0, e) == 0;
}

std::string XdgHostFolder(const App& app, const char* variable, const char* fallback) {
  std::string base = app.fs.Env(variable);
  // A relative value is no XDG folder at all.
  if (base.empty() || base[0] != '/') {
    const std::string home = app.fs.Env("HOME");
    if (home.empty() || home[0] != '/') return {};
    base = home + "/" + fallback;
  }
  return base + "/kovalin";
}

std::string UserConfigHostFolder(const App& app) {
  return XdgHostFolder(app, "XDG_CONFIG_HOME", ".config");
}

std::string UserConfigFolder(App& app) {
  const std::string host = UserConfigHostFolder(app);
  if (host.empty()) return {};
  std::string dos = app.fs.ToDos(host);
  if (dos.empty()) return {};
  if (dos.back() != '\\') dos += '\\';
  return dos;
}

std::string FindInUserConfig(App& app, const std::string& name) {
  // Only a bare name: one with a folder of its own is looked up there alone.
  if (name.empty() || name.find_first_of("\\:") != std::string::npos) return {};
  const std::string folder = UserConfigFolder(app);
  if (folder.empty() || !NormalFileFound(app, folder + name)) return {};
  return folder + name;
}

void SearchPath(App& app) {
  std::string name = app.s.BrowseSpec;
  // Cleared before the search, so every way out without a hit reports "not found".
  app.s.BrowseSpec.clear();
  if (name.empty()) return;
  if (NormalFileFound(app, app.s.CurrentPath + name)) {
    app.s.BrowseSpec = app.s.CurrentPath + name;
    return;
  }
  if (NormalFileFound(app, name)) {
    app.s.BrowseSpec = name;
    return;
  }
  std::string path = app.fs.Env("PATH");
  // A host PATH separates with ":" and names host folders; each is tried as a DOS name.
  // One DOS element ("D:\TOOLS") has neither ";" nor "/" but a backslash.
  bool dos_form = path.find_first_of(";\\") != std::string::npos;
  std::string sep = dos_form ? ";" : ":";
  size_t from = 0;
  // After the last element from becomes size + 1, which ends the loop. In "/usr/bin:/opt" (13
  // characters) it goes 0, 9, 14.
  while (!path.empty() && from <= path.size()) {
    size_t to = path.find(sep, from);
    std::string dir = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
    from = to == std::string::npos ? path.size() + 1 : to + 1;
    if (dir.empty()) continue;
    if (sep == ":" && dir.front() == '/') {
      std::string dos = app.fs.ToDos(dir);
      // A host folder that has no DOS name cannot be searched, so the next element is tried.
      if (dos.empty()) continue;
      dir = dos;
    }
    if (dir.back() != '\\') dir += '\\';
    if (NormalFileFound(app, dir + name)) {
      app.s.BrowseSpec = dir + name;
      return;
    }
  }
}

void WrapToggle(App& app) {
  AttentionBeep(app);
  for (;;) {
    StatusPrompt(app);
    app.con.Write("Line WRAPping is ");
    app.con.Write(app.s.WrapLines ? "ON" : "OFF");
    app.con.Write(" -- Toggle:[SPACE]  Ok: [ENTER] or [ESC]");
    std::string k = app.con.WaitKey();
    if (k == key::kSpace) {
      // The setting flips at once and the prompt is drawn again with the new state; ESC leaves
      // like ENTER and does not undo it.
      app.s.WrapLines = !app.s.WrapLines;
    } else if (k == key::kEnter || k == key::kEsc) {
      break;
    }
  }
  StatusPrompt(app);
}

void MemoryMessage(App& app) {
  MemoryBeep(app);
  StatusPrompt(app);
  app.con.Write("Too little free memory left to run, less than for 100 lines  [any key to DOS]");
  app.con.WaitKey();
}

bool RowProbe(App& app) {
  // The row count is compared first, so Locate is not tried for a row the device lacks. On success
  // the cursor stays on that row.
  if (app.s.ScreenRows > app.con.DeviceRows() || !app.con.Locate(app.s.ScreenRows, 1)) {
    app.s.ErrorFlag = 1;
    return false;
  }
  return true;
}

std::string TempFolder(App& app) {
  std::string host = app.fs.Env("TMPDIR");
  if (host.empty()) host = "/tmp";
  std::string dir = app.fs.ToDos(host);
  // The empty test guards back(), which is undefined on an empty string, and keeps "" as the sign
  // of no folder.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

// Pass only a name that is not in use: a file already standing there would be deleted by the
// probe.
bool CanCreate(App& app, const std::string& dos_name) {
  DosFile probe;
  if (app.fs.Open(dos_name, OpenMode::Write, probe) != 0) return false;
  // Closed before the delete, so the file is no longer held open when its name is removed.
  probe.Close();
  app.fs.Delete(dos_name);
  return true;
}

std::string SlashesToBackslashes(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

}  // namespace kv
