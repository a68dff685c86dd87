// The two settings menus on the status row: the viewer's settings line and the
// two-line settings menu with its colour and buffer-window editors. They change the
// settings for the rest of the run; nothing is written to the configuration file.
#include <algorithm>
#include <string>
#include <utility>

#include "common/app.h"
#include "output/output.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "config/config.h"
#include "platform/console.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

const char* OnOff(int flag) { return flag ? "ON " : "OFF"; }

// The format label F2 sets in the settings line.
const char* ChosenModeLabel(Mode m) {
  switch (m) {
    case Mode::MailNews: return "News/Mail";
    case Mode::MailFuzzy: return "Mail/fuzzy";
    case Mode::MailMbox: return "Mail/mbox";
    case Mode::FileSeries: return "File SERIES";
    case Mode::TextHtml: return "Html/ASCII";
  }
  return "";
}

// One question on the status row: `text`, then a line input with `prompt`. The answer
// trimmed; "" when the user gave none (which changes nothing).
std::string Ask(App& app, const std::string& text, const std::string& prompt) {
  StatusPrompt(app);
  app.con.Write(text);
  return Trim(app.con.LineInput(prompt));
}

// Asks until the answer is empty or in lo..hi (an answer outside gives the error beep
// and the same question); false for the empty answer.
bool AskNumber(App& app, const std::string& text, const std::string& prompt, int lo, int hi,
               int& n) {
  for (;;) {
    std::string a = Ask(app, text, prompt);
    if (a.empty()) return false;
    n = NumberValue(a);
    if (n >= lo && n <= hi) return true;
    ErrorBeep(app);
  }
}

// Tries a screen height through the row probe; the old height stays when it fails.
bool TryScreenRows(App& app, int rows) {
  Shared& s = app.s;
  Console& c = app.con;
  const int old = s.ScreenRows;
  if (rows > c.Rows() && rows <= c.DeviceRows()) c.Resize(rows);
  s.ScreenRows = rows;
  s.ErrorFlag = 0;
  const bool shown = RowProbe(app);
  s.ErrorFlag = 0;
  if (!shown) {
    s.ScreenRows = old;
    return false;
  }
  s.TextRows = rows - 1;
  return true;
}

void AskWidth(App& app) {
  Shared& s = app.s;
  int n = 0;
  if (!AskNumber(app, "Present LENGTH of lines displayed is" + NumberText(s.DisplayWidth),
                 "- Define new [number]: ", 20, 80, n))
    return;
  s.DisplayWidth = n;
  if (n < 80) s.WrapLines = 1;
}

// A height the terminal cannot show repeats the question with a note saying how many
// rows it has.
void AskHeight(App& app) {
  Shared& s = app.s;
  std::string text = "Present number of text lines displayed is" + NumberText(s.ScreenRows);
  for (;;) {
    std::string a = Ask(app, text, "- Define new [number]: ");
    if (a.empty()) return;
    int n = NumberValue(a);
    if (n >= 10 && n <= 50 && TryScreenRows(app, n)) return;
    ErrorBeep(app);
    if (n >= 10 && n <= 50)
      text = "Terminal has only" + NumberText(app.con.DeviceRows()) + "rows ";
  }
}

void ColourEditor(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  int back = s.TextBg, fore = s.TextFg;
  bool fore_phase = false;
  for (;;) {
    // The prompt rows as they will look: foreground `back` on background `fore`.
    c.SetColors(back, fore);
    c.Locate(s.ScreenRows, 1);
    c.BlankRow();
    c.Column(2);
    c.Write(std::string("(Re-)Invert:[i] or [SPACEbar]: toggle ") +
            (fore_phase ? "FOREGROUND " : "BACKGROUND ") + "screen colour, [ENTER] stops");
    std::string k = c.WaitKey();
    if (k == key::kEsc) return;
    if (k == "i" || k == "I") {
      s.InverseVideo = s.InverseVideo ? 0 : 1;
      std::swap(s.TextFg, s.TextBg);
      return;
    }
    if (k == key::kSpace) {
      int& v = fore_phase ? fore : back;
      v = (v + 1) % 16;
    } else if (k == key::kEnter) {
      if (!fore_phase) {
        fore_phase = true;
      } else {
        s.TextBg = back;
        s.TextFg = fore;
        return;
      }
    }
  }
}

