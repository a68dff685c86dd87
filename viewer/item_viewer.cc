// The item viewer: shows one loaded item page by page, moves the cursor and between
// items, sets item marks and block marks, opens the index list and leaves the source.
#include <algorithm>
#include <vector>

#include "config/config.h"
#include "common/app.h"
#include "output/output.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "platform/unicode.h"
#include "reading/maildir.h"
#include "reading/reading.h"
#include "upkeep/upkeep.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

using Step = ViewerStep;

int TextRowsOf(const App& app) { return std::max(1, app.s.TextRows); }

bool InBlock(const ViewerState& v, int line) {
  if (v.block_start == 0) return false;
  return line == v.block_start || (line > v.block_start && line <= v.block_end);
}

// The text of display line n as the screen shows it.
std::string ShownText(App& app, int n) {
  std::string t = TrimRight(FetchLine(app, n));
  const int w = std::clamp(app.s.DisplayWidth, 1, kScreenCols);
  if (ShowsDecodedView(app)) return std::string(CutToColumns(t, w));
  if (t.size() > size_t(w)) t.resize(size_t(w));
  return t;
}

// Rows 1 to 5 have their own case and row 6 comes from the default, so Help() must cycle over
// exactly six. Key names are asked from Label() each time instead of being fixed in the text.
std::string HelpLine(const App& app, int n) {
  auto L = [&app](int i) { return Label(app, i); };
  switch (n) {
    case 1:
      return "[" + L(51) + "]:Mark Start  [" + L(52) + "]:Mark End  [" + L(53) +
             "]:Unmark  [" + L(55) + "]:Edit  [" + L(54) + "]:Copy  [" + L(59) + "]:Print";
    case 2:
      return "[" + L(60) + "]:Grab URL-Line  [" + L(70) + "]:Run Batch  [" + L(61) +
             "]:DOS Shell  [" + L(68) + "]:Decoding ";
    case 3:
      return "[" + L(57) + "]:Find in Item  [" + L(67) + "]:Find in Folder  [" + L(65) +
             "]:Reply  [" + L(64) + "]:Reply-Formatting ";
    case 4:
      return "[" + L(63) + "]:Toggle Wrap  [" + L(62) + "]:Remap chars  [" + L(68) +
             "]:Decode  [" + L(58) + "]:Settings/Header ";
    case 5:
      return "[" + L(56) + "]:Goto/Show INDEX  [" + L(84) + "]:Set ***-BookMark  [" + L(83) +
             "]:Set =d=elete mark ";
    default:
      return L(71) + "/" + L(72) + ":Scroll  " + L(88) + "/" + L(89) + ":Top/End  " + L(77) +
             "/" + L(78) + ":Cursor(\x18\x19)  " + L(73) + "/" + L(74) + ":Prev./Next";
  }
}

// A name for the renamed text of a converted page: 8.3, no path.
bool ValidRenameName(const std::string& name) {
  // Twelve characters are eight, a dot and three. The backslash test catches forward slashes too,
  // because the caller converts them first.
  if (name.find('\\') != std::string::npos || name.size() > 12) return false;
  size_t dot = name.find('.');
  if (dot == std::string::npos) {
    // Without a dot the whole name is the base, so a nine-letter name fails although it is shorter
    // than twelve.
    if (name.size() > 8) return false;
  } else if (dot > 8 || name.size() - dot - 1 > 3) {
    return false;
  }
  // Beyond the length rules: a rename must not produce "..", a wildcard or a drive.
  return IsValid83(name);
}

// The mark of item n, or nullptr when the item table does not hold it.
int16_t* MarkOf(App& app, int n) {
  // Item numbers start at 1 and index the mark table directly, so 0 and numbers past the capacity
  // must be turned away before the access. Callers test the result for nullptr.
  if (n < 1 || n > app.items.Capacity()) return nullptr;
  return &app.items.mark[size_t(n)];
}

// Keeps the separator so that a bare file name can be appended: "C:\MAIL\A.TXT" gives "C:\MAIL\",
// "C:A.TXT" gives "C:", and a name without either separator gives "".
std::string DirectoryOf(const std::string& dos_name) {
  size_t bs = dos_name.find_last_of("\\:");
  return bs == std::string::npos ? std::string() : dos_name.substr(0, bs + 1);
}

