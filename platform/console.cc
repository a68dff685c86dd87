// Screen cells, cursor and the line editor shared by every console back end.
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/unicode.h"

namespace kv {

// A row count outside 1..50 is pulled into that range, so at least one row of cells exists.
Console::Console(int rows) : rows_(std::clamp(rows, 1, kMaxScreenRows)) {
  cells_.assign(size_t(rows_) * kScreenCols, Cell{});
}

void Console::Resize(int rows) {
  rows = std::clamp(rows, 1, kMaxScreenRows);
  std::vector<Cell> cells(size_t(rows) * kScreenCols, Cell{U' ', uint8_t(fg_), uint8_t(bg_)});
  int keep = std::min(rows, rows_);
  std::copy(cells_.begin(), cells_.begin() + size_t(keep) * kScreenCols, cells.begin());
  cells_ = std::move(cells);
  rows_ = rows;
  row_ = std::min(row_, rows_);
  used_rows_ = std::min(used_rows_, rows_);
}

// Cells lie row by row, so row 2, column 3 is index 1 * 80 + 2 = 82. Nothing is checked here:
// callers keep row and column inside the screen, while At gives a blank for positions outside.
Cell& Console::CellAt(int row, int col) { return cells_[size_t(row - 1) * kScreenCols + (col - 1)]; }

const Cell& Console::At(int row, int col) const {
  static const Cell blank{};
  if (row < 1 || row > rows_ || col < 1 || col > kScreenCols) return blank;
  return cells_[size_t(row - 1) * kScreenCols + (col - 1)];
}

void Console::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{U' ', uint8_t(fg_), uint8_t(bg_)});
  row_ = col_ = 1;
  used_rows_ = 0;
}

void Console::SetColors(int fg, int bg) {
  fg_ = fg & 15;
  bg_ = bg & 15;
}

bool Console::Locate(int row, int col) {
  if (row < 1 || row > rows_ || col < 1 || col > kScreenCols) return false;
  row_ = row;
  col_ = col;
  return true;
}

// Column 81 is a valid resting place meaning the row is full: Write then stores nothing until the
// cursor moves.
void Console::Column(int col) { col_ = std::clamp(col, 1, kScreenCols + 1); }

void Console::Write(std::string_view text) {
  if (!text.empty() && col_ <= kScreenCols) used_rows_ = std::max(used_rows_, row_);
  for (char c : text) {
    if (col_ > kScreenCols) break;
    Put(Cp437ToUnicode(static_cast<unsigned char>(c)));
  }
  col_ = std::min(col_, kScreenCols + 1);
}

void Console::Put(char32_t ch) {
  // Half of a wide character written over takes the other half with it.
  Cell& cell = CellAt(row_, col_);
  auto blank = [](Cell& c) { c = Cell{U' ', c.fg, c.bg}; };
  if (cell.ch == kWideTail && ch != kWideTail && col_ > 1) blank(CellAt(row_, col_ - 1));
  if (col_ < kScreenCols && CellAt(row_, col_ + 1).ch == kWideTail) blank(CellAt(row_, col_ + 1));
  cell = Cell{ch, uint8_t(fg_), uint8_t(bg_)};
  ++col_;
}

void Console::AddMark(char32_t mark) {
  int c = col_ - 1;
  if (c >= 1 && CellAt(row_, c).ch == kWideTail) --c;
  if (c < 1) return;
  for (char32_t& m : CellAt(row_, c).marks) {
    if (m == 0) {
      m = mark;
      return;
    }
  }
}

void Console::WriteUtf8(std::string_view text) {
  if (!text.empty() && col_ <= kScreenCols) used_rows_ = std::max(used_rows_, row_);
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (c < 32 || c == 127) c = Cp437ToUnicode(static_cast<unsigned char>(c));
    const int w = CharColumns(c);
    if (w == 0) {
      // Marks after the last character that fits still belong to it.
      if (IsCombiningMark(c)) AddMark(c);
      continue;
    }
    if (col_ > kScreenCols) break;
    if (w == 2) {
      if (col_ == kScreenCols) break;
      Put(c);
      Put(kWideTail);
      continue;
    }
    Put(c);
  }
  col_ = std::min(col_, kScreenCols + 1);
}