void AskDirColumns(App& app) {
  int n = 0;
  if (AskNumber(app, "", "Enter number of directory listing columns (1, 2, or 3): ", 1, 3, n))
    app.s.DirColumns = n - 1;
}

// "K": which keys are in force.
void ShowKeys(App& app) {
  StatusPrompt(app);
  if (app.keys.HotkeysLoaded) {
    app.con.Write("Keys: from the hotkeys file " + app.s.HotkeysFile + "  [any key] ");
  } else {
    app.con.Write("Keys: the standard keys, no hotkeys file loaded  [any key] ");
  }
  app.con.WaitKey();
}

void AskReplyLineLength(App& app) {
  Shared& s = app.s;
  int n = 0;
  if (AskNumber(app, "Line Length for reply quotes presently set to" +
                         NumberText(s.ReplyLineLength + 2),
                "- Define new [number]: ", 20, 80, n))
    s.ReplyLineLength = n - 2;
}

// The printer: 1-4 for LPTn, or COMn / LPTn typed out; the name set has no colon.
void AskPrinter(App& app) {
  Shared& s = app.s;
  for (;;) {
    std::string a = Ask(app, "Printer Port is: " + s.PrinterDevice,
                        " - Define new [1-4 only for LPTx, or COM1-4]:");
    if (a.empty()) return;
    if (a[0] >= '0' && a[0] <= '9') {
      int n = NumberValue(a);
      if (n >= 1 && n <= 4) {
        s.PrinterDevice = "LPT" + std::to_string(n);
        return;
      }
    } else if ((StartsWithNoCase(a, "com") || StartsWithNoCase(a, "lpt")) && a.size() >= 4 &&
               a[3] >= '1' && a[3] <= '4') {
      s.PrinterDevice = Upper(a.substr(0, 3)) + a[3];
      return;
    }
    ErrorBeep(app);
  }
}

void BufferWindowEditor(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  int rows = s.BufWinRows - 4, cols = s.BufWinWidth - 2, left = s.BufWinLeft;
  int question = 1;  // the next question; 4 when all were asked
  for (;;) {
    StatusPrompt(app);
    c.Write("BufferWindow: -Rows: " + std::to_string(rows) + "  -Colums: " + std::to_string(cols) +
            "  -LeftPos: " + std::to_string(left) + "  Change:[any key]  ok:[ESC]");
    std::string k = c.WaitKey();
    if ((question == 1 || question == 4) && (k == key::kEsc || k == key::kEnter)) break;
    if (question == 4) continue;
    static const struct {
      const char* prompt;
      int lo, hi;
    } questions[] = {
        {"Enter Number of ROWS in BufferFile Window (range is 10 to 19): ", 10, 20},
        {"Enter Column WIDTH in BufferFile Window (range is 10 to 38): ", 10, 38},
        {"Enter leftmost Position of BufferFile Window (range 1 to 41): ", 1, 41},
    };
    const auto& q = questions[question - 1];
    int& value = question == 1 ? rows : question == 2 ? cols : left;
    StatusPrompt(app);
    c.Write("[now: " + std::to_string(value) + "] ");
    std::string a = Trim(c.LineInput(q.prompt));
    if (!a.empty()) {
      int n = NumberValue(a);
      if (n < q.lo || n > q.hi) {
        ErrorBeep(app);
        continue;  // the summary, then the same question
      }
      value = n;
    }
    if (question == 3 && cols + left + 2 > 80) {
      ErrorBeep(app);
      left = 78 - cols;
      if (left < 1) {
        ErrorBeep(app);
        left = 1;
      }
    }
    ++question;
  }
  s.BufWinRows = rows + 4;
  s.BufWinWidth = cols + 2;
  s.BufWinLeft = left;
}

