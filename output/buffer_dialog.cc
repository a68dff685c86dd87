// The "Append to: " dialog on the status row: the current output file, the buffer list
// stepped through with TAB or shown in the list window, a new name, "+" to remember
// the target, and an editor for the name in place.
#include <string>
#include <vector>

#include "browser/browser.h"
#include "common/app.h"
#include "output/output.h"
#include "common/prompts.h"
#include "output/transfer.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr int kHintColumn = 43;
constexpr int kNameColumn = 8;     // after "Edit: " from column 2
constexpr int kLastNameColumn = 53;

// A name written at column 2 after a label must end before the key hint at column 43;
// a longer one shows its end behind "...".
std::string FitBeforeHint(const std::string& name, size_t label) {
  const size_t room = size_t(kHintColumn - 3) - label;
  return name.size() > room ? "..." + name.substr(name.size() - (room - 3)) : name;
}

std::string BufferListName(const App& app) { return app.s.CurrentPath + app.s.KeepListFile; }

// Every line of the buffer list, empty ones too. False when there is no list, or one
// without a single target in it: stepping through that would never find one.
bool ReadBufferList(App& app, std::vector<std::string>& lines) {
  lines.clear();
  DosFile f;
  if (app.fs.Open(BufferListName(app), OpenMode::Read, f) != 0) return false;
  LineReader in(&f);
  bool any = false;
  for (std::string line; ReadListLine(in, line);) {
    any = any || !Trim(line).empty();
    lines.push_back(line);
  }
  return any;
}

void ProposeTarget(App& app) {
  ViewerState& v = app.view;
  if (!v.output_file.empty()) return;
  std::vector<std::string> lines;
  if (ReadBufferList(app, lines)) {
    for (const std::string& line : lines) {
      if (Trim(line).empty()) continue;
      v.output_file = Trim(line);
      return;
    }
  }
  v.output_file = app.s.CurrentPath + "MAILFILE.###";
}

bool HasPathPart(const std::string& name) {
  return name.find(':') != std::string::npos || name.find('\\') != std::string::npos;
}

bool UsableTarget(const std::string& name) {
  return !name.empty() && name.back() != '\\' && name.back() != ':';
}

// The list window in buffer mode, on the buffer list or (none) on the directory view.
void BufferWindow(App& app, const std::string& list_file) {
  ViewerState& v = app.view;
  const std::string spec = app.s.BrowseSpec;
  std::string list_path = list_file;
  app.s.BrowseSpec.clear();  // stays empty when nothing is chosen
  PickFromList(app, ListMode::Buffer, list_file, list_path, list_file.empty());
  const std::string chosen = app.s.BrowseSpec;
  app.s.BrowseSpec = spec;
  if (!chosen.empty()) v.output_file = chosen;
  v.buffer_list_missing = v.buffer_window_wanted = false;
}

// TAB, and F4 after it has asked for the window.
void StepThroughList(App& app) {
  ViewerState& v = app.view;
  Console& c = app.con;
  if (v.buffer_list_missing) {
    BufferWindow(app, "");
    return;
  }
  std::vector<std::string> lines;
  if (!ReadBufferList(app, lines)) {
    v.buffer_list_missing = true;
    ErrorBeep(app);
    return;
  }
  if (v.buffer_window_wanted) {
    BufferWindow(app, BufferListName(app));
    return;
  }
  for (size_t i = 0;; i = (i + 1) % lines.size()) {
    StatusPrompt(app);
    c.Column(kHintColumn);
    c.Write("next:[any key] select:[ENTER]");
    c.Column(2);
    c.Write(FitBeforeHint(lines[i], 0) + " ");
    const std::string k = c.WaitKey();
    if (k == key::kEnter) {
      v.output_file = Trim(lines[i]);
      return;
    }
    if (k == key::kEsc) return;
  }
}

