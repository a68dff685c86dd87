// The index list: one row per item from the index file, read by position, with item
// marks, jumps, the index search and the rewrite confirmations.
#include "upkeep/index_list.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/app.h"
#include "output/output.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "mime/mime.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "platform/unicode.h"
#include "reading/reading.h"
#include "upkeep/upkeep.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

// substr throws when `from` lies past the end of the string, so callers pad their lines to 80
// characters first.
std::string Field(const std::string& line, size_t from, size_t width) {
  return line.substr(from, width);
}

// Each text is six characters, the width it replaces in WithMark. Mark 0 and unknown values give
// null, which leaves the line as it is.
const char* MarkText(int mark) {
  switch (mark) {
    case 1: return "  =d= ";
    case 2: return "  *** ";
    case 3: return "  *r* ";
  }
  return nullptr;
}

std::string WithMark(std::string line, int mark) {
  // Offset 74 is column 75, so the mark covers the byte size there. The line must already hold 80
  // characters: a shorter one would grow or make replace throw.
  if (const char* t = MarkText(mark)) line.replace(74, 6, t);
  return line;
}

constexpr int kFirstListRow = 4;
// Where the sender (or addressee) and the subject stand in the list line.
constexpr int kWhoCol = 18, kWhoWidth = 21, kSubjectCol = 39, kSubjectWidth = 35;
// The whole fields in the entry lines: a blank, then 27 characters of the sender (or
// addressee) in the first, 69 of the subject in the second.

// The number column of a list line: the entry's own field holds four characters, so a
// larger number is the item's place, shown in full; a number of more than five digits
// takes its room from the end of the sender or addressee column.
std::string WithNumber(std::string line, int n) {
  if (n <= 9999) return line;
  const std::string text = std::to_string(n);
  if (text.size() <= 5) return line.replace(0, 5, text);
  line.erase(38 - (text.size() - 5), text.size() - 5);
  return line.replace(0, 5, text);
}

// Digits the goto number may have: four, or as many as the last item's number.
size_t GotoDigits(int count) { return std::max<size_t>(4, std::to_string(count).size()); }

}  // namespace

std::string IndexListLine(std::string line1, std::string line2, int mark, bool from_column) {
  if (size_t cr = line2.find('\r'); cr != std::string::npos) line2.resize(cr);
  line1.resize(80, ' ');
  line2.resize(80, ' ');
  // The widths add up to the screen width: 5 + 12 + 21 + 35 + 1 + 6 = 80. The last six characters
  // are the size field that a mark text covers.
  std::string line = Field(line2, 0, 5) + Field(line1, 12, 12) +
                     (from_column ? Field(line1, 24, 21) : Field(line1, 52, 21)) +
                     Field(line2, 10, 35) + " " + Field(line2, 4, 6);
  return WithMark(line, mark);
}

std::string DecodedListField(std::string_view raw, int width, bool utf8_terminal) {
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  const bool words = raw.find("=?") != std::string_view::npos;
  const bool utf8 = utf8_terminal && HasHighByte(raw) && IsValidUtf8(raw);
  if (!words && !utf8) return {};
  std::string text = mime::DecodeHeaderText(raw);
  if (!words && text == raw && !utf8) return {};
  for (char& c : text) {
    if (uint8_t(c) < 32) c = ' ';
  }
  std::string out(CutToColumns(text, width));
  out.append(size_t(std::max(0, width - TextColumns(out))), ' ');
  return out;
}

std::string IndexListHeading(bool from_column, bool arrows_up) {
  // In the DOS character set these codes show as an up and a down arrow. Both column names are
  // five characters wide, so the columns after them stay put.
  const std::string a(1, arrows_up ? '\x18' : '\x19');
  return "-" + a + "No.-" + a + "Date:------" + a + (from_column ? "From:" : "To:--") +
         "---------------" + a + "Subject:---------------------" + a + "Bytes/Mark";
}

