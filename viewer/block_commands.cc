// Viewer commands on one line of the item or handing the screen to an outside program:
// Grab URL-Line with the status-line editor, Run Batch with the URL hook, the shell.
#include <algorithm>
#include <string>
#include <vector>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/reading.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr size_t kEditMax = 239;  // the editor's text limit
constexpr int kWindow = kScreenCols;
const char* const kHookName = "GetHook2";
const char* const kHandOff = "URL-NAME.KVL";

int CursorLine(const App& app) { return app.view.top + app.view.cursor_row; }

void ParkCursor(App& app) {
  app.con.Locate(std::clamp(app.view.cursor_row, 1, std::max(1, app.s.TextRows)), 1);
}

// The editor's text behind its 80-column window on the status row.
class LineEditor {
 public:
  LineEditor(App& app, std::string text, int follow_from)
      : app_(app), c_(app.con), text_(std::move(text)), next_follow_(follow_from) {}
  std::string Run();

 private:
  size_t Pos() const { return size_t(off_ + col_ - 1); }
  void Show();
  void Insert(char ch);
  void AppendFollowUp();
  void Left();
  void Right();
  void End();

  App& app_;
  Console& c_;
  std::string text_;
  int off_ = 0;  // characters scrolled off on the left
  int col_ = 1;  // cursor column 1..80
  int next_follow_;  // the line whose follower Ins appends next (0: no follow-up lines)
  int appended_ = 0;
};

void LineEditor::Show() {
  PromptColors(app_);
  c_.Locate(app_.s.ScreenRows, 1);
  c_.BlankRow();
  c_.Locate(app_.s.ScreenRows, 1);
  if (size_t(off_) < text_.size()) c_.Write(std::string_view(text_).substr(size_t(off_), kWindow));
  c_.Locate(app_.s.ScreenRows, col_);
}

void LineEditor::Insert(char ch) {
  if (text_.size() >= kEditMax) return;
  text_.insert(Pos(), 1, ch);
  if (col_ < kWindow)
    ++col_;
  else
    ++off_;
}

// Ins: the next line of the item after the block start, rejoining an address the mail
// broke; two per run, never past the item's last line.
void LineEditor::AppendFollowUp() {
  if (next_follow_ <= 0 || appended_ >= 2) return;
  const int n = next_follow_ + 1;
  if (!HasLine(app_, n)) return;
  next_follow_ = n;
  ++appended_;
  text_ += Trim(FetchWholeLine(app_, n));
  if (text_.size() > kEditMax) text_.resize(kEditMax);
  off_ = 0;
  col_ = 1;
}

void LineEditor::Left() {
  if (col_ > 1)
    --col_;
  else if (off_ > 0)
    --off_;
}

void LineEditor::Right() {
  if (Pos() >= text_.size()) return;
  if (col_ < kWindow)
    ++col_;
  else
    ++off_;
}

void LineEditor::End() {
  if (text_.size() >= size_t(kWindow)) {
    off_ = int(text_.size()) - (kWindow - 1);
    col_ = kWindow;
  } else {
    off_ = 0;
    col_ = int(text_.size()) + 1;
  }
}

std::string LineEditor::Run() {
  for (;;) {
    Show();
    const std::string k = c_.WaitKey();
    if (k == key::kEnter) return text_;
    if (k == key::kEsc) return {};
    if (k.size() == 1) {
      const unsigned char ch = static_cast<unsigned char>(k[0]);
      if (k == key::kBackspace) {
        if (col_ > 1) {
          text_.erase(Pos() - 1, 1);
          --col_;
        }
      } else if (ch >= 32 && ch != 127) {
        Insert(char(ch));
      }
      continue;
    }
    if (k == key::kDel) {
      if (Pos() < text_.size()) text_.erase(Pos(), 1);
    } else if (k == key::kLeft) {
      Left();
    } else if (k == key::kRight) {
      Right();
    } else if (k == key::kHome) {
      off_ = 0;
      col_ = 1;
    } else if (k == key::kEnd) {
      End();
    } else if (k == key::kCtrlHome) {
      text_.erase(0, std::min(Pos(), text_.size()));
      off_ = 0;
      col_ = 1;
    } else if (k == key::kCtrlEnd) {
      if (Pos() < text_.size()) text_.erase(Pos());
      off_ = 0;
      col_ = 1;
    } else if (k == key::kIns) {
      AppendFollowUp();
    }
  }
}

// Writes the grabbed line as the only line of the hand-off file and reads it back;
// false when either fails.
bool HandOff(App& app, const std::string& text, std::string& back) {
  DosFile f;
  if (app.fs.Open(kHandOff, OpenMode::Write, f) != 0) return false;
  int e = f.WriteLine(text);
  if (int c = f.Close(); e == 0) e = c;
  if (e != 0) return false;
  DosFile in;
  if (app.fs.Open(kHandOff, OpenMode::Read, in) != 0) return false;
  LineReader r(&in);
  back.clear();
  r.ReadLine(back, false);
  return r.Error() == 0;
}

}  // namespace

std::string StatusLineEditor(App& app, const std::string& text, int follow_from) {
  std::string t = Trim(text);
  if (t.size() > kEditMax) t.resize(kEditMax);
  if (t.empty()) return text;
  return LineEditor(app, std::move(t), follow_from).Run();
}

void GrabLine(App& app) {
  ViewerState& v = app.view;
  const int line = CursorLine(app);
  // Marks and the grab stay inside the item.
  if (!HasLine(app, line)) {
    ErrorBeep(app);
    ParkCursor(app);
    return;
  }
  v.search.clear();
  v.grabbed.clear();
  v.block_start = line;
  const int row = v.cursor_row;
  const int width = std::clamp(app.s.DisplayWidth, 1, kScreenCols);
  PromptColors(app);
  app.con.Locate(row, 1);
  app.con.Write(std::string(size_t(width), ' '));
  app.con.Locate(row, 1);
  WriteShownLine(app, FetchLine(app, line));
  // In long-item mode the whole source line, so a long address is not cut at the width.
  v.grabbed = TrimRight(FetchWholeLine(app, line));
  std::string edited = StatusLineEditor(app, v.grabbed, line);
  if (!edited.empty()) {
    v.grabbed = edited;
    TextColors(app);
    ParkCursor(app);
    return;
  }
  app.view.ClearBlock();
  DrawViewerStatus(app);
  DrawViewerText(app);
}

void RunBatch(App& app) {
  StatusPrompt(app);
  app.con.Write(std::string("Run \"") + kHookName +
                "\" (get an URL) ==> [ENTER] / any other key to stay in Kovalin: ");
  const std::string k = app.con.WaitKey();
  if (k != key::kEnter) {
    DrawViewerStatus(app);
    return;
  }
  if (app.view.grabbed.empty()) {
    app.view.ClearBlock();
    DrawViewerStatus(app);
    return;
  }
  std::string back;
  if (!HandOff(app, app.view.grabbed, back)) {
    ErrorBeep(app);
  } else if (std::string text = Trim(back); text.empty()) {
    ErrorBeep(app);
  } else {
    // The grabbed text is one argument, quoted: nothing in it can change what runs.
    if (app.cmd.Run({{CommandArg::Program, kHookName}, {CommandArg::Text, text}}) < 0)
      CannotRun(app, kHookName);
  }
  DrawViewerStatus(app);
  app.view.ClearBlock();
  TextColors(app);
  DrawViewerText(app);
}


}  // namespace kv
