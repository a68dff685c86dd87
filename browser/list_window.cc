// The pop-up list window: picks one path from the lines of a list file or from a
// directory view that can be walked through directories and drives.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/dir_list.h"
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

// Shows a window of path lines over the screen and hands the picked one back in BrowseSpec.
// PickFromList saves the browser's listing and split fields, runs a ListWindow and restores them,
// because a directory view is built in the same app.dir and shared settings the browser uses. The
// window alternates Draw and Key until a key ends it. Draw has to come first each time, as it sets
// next_ and clamps cursor_, which Key relies on.
struct Geometry {
  int top = 3;        // hint row
  int left = 1;       // first column of the window
  int text_col = 2;
  int width = 40;
  int first_row = 4;  // list rows
  int last_row = 4;
  int bottom = 5;     // key hint row
  int Rows() const { return last_row - first_row + 1; }
};

// Computed at every drawing, since the settings may have changed.
Geometry WindowGeometry(App& app) {
  // With 25 screen rows the top is at most 11, so the list has at least the ten rows 12 to 21 and
  // the key hints sit on row 22.
  Shared& s = app.s;
  Geometry g;
  g.top = s.ScreenRows - s.BufWinRows;
  if (g.top > s.ScreenRows - 14) g.top = s.ScreenRows - 14;
  if (g.top < 3) g.top = 3;
  g.left = std::max(1, s.BufWinLeft);
  // This changes the setting itself, and Restore does not put it back. A display of 80 columns
  // limits the width to 78.
  if (s.DisplayWidth < s.BufWinWidth + 2) s.BufWinWidth = s.DisplayWidth - 2;
  // A window reaching past the right edge moves to column 1: width 40 at left 45 needs 86 columns
  // of 80.
  if (s.DisplayWidth < s.BufWinWidth + g.left + 1) g.left = 1;
  g.text_col = g.left + 1;
  // Draw cuts its hints to w - 4 characters; a smaller width would make that negative and turn it
  // into a huge size_t.
  g.width = std::max(s.BufWinWidth, 4);  // room for the "..." of the hints
  g.first_row = g.top + 1;
  g.bottom = s.ScreenRows - 3;
  // Keeps Rows() at 1 or more on a very low screen, so the cursor clamp in Draw has valid bounds.
  g.last_row = std::max(g.first_row, s.ScreenRows - 4);
  return g;
}

// The last n characters; none for a window too narrow to show any.
std::string Tail(const std::string& text, int n) { return n > 0 ? LastChars(text, size_t(n)) : ""; }

// The browser's listing and path-split values, put back when the window ends.
struct BrowserState {
  explicit BrowserState(const App& app)
      : dir(app.dir),
        drive(app.s.SplitDrive),
        path(app.s.CurrentPath),
        sdir(app.s.SplitDir),
        root(app.s.SplitRoot),
        ext(app.s.SplitExt),
        name(app.s.SplitName),
        cmd_line_source(app.s.CmdLineSource) {}
  // BrowseSpec is left out because it carries the result; PickFromList sets it afterwards.
  // CmdLineSource is included because ShowDirectory leaves it at 0 whatever it was before.
  void Restore(App& app) const {
    app.dir = dir;
    app.s.SplitDrive = drive;
    app.s.CurrentPath = path;
    app.s.SplitDir = sdir;
    app.s.SplitRoot = root;
    app.s.SplitExt = ext;
    app.s.SplitName = name;
    app.s.CmdLineSource = cmd_line_source;
  }
  DirListing dir;
  std::string drive, path, sdir, root, ext, name;
  int cmd_line_source;
};

class ListWindow {
 public:
  ListWindow(App& app, ListMode mode, std::string& list_path)
      : app_(app), s_(app.s), c_(app.con), mode_(mode), list_path_(list_path) {}
  std::string Run(const std::string& list_file, bool dir_view);

 private:
  // Chosen ends Run, even when chosen_ is empty.
  enum class Step { Stay, Chosen };

