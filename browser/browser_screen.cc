// The directory browser: the listing in one to three columns, the cursor, the key
// loop and its dialogs (sort, DIR up, drive change, second key line).
#include <algorithm>
#include <string>

#include "browser/browser.h"
#include "browser/dir_list.h"
#include "browser/file_ops.h"
#include "config/config.h"
#include "common/app.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

// Shows a sorted directory listing and turns keys into cursor moves, file operations or a chosen
// file. Browse lists BrowseSpec, draws it, then hands keys from ReadKey to HandleKey, whose
// Outcome decides whether to go on, list again or return. The result travels in Shared: BrowseSpec
// for a chosen or typed file, ExitRequest = 1 for ESC. A full redraw puts the cursor on entry 0,
// so CursorRestoreCount holds how many Down keys ReadKey must make up to bring it back.
constexpr int kFirstListRow = 4;
// Columns start at 1, 28 and 55.
constexpr int kColumnStep = 27;

// Cursor state of one browser call. cursor -1 is the directory line.
struct View {
  int cursor = 0;
  int first = 0;     // first index shown, scrolled * rows
  int scrolled = 0;  // columns scrolled away
  // Set by AfterOperation when a copy is to be repeated; Browse starts it once the cursor is back
  // on its entry.
  bool copy_again = false;
};

// Relist makes Browse read the directory in BrowseSpec again; Leave returns to the caller, so the
// result must be in Shared by then.
enum class Outcome { Stay, Relist, Leave };

// Five rows are not list rows: three above the list and two below. With 25 screen rows the list
// has 20, in rows 4 to 23.
int ListRows(const App& app) { return std::max(1, app.s.ScreenRows - 5); }
int ListColumns(const App& app) { return std::clamp(app.s.DirColumns, 0, 2) + 1; }
// At least 1 even for an empty list, so index 0 can be drawn and the last index is never negative;
// Line supplies the text for it.
int Count(const App& app) { return std::max(1, std::min(app.dir.count, int(app.dir.entries.size()))); }

// Returns a reference, so the fallback is static; a local string would be gone on return. The
// reference into the list holds only until the list is rebuilt.
const std::string& Line(const App& app, int index) {
  static const std::string none = kEmptyEntry;
  if (index < 0 || index >= int(app.dir.entries.size())) return none;
  return app.dir.entries[size_t(index)];
}

// An entry as written: NULs shown as blanks, no trailing blanks.
std::string Shown(std::string line) {
  std::replace(line.begin(), line.end(), '\0', ' ');
  return TrimRight(line);
}

// Entries run down a column, then on to the next. With 20 rows and one column scrolled away, index
// 45 gives rel 25, so row 4 + 5 = 9 and column 27 + 1 = 28. The index must not lie before the
// first one shown.
void EntryPosition(const App& app, const View& v, int index, int& row, int& col) {
  const int rows = ListRows(app);
  int rel = index - v.scrolled * rows;
  row = kFirstListRow + rel % rows;
  col = kColumnStep * (rel / rows) + 1;
}

void WriteEntry(App& app, const View& v, int index, bool highlighted) {
  int row, col;
  EntryPosition(app, v, index, row, col);
  TextColors(app);
  app.con.Locate(row, col);
  // The whole field is blanked in text colours first, which removes an old highlight or a longer
  // text; the highlight then covers just the trimmed entry.
  app.con.Write(std::string(kEntryWidth, ' '));
  if (highlighted) PromptColors(app);
  app.con.Locate(row, col);
  app.con.Write(Shown(Line(app, index)));
  TextColors(app);
}

void WriteDirectoryLine(App& app, bool highlighted) {
  if (highlighted) {
    PromptColors(app);
  } else {
    TextColors(app);
  }
  app.con.Locate(3, 2);
  app.con.Write("Directory: " + app.s.CurrentPath);
  TextColors(app);
}

// Rows 4 to status row - 2 cleared; entries from the first shown, R per column.
void DrawListArea(App& app, const View& v) {
  TextColors(app);
  for (int r = kFirstListRow; r <= app.s.ScreenRows - 2; ++r) {
    app.con.Locate(r, 1);
    app.con.BlankRow();
  }
  const int rows = ListRows(app), shown = rows * ListColumns(app);
  for (int i = v.first; i < Count(app) && i < v.first + shown; ++i) WriteEntry(app, v, i, false);
}