void Console::ScrollUp() {
  used_rows_ = rows_;
  std::move(cells_.begin() + kScreenCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kScreenCols, cells_.end(), Cell{U' ', uint8_t(fg_), uint8_t(bg_)});
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  col_ = 1;
  if (row_ < rows_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void Console::BlankRow() {
  col_ = 1;
  Write(std::string(kScreenCols, ' '));
  col_ = 1;
}

std::string Console::RowText(int row) const {
  std::string s(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) {
    const char32_t ch = At(row, c).ch;
    const int b = ch >= 32 && ch < 127 ? int(ch) : Cp437ByteOfGlyph(ch);
    s[size_t(c - 1)] = b < 0 ? '?' : char(b);
  }
  return s;
}

std::string Console::RowUtf8(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) {
    const Cell& cell = At(row, c);
    if (cell.ch == kWideTail) continue;
    AppendUtf8(s, cell.ch);
    for (char32_t m : cell.marks)
      if (m != 0) AppendUtf8(s, m);
  }
  return s;
}

std::string Console::RowUtf8Trimmed(int row) const {
  std::string s = RowUtf8(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Console::RowTextTrimmed(int row) const {
  std::string s = RowText(row);
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Console::LineInput(std::string_view prompt, std::string_view initial) {
  std::u32string text;
  for (char c : initial) text += char32_t(uint8_t(c));
  std::string out;
  for (char32_t c : EditLine(prompt, std::move(text), false)) out += char(c);
  return out;
}

std::string Console::TextInput(std::string_view prompt, std::string_view initial) {
  std::u32string text;
  for (size_t i = 0; i < initial.size();) text += NextCodePoint(initial, i);
  std::string out;
  for (char32_t c : EditLine(prompt, std::move(text), true)) AppendUtf8(out, c);
  return out;
}

// The characters a key adds to a line input: one code page 437 byte, or (text input
// only) the UTF-8 a terminal sends for characters outside it, a paste perhaps several.
static std::u32string TypedChars(const std::string& k, bool utf8) {
  std::u32string out;
  if (k.size() == 1) {
    const auto b = uint8_t(k[0]);
    if (b >= 32) out += utf8 ? Cp437ToUnicode(b) : char32_t(b);
  } else if (utf8 && k.size() > 1 && k[0] != '\0' && IsValidUtf8(k)) {
    for (size_t i = 0; i < k.size();) {
      const char32_t c = NextCodePoint(k, i);
      if (c >= 0xA0) out += c;
    }
  }
  return out;
}

// The line editor: characters are bytes shown through the code page 437 table, or
// (utf8) Unicode characters shown in their screen columns.
std::u32string Console::EditLine(std::string_view prompt, std::u32string text, bool utf8) {
  Write(prompt);
  // Keys outside code page 437 are wanted only while a text input reads them.
  struct KeysFor {
    bool& flag;
    bool was;
    ~KeysFor() { flag = was; }
  } keys_for{text_keys_, text_keys_};
  text_keys_ = utf8;
  const int row = row_, start = col_;
  size_t pos = text.size();
  // A text longer than the row scrolls: a long host path must not be cut while typed.
  const size_t room = size_t(std::max(kScreenCols + 1 - start, 0));
  const size_t max_text = room == 0 ? 0 : std::max<size_t>(room, kMaxLineInput);
  size_t off = 0;  // first character shown
  auto columns = [&](size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to && i < text.size(); ++i) n += utf8 ? size_t(CharColumns(text[i])) : 1;
    return n;
  };
  auto put = [&](size_t from, size_t to) {
    std::string bytes;
    for (size_t i = from; i < to; ++i) {
      if (utf8)
        AppendUtf8(bytes, text[i]);
      else
        bytes += char(text[i]);
    }
    if (utf8)
      WriteUtf8(bytes);
    else
      Write(bytes);
  };
  auto redraw = [&] {
    row_ = row;
    col_ = start;
    if (room == 0) return;
    if (pos < off) off = pos;
    while (off < pos && columns(off, pos) > room - 1) ++off;
    size_t end = off, used = 0;
    while (end < text.size()) {
      const size_t w = columns(end, end + 1);
      if (used + w > room) break;
      used += w;
      ++end;
    }
    put(off, end);
    Write(std::string(room - used, ' '));
    col_ = std::min(start + int(columns(off, pos)), kScreenCols);
  };
  redraw();
  bool accepted = true;
  for (;;) {
    std::string k = WaitKey();
    if (k == key::kEnter || k == key::kCtrlEnter) break;
    if (k == key::kEsc) {
      text.clear();
      pos = 0;
      redraw();
      accepted = false;
      break;
    }
    if (k == key::kBackspace) {
      if (pos > 0) text.erase(--pos, 1);
    } else if (k == key::kDel || k == key::kCtrlBackspace) {
      if (pos < text.size()) text.erase(pos, 1);
    } else if (k == key::kLeft) {
      if (pos > 0) --pos;
    } else if (k == key::kRight) {
      if (pos < text.size()) ++pos;
    } else if (k == key::kHome) {
      pos = 0;
    } else if (k == key::kEnd) {
      pos = text.size();
    } else {
      for (char32_t c : TypedChars(k, utf8))
        if (text.size() < max_text) text.insert(pos++, 1, c);
    }
    redraw();
  }
  if (!accepted) return {};
  row_ = row;
  col_ = std::min(start + int(columns(std::min(off, text.size()), text.size())), kScreenCols + 1);
  return text;
}

int Console::NumberInput(std::string_view prompt) { return NumberValue(LineInput(prompt)); }

// Reading stops at the first character that does not fit, so "1e5" gives 1. Halves round away from
// zero: "-2.5" gives -3.
int NumberValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string num;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
  bool digits = false, dot = false;
  while (i < text.size()) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      num += c;
    } else if (c == '.' && !dot) {
      dot = true;
      num += c;
    } else {
      break;
    }
    ++i;
  }
  if (!digits) return 0;
  double v = std::strtod(num.c_str(), nullptr);
  v = std::round(v);
  // Limited before the cast, because converting a double outside the range of int is undefined.
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return int(v);
}

}  // namespace kv