  void Draw();
  Step Key(const std::string& k);
  std::string CursorLine() const;
  bool LoadListFile(const std::string& dos);
  void ShowDirectory(std::string path);
  void DirectoryView();
  void FillFromListing();
  void NewPage(int first);
  Step Enter(const std::string& line);
  void Dot(const std::string& line);
  void LoadCursorLine(const std::string& line);

  App& app_;
  Shared& s_;
  Console& c_;
  const ListMode mode_;
  // The caller's own string: LoadCursorLine writes the new list path through it, so the change
  // outlasts the window.
  std::string& list_path_;
  std::vector<std::string> lines_;
  int first_ = 0;   // first line of the page (0-based)
  int next_ = 0;    // first line not shown
  int cursor_ = 0;  // cursor row within the page
  bool listed_ = false;      // the window has made a listing of its own
  std::string listed_path_;  // the directory of that listing
  std::string chosen_;
};

// Gives an empty string when the cursor is on no line, as in an empty list; callers test for that.
std::string ListWindow::CursorLine() const {
  const size_t i = size_t(first_ + cursor_);
  return i < lines_.size() ? Trim(lines_[i]) : std::string();
}

// A negative start becomes 0, so the paging keys can subtract freely: PgDn on 7 lines asks for 6 -
// 9 = -3.
void ListWindow::NewPage(int first) {
  first_ = std::max(0, first);
  cursor_ = 0;
}

// Lines are collected aside, so a file that cannot be opened leaves the shown list alone. A file
// with nothing but empty lines still returns true and empties the window.
bool ListWindow::LoadListFile(const std::string& dos) {
  DosFile f;
  if (dos.empty() || app_.fs.Open(dos, OpenMode::Read, f) != 0) return false;
  LineReader in(&f);
  std::vector<std::string> lines;
  for (std::string line; ReadListLine(in, line);)
    if (!Trim(line).empty()) lines.push_back(line);
  f.Close();
  lines_ = std::move(lines);
  NewPage(0);
  return true;
}

void ListWindow::FillFromListing() {
  lines_.clear();
  const DirListing& d = app_.dir;
  for (int i = 0; i < d.count && i < int(d.entries.size()); ++i) {
    const std::string& entry = d.entries[size_t(i)];
    if (IsBlankEntry(entry) || entry == kDeletedEntry) continue;
    const std::string name = EntryName(entry);
    if (name == "." || name == "..") continue;
    // The path goes in front, so each line stands alone: "C:\DOCS\" gives "C:\DOCS\NOTES.TXT" for
    // a file and "C:\DOCS\OLD\" for a directory.
    lines_.push_back(listed_path_ + name + (IsDirEntry(entry) ? "\\" : ""));
  }
  NewPage(0);
}

// Lists a directory in list-only mode, so the browser's own screen is not touched.
void ListWindow::ShowDirectory(std::string path) {
  // "C:\OLD" and "C:\OLD\" both become "C:\OLD\*.*".
  s_.BrowseSpec = path + (!path.empty() && path.back() == '\\' ? "*.*" : "\\*.*");
  s_.CmdLineSource = 1;
  BuildList(app_);
  s_.CmdLineSource = 0;
  listed_ = true;
  // Taken after BuildList, which sets CurrentPath to the directory it listed.
  listed_path_ = s_.CurrentPath;
  FillFromListing();
}

// The directory listed last; at first that of the browser's CurrentPath.
void ListWindow::DirectoryView() {
  // Once a listing exists it is only refilled from app.dir, so F4 brings it back after "*" has
  // loaded a list file, without searching the directory again.
  if (!listed_) {
    ShowDirectory(s_.CurrentPath);
    return;
  }
  FillFromListing();
}

