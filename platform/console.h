// The console the whole program draws on: an in-memory screen of Unicode cells
// (code page 437 bytes enter through its glyph table) plus key input, tones and line input. Back ends supply the keys and show
// the cells (TerminalConsole on a real terminal, ScriptConsole in tests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Keys in DOS form: one byte, or NUL followed by the scan code.
namespace key {
inline std::string Ext(int scan) { return std::string(1, '\0') + char(scan); }
inline bool IsExtended(const std::string& k) { return k.size() == 2 && k[0] == '\0'; }
inline const std::string kEsc = "\x1b";
inline const std::string kEnter = "\r";
inline const std::string kCtrlEnter = "\n";
inline const std::string kBackspace = "\b";
inline const std::string kCtrlBackspace = "\x7f";
inline const std::string kTab = "\t";
inline const std::string kSpace = " ";
inline std::string F(int n) { return Ext(58 + n); }       // F1..F10
inline std::string CtrlF(int n) { return Ext(93 + n); }   // Ctrl+F1..Ctrl+F10
inline const std::string kUp = Ext(72), kDown = Ext(80), kLeft = Ext(75), kRight = Ext(77);
inline const std::string kPgUp = Ext(73), kPgDn = Ext(81), kHome = Ext(71), kEnd = Ext(79);
inline const std::string kIns = Ext(82), kDel = Ext(83);
inline const std::string kCtrlLeft = Ext(115), kCtrlRight = Ext(116), kCtrlEnd = Ext(117);
inline const std::string kCtrlPgDn = Ext(118), kCtrlHome = Ext(119), kCtrlPgUp = Ext(132);
}  // namespace key

// Ends the program from any screen; only the entry point (and tests) catch it.
struct ProgramEnd {
  int code = 0;
};

constexpr int kCellMarks = 3;  // combining marks a cell keeps after its character

struct Cell {
  char32_t ch = ' ';  // a Unicode code point, or kWideTail
  uint8_t fg = 7;
  uint8_t bg = 0;
  char32_t marks[kCellMarks] = {};  // combining marks drawn over ch, 0 where none
  bool operator==(const Cell&) const = default;
};

// The second cell of a wide character.
constexpr char32_t kWideTail = 0x110000;

constexpr int kScreenCols = 80;
constexpr int kMaxScreenRows = 50;
constexpr size_t kMaxLineInput = 240;  // characters a line input takes; longer ones scroll

class Console {
 public:
  explicit Console(int rows);
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen. Rows and columns count from 1.
  int Rows() const { return rows_; }
  void Resize(int rows);
  void Clear();                          // blanks in the current colours, cursor to 1,1
  void SetColors(int fg, int bg);
  int Fg() const { return fg_; }
  int Bg() const { return bg_; }
  bool Locate(int row, int col);         // false (cursor unchanged) when outside the screen
  void Column(int col);                  // column on the current row
  void Write(std::string_view text);     // code page 437 bytes; clipped at column 80; cursor moves on
  // UTF-8 text: a wide character takes two cells (left out when only one is left),
  // combining marks join the cell before them (dropped at a row's start or beyond
  // kCellMarks), control characters show as Write shows them.
  void WriteUtf8(std::string_view text);
  void WriteLine(std::string_view text = {});  // then to column 1 of the next row, scrolling below the last
  void BlankRow();                       // 80 blanks at column 1 of the current row, no scroll
  int Row() const { return row_; }
  int Col() const { return col_; }
  // The lowest row written since the screen was last cleared: what a device must
  // show of the screen (rows below it hold only what Clear left).
  int UsedRows() const { return used_rows_; }
  void SetCursorVisible(bool v) { cursor_visible_ = v; }
  bool CursorVisible() const { return cursor_visible_; }

  const Cell& At(int row, int col) const;
  // The 80 cells of a row as code page 437 bytes ('?' for a cell it has no byte for).
  std::string RowText(int row) const;
  std::string RowTextTrimmed(int row) const;  // without trailing blanks
  std::string RowUtf8(int row) const;    // the row as UTF-8 with its marks, trailing blanks kept
  std::string RowUtf8Trimmed(int row) const;
  // Whether the terminal shows UTF-8 (else decoded text gets stand-ins).
  bool Utf8Terminal() const { return utf8_terminal_; }
  void SetUtf8Terminal(bool on) { utf8_terminal_ = on; }

  // Keys. WaitKey shows the screen first and never returns an empty key.
  virtual std::string WaitKey() = 0;
  virtual std::string PollKey() = 0;     // "" when no key is waiting
  virtual void FlushKeys() = 0;
  virtual void Tone(int hz, int ticks) = 0;
  virtual void Refresh() {}              // show the cells now
  virtual void Suspend() {}              // hand the terminal to an outside program
  virtual void Resume() {}               // take it back and redraw everything
  // Physical rows the device can show (row probe); ScriptConsole: its rows.
  virtual int DeviceRows() const { return rows_; }

  // Line input at the cursor: printable keys, Backspace, Del, Left, Right, Home,
  // End; ENTER accepts, ESC gives "". The text shown is cut to the row's end.
  std::string LineInput(std::string_view prompt, std::string_view initial = {});
  // The same for UTF-8 text (search strings): a code page 437 key enters as its
  // character, a key outside it as the UTF-8 the terminal sent; edited by character
  // and shown in screen columns. Returns UTF-8.
  std::string TextInput(std::string_view prompt, std::string_view initial = {});
  // Whether a text input waits for keys, so keys outside code page 437 are wanted.
  bool TextKeysWanted() const { return text_keys_; }
  // Number input: the number at the start of the answer, rounded; empty gives 0.
  int NumberInput(std::string_view prompt);

 private:
  Cell& CellAt(int row, int col);
  void ScrollUp();
  void Put(char32_t ch);
  void AddMark(char32_t mark);
  std::u32string EditLine(std::string_view prompt, std::u32string text, bool utf8);

  int rows_;
  std::vector<Cell> cells_;
  int row_ = 1, col_ = 1;
  int used_rows_ = 0;
  int fg_ = 7, bg_ = 0;
  bool cursor_visible_ = true;
  bool utf8_terminal_ = true;
  bool text_keys_ = false;
};

// Number at the start of a text, rounded ("12.6abc" -> 13, "x" -> 0).
int NumberValue(std::string_view text);

}  // namespace kv