// Puts the cursor on entry n, scrolling by whole columns as far as needed. The caller keeps n
// between 0 and the last index.
void MoveTo(App& app, View& v, int n) {
  const int rows = ListRows(app), cols = ListColumns(app);
  // The old highlight must go before scrolled changes, because WriteEntry works out the screen
  // position from it.
  if (v.cursor >= 0) WriteEntry(app, v, v.cursor, false);
  bool redraw = false;
  // With 20 rows and 3 columns, entry 60 is the first one past the screen: 60 - 60 >= 0 scrolls
  // one column, and 20 to 79 are then shown.
  while (n - cols * rows >= v.scrolled * rows) {
    ++v.scrolled;
    redraw = true;
  }
  while (v.scrolled > 0 && v.scrolled * rows > n) {
    --v.scrolled;
    redraw = true;
  }
  v.first = v.scrolled * rows;
  v.cursor = n;
  if (redraw) DrawListArea(app, v);
  WriteEntry(app, v, n, true);
}

// The scroll position stays as it was; the way back to the entries is through ShowScreen, which
// starts again at entry 0.
void ToDirectoryLine(App& app, View& v, bool keep_highlight) {
  if (v.cursor >= 0 && !keep_highlight) WriteEntry(app, v, v.cursor, false);
  v.cursor = -1;
  WriteDirectoryLine(app, true);
}

std::string ModeText(App& app) {
  Shared& s = app.s;
  switch (s.ReadingMode) {
    case Mode::MailNews: return "News/Mail (regular format)";
    case Mode::MailFuzzy: return "eMail-File/force separation";
    case Mode::MailMbox: return "Unix mailbox (mbox)";
    case Mode::TextHtml: return "Html / ASCII";
    case Mode::FileSeries: break;
  }
  std::string text = "File-series: ";
  if (s.SplitRoot.empty() || s.SplitRoot == "*") {
    text += (s.SplitExt.empty() || s.SplitExt == "*") ? "*.* (all)" : "*." + s.SplitExt;
  } else {
    if (s.SplitExt.empty()) s.SplitExt = "*";
    text += s.SplitRoot + ".*";
  }
  return text;
}

void ShowScreen(App& app, View& v) {
  Shared& s = app.s;
  TitleBar(app);
  uint64_t free_bytes = 0;
  app.fs.FreeSpace(s.SplitDrive.empty() ? app.fs.CurrentDrive() : s.SplitDrive[0], free_bytes);
  app.con.Write(NumberText((long long)free_bytes) + " bytes free on " + s.SplitDrive + " --" +
                NumberText(app.dir.bytes_used) + " bytes used in this DIR");
  WriteKeyLines(app);
  WriteDirectoryLine(app, false);
  // The cursor and scrolling start afresh, but a pending repeat of a copy must outlive the redraw.
  v = View{0, 0, 0, v.copy_again};
  DrawListArea(app, v);
  WriteEntry(app, v, 0, true);
}

// Cuts CurrentPath back to its parent. The DIR up form cuts at least one character
// and so turns a root into ""; the "." form keeps a root as it is.
std::string ParentPath(const std::string& path, bool keep_root) {
  // "C:\DOS\" becomes "C:\"; a root "C:\" would lose its last character, find no other backslash
  // and end as "".
  if (keep_root && path.size() == 3 && path[1] == ':' && path[2] == '\\') return path;
  std::string p = path;
  if (!p.empty()) p.pop_back();
  while (!p.empty() && p.back() != '\\') p.pop_back();
  return p;
}

Outcome ListPath(App& app, const std::string& spec) {
  app.s.BrowseSpec = spec;
  // A count left for the old directory would move the cursor in the new one.
  app.s.CursorRestoreCount = 0;
  return Outcome::Relist;
}

Outcome GoToParent(App& app) {
  ClearStatusRow(app);
  std::string parent = ParentPath(app.s.CurrentPath, true);
  if (parent.empty()) parent = app.s.CurrentPath;
  return ListPath(app, parent + "*.*");
}