void NewName(App& app) {
  StatusPrompt(app);
  std::string name =
      Trim(SlashesToBackslashes(app.con.LineInput("New [d:\\path\\]Filename for copy: ")));
  if (name.empty()) return;  // ESC keeps the target there was
  if (!HasPathPart(name)) name = app.s.CurrentPath + name;
  app.view.output_file = name;
}

void AddToList(App& app) {
  DosFile f;
  if (app.fs.Open(BufferListName(app), OpenMode::Append, f) == 0) {
    // The user edits this file: a last line without its line end must not take the
    // new target into it.
    const int64_t length = f.Length();
    char last = '\n';
    size_t got = 0;
    if (length > 0) f.ReadAt(length, &last, 1, got);
    if (got == 1 && last != '\n') f.Append("\r\n");
    f.WriteLine(app.view.output_file);
    f.Close();
  }
  AttentionBeep(app);
}

bool EditableChar(char c) {
  if (c < 33 || c > 126) return false;
  return std::string_view("\"/;*+=[],?|><").find(c) == std::string_view::npos;
}

// Left, Right, Del and Backspace edit the name; typed characters are inserted in upper
// case; ENTER keeps the result, ESC the name as it was.
std::string EditName(App& app, const std::string& name) {
  Console& c = app.con;
  std::string text = name;
  size_t pos = text.size();
  for (;;) {
    StatusPrompt(app);
    c.Column(54);
    c.Write("[overtype] [ENTER] [ESC]");
    c.Column(2);
    c.Write("Edit: " + text);
    c.Column(std::min(kNameColumn + int(pos), kScreenCols));
    const std::string k = c.WaitKey();
    if (k == key::kEnter) return text;
    if (k == key::kEsc) return name;
    if (k == key::kLeft) {
      if (pos > 0) --pos;
    } else if (k == key::kRight) {
      if (pos < text.size()) ++pos;
    } else if (k == key::kDel) {
      if (pos < text.size()) text.erase(pos, 1);
    } else if (k == key::kBackspace) {
      if (pos > 0) text.erase(--pos, 1);
    } else if (k.size() == 1 && EditableChar(k[0]) && kNameColumn + int(pos) < kLastNameColumn) {
      text.insert(pos++, Upper(k));
    }
  }
}

}  // namespace

DialogEnd BufferFileDialog(App& app, bool list_operation) {
  ViewerState& v = app.view;
  Console& c = app.con;
  ProposeTarget(app);
  for (;;) {
    StatusPrompt(app);
    c.Column(kHintColumn);
    c.Write("[ENTER] [TAB] [<--] [SP] [+][F4][ESC]");
    c.Column(2);
    c.Write("Append to: " + FitBeforeHint(v.output_file, 11));
    const std::string k = c.WaitKey();
    if (k == key::CtrlF(4)) {
      v.reply_mode = true;
      TextColors(app);
      return DialogEnd::ReplyOn;
    }
    if (k == key::kEsc) {
      TextColors(app);
      return DialogEnd::Cancelled;
    }
    if (k == key::kEnter) {
      if (!UsableTarget(v.output_file)) {
        ErrorBeep(app);
        StatusPrompt(app);
        c.Write("No valid target File/Path (or printer not ready) !  [press a key]");
        c.WaitKey();
        continue;
      }
      if (list_operation) {
        if (TestListTarget(app, v.output_file)) return DialogEnd::Done;
        continue;
      }
      switch (CopyToTarget(app, v.output_file)) {
        case TransferEnd::Done: return DialogEnd::Done;
        case TransferEnd::WriteFailed: return DialogEnd::Failed;
        case TransferEnd::OpenFailed: continue;
      }
    }
    if (k == key::F(4)) {
      v.buffer_window_wanted = true;
      StepThroughList(app);
    } else if (k == key::kTab) {
      StepThroughList(app);
    } else if (k == key::kSpace) {
      NewName(app);
    } else if (k == "+") {
      AddToList(app);
    } else if (k == key::kBackspace) {
      v.output_file = EditName(app, v.output_file);
    } else {
      ErrorBeep(app);
    }
  }
}

}  // namespace kv