class ItemViewer {
 public:
  explicit ItemViewer(App& app) : app_(app), s_(app.s), v_(app.view), c_(app.con) {}
  void Run();

 private:
  using Handler = Step (ItemViewer::*)();
  struct Binding {
    std::string key;
    Handler run;
  };
  static const std::vector<Binding>& Table();

  Step Dispatch(const std::string& k);
  int T() const { return TextRowsOf(app_); }
  bool Has(int n) { return HasLine(app_, n); }
  // All lines: the item's end is found (ESC stops a long count).
  int Lines() { return std::max(0, app_.loaded.ShownLineCount); }
  int N() const { return s_.ItemCount; }
  int CursorLine() const { return v_.top + v_.cursor_row; }
  void Redraw() { DrawViewerText(app_); }
  void Status() { DrawViewerStatus(app_); }
  void ParkCursor() { c_.Locate(std::clamp(v_.cursor_row, 1, T()), 1); }

  // Scrolling and the cursor.
  Step Up();
  Step Down();
  Step PageUp();
  Step PageDown();
  Step Top();
  Step End();
  Step CursorUp();
  Step CursorDown();
  Step CursorFirst();
  Step CursorLast();
  // Items and marks.
  Step Previous();
  Step Next();
  Step Bookmark();
  Step DeleteMark();
  Step IndexList() { return ShowIndex(); }
  Step ShowIndex();
  Step GoTo(const std::string& first);
  Step Help();
  Step Leave();
  Step EndProgram();
  // Block marks.
  Step MarkStart();
  Step MarkEnd();
  Step Unmark();
  // Commands of their own.
  Step Copy() { CopyFromViewer(app_); return Step::Stay; }
  Step Edit();
  Step Find() { FindInItem(app_); return Step::Stay; }
  Step FindFolder() { return FindInFolder(app_, false); }
  Step Settings();
  Step Print() { PrintFromViewer(app_); return Step::Stay; }
  Step Grab() { GrabLine(app_); return Step::Stay; }
  Step Shell();
  Step Remap();
  Step Wrap();
  Step ReplyMode() { ToggleReplyMode(app_); return Step::Stay; }
  Step Reply() { CreateReply(app_); return Step::Stay; }
  Step DecodeBlock();
  Step SwitchView();
  Step Batch() { RunBatch(app_); return Step::Stay; }

  Step GoToItem(int n);
  Step LeaveToDirectory(const std::string& source);
  void ClearSourceState();
  bool ConvertedPageQuestion();

  App& app_;
  Shared& s_;
  ViewerState& v_;
  Console& c_;
  bool requested_ = false;  // the index list was asked for by the pending-index request
};

const std::vector<ItemViewer::Binding>& ItemViewer::Table() {
  static const std::vector<Binding> table = {
      {key::F(1), &ItemViewer::MarkStart},       {key::F(2), &ItemViewer::MarkEnd},
      {key::F(3), &ItemViewer::Unmark},          {key::F(4), &ItemViewer::Copy},
      {key::F(5), &ItemViewer::Edit},            {key::F(6), &ItemViewer::IndexList},
      {key::F(7), &ItemViewer::Find},            {key::F(8), &ItemViewer::Settings},
      {key::F(9), &ItemViewer::Print},           {key::F(10), &ItemViewer::Grab},
      {key::CtrlF(1), &ItemViewer::Shell},       {key::CtrlF(2), &ItemViewer::Remap},
      {key::CtrlF(3), &ItemViewer::Wrap},        {key::CtrlF(4), &ItemViewer::ReplyMode},
      {key::CtrlF(5), &ItemViewer::Reply},       {key::CtrlF(7), &ItemViewer::FindFolder},
      {key::CtrlF(8), &ItemViewer::DecodeBlock}, {key::CtrlF(10), &ItemViewer::Batch},
      {key::CtrlF(9), &ItemViewer::SwitchView},
      {key::kIns, &ItemViewer::Bookmark},        {key::kDel, &ItemViewer::DeleteMark},
      {key::kUp, &ItemViewer::Up},               {key::kDown, &ItemViewer::Down},
      {key::kPgUp, &ItemViewer::PageUp},         {key::kPgDn, &ItemViewer::PageDown},
      {key::kCtrlPgUp, &ItemViewer::Top},        {key::kCtrlPgDn, &ItemViewer::End},
      {key::kHome, &ItemViewer::CursorUp},       {key::kEnd, &ItemViewer::CursorDown},
      {key::kCtrlHome, &ItemViewer::CursorFirst}, {key::kCtrlEnd, &ItemViewer::CursorLast},
      {key::kLeft, &ItemViewer::Previous},       {key::kRight, &ItemViewer::Next},
      {key::kSpace, &ItemViewer::Help},          {key::kEsc, &ItemViewer::Leave},
      {key::kCtrlEnter, &ItemViewer::Leave},     {key::kCtrlBackspace, &ItemViewer::EndProgram},
  };
  return table;
}