// Loops because ENTER at a root has no parent to list: the path is set back to the root and the
// question is asked again.
Outcome DirUpDialog(App& app) {
  Shared& s = app.s;
  for (;;) {
    WriteDirectoryLine(app, true);
    StatusPrompt(app);
    app.con.Write("DIR up: [ENTER] - any other key to select other path            Exit: [ESC] ");
    std::string k = app.con.WaitKey();
    ClearStatusRow(app);
    if (k == key::kEnter) {
      std::string parent = ParentPath(s.CurrentPath, false);
      if (parent.empty()) {
        s.CurrentPath = s.SplitDrive + "\\";
        continue;
      }
      return ListPath(app, parent + "*.*");
    }
    if (k == key::kEsc) {
      s.ExitRequest = 1;
      return Outcome::Leave;
    }
    // The key that led here is dropped; it is not the first character of the typed path.
    StatusPrompt(app);
    std::string text =
        Trim(SlashesToBackslashes(app.con.LineInput("Other [d:][\\path\\][filename] to look up: ")));
    ClearStatusRow(app);
    if (text.empty()) return ListPath(app, s.CurrentPath + "*.*");
    if (text.back() == ':') return ListPath(app, text + "\\*.*");
    if (text.back() == '\\') return ListPath(app, text + "*.*");
    // Without a colon or backslash at the end the text counts as a file, so even a directory name
    // typed that way leaves the browser.
    s.BrowseSpec = text;
    s.SourceFile = text;
    return Outcome::Leave;
  }
}

// The drive is tried before anything changes, so a failure keeps the present list and just
// restores the two key rows.
Outcome ChangeDrive(App& app, char letter) {
  letter = Upper(std::string(1, letter))[0];
  StatusPrompt(app);
  if (!DriveReady(app, letter)) {
    ErrorBeep(app);
    app.con.Write(std::string("Drive ") + letter + ":" +
                  "  -- not ready, or does not exist !       [any key to continue] ");
    app.con.WaitKey();
    WriteKeyLines(app);
    return Outcome::Stay;
  }
  return ListPath(app, std::string(1, letter) + ":\\*.*");
}

void SortDialog(App& app, View& v) {
  Shared& s = app.s;
  AttentionBeep(app);
  StatusPrompt(app);
  const char* now = (s.SortKey.empty() || s.SortKey == "r") ? "Filename"
                    : s.SortKey == "e"                     ? "Extension"
                                                           : "Date";
  app.con.Write(std::string("Now sorted by: ") + now +
                ";  SORT by: -Filename:[F] -Extension:[E] -Date:[D]");
  std::string k = Lower(app.con.WaitKey());
  if (k != "f" && k != "e" && k != "d") {
    WriteKeyLines(app);
    return;
  }
  // Sorting by name is stored as an empty key. The redraw then puts the cursor on the first entry,
  // since the old index would now mean another file.
  s.SortKey = k == "f" ? "" : k;
  ClearStatusRow(app);
  SortEntries(app);
  ShowScreen(app, v);
}

void SecondKeyLine(App& app) {
  StatusPrompt(app);
  app.con.Write("[" + Label(app, 18) + "]:Save setup  [d]:Drive 'd:\\'  [" + Label(app, 16) +
                "]:'Hook2'  [" + Label(app, 11) + "]:DOS shell  [" + Label(app, 13) + "]:Wrap");
  // This key only closes the line; a command shown on it has to be pressed again afterwards.
  app.con.WaitKey();
  WriteKeyLines(app);
}

// The settings menu can change the rows, the columns and the colours; the screen is
// then drawn again in the new shape, with the cursor brought back.
void Settings(App& app, View& v) {
  // A copy, not a reference, because the menu changes app.s in place and the old values are needed
  // for the comparison.
  const Shared before = app.s;
  SettingsMenu(app);
  const Shared& s = app.s;
  if (s.ScreenRows != before.ScreenRows || s.DirColumns != before.DirColumns ||
      s.TextFg != before.TextFg || s.TextBg != before.TextBg) {
    app.s.CursorRestoreCount = std::max(v.cursor, 0);
    ShowScreen(app, v);
    return;
  }
  WriteKeyLines(app);
}