// The first line's choices; false when the menu ends.
bool FirstLine(App& app, int& line) {
  Shared& s = app.s;
  StatusPrompt(app);
  app.con.Write(std::string("[W]:Disp.WIDTH [V]:Disp.HEIGHT [C]:Color [A]:TAB-xp") +
                OnOff(s.TabExpand) + " [D]:DirCols [K]:Keys");
  std::string k = app.con.WaitKey();
  if (k == key::kEsc || k == key::kEnter) return false;
  if (k == key::kSpace) {
    line = 2;
    return true;
  }
  k = Lower(k);
  if (k == "a") {
    s.TabExpand = s.TabExpand ? 0 : 1;
    // Expanding to a width of 0 would drop every tab.
    if (s.TabExpand && s.TabWidth <= 0) s.TabWidth = 8;
  } else if (k == "w") {
    AskWidth(app);
  } else if (k == "v") {
    AskHeight(app);
  } else if (k == "c") {
    ColourEditor(app);
  } else if (k == "d") {
    AskDirColumns(app);
  } else if (k == "k") {
    ShowKeys(app);
  }
  return true;
}

bool SecondLine(App& app, int& line) {
  Shared& s = app.s;
  StatusPrompt(app);
  app.con.Write(std::string("[L]:Rep.Line Length  [T]:Mailer  [B]:<Brackets>:") +
                OnOff(s.BracketsKept) + "  [P]:Printer  [X]:Window");
  std::string k = app.con.WaitKey();
  if (k == key::kEsc || k == key::kEnter) return false;
  if (k == key::kSpace) {
    line = 3;
    return true;
  }
  k = Lower(k);
  if (k == "b") {
    s.BracketsKept = s.BracketsKept ? 0 : 1;
  } else if (k == "l") {
    AskReplyLineLength(app);
  } else if (k == "p") {
    AskPrinter(app);
  } else if (k == "t") {
    ChooseReplyFileName(app);
  } else if (k == "x") {
    BufferWindowEditor(app);
  }
  return true;
}

// The third line: how mail of today is shown.
bool ThirdLine(App& app, int& line) {
  Shared& s = app.s;
  StatusPrompt(app);
  app.con.Write(std::string("[M]:MIME mail shown decoded: ") + OnOff(s.DecodedView) +
                "  (source view of one item: Ctrl+F9)");
  std::string k = app.con.WaitKey();
  if (k == key::kEsc || k == key::kEnter) return false;
  if (k == key::kSpace) {
    line = 1;
    return true;
  }
  if (Lower(k) == "m") s.DecodedView = s.DecodedView ? 0 : 1;
  return true;
}

}  // namespace

void SettingsMenu(App& app) {
  int line = 1;
  while (line == 1   ? FirstLine(app, line)
         : line == 2 ? SecondLine(app, line)
                     : ThirdLine(app, line)) {
  }
  ClearStatusRow(app);
  TextColors(app);
}

void ViewerSettingsLine(App& app) {
  Shared& s = app.s;
  Console& c = app.con;
  const int rows = s.ScreenRows, fg = s.TextFg, bg = s.TextBg;
  for (;;) {
    StatusPrompt(app);
    const std::string type =
        s.NextReadingMode ? ChosenModeLabel(*s.NextReadingMode) : FormatLabel(app);
    c.Write("[" + Label(app, kViewerBlock + 1) + "]:Header " + OnOff(s.HeaderShown == 1) + " [" +
            Label(app, kViewerBlock + 2) + "]:File Type: " + type + " [" +
            Label(app, kViewerBlock + 13) + "]:Wrap: " + OnOff(s.WrapLines) + " [" +
            Label(app, kViewerBlock + 8) + "]:Settings ");
    std::string k = TranslateKey(app.keys, kViewerBlock, c.WaitKey());
    if (k == key::kEsc || k == key::kEnter) break;
    if (k == key::F(1)) {
      s.HeaderShown = s.HeaderShown == 1 ? 0 : 1;  // 2 is the loader's one-item state
    } else if (k == key::F(2)) {
      // The open source keeps its kind: read as another, its item positions would
      // no longer hold.
      Mode next = NextMode(s.NextReadingMode.value_or(s.ReadingMode));
      s.NextReadingMode = next;
    } else if (k == key::F(3)) {
      s.WrapLines = s.WrapLines ? 0 : 1;
    } else if (k == key::F(8)) {
      SettingsMenu(app);
    }
  }
  TextColors(app);
  // A new height or colour pair: the caller draws on a clean screen.
  if (s.ScreenRows != rows || s.TextFg != fg || s.TextBg != bg) c.Clear();
}

}  // namespace kv