void ListWindow::Draw() {
  const Geometry g = WindowGeometry(app_);
  const int w = g.width;
  const std::string blanks(size_t(w), ' ');
  std::string top = std::string("[*]:Load Buffer") +
                    (mode_ == ListMode::Target ? "    [ENTER]:Expand \\" : "          [ESC]:Quit");
  // The top hint loses its end, the bottom one its beginning, which keeps the select key visible.
  // At width 30, 26 characters and "..." start in the second column and end in the last.
  if (int(top.size()) > w - 2) top = top.substr(0, size_t(w - 4)) + "...";
  std::string bottom = std::string("[PgUp/Dn]:Scroll \x19/\x18") +
                       (mode_ == ListMode::Target ? " [ESC]: Select" : " [ENTER]:Select");
  if (int(bottom.size()) > w - 2) bottom = "..." + Tail(bottom, w - 4);

  PromptColors(app_);
  c_.Locate(g.top, g.left);
  c_.Write(blanks);
  c_.Locate(g.top, g.text_col);
  c_.Write(top);
  const int rows = g.Rows();
  // The row count may have shrunk since the last key.
  cursor_ = std::clamp(cursor_, 0, rows - 1);
  auto write_row = [&](int r) {
    c_.Locate(g.first_row + r, g.left);
    c_.Write(blanks);
    const size_t i = size_t(first_ + r);
    if (i < lines_.size()) {
      c_.Locate(g.first_row + r, g.text_col);
      // Long paths lose their beginning, so the file name stays visible: width 40 shows the last
      // 38 characters.
      c_.Write(Tail(lines_[i], w - 2));
    }
  };
  TextColors(app_);
  for (int r = 0; r < rows; ++r) write_row(r);
  next_ = std::min(int(lines_.size()), first_ + rows);
  PromptColors(app_);
  c_.Locate(g.bottom, g.left);
  c_.Write(blanks);
  c_.Locate(g.bottom, g.text_col);
  c_.Write(bottom);
  // Written a second time, now in prompt colors, to mark the cursor row.
  write_row(cursor_);
  TextColors(app_);
  c_.Locate(g.bottom, s_.BufWinWidth + s_.BufWinLeft - 2);
}

// A file ends the window, a directory is listed in its place, and anything else beeps.
ListWindow::Step ListWindow::Enter(const std::string& line) {
  if (line.empty()) {
    ErrorBeep(app_);
    return Step::Stay;
  }
  if (app_.fs.FileExists(line)) {
    chosen_ = line;
    return Step::Chosen;
  }
  std::string dir = line;
  // The directory test gets the name without its closing slash; a lone "\" is kept.
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (app_.fs.DirExists(dir)) {
    ShowDirectory(line);
  } else {
    ErrorBeep(app_);
  }
  return Step::Stay;
}

// The directory above the line's file or directory.
void ListWindow::Dot(const std::string& line) {
  // "C:\DOCS\OLD\" is cut to "C:\DOCS\", while "C:\" shrinks to "C:" and gets its "\" back below,
  // so a root stays where it is.
  std::string t = SlashesToBackslashes(line);
  if (!t.empty() && t.back() == '\\') t.pop_back();
  // A line without any "\" is used up without finding one: then it ends.
  while (!t.empty() && t.back() != '\\' && t.back() != ':') t.pop_back();
  if (t.empty()) {
    ErrorBeep(app_);
    return;
  }
  if (t.back() == ':') t += '\\';
  std::string dir = t;
  dir.pop_back();
  if (app_.fs.DirExists(dir)) {
    ShowDirectory(t);
  } else {
    ErrorBeep(app_);
  }
}

void ListWindow::LoadCursorLine(const std::string& line) {
  if (line.empty()) {
    ErrorBeep(app_);
    return;
  }
  // SplitPath works on the shared fields, so the browser's values are set aside around it.
  const std::string drive = s_.SplitDrive, path = s_.CurrentPath, dir = s_.SplitDir,
                    root = s_.SplitRoot, ext = s_.SplitExt, name = s_.SplitName;
  s_.BrowseSpec = SlashesToBackslashes(line);
  SplitPath(app_);
  // Must be put together before CurrentPath is restored, or the old directory would stand in
  // front.
  list_path_ = s_.CurrentPath + s_.BrowseSpec;
  s_.SplitDrive = drive;
  s_.CurrentPath = path;
  s_.SplitDir = dir;
  s_.SplitRoot = root;
  s_.SplitExt = ext;
  s_.SplitName = name;

  // Requires a first line to be readable, since LoadListFile alone would accept an empty file and
  // clear the window.
  bool readable = false;
  {
    DosFile f;
    std::string first;
    if (app_.fs.Open(list_path_, OpenMode::Read, f) == 0) {
      LineReader in(&f);
      readable = ReadListLine(in, first);
    }
  }
  if (readable && LoadListFile(list_path_)) return;
  // In target mode a failed load is silent and the old lines stay.
  if (mode_ == ListMode::Target) return;
  ErrorBeep(app_);
  StatusPrompt(app_);
  std::string answer = Trim(SlashesToBackslashes(c_.LineInput("Not a file ! Input new Drv:\\PATH\\ ! ")));
  TextColors(app_);
  if (!answer.empty()) ShowDirectory(answer);
}