Outcome ChooseEntry(App& app, View& v) {
  Shared& s = app.s;
  std::string line = Line(app, v.cursor);
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  if (line.empty()) return DirUpDialog(app);
  if (line == kDeletedEntry) {
    ErrorBeep(app);  // the file is gone
    return Outcome::Stay;
  }
  std::string name = EntryName(line);
  if (!name.empty() && name[0] == '.') return GoToParent(app);
  if (IsMaildirEntry(line)) {
    // A Maildir is read as one source; "\" typed after its name browses it.
    s.BrowseSpec = s.CurrentPath + name;
    s.CursorRestoreCount = v.cursor;
    return Outcome::Leave;
  }
  if (line.size() >= 19 && line.compare(14, 5, "[DIR]") == 0) {
    ClearStatusRow(app);
    return ListPath(app, s.CurrentPath + name + "\\*.*");
  }
  s.BrowseSpec = s.CurrentPath + name;
  s.CursorRestoreCount = v.cursor;
  return Outcome::Leave;
}

// Either the list is still on screen and the key rows and highlight suffice, or everything is
// drawn again.
void AfterOperation(App& app, View& v, OpEnd end) {
  if (end == OpEnd::KeyLines) {
    WriteKeyLines(app);
    if (v.cursor >= 0) WriteEntry(app, v, v.cursor, true);
    return;
  }
  // A position already set by the operation wins; 0 means none was set, so the present cursor is
  // used.
  if (app.s.CursorRestoreCount == 0) app.s.CursorRestoreCount = std::max(v.cursor, 0);
  v.copy_again = end == OpEnd::CopyAgain;
  ShowScreen(app, v);
}

bool HasEntry(const App& app, const View& v) {
  return v.cursor >= 0 && !IsBlankEntry(Line(app, v.cursor));
}

// Entry commands do nothing on the directory line or the empty line: there is no file.
void EntryOperation(App& app, View& v, OpEnd (*op)(App&, int), bool outside_program) {
  if (!HasEntry(app, v)) return;
  if (outside_program) app.s.CursorRestoreCount = v.cursor;
  AfterOperation(app, v, op(app, v.cursor));
}

std::string ReadKey(App& app) {
  std::string k;
  if (app.s.CursorRestoreCount > 0) {
    --app.s.CursorRestoreCount;
    k = key::kDown;
  } else {
    // No flush first: keys typed ahead or pasted in one burst are the user's too.
    k = app.con.WaitKey();
  }
  k = TranslateKey(app.keys, kBrowserBlock, k);
  // Letters choose drives here, and the browser has no search: only "?" is a habit.
  if (k == "?") k = key::kSpace;
  if (k == key::kCtrlBackspace) throw ProgramEnd{};
  return k;
}