int PageUpTop(int top, int page_end, int item_count, int rows) {
  if (rows != kClassicRows) {
    // Other heights: the page just before the top, so no item is passed over, also
    // from a last page that holds fewer items than the screen has rows.
    return std::max(1, top - rows);
  }
  // With 100 items and 20 rows, top 41 has page end 61 and goes to 61 - 40 = 21. Top 81 has its
  // page end capped at 100 and goes to 100 - 39 = 61.
  int up = page_end == item_count ? item_count - (2 * rows - 1) : page_end - 2 * rows;
  return std::max(1, up);
}

int PageDownTop(int page_end, int item_count, int rows) {
  // With 100 items and 20 rows, top 1 has page end 21, which becomes the new top. At page end 100
  // the top is 100 - 19 = 81, so the last page is full. Short lists give a negative value here,
  // raised to 1 below.
  int top = page_end == item_count ? item_count - (rows - 1) : page_end;
  return std::max(1, top);
}

namespace {

class IndexList {
 public:
  explicit IndexList(App& app)
      : app_(app), s_(app.s), c_(app.con), entry_item_(app.s.CurrentItem) {}
  void Run();

 private:
  enum class Step { Stay, Leave };

  // At least 1 even for an empty folder, because the clamps to 1..Count() need an upper bound that
  // is not below the lower one.
  int Count() const { return std::max(1, s_.ItemCount); }
  // Three rows above the list and two below it are taken. A 25-row screen leaves rows 4 to 23,
  // with the lower heading in 24 and the status row in 25.
  int Rows() const { return std::max(1, s_.ScreenRows - 5); }
  int CursorItem() const { return top_ + offset_; }
  // The item after the last row shown, capped at the last item. The paging functions take equality
  // with the count as the sign of the last page.
  int PageEnd() const { return std::min(top_ + Rows(), Count()); }
  std::string L(int index) const { return Label(app_, index); }  // index-list block: 101..149
  // Null for a number outside the table; callers then skip the change, so check the result before
  // use.
  int16_t* MarkOf(int n) {
    if (n < 1 || n > app_.items.Capacity()) return nullptr;
    return &app_.items.mark[size_t(n)];
  }
  int MarkValue(int n) {
    int16_t* m = MarkOf(n);
    return m ? *m : 0;
  }

  void DrawScreen();
  void DrawHeadings();
  void DrawRows();
  void DrawRow(int i);
  void NavLine();
  void ShowDigits();
  void Jump(int n);
  void SetTop(int top);
  void MoveCursor(int offset);

  Step Handle(const std::string& k);
  std::string Menu();
  std::string MenuPage(int page) const;
  void Digit(char d);
  void DropDigit();
  void Down();
  void Up();
  void ToggleMark(int from, int to);
  void DeleteMark();
  void ToggleFromColumn();
  void StoreWithFlushList();
  void MarkAllDeleted();
  void CopyItem();
  void SearchIndex();
  Step SearchFolder();
  void GrabListLine();
  void Shell();
  Step ConfirmRewrite(int action, const char* question);

