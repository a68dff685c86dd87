// The browser's commands on the file under the cursor: delete, rename, copy with its
// target list and target editor, print, edit, the two hooks, and the DOS shell.
// File names reach outside commands only as quoted arguments of the command runner.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/dir_list.h"
#include "browser/file_ops.h"
#include "common/app.h"
#include "output/output.h"
#include "common/prompts.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

std::string& EntryLine(App& app, int index) { return app.dir.entries.at(size_t(index)); }
std::string NameOf(App& app, int index) { return EntryName(EntryLine(app, index)); }
std::string PathOf(App& app, int index) { return app.s.CurrentPath + NameOf(app, index); }

bool IsDirectoryTarget(const std::string& t) {
  return !t.empty() && (t.back() == '\\' || t.back() == ':');
}

// The copy dialog: its key row, and the target on the status row.
void DrawCopyDialog(App& app, const std::string& source_name) {
  Shared& s = app.s;
  Console& c = app.con;
  KeyRowPrompt(app);
  c.Write("[TAB]:Toggle_ [+]:Add_ [F4]:Show_LIST  [SP]:New_ [<--]:Edit_NAME  [ENTER][ESC]");
  ClearStatusRow(app);
  c.Write("Copy to: " + s.CopyTarget);
  if (IsDirectoryTarget(s.CopyTarget)) c.Write("[+" + source_name + "]");
}

// "+": the copy target as a new line of the directory's target list.
void AddToTargetList(App& app) {
  Shared& s = app.s;
  const std::string list = s.CurrentPath + s.PathListFile;
  DosFile f;
  int rc = app.fs.Open(list, OpenMode::Append, f);
  if (rc == 0) rc = f.WriteLine(s.CopyTarget);
  if (f.IsOpen() && f.Close() != 0 && rc == 0) rc = -1;
  if (rc != 0) {
    ErrorBeep(app);
    return;
  }
  s.TargetListPath = list;
  AttentionBeep(app);
}

// TAB in the copy dialog: the targets of the directory's list offered one by one,
// as the buffer-file dialog steps through its list; ENTER takes one, ESC keeps the
// copy target. No list, or none but empty lines: the error beep.
void StepThroughTargetList(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  std::vector<std::string> targets;
  DosFile f;
  if (app.fs.Open(s.CurrentPath + s.PathListFile, OpenMode::Read, f) == 0) {
    LineReader in(&f);
    std::string line;
    while (ReadListLine(in, line))
      if (!Trim(line).empty()) targets.push_back(Trim(line));
  }
  f.Close();
  if (targets.empty()) {
    ErrorBeep(app);
    return;
  }
  for (size_t i = 0;; i = (i + 1) % targets.size()) {
    ClearStatusRow(app);
    c.Column(43);
    c.Write("next:[any key] select:[ENTER]");
    c.Column(2);
    c.Write(targets[i] + " ");
    std::string k = c.WaitKey();
    if (k == key::kEnter) {
      s.CopyTarget = targets[i];
      s.TargetListPath = s.CurrentPath + s.PathListFile;
      return;
    }
    if (k == key::kEsc) return;
  }
}

// Backspace in the copy dialog: edits the copy target in place; ESC keeps the old one.
void TargetEditor(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  KeyRowPrompt(app);
  c.Write("Edit dr:\\Path\\[File] - \\path\\ WITH '\\' !! - Overtype only - [ENTER]:ok - [ESC]");
  TextColors(app);
  c.Locate(s.ScreenRows, 1);
  c.BlankRow();
  c.Write("Target D:\\PATH\\[filename]: ");
  const int start = c.Col();
  const std::string kept = s.CopyTarget;
  std::string text = s.CopyTarget;
  int cursor = start + int(text.size());
  for (;;) {
    cursor = std::clamp(cursor, start, 79);
    c.Locate(s.ScreenRows, start);
    c.Write(std::string(size_t(kScreenCols + 1 - start), ' '));
    c.Locate(s.ScreenRows, start);
    c.Write(text);
    c.Locate(s.ScreenRows, cursor);
    std::string k = c.WaitKey();
    const size_t pos = size_t(cursor - start);
    if (k == key::kEnter) {
      s.CopyTarget = text;
      return;
    }
    if (k == key::kEsc) {
      s.CopyTarget = kept;
      return;
    }
    if (k == key::kLeft) {
      --cursor;
    } else if (k == key::kRight) {
      if (pos < text.size()) ++cursor;
    } else if (k == key::kDel) {
      if (pos < text.size()) text.erase(pos, 1);
    } else if (k == key::kBackspace) {
      if (cursor > start) {
        text.erase(pos - 1, 1);
        --cursor;
      }
    } else if (k.size() == 1) {
      const unsigned char ch = uint8_t(k[0]);
      if (ch < 33 || ch > 126 || std::strchr(" /;*+=[],?|><", ch)) continue;
      if (start + int(text.size()) >= kScreenCols) continue;  // the row is full
      text.insert(pos, 1, char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch));
      ++cursor;
    }
  }
}