Outcome HandleKey(App& app, View& v, const std::string& k) {
  Shared& s = app.s;
  const int rows = ListRows(app), last = Count(app) - 1;
  const bool on_entry = v.cursor >= 0;

  if (k == key::kUp) {
    if (!on_entry) return Outcome::Stay;
    if (v.cursor == 0) {
      ToDirectoryLine(app, v, true);
    } else {
      MoveTo(app, v, v.cursor - 1);
    }
  } else if (k == key::kDown || k == key::kRight || k == key::kPgDn || k == key::kHome ||
             k == key::kEnd) {
    if (!on_entry) {
      ShowScreen(app, v);
      return Outcome::Stay;
    }
    const int top = v.cursor - (v.cursor - v.first) % rows;
    if (k == key::kDown) {
      MoveTo(app, v, std::min(v.cursor + 1, last));
    } else if (k == key::kHome) {
      MoveTo(app, v, top);
    } else if (k == key::kEnd) {
      if (top + rows - 1 <= last) MoveTo(app, v, top + rows - 1);
    } else {
      MoveTo(app, v, std::min(v.cursor + rows, last));
    }
  } else if (k == key::kLeft || k == key::kPgUp) {
    if (!on_entry) return Outcome::Stay;
    if (v.cursor - rows < 0) {
      ToDirectoryLine(app, v, false);
    } else {
      MoveTo(app, v, v.cursor - rows);
    }
  } else if (k == key::kEnter) {
    return on_entry ? ChooseEntry(app, v) : DirUpDialog(app);
  } else if (k == key::kEsc) {
    s.ExitRequest = 1;
    return Outcome::Leave;
  } else if (k == ".") {
    return GoToParent(app);
  } else if (k == key::kSpace) {
    SecondKeyLine(app);
  } else if (k.size() == 1 && ((k[0] >= 'A' && k[0] <= 'Z') || (k[0] >= 'a' && k[0] <= 'z'))) {
    return ChangeDrive(app, k[0]);
  } else if (k == key::F(1)) {
    s.HeaderShown = s.HeaderShown == 1 ? 0 : 1;  // 2 is the loader's one-item state
    WriteKeyLines(app);
  } else if (k == key::F(2)) {
    s.ReadingMode = NextMode(s.ReadingMode);
    s.ModeChosen = true;
    WriteKeyLines(app);
  } else if (k == key::F(3)) {
    SortDialog(app, v);
  } else if (k == key::F(4)) {
    EntryOperation(app, v, CopyEntry, false);
  } else if (k == key::F(5)) {
    EntryOperation(app, v, EditEntry, true);
  } else if (k == key::F(6)) {
    EntryOperation(app, v, HookInEntry, true);
  } else if (k == key::F(7)) {
    EntryOperation(app, v, RenameEntry, false);
  } else if (k == key::F(9)) {
    EntryOperation(app, v, PrintEntry, false);
  } else if (k == key::kDel) {
    EntryOperation(app, v, DeleteEntry, false);
  } else if (k == key::CtrlF(6)) {
    EntryOperation(app, v, Hook2Entry, true);
  } else if (k == key::CtrlF(1)) {
    s.CursorRestoreCount = std::max(v.cursor, 0);
    AfterOperation(app, v, DosShell(app));
  } else if (k == key::F(8)) {
    Settings(app, v);
  } else if (k == key::CtrlF(8)) {
    SaveSetup(app);
    WriteKeyLines(app);
  } else if (k == key::CtrlF(2)) {
    RemapPrompt(app);
    WriteKeyLines(app);
  } else if (k == key::CtrlF(3)) {
    WrapToggle(app);
    WriteKeyLines(app);
  }
  return Outcome::Stay;
}

}  // namespace

void WriteKeyLines(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  KeyRowPrompt(app);
  static const struct {
    int slot;
    const char* text;
  } keys[] = {{3, ":sort  "},    {4, ":copy  "},    {5, ":edit  "},  {33, ":delete  "},
              {6, ":hook-in  "}, {7, ":name  "},    {8, ":setup  "}, {9, ":print"}};
  for (const auto& k : keys) c.Write(Label(app, k.slot) + k.text);

  TextColors(app);
  c.Locate(s.ScreenRows, 1);
  c.BlankRow();
  c.Column(2);
  c.Write("[" + Label(app, 1) + "]:Header " + (s.HeaderShown == 1 ? "ON " : "OFF") + " [" +
          Label(app, 2) + "]:File Type: ");
  const int mode_col = c.Col();
  // Blanks up to column 63. The test keeps the count from going below zero, which as size_t would
  // be huge.
  if (mode_col <= 63) c.Write(std::string(size_t(63 - mode_col + 1), ' '));
  c.Column(mode_col);
  c.Write(ModeText(app));
  c.Column(65);
  c.Write("Select:[ENTER]");
}

void Browse(App& app) {
  View v;
  bool relist = true;
  for (;;) {
    if (relist) {
      // Must run before ShowScreen, which shows the path, count and bytes used that it sets.
      ListDirectory(app);
      ShowScreen(app, v);
      relist = false;
    }
    // Waits for a count of 0, since until then the made-up Down keys have not reached the entry to
    // copy.
    if (v.copy_again && app.s.CursorRestoreCount == 0) {
      // Cleared before the copy, because AfterOperation may set it again for another round.
      v.copy_again = false;
      if (HasEntry(app, v)) AfterOperation(app, v, CopyEntry(app, v.cursor));
      continue;
    }
    switch (HandleKey(app, v, ReadKey(app))) {
      case Outcome::Stay: break;
      case Outcome::Relist: relist = true; break;
      case Outcome::Leave: TextColors(app); return;
    }
  }
}

}  // namespace kv