void ItemViewer::Run() {
  v_.top = 0;
  v_.cursor_row = 1;
  if (v_.pending_index || s_.JumpMode == 2) {
    v_.pending_index = false;
    if (s_.JumpMode == 2) s_.JumpMode = 1;
    requested_ = true;
    Step step = ShowIndex();
    requested_ = false;
    if (step == Step::ToLoader) return;
  }
  TextColors(app_);
  c_.Clear();
  Status();
  Redraw();
  if (MaildirSource(app_)) MarkMaildirSeen(app_);
  for (;;) {
    std::string k = TranslateKey(app_.keys, kViewerBlock, c_.WaitKey());
    if (Dispatch(k) == Step::ToLoader) return;
  }
}

Step ItemViewer::Dispatch(const std::string& k) {
  if (k.size() == 1 && k[0] >= '0' && k[0] <= '9') return GoTo(k);
  for (const Binding& b : Table())
    if (b.key == k) return (this->*b.run)();
  if (const std::string habit = HabitKey(k, key::F(7)); habit != k) return Dispatch(habit);
  return Step::Stay;
}

Step ItemViewer::Up() {
  if (v_.top > 0) {
    --v_.top;
    Redraw();
  }
  return Step::Stay;
}

Step ItemViewer::Down() {
  // Down may scroll until the screen is empty (top = the last line).
  if (Has(v_.top + 1)) {
    ++v_.top;
    Redraw();
  }
  return Step::Stay;
}

Step ItemViewer::PageUp() {
  // Near the top the step is shortened: with 23 rows, top 10 goes to 0 and not to -13.
  v_.top = std::max(0, v_.top - T());
  Redraw();
  return Step::Stay;
}