// F4 in the copy dialog: the copy target chosen in the list window, from the target
// list of the listed directory or, without one, from its entries.
void ChooseTargetFromList(App& app) {
  Shared& s = app.s;
  const std::string list = s.CurrentPath + s.PathListFile;
  const std::string spec = s.BrowseSpec;
  s.BrowseSpec = s.CopyTarget;  // what stays when nothing is chosen
  if (app.fs.FileExists(list)) {
    s.TargetListPath = list;
    PickFromList(app, ListMode::Target, list, s.TargetListPath, false);
  } else {
    s.TargetListPath.clear();
    PickFromList(app, ListMode::Target, "", s.TargetListPath, true);
  }
  s.CopyTarget = Trim(s.BrowseSpec);
  s.BrowseSpec = spec;
}

// ENTER in the copy dialog. True when the copy was made (the dialog ends); false to
// go back to the dialog.
bool CopyTo(App& app, const std::string& source, const std::string& source_name) {
  Shared& s = app.s;
  Console& c = app.con;
  std::string dest;
  if (IsDirectoryTarget(s.CopyTarget)) {
    StatusPrompt(app);
    c.Write("Copy to: " + s.CopyTarget + source_name);
    c.Column(65);
    c.Write("Ok: [ENTER] ");
    if (c.WaitKey() != key::kEnter) return false;
    dest = s.CopyTarget + source_name;
  } else {
    ClearStatusRow(app);
    c.Write("Copy to: " + s.CopyTarget);
    c.Column(66);
    c.Write(" Ok:[ENTER] ");
    if (c.WaitKey() != key::kEnter) {
      ErrorBeep(app);
      return false;
    }
    dest = s.CopyTarget;
  }
  c.Column(65);
  c.Write(std::string(15, ' '));
  // Onto itself (the listed directory, another case, an alias, a hard link): the
  // overwrite would empty the file.
  if (app.fs.SameFile(source, dest)) {
    ErrorBeep(app);
    return false;
  }
  if (app.fs.FileExists(dest)) {
    ErrorBeep(app);
    c.Column(65);
    c.Write("Overwrite ? [y] ");
    if (Lower(c.WaitKey()) != "y") return false;
  }
  c.Column(65);
  c.Write(std::string(15, ' '));
  c.Column(65);
  c.Write(" \xfe\xfe\xfe");
  c.Refresh();
  if (app.fs.CopyFile(source, dest) != 0) {
    ErrorBeep(app);
    return false;
  }
  return true;
}

// Runs an outside command in the listed directory (a hook given a bare name finds
// its file there); the current directory is put back afterwards.
int RunInListedDirectory(App& app, const std::vector<CommandArg>& args) {
  const std::string before = std::string(1, app.fs.CurrentDrive()) + ":\\" + app.fs.CurrentDir();
  const bool moved = app.fs.SetCurrent(app.s.CurrentPath) == 0;
  int rc = app.cmd.Run(args);
  if (moved) app.fs.SetCurrent(before);
  return rc;
}

}  // namespace

OpEnd DeleteEntry(App& app, int index) {
  const std::string path = PathOf(app, index);
  const std::string shown = path.size() > 54 ? "..." + path.substr(path.size() - 54) : path;
  AttentionBeep(app);
  StatusPrompt(app);
  app.con.Write("Delete: " + shown + " - confirm: [y]es ! ");
  const std::string k = Lower(app.con.WaitKey());
  WriteKeyLines(app);
  if (k != "y") return OpEnd::KeyLines;
  if (app.fs.Delete(path) != 0) {
    ErrorBeep(app);
    return OpEnd::KeyLines;
  }
  EntryLine(app, index) = kDeletedEntry;
  return OpEnd::KeyLines;
}

OpEnd RenameEntry(App& app, int index) {
  Shared& s = app.s;
  const std::string path = PathOf(app, index);
  AttentionBeep(app);
  StatusPrompt(app);
  app.con.Write("Rename: " + path);
  const std::string name = Trim(SlashesToBackslashes(app.con.LineInput(" new: ")));
  if (name.empty() || name.size() > 12) {
    ErrorBeep(app);
    return OpEnd::KeyLines;
  }
  if (app.fs.Rename(path, s.CurrentPath + name) != 0) {
    ErrorBeep(app);
    StatusPrompt(app);
    app.con.Write("Error with the given Path or Filename !  [press any key] ");
    app.con.WaitKey();
    return OpEnd::KeyLines;
  }
  std::string& line = EntryLine(app, index);
  std::string field = name;
  field.resize(12, ' ');
  line = field + (line.size() > 12 ? line.substr(12) : std::string());
  return OpEnd::KeyLines;
}