  App& app_;
  Shared& s_;
  Console& c_;
  // Kept so that ESC can put CurrentItem back after jumps and searches have moved it.
  const int entry_item_;
  int top_ = 1;
  int offset_ = 0;
  std::string digits_;  // the goto number being typed
};

void IndexList::DrawHeadings() {
  TextColors(app_);
  c_.Locate(3, 1);
  c_.Write(IndexListHeading(s_.FromColumn != 0, false));
  c_.Locate(s_.ScreenRows - 1, 1);
  c_.Write(IndexListHeading(s_.FromColumn != 0, true));
}

void IndexList::DrawRow(int i) {
  if (i == offset_) {
    PromptColors(app_);
  } else {
    TextColors(app_);
  }
  const int row = kFirstListRow + i;
  c_.Locate(row, 1);
  c_.BlankRow();
  if (top_ + i <= Count()) {
    const int n = top_ + i;
    std::string line1, line2;
    if (!ReadIndexEntry(app_, n, line1, line2)) {
      c_.Write(WithMark(std::string(80, ' '), MarkValue(n)));
    } else {
      c_.Write(WithNumber(IndexListLine(line1, line2, MarkValue(n), s_.FromColumn != 0), n));
      // The index keeps the source's bytes; the list shows them decoded, from the
      // whole field the index holds (an encoded word is longer than what it shows).
      std::string_view l1 = line1, l2 = line2;
      l2 = l2.substr(0, l2.find('\r'));
      const std::string who = DecodedListField(l1.substr(std::min(l1.size(), size_t(s_.FromColumn ? 24 : 52)), 28),
                                               kWhoWidth, c_.Utf8Terminal());
      const std::string subject =
          DecodedListField(l2.substr(std::min(l2.size(), size_t(10)), 70), kSubjectWidth, c_.Utf8Terminal());
      // A number of more than five digits takes its room from the sender's column.
      const int wide_number = std::max(0, int(std::to_string(n).size()) - 5);
      if (!who.empty() && c_.Locate(row, kWhoCol + wide_number))
        c_.WriteUtf8(CutToColumns(who, kWhoWidth - wide_number));
      if (!subject.empty() && c_.Locate(row, kSubjectCol)) c_.WriteUtf8(subject);
    }
  }
  TextColors(app_);
}

void IndexList::DrawRows() {
  for (int i = 0; i < Rows(); ++i) DrawRow(i);
}

void IndexList::DrawScreen() {
  TitleBar(app_);
  // A fuzzy folder, an mbox or a Maildir is called by its own kind, as the viewer's
  // status line does.
  const bool own = s_.ReadingMode == Mode::MailFuzzy || s_.ReadingMode == Mode::MailMbox ||
                   (app_.maildir.open && s_.ReadingMode == Mode::FileSeries);
  const std::string kind = own ? FormatLabel(app_) : "Mail/News";
  c_.Write(NumberText(Count()) + kind + " items in File: " + s_.SourceFile);
  DrawHeadings();
  DrawRows();
  NavLine();
}

void IndexList::ShowDigits() {
  if (!digits_.empty() && std::stoll(digits_) > 0) {
    PromptColors(app_);
    c_.Locate(s_.ScreenRows, std::min(76, 80 - int(digits_.size())));
    c_.Write(digits_);
  }
}

// Messages and questions overwrite the status row; this puts the key help back together with any
// number still being typed.
void IndexList::NavLine() {
  StatusPrompt(app_);
  c_.Write("[" + L(138) + "/" + L(139) + "],[" + L(121) + "/" + L(122) + "]:Scroll [" + L(143) +
           "]:to DIR [" + L(132) + "]:last  [" + L(131) + "] or Goto [#]: ");
  ShowDigits();
  TextColors(app_);
}

// Makes item n both CurrentItem and the top row, and drops the typed number. With 50 items, 9999
// goes to 50 and 0 goes to 1.
void IndexList::Jump(int n) {
  s_.CurrentItem = std::clamp(n, 1, Count());
  digits_.clear();
  top_ = s_.CurrentItem;
  offset_ = 0;
  DrawScreen();
}

// Scrolls without touching CurrentItem or the typed number, and redraws the rows alone. The cursor
// goes to the top row.
void IndexList::SetTop(int top) {
  top_ = std::clamp(top, 1, Count());
  offset_ = 0;
  DrawRows();
}

void IndexList::MoveCursor(int offset) {
  int old = offset_;
  // Set before both draws: the old row then loses the cursor colours and the new one gets them.
  offset_ = offset;
  DrawRow(old);
  DrawRow(offset_);
}

void IndexList::Run() {
  Jump(s_.CurrentItem);
  for (;;) {
    c_.Locate(s_.ScreenRows, 80);
    // The list binds no "/", "?" or "q" of its own.
    std::string k = HabitKey(TranslateKey(app_.keys, kIndexListBlock, c_.WaitKey()), key::F(7));
    if (k == key::kSpace) k = Menu();
    if (k.empty()) continue;
    if (Handle(k) == Step::Leave) break;
  }
  TextColors(app_);
}

IndexList::Step IndexList::Handle(const std::string& k) {
  if (k == key::kCtrlBackspace) {
    StoreMarks(app_);
    throw ProgramEnd{};
  }
  if (k == key::kEsc) {
    s_.CurrentItem = entry_item_;
    return Step::Leave;
  }
  if (k == key::kCtrlEnter) {
    StoreMarks(app_);
    ClearStatusRow(app_);
    s_.SourceFile.clear();
    return Step::Leave;
  }
  if (k == key::kEnter) {
    if (digits_.empty()) {
      s_.CurrentItem = CursorItem();
      return Step::Leave;
    }
    Jump(int(std::min<long long>(std::stoll(digits_), Count())));
    return Step::Stay;
  }
  if (k.size() == 1 && k[0] >= '0' && k[0] <= '9') {
    Digit(k[0]);
    return Step::Stay;
  }
  if (k == key::kBackspace) {
    DropDigit();
    return Step::Stay;
  }
  if (k == "+") {
    ToggleMark(3, 0);
  } else if (k == key::kDown) {
    Down();
  } else if (k == key::kUp) {
    Up();
  } else if (k == key::kPgUp) {
    SetTop(PageUpTop(top_, PageEnd(), Count(), Rows()));
  } else if (k == key::kPgDn) {
    SetTop(PageDownTop(PageEnd(), Count(), Rows()));
  } else if (k == key::kCtrlPgUp) {
    Jump(1);
  } else if (k == key::kCtrlPgDn) {
    Jump(Count());
  } else if (k == key::kDel) {
    DeleteMark();
  } else if (k == key::kIns) {
    ToggleMark(2, 0);
  } else if (k == key::F(1)) {
    ToggleFromColumn();
  } else if (k == key::F(2)) {
    StoreWithFlushList();
  } else if (k == key::CtrlF(10)) {
    MarkAllDeleted();
    return Step::Stay;
  } else if (k == key::CtrlF(2)) {
    RemapPrompt(app_);
  } else if (k == key::CtrlF(3)) {
    WrapToggle(app_);
  } else if (k == key::F(4)) {
    CopyItem();
    return Step::Stay;
  } else if (k == key::F(7)) {
    SearchIndex();
    return Step::Stay;
  } else if (k == key::CtrlF(7)) {
    return SearchFolder();
  } else if (k == key::F(10)) {
    GrabListLine();
  } else if (k == key::F(5)) {
    return ConfirmRewrite(
        3, "DELETE all =d=  marked, rewrite Mailfile, & EXIT to directory -- Confirm:[y]");
  } else if (k == key::CtrlF(5)) {
    return ConfirmRewrite(
        5, "DELETE all =d= marked, rewrite Mailfile, and RELOAD Mailfile -- Confirm: [y] ");
  } else if (k == key::F(6)) {
    return ConfirmRewrite(
        4, "DELETE all =d= marked, JOIN ALL other TO A FILE, and Exit -- Confirm:[y]");
  } else if (k == key::CtrlF(6)) {
    return ConfirmRewrite(
        8, "EXTRACT '***' ONLY to a file, FLUSH =d=, & RELOAD remaining -- Confirm:[y]");
  } else if (k == key::CtrlF(1)) {
    Shell();
    return Step::Stay;
  } else {
    return Step::Stay;  // F3 and every other key: no action
  }
  NavLine();
  return Step::Stay;
}

std::string IndexList::MenuPage(int page) const {
  switch (page) {
    case 1:
      return "*TOGGLES:*   [" + L(112) + "]:Char'set mapping   [" + L(101) +
             "]:Show To: / From:   [" + L(113) + "]:Wrapping";
    case 2:
      return "*MARKERS:* [" + L(147) + "]: *r* Replied  [" + L(134) + "]: *** Book  [" + L(133) +
             "]: Marking OFF or SET =d= ";
    case 3:
      return "*FLUSH* =d= marked AND -- [" + L(105) + "l:Exit  [" + L(115) + "]:Reload  [" +
             L(106) + "]:Join to a file & Exit";
    case 4:
      return "[" + L(116) + "]: *EXTRACT* all bookmarked '***' AND JOIN to a file, reload remaining";
    default:
      return "[" + L(111) + "]:DOS shell  [" + L(104) + "]:Copy Item  [" + L(107) +
             "]:Search INDEX  [" + L(117) + "]:Search WHOLE Folder";
  }
}

// Menu mode: the pages one after another. A key other than SPACE, ENTER and ESC ends
// it and is handed back to be carried out.
std::string IndexList::Menu() {
  for (int page = 1;;) {
    StatusPrompt(app_);
    c_.Write(MenuPage(page));
    TextColors(app_);
    c_.Locate(s_.ScreenRows, 80);
    std::string k = HabitKey(TranslateKey(app_.keys, kIndexListBlock, c_.WaitKey()), key::F(7));
    if (k == key::kSpace && page < 5) {
      ++page;
      continue;
    }
    if (k == key::kSpace || k == key::kEnter || k == key::kEsc) {
      NavLine();
      return {};
    }
    NavLine();
    return k;
  }
}

void IndexList::Digit(char d) {
  if (digits_.size() >= GotoDigits(Count())) {
    ErrorBeep(app_);
    return;
  }
  digits_ += d;
  ShowDigits();
}

void IndexList::DropDigit() {
  if (!digits_.empty()) digits_.pop_back();
  PromptColors(app_);
  const int width = int(GotoDigits(Count()));
  c_.Locate(s_.ScreenRows, std::min(75, 79 - width));
  c_.Write(std::string(size_t(std::max(5, width + 1)), ' '));
  ShowDigits();
}

void IndexList::Down() {
  if (CursorItem() >= Count()) return;
  // On the bottom row the list moves by a page, not by a line, and the cursor starts again at the
  // top row.
  if (offset_ == Rows() - 1) {
    SetTop(PageDownTop(PageEnd(), Count(), Rows()));
  } else {
    MoveCursor(offset_ + 1);
  }
}

void IndexList::Up() {
  if (offset_ == 0) {
    SetTop(PageUpTop(top_, PageEnd(), Count(), Rows()));
  } else {
    MoveCursor(offset_ - 1);
  }
}

// Toggles mark `mark` of the cursor item against `none`; other marks stay.
void IndexList::ToggleMark(int mark, int none) {
  if (int16_t* m = MarkOf(CursorItem())) {
    if (*m == mark) {
      *m = int16_t(none);
    } else if (*m == none) {
      *m = int16_t(mark);
    }
  }
  DrawRow(offset_);
}

void IndexList::DeleteMark() {
  // Unlike ToggleMark, this clears whatever mark is set. An item marked *** needs two presses to
  // become =d=: 2 to 0, then 0 to 1.
  if (int16_t* m = MarkOf(CursorItem())) *m = *m == 0 ? 1 : 0;
  DrawRow(offset_);
}

void IndexList::ToggleFromColumn() {
  s_.FromColumn = !s_.FromColumn;
  AttentionBeep(app_);
  DrawHeadings();
}

void IndexList::StoreWithFlushList() {
  StatusPrompt(app_);
  c_.Write("...Updating Index / writing FLUSHIT.KVL & GETTIT.KVL:  ...please wait...");
  c_.Refresh();  // the work below reads no key: show the message now
  AttentionBeep(app_);
  // The flush list is written from this key whatever the switch says.
  const int mode = s_.FlushListMode;
  s_.FlushListMode = 1;
  StoreMarks(app_);
  s_.FlushListMode = mode;
}

void IndexList::MarkAllDeleted() {
  StatusPrompt(app_);
  c_.Write("Marking all items to DELETE...Updating Index ...please wait...");
  c_.Refresh();
  for (int n = 1; n <= Count(); ++n)
    if (int16_t* m = MarkOf(n)) *m = 1;
  StoreMarks(app_);
  AttentionBeep(app_);
  Jump(1);
}

void IndexList::CopyItem() {
  app_.view.block_marked = false;
  // CopyFromIndexList gets no item number, so the cursor item is passed through CurrentItem.
  // DrawScreen then keeps the page and the cursor row, which Jump would reset.
  s_.CurrentItem = CursorItem();
  CopyFromIndexList(app_);
  DrawScreen();
}

// An index entry line holds the source's bytes; the list shows encoded words decoded,
// so they are searched as shown too.
bool EntryLineHolds(std::string_view line, const SearchForms& text) {
  if (text.InLine(line, false)) return true;
  return line.find("=?") != std::string_view::npos && text.InLine(mime::DecodeHeaderText(line), true);
}

// First entry of items first..last whose line 1 or line 2 holds `text`; 0 when none.
// Reads the index file in blocks of entries: a search looks at every entry once.
int FindEntry(App& app, int first, int last, const SearchForms& text) {
  const Shared& s = app.s;
  if (!s.IndexPresent || s.IndexFileName.empty() || first > last) return 0;
  DosFile f;
  if (app.fs.Open(s.IndexFileName, OpenMode::Read, f)) return 0;
  constexpr int kEntry = 164, kBlock = 256;
  std::vector<char> buf(size_t(kEntry) * kBlock);
  for (int64_t n = first; n <= last; n += kBlock) {
    const int want = int(std::min<int64_t>(kBlock, last - n + 1));
    size_t got = 0;
    if (f.ReadAt(83 + int64_t(kEntry) * (n - 1), buf.data(), size_t(want) * kEntry, got)) return 0;
    const int whole = int(got / kEntry);
    for (int i = 0; i < whole; ++i) {
      std::string_view line1(buf.data() + size_t(i) * kEntry, 80);
      std::string_view line2(buf.data() + size_t(i) * kEntry + 82, 80);
      if (EntryLineHolds(line1, text) || EntryLineHolds(line2, text)) return int(n + i);
    }
    if (whole < want) return 0;  // the file ends early: no more entries to read
  }
  return 0;
}

void IndexList::SearchIndex() {
  if (!SearchPrompt(app_, SearchKind::Index)) {
    NavLine();
    return;
  }
  const SearchForms text = SearchText(app_);
  const int n = Count();
  const int start = std::clamp(s_.CurrentItem, 1, n);
  int found = 0;
  if (n > 1) {
    // From the item after CurrentItem to the end, then from item 1 up to it.
    found = FindEntry(app_, start + 1, n, text);
    if (!found) found = FindEntry(app_, 1, start - 1, text);
  }
  if (found) {
    s_.CurrentItem = found;
    AttentionBeep(app_);
  } else {
    ErrorBeep(app_);
  }
  Jump(s_.CurrentItem);
}

IndexList::Step IndexList::SearchFolder() {
  if (!SearchPrompt(app_, SearchKind::Folder)) {
    NavLine();
    return Step::Stay;
  }
  // The list does not search the folder itself: it closes and leaves the request in PendingAction,
  // with the cursor item in CurrentItem.
  s_.PendingAction = 2;
  s_.CurrentItem = CursorItem();
  return Step::Leave;
}

void IndexList::GrabListLine() {
  app_.view.search.clear();
  std::string line1, line2;
  const int n = CursorItem();
  app_.view.grabbed = ReadIndexEntry(app_, n, line1, line2)
                          ? WithNumber(IndexListLine(line1, line2, 0, s_.FromColumn != 0), n)
                          : std::string(80, ' ');
  std::string edited = StatusLineEditor(app_, app_.view.grabbed);
  if (!edited.empty()) app_.view.grabbed = edited;
}

void IndexList::Shell() {
  ShellWithNotice(app_);
  DrawScreen();
}

IndexList::Step IndexList::ConfirmRewrite(int action, const char* question) {
  StatusPrompt(app_);
  c_.Write(question);
  s_.PendingAction = action;
  std::string k = c_.WaitKey();
  if (k != "y" && k != "Y") {
    s_.PendingAction = 0;
    NavLine();
    return Step::Stay;
  }
  if (action == 4 || action == 8) {
    if (!ChooseJoinTarget(app_) || app_.view.output_file.empty()) {
      s_.PendingAction = 0;
      DrawScreen();
      return Step::Stay;
    }
    StatusPrompt(app_);
    c_.Write("... Appending mail to: " + app_.view.output_file);
    c_.Column(62);
    c_.Write("...please wait...");
  } else {
    StatusPrompt(app_);
    c_.Write("... Rewriting file and index                               ... please wait...");
  }
  c_.Refresh();  // the rewrite reads no key: show the message now
  Rewrite(app_);
  return Step::Leave;
}

}  // namespace

// A new object for each call, so the cursor, the typed number and the item ESC returns to start
// afresh. Results go back through the shared state in `app`.
void ShowIndexList(App& app) { IndexList(app).Run(); }

}  // namespace kv