ListWindow::Step ListWindow::Key(const std::string& k) {
  // An empty list gives last = -1: last_shown is then true and Down cannot move.
  const int last = int(lines_.size()) - 1;
  const bool last_shown = next_ > last;
  if (k == key::kDown) {
    const Geometry g = WindowGeometry(app_);
    // The cursor stops at the page's last row; only the paging keys scroll.
    if (cursor_ + 1 < g.Rows() && first_ + cursor_ + 1 <= last) ++cursor_;
  } else if (k == key::kUp) {
    if (cursor_ > 0) --cursor_;
  } else if (k == key::kPgDn) {
    // At the end, PgDn shows the last ten lines: with 25 lines the page starts at 24 - 9 = 15.
    NewPage(last_shown ? last - 9 : next_);
  } else if (k == key::kPgUp) {
    NewPage(last_shown ? last - 19 : next_ - 20);
  } else if (k == key::F(4)) {
    DirectoryView();
  } else if (k == key::kEnter) {
    return Enter(CursorLine());
  } else if (k == key::kEsc) {
    // Unlike ENTER, ESC takes the line without looking at the disk, so a directory can be chosen
    // too.
    chosen_ = CursorLine();
    if (!chosen_.empty()) return Step::Chosen;
    ErrorBeep(app_);
    // A window without a line could never be left: ESC leaves it with nothing chosen.
    if (lines_.empty()) return Step::Chosen;
  } else if (k == ".") {
    const std::string line = CursorLine();
    if (line.empty()) {
      ErrorBeep(app_);
    } else if (line.back() == '.') {
      // A line that itself ends in "." is opened as it stands instead of being cut.
      return Enter(line);
    } else {
      Dot(line);
    }
  } else if (k.size() == 1 && Upper(k)[0] >= 'A' && Upper(k)[0] <= 'Z') {
    const char letter = Upper(k)[0];
    if (DriveReady(app_, letter)) {
      ShowDirectory(std::string(1, letter) + ":\\");
    } else {
      ErrorBeep(app_);
    }
  } else if (k == "*") {
    LoadCursorLine(CursorLine());
  }
  return Step::Stay;
}

std::string ListWindow::Run(const std::string& list_file, bool dir_view) {
  // A list file that cannot be opened falls back to the directory view.
  if (dir_view || !LoadListFile(list_file)) DirectoryView();
  for (;;) {
    Draw();
    if (Key(c_.WaitKey()) == Step::Chosen) return chosen_;
  }
}

}  // namespace

void PickFromList(App& app, ListMode mode, const std::string& list_file,
                  std::string& target_list_path, bool start_in_dir_view) {
  const BrowserState saved(app);
  // In target mode an empty target_list_path overrides list_file.
  const bool dir_view =
      start_in_dir_view || (mode == ListMode::Target && target_list_path.empty());
  // Kept because listing a directory or loading a list overwrites BrowseSpec.
  const std::string spec = app.s.BrowseSpec;
  const std::string chosen = Trim(ListWindow(app, mode, target_list_path).Run(list_file, dir_view));
  saved.Restore(app);
  app.s.BrowseSpec = chosen.empty() ? spec : chosen;  // nothing chosen: as the caller left it
  TextColors(app);
}

}  // namespace kv