OpEnd CopyEntry(App& app, int index) {
  Shared& s = app.s;
  const std::string name = NameOf(app, index);
  const std::string source = s.CurrentPath + name;
  for (;;) {
    DrawCopyDialog(app, name);
    const std::string k = app.con.WaitKey();
    if (k == key::kEnter) {
      if (CopyTo(app, source, name)) return OpEnd::KeyLines;
    } else if (k == "+") {
      AddToTargetList(app);
    } else if (k == key::kBackspace) {
      TargetEditor(app);
    } else if (k == key::kTab) {
      StepThroughTargetList(app);
    } else if (k == key::kSpace) {
      ClearStatusRow(app);
      s.CopyTarget = Trim(SlashesToBackslashes(
          app.con.LineInput("Target D:\\PATH\\[filename] for copy: ")));
      if (s.CopyTarget.empty()) return OpEnd::KeyLines;
    } else if (k == key::F(4)) {
      ChooseTargetFromList(app);
      WriteKeyLines(app);
      return OpEnd::CopyAgain;
    } else {
      return OpEnd::KeyLines;  // ESC and every other key
    }
  }
}

OpEnd PrintEntry(App& app, int index) {
  Shared& s = app.s;
  app.loaded.src.Close();
  DosFile in;
  PrinterStream out;
  bool ok = app.fs.Open(PathOf(app, index), OpenMode::Read, in) == 0 &&
            app.fs.OpenPrinter(s.PrinterDevice, out) == 0;
  StatusPrompt(app);
  if (ok) {
    // Lines end at LF or CR LF here; the printer gets CR LF after each. The length is
    // taken once: a printer that appends to this very file would feed the print for ever.
    const int64_t length = in.Length();
    LineReader reader(&in);
    std::string line;
    while (ok && reader.Position() <= length) {
      const int64_t at = reader.Position();
      if (!reader.ReadLine(line, true)) break;
      if (at + int64_t(line.size()) - 1 > length) line.resize(size_t(length - at + 1));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ok = out.WriteLine(line) == 0;
    }
    if (reader.Error()) ok = false;
  }
  if (out.IsOpen() && out.Close() != 0) ok = false;
  in.Close();
  if (!ok) {
    ErrorBeep(app);
    StatusPrompt(app);
    app.con.Write("Printer not ready - adjust, and repeat command !      [any key to continue] ");
    app.con.WaitKey();
    ClearStatusRow(app);
  }
  return OpEnd::KeyLines;
}

OpEnd EditEntry(App& app, int index) {
  TextColors(app);
  app.con.Clear();
  EditFile(app, PathOf(app, index));
  TextColors(app);
  app.con.Clear();
  return OpEnd::WholeScreen;
}

OpEnd HookInEntry(App& app, int index) {
  TextColors(app);
  app.con.Clear();
  if (app.cmd.Run({{CommandArg::Program, "HOOK-IN"}, {CommandArg::DosPath, PathOf(app, index)}}) < 0)
    CannotRun(app, "HOOK-IN");
  TextColors(app);
  app.con.Clear();
  return OpEnd::WholeScreen;
}

OpEnd Hook2Entry(App& app, int index) {
  Console& c = app.con;
  const std::string name = NameOf(app, index);
  StatusPrompt(app);
  c.Write("[HOOK2 + " + name + " + %2 + %3] ");
  const std::string second = c.LineInput("Enter %2: ");
  c.Column(61);
  const std::string third = c.LineInput("Enter %3: ");
  std::vector<CommandArg> args = {{CommandArg::Program, "HOOK2"},
                                  {CommandArg::FileName, PathOf(app, index)}};
  if (!second.empty()) args.push_back({CommandArg::Text, second});
  if (!third.empty()) args.push_back({CommandArg::Text, third});
  TextColors(app);
  c.Clear();
  if (RunInListedDirectory(app, args) < 0) CannotRun(app, "HOOK2");
  TextColors(app);
  c.Clear();
  return OpEnd::WholeScreen;
}

OpEnd DosShell(App& app) {
  ShellWithNotice(app);
  TextColors(app);
  app.con.Clear();
  return OpEnd::WholeScreen;
}

}  // namespace kv