Step ItemViewer::PageDown() {
  if (Has(v_.top + T())) {
    v_.top += T();
  } else {
    v_.top = std::max(0, Lines() - T());  // the end is known: the page asked for is past it
  }
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Top() {
  v_.top = 0;
  Redraw();
  return Step::Stay;
}

Step ItemViewer::End() {
  if (!FindItemEnd(app_, true)) {
    Status();  // ESC stopped the count: stay
    return Step::Stay;
  }
  v_.top = std::max(0, Lines() - T());
  v_.cursor_row = 1;
  Redraw();
  return Step::Stay;
}

Step ItemViewer::CursorUp() {
  if (v_.cursor_row > 1) --v_.cursor_row;
  ParkCursor();
  return Step::Stay;
}

Step ItemViewer::CursorDown() {
  if (v_.cursor_row < T()) ++v_.cursor_row;
  ParkCursor();
  return Step::Stay;
}

Step ItemViewer::CursorFirst() {
  v_.cursor_row = 1;
  ParkCursor();
  return Step::Stay;
}

Step ItemViewer::CursorLast() {
  v_.cursor_row = T();
  ParkCursor();
  return Step::Stay;
}

Step ItemViewer::GoToItem(int n) {
  ShowBusy(app_);
  // The inner max keeps the bounds in order when there are no items, because std::clamp is
  // undefined if the upper bound is below the lower. Callers may therefore pass any number: item 0
  // becomes 1, and 999 of 120 becomes 120.
  s_.CurrentItem = std::clamp(n, 1, std::max(1, N()));
  return Step::ToLoader;
}

Step ItemViewer::Previous() {
  if (N() <= 1) return Step::Stay;
  // On the first item this asks for 0, which GoToItem() raises to 1, so the same item is loaded
  // again.
  return GoToItem(s_.CurrentItem - 1);
}

Step ItemViewer::Next() {
  if (N() <= 1) return Step::Stay;
  v_.reply_mode = false;
  return GoToItem(s_.CurrentItem + 1);
}

Step ItemViewer::Bookmark() {
  if (N() <= 1) {
    ErrorBeep(app_);
    return Step::Stay;
  }
  // Only a mark of 0 or 1 may become 2; any other value in the table is kept. A delete mark (1) is
  // thus replaced by the bookmark.
  if (int16_t* mark = MarkOf(app_, s_.CurrentItem); mark && (*mark == 0 || *mark == 1)) *mark = 2;
  AttentionBeep(app_);
  ParkCursor();
  return Step::Stay;
}

Step ItemViewer::DeleteMark() {
  if (N() <= 1) {
    ErrorBeep(app_);
    return Step::Stay;
  }
  // Unlike Bookmark(), this overwrites whatever mark the item has.
  if (int16_t* mark = MarkOf(app_, s_.CurrentItem)) *mark = 1;
  AttentionBeep(app_);
  ParkCursor();
  return Step::Stay;
}

// A small line editor on the status row that begins with the digit already typed. ESC, or ENTER
// with all digits erased, restores the status line and stays.
Step ItemViewer::GoTo(const std::string& first) {
  std::string digits = first;
  for (;;) {
    StatusPrompt(app_);
    c_.Write("Msg.#" + NumberText(s_.CurrentItem) + " of" + NumberText(N()) +
             " GOTO Msg.No. (0,1=Start):  " + digits);
    std::string k = c_.WaitKey();
    if (k == key::kEsc || (k == key::kEnter && digits.empty())) {
      Status();
      return Step::Stay;
    }
    // std::stoi cannot throw here: the empty case has returned above, and the string holds at most
    // three digits.
    if (k == key::kEnter) return GoToItem(std::stoi(digits));
    if (k == key::kBackspace) {
      if (!digits.empty()) digits.pop_back();
    } else if (k.size() == 1 && k[0] >= '0' && k[0] <= '9' && digits.size() < 3) {
      digits += k;
    }
  }
}

Step ItemViewer::Help() {
  // Steps through 1, 2, 3, 4, 5, 6 and back to 1, one row for each press of the space bar.
  for (int line = 1;; line = line % 6 + 1) {
    StatusPrompt(app_);
    c_.Write(HelpLine(app_, line));
    std::string k = c_.WaitKey();
    if (k == key::kSpace) continue;
    Status();
    // An ordinary key merely closes the help, so a digit typed here does not start GoTo(). An
    // extended key is carried out at once, as if pressed in the main loop.
    if (!key::IsExtended(k)) return Step::Stay;
    return Dispatch(TranslateKey(app_.keys, kViewerBlock, k));
  }
}

Step ItemViewer::MarkStart() {
  int line = CursorLine();
  // Marks stay inside the item: a row below its last line marks nothing.
  if (!Has(line)) {
    ErrorBeep(app_);
    ParkCursor();
    return Step::Stay;
  }
  int old_end = v_.block_end;
  v_.block_start = line;
  v_.block_marked = true;
  if (old_end != 0 && old_end < line) {
    v_.block_start = old_end + 1;
    v_.block_end = line;
  }
  Redraw();
  return Step::Stay;
}

Step ItemViewer::MarkEnd() {
  if (!Has(1)) {
    ErrorBeep(app_);
    ParkCursor();
    return Step::Stay;
  }
  // Below the item's last line the block ends with that line.
  int line = Has(CursorLine()) ? CursorLine() : std::min(CursorLine(), Lines() + 1);
  int old_start = v_.block_start;
  v_.block_end = line - 1;
  v_.block_marked = true;
  if (old_start != 0 && old_start > v_.block_end) {
    v_.block_end = old_start;
    v_.block_start = line;
  }
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Unmark() {
  v_.ClearBlock();
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Edit() {
  EditOutputFile(app_);
  Status();
  // Only the flag is dropped. The start and end lines are kept here, and the highlight depends on
  // them alone.
  v_.block_marked = false;
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Settings() {
  ViewerSettingsLine(app_);
  // The settings may have reduced the number of text rows, which would leave the cursor row below
  // the text area.
  if (v_.cursor_row > T()) v_.cursor_row = T();
  Status();
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Shell() {
  ShellWithNotice(app_);
  // The colours come before Clear() so that the empty screen takes them; the shell may have left
  // anything on it, so both status line and text are drawn again.
  TextColors(app_);
  c_.Clear();
  Status();
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Remap() {
  RemapPrompt(app_);
  Status();
  Redraw();
  return Step::Stay;
}

Step ItemViewer::Wrap() {
  WrapToggle(app_);
  Status();
  Redraw();
  return Step::Stay;
}

Step ItemViewer::DecodeBlock() {
  // A part line of the decoded view needs no marks: the part is saved as it is.
  if (SavePartOfLine(app_)) {
    Redraw();
    return Step::Stay;
  }
  if (v_.block_start == 0) {
    StatusPrompt(app_);
    c_.Write("At least START LINE for DECODING must be marked ! [Press any key to go back]");
    c_.WaitKey();
    Status();
    return Step::Stay;
  }
  if (Decode(app_)) {
    v_.ClearBlock();
    Status();
    Redraw();
  } else {
    ParkCursor();
  }
  return Step::Stay;
}

// Ctrl+F9: the current item between its decoded and its source view.
Step ItemViewer::SwitchView() {
  if (!app_.loaded.has_decoded) return Step::Stay;  // one view only: the key does nothing
  LoadedItem& L = app_.loaded;
  L.toggled_item = L.toggled_item == s_.CurrentItem ? 0 : s_.CurrentItem;
  v_.ClearBlock();
  ShowBusy(app_);
  return Step::ToLoader;  // the same item, loaded in the other view
}

Step ItemViewer::EndProgram() {
  // Must come before the throw, which leaves Run() without passing through Leave(), where marks
  // are stored otherwise.
  StoreMarks(app_);
  throw ProgramEnd{};
}

// Shows the list until it is left for good, then decides from SourceFile, PendingAction and
// CurrentItem what comes next: to the directory, a reload of the source, another item, or the same
// page again. With requested_ set, every path ends in ToLoader.
Step ItemViewer::ShowIndex() {
  if (s_.ReadingMode == Mode::TextHtml || N() <= 1) {
    if (requested_) return Step::ToLoader;
    ErrorBeep(app_);
    return Step::Stay;
  }
  // Copies, because the list and the folder search can change both values. The item number later
  // tells whether another item was picked, and the name is still needed once SourceFile is empty.
  const int shown = s_.CurrentItem;
  const std::string source = s_.SourceFile;
  for (;;) {
    ShowIndexList(app_);
    if (s_.PendingAction != 2) break;
    // Find in Folder with the string the list took; from there the list comes back.
    s_.PendingAction = 0;
    // The returned step is not needed: a hit is already in CurrentItem, and the list opens again
    // in either case.
    FindInFolder(app_, true);
  }
  if (s_.SourceFile.empty()) {
    // Ctrl+ENTER in the list, or a join that used up the source: to the directory.
    // Nothing is deleted here: the list has stored the marks.
    if (s_.PendingAction == 0) return LeaveToDirectory(source);
  } else {
    int error = 0;
    SourceState check = ProbeSource(app_, s_.SourceFile, error);
    if (check != SourceState::Readable) {
      // Only a source that exists and is empty is deleted; a missing one loses only its
      // index; one that cannot be read now keeps both files.
      if (check == SourceState::Empty) app_.fs.Delete(s_.SourceFile);
      if (check != SourceState::Unreadable && !s_.IndexFileName.empty())
        app_.fs.Delete(s_.IndexFileName);
      if (check == SourceState::Unreadable) DiskMessageHandler(app_, error);
      // Cleared only after the deletions above, which still need the names; the directory is taken
      // from the saved copy.
      s_.SourceFile.clear();
      s_.PendingAction = 0;
      return LeaveToDirectory(source);
    }
  }
  if (s_.PendingAction > 0) {
    if (s_.PendingAction == 5 || s_.PendingAction == 8) {
      // Here SourceFile is kept so that the same source is read again. The steps below are written
      // out instead of calling ClearSourceState(), which would set this back to 0.
      s_.ReloadState = 1;
    } else {
      // Flushed or joined: the browser shows the source's directory.
      s_.SeriesActive = 0;
      s_.SeriesKind = 0;
      s_.SourceFile.clear();
      s_.BrowseSpec = source;
      SplitPath(app_);
      s_.BrowseSpec = s_.CurrentPath + "*.*";
    }
    // An index is not kept for a source with fewer items than the limit: with a limit of 5, four
    // items lose it and five keep it. The test has to run before IndexPresent is reset below.
    if (s_.IndexPresent && s_.SmallSourceLimit > 0 && N() < s_.SmallSourceLimit &&
        !s_.IndexFileName.empty())
      app_.fs.Delete(s_.IndexFileName);
    s_.PendingAction = 0;
    v_.ClearBlock();
    app_.loaded.LongItem = app_.loaded.LongItemNotice = false;
    s_.IndexPresent = 0;
    TextColors(app_);
    app_.loaded.stop = true;
    return Step::ToLoader;
  }
  // Nothing was chosen and the item is still loaded, so repainting over the list is enough.
  if (s_.CurrentItem == shown && !requested_) {
    TextColors(app_);
    c_.Clear();
    Status();
    Redraw();
    return Step::Stay;
  }
  return Step::ToLoader;
}

// The directory of the source the browser is to show, and the state of a source left.
Step ItemViewer::LeaveToDirectory(const std::string& source) {
  // The argument must be a copy and not SourceFile itself, which is cleared before the argument is
  // read.
  s_.SeriesActive = 0;
  s_.SeriesKind = 0;
  v_.reply_mode = false;
  s_.SourceFile.clear();
  s_.BrowseSpec = source;
  // SplitPath() works on BrowseSpec, so the full name goes in first, and the wildcard spec is
  // built from CurrentPath afterwards.
  SplitPath(app_);
  s_.BrowseSpec = s_.CurrentPath + "*.*";
  ClearSourceState();
  return Step::ToLoader;
}

// Shared by the ways out to the directory. It resets ReloadState as well, so it must not be used
// where a reload was just requested.
void ItemViewer::ClearSourceState() {
  v_.ClearBlock();
  app_.loaded.LongItem = app_.loaded.LongItemNotice = false;
  s_.PendingAction = 0;
  s_.ReloadState = 0;
  s_.IndexPresent = 0;
  TextColors(app_);
  app_.loaded.stop = true;
}

// The delete/rename question for the text of a converted page. False when the user
// gave a name that cannot be used: the viewer then stays on the item.
bool ItemViewer::ConvertedPageQuestion() {
  const std::string name = s_.SourceFile;
  StatusPrompt(app_);
  // The whole question must fit the row: a long path keeps only its end.
  const size_t room = 26;
  // A name over 26 characters is cut to exactly 26: three dots and its last 23 characters.
  const std::string shown = name.size() > room ? "..." + name.substr(name.size() - (room - 3)) : name;
  c_.Write("[F6]: DELETE " + shown + " -  [F7]: RENAME Html-stripped text file ");
  std::string k = c_.WaitKey();
  if (k == key::F(6)) {
    StatusPrompt(app_);
    c_.Write("Delete " + name + "-- confirm: [y] ");
    std::string y = c_.WaitKey();
    // Any other answer keeps the file and still lets the viewer leave.
    if (y == "y" || y == "Y") {
      int e = app_.fs.Delete(name);
      if (QuietHandler(app_, e)) ErrorBeep(app_);
    }
  } else if (k == key::F(7)) {
    StatusPrompt(app_);
    c_.Write("Rename text-version of ..\\" + s_.SplitRoot + "." + s_.SplitExt);
    std::string answer = SlashesToBackslashes(Trim(c_.LineInput(" as (filename.ext only!): ")));
    // An empty answer means no rename. It returns before HtmlPending is cleared, so the question
    // remains open.
    if (answer.empty()) return true;
    // "NAME." is NAME without an extension, as DOS reads it.
    if (answer.size() > 1 && answer.find('.') == answer.size() - 1) answer.pop_back();
    if (!ValidRenameName(answer)) {
      ErrorBeep(app_);
      StatusPrompt(app_);
      c_.Write("Given Filename: " + answer + " not valid !   Press [ESC] again ! ");
      TextColors(app_);
      ParkCursor();
      return false;
    }
    // The directory of the old name is put in front, so the file is renamed in place and not moved
    // to the current directory.
    int e = app_.fs.Rename(name, DirectoryOf(name) + answer);
    if (QuietHandler(app_, e)) ErrorBeep(app_);
  }
  // The question counts as answered only for an extended key; after another key HtmlPending stays
  // set.
  if (key::IsExtended(k)) s_.HtmlPending = false;
  return true;
}

Step ItemViewer::Leave() {
  s_.SeriesActive = 0;
  s_.SeriesKind = 0;
  v_.reply_mode = false;
  // Asked before the source or index state is touched, so an unusable name can return to the page
  // with everything still loaded.
  if (s_.ReadingMode == Mode::TextHtml && s_.HtmlPending && !ConvertedPageQuestion())
    return Step::Stay;
  ClearStatusRow(app_);
  const bool mail = s_.ReadingMode != Mode::TextHtml;
  if (mail && s_.IndexPresent) {
    // The marks have to be stored before the index may be dropped and IndexPresent is reset.
    if (N() > 1) StoreMarks(app_);
    DropSmallIndex(app_);  // fewer items than `suppress`: the source keeps no index
    // Covers the case that "fewer than the limit" misses: one item with a limit of 1.
    if (N() == 1 && s_.IndexPresent && s_.SmallSourceLimit == 1 && !s_.IndexFileName.empty())
      app_.fs.Delete(s_.IndexFileName);
    s_.IndexPresent = 0;
  }
  ShowBusy(app_);
  // SourceFile has to be copied before it is cleared; "C:\MAIL\A.TXT" ends up as the browse spec
  // "C:\MAIL\*.*".
  s_.BrowseSpec = s_.SourceFile;
  s_.SourceFile.clear();
  SplitPath(app_);
  s_.BrowseSpec = s_.CurrentPath + "*.*";
  ClearSourceState();
  return Step::ToLoader;
}

}  // namespace

void DrawViewerText(App& app) {
  Console& c = app.con;
  const ViewerState& v = app.view;
  const int rows = TextRowsOf(app);
  const int width = std::clamp(app.s.DisplayWidth, 1, kScreenCols);
  const std::string blanks(size_t(width), ' ');
  for (int row = 1; row <= rows; ++row) {
    const int line = v.top + row;
    if (width < kScreenCols) {
      TextColors(app);
      c.Locate(row, 1);
      c.BlankRow();
    }
    if (InBlock(v, line)) {
      PromptColors(app);
    } else {
      TextColors(app);
    }
    c.Locate(row, 1);
    c.Write(blanks);
    if (HasLine(app, line)) {
      c.Locate(row, 1);
      WriteShownLine(app, ShownText(app, line));
    }
  }
  TextColors(app);
  c.Locate(std::clamp(v.cursor_row, 1, rows), 1);
}

void WriteShownLine(App& app, const std::string& text) {
  const LoadedItem& L = app.loaded;
  // UTF-8 in the source view of 8-bit mail without MIME (and of texts) is shown as
  // UTF-8 on a terminal that shows it, unless a char-list maps the bytes.
  const bool utf8_source = !L.decoded && !L.mime_header && app.con.Utf8Terminal() &&
                           app.s.RemapMode == 0 && HasHighByte(text) && IsValidUtf8(text);
  if (L.decoded || utf8_source)
    app.con.WriteUtf8(text);
  else
    app.con.Write(text);
}

void DrawViewerStatus(App& app) {
  // Which view of a mail item with MIME is shown.
  const char* view = !app.loaded.has_decoded ? "" : app.loaded.decoded ? "[decoded]" : "[source]";
  StatusLine(app, app.s.CurrentItem, app.s.ItemCount, view);
  app.con.Locate(std::clamp(app.view.cursor_row, 1, TextRowsOf(app)), 1);
}

void ViewItem(App& app) { ItemViewer(app).Run(); }

}  // namespace kv
