// The terminal back end: draws the console's cells with ncursesw, reads keys and
// turns them into the DOS form, and always gives the terminal back as it found it.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_console.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include "platform/console.h"
#include "platform/signals.h"

namespace kv {

namespace {

constexpr int kMinCols = 80, kMinRows = 10;
constexpr int kWaitSliceMs = 200;   // how often a blocked WaitKey looks at the stop flag
constexpr int kSequenceGapMs = 50;  // longest pause inside one escape sequence
constexpr auto kPollRefresh = std::chrono::milliseconds(50);

// xterm's modifyOtherKeys mode 1 tells Ctrl+Enter from Enter.
constexpr char kOtherKeysOn[] = "\033[>4;1m";
constexpr char kOtherKeysOff[] = "\033[>4;0m";

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// Terminal size as ncurses will see it (LINES/COLUMNS override the ioctl); 0 when unknown.
void TerminalSize(int& rows, int& cols) {
  rows = cols = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (const char* v = std::getenv("LINES"); v && std::atoi(v) > 0) rows = std::atoi(v);
  if (const char* v = std::getenv("COLUMNS"); v && std::atoi(v) > 0) cols = std::atoi(v);
}

std::string SizeError(int rows, int cols) {
  return "the terminal has " + std::to_string(cols) + "x" + std::to_string(rows) +
         "; KOVALIN needs at least 80 columns and 10 rows";
}

// A terminfo string as bytes to write ourselves: padding ("$<5>") dropped,
// since it is only meaningful to tputs.
std::string Cap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out(s);
  for (size_t at; (at = out.find("$<")) != std::string::npos;) {
    size_t end = out.find('>', at);
    if (end == std::string::npos) break;
    out.erase(at, end - at + 1);
  }
  return out;
}

bool XtermLike() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  std::string_view t(term);
  return t.starts_with("xterm") || t.starts_with("tmux") || t.starts_with("screen");
}

// What undoes our terminal modes when a crash leaves no time for endwin.
std::string ResetString(bool other_keys) {
  std::string s = Cap("sgr0");
  if (s.empty()) s = "\033[0m";
  if (other_keys) s += kOtherKeysOff;
  s += Cap("rmkx");
  std::string cnorm = Cap("cnorm");
  s += cnorm.empty() ? "\033[?25h" : cnorm;
  s += Cap("rmcup");
  return s;
}

}  // namespace

struct TerminalConsole::Impl {
  SCREEN* screen = nullptr;
  termios saved{};
  int verase = 127;
  bool other_keys = false;
  bool suspended = false;
  int ncolors = 0;
  std::array<wchar_t, 256> glyph{};
  bool utf8 = false;
  std::array<std::array<short, 16>, 16> pairs{};  // curses colours -> pair, 0 = not made
  short next_pair = 1;
  std::vector<Cell> shown;  // what the terminal shows; fg 0xff = unknown
  int shown_rows = 0;
  bool full_redraw = true;
  int cursor_shape = -1;
  int timeout_ms = -2;
  std::unordered_map<int, std::string> codes;  // key codes whose meaning terminfo's sequence tells
  std::chrono::steady_clock::time_point last_refresh{};
  int quick_errors = 0;
  bool stop_answered = false;

  void SetupGlyphs() {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    for (int b = 0; b < 256; ++b) {
      wchar_t g = wchar_t(Cp437ToUnicode(static_cast<unsigned char>(b)));
      bool ok = wcwidth(g) == 1;
      if (ok && !utf8 && g >= 128) {
        char buf[MB_LEN_MAX];
        std::mbstate_t st{};
        ok = std::wcrtomb(buf, g, &st) != size_t(-1);
      }
      glyph[size_t(b)] = ok ? g : wchar_t(Cp437Standin(static_cast<unsigned char>(b)));
    }
  }

  void SetupKeys() {
    // A one-byte kbs would hide which of 8/127 came; the erase byte decides instead.
    std::string kbs = Cap("kbs");
    if (kbs.size() == 1) keyok(KEY_BACKSPACE, FALSE);
    // Key codes whose real meaning is in the sequence terminfo gives them: the
    // numbered function keys and the extended names of modified keys.
    auto learn = [&](const std::string& seq) {
      if (seq.size() < 2 || seq[0] != '\033') return;
      int code = key_defined(seq.c_str());
      if (code <= 0) return;
      std::string k = DecodeEscapeSequence(std::string_view(seq).substr(1));
      if (!k.empty() || code > KEY_MAX) codes[code] = k;
    };
    for (int n = 1; n <= 60; ++n) learn(Cap(("kf" + std::to_string(n)).c_str()));
    static const char* const kNames[] = {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND",
                                         "kPRV", "kNXT", "kIC", "kDC"};
    for (const char* name : kNames) {
      for (int mod = 2; mod <= 8; ++mod) learn(Cap((std::string(name) + std::to_string(mod)).c_str()));
    }
    // Sequences terminfo does not know come back under codes of our own.
    const auto& seqs = FallbackKeySequences();
    for (size_t i = 0; i < seqs.size(); ++i) {
      std::string seq = "\033" + seqs[i];
      int code = key_defined(seq.c_str());
      if (code == 0) {
        define_key(seq.c_str(), kFallbackKeyBase + int(i));
      } else if (code > 0) {
        learn(seq);
      }
    }
  }

  void SetTimeout(int ms) {
    if (ms != timeout_ms) wtimeout(stdscr, ms);
    timeout_ms = ms;
  }

  std::string KeyFromCode(int code) const {
    auto it = codes.find(code);
    if (it != codes.end()) return it->second;
    return DecodeCursesKey(code, true, verase);
  }

  // What a cell shows and how many columns the terminal gives it: code page 437
  // glyphs through the table, other characters as they are where the locale can
  // show them, else a stand-in.
  wchar_t Glyph(char32_t ch, int& cols) const {
    cols = 1;
    if (ch < 128) return glyph[size_t(ch)];
    if (int b = Cp437ByteOfGlyph(ch); b >= 0) return glyph[size_t(b)];
    const int w = wcwidth(wchar_t(ch));
    if (w >= 1) {
      bool ok = utf8;
      if (!ok) {
        char buf[MB_LEN_MAX];
        std::mbstate_t st{};
        ok = std::wcrtomb(buf, wchar_t(ch), &st) != size_t(-1);
      }
      if (ok) {
        cols = w;
        return wchar_t(ch);
      }
    }
    return L'?';
  }

  // The cell's combining marks after its glyph in text, those the locale shows as marks.
  void AddMarks(const Cell& cell, wchar_t* text) const {
    int n = 1;
    for (char32_t m : cell.marks) {
      if (m == 0 || wcwidth(wchar_t(m)) != 0) continue;
      if (!utf8) {
        char buf[MB_LEN_MAX];
        std::mbstate_t st{};
        if (std::wcrtomb(buf, wchar_t(m), &st) == size_t(-1)) continue;
      }
      text[n++] = wchar_t(m);
    }
    text[n] = 0;
  }

  short Pair(int fg, int bg) {
    short& p = pairs[size_t(fg)][size_t(bg)];
    if (p == 0) {
      if (next_pair >= COLOR_PAIRS || init_pair(next_pair, short(fg), short(bg)) == ERR) return 0;
      p = next_pair++;
    }
    return p;
  }

  // One read from curses: false on time-out or error, else the key ("" for one
  // to drop). Escape sequences curses does not know are read whole and decoded.
  bool ReadKey(TerminalConsole& con, int timeout_ms, std::string& out);

  // After the terminal changed size: the screen grows with it but never shrinks
  // under the program's feet (rows it uses stay addressable), and all is drawn anew.
  void Resized(TerminalConsole& con) {
    int rows = std::min(LINES, kMaxScreenRows);
    if (rows > con.Rows()) con.Resize(rows);
    full_redraw = true;
  }
  // The size from the terminal itself, for the times no key is read that could
  // bring curses' news of it.
  void FollowSize(TerminalConsole& con) {
    int rows = 0, cols = 0;
    TerminalSize(rows, cols);
    if (rows > 0 && cols > 0 && (rows != LINES || cols != COLS)) {
      resizeterm(rows, cols);
      Resized(con);
    }
  }

  // PC colour numbers to curses attributes and colour pair.
  void Look(const Cell& c, attr_t& attr, short& pair) {
    static constexpr short kPc[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                     COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    attr = A_NORMAL;
    pair = 0;
    int fg = c.fg & 15, bg = c.bg & 15;
    if (ncolors >= 8) {
      bool wide = ncolors >= 16;
      int cf = kPc[fg & 7] + (fg > 7 && wide ? 8 : 0);
      int cb = kPc[bg & 7] + (bg > 7 && wide ? 8 : 0);
      if (fg > 7 && !wide) attr |= A_BOLD;
      pair = Pair(cf, cb);
      return;
    }
    // No colours: light on dark is normal, dark on light is reverse video.
    auto light = [](int n) { return ((n & 4) ? 3 : 0) + ((n & 2) ? 6 : 0) + ((n & 1) ? 1 : 0) + ((n & 8) ? 5 : 0); };
    if (light(bg) > light(fg)) attr |= A_REVERSE;
    if (fg > 7) attr |= A_BOLD;
  }
};

TerminalConsole::TerminalConsole(int rows) : Console(rows), impl_(std::make_unique<Impl>()) {}

std::unique_ptr<TerminalConsole> TerminalConsole::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "KOVALIN needs a terminal: standard input and output must be one";
    return nullptr;
  }
  int rows = 0, cols = 0;
  TerminalSize(rows, cols);
  if (rows > 0 && cols > 0 && (rows < kMinRows || cols < kMinCols)) {
    error = SizeError(rows, cols);
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    error = "cannot read the terminal settings";
    return nullptr;
  }
  // Only the character type: numbers and sorting stay as the program expects them.
  std::setlocale(LC_CTYPE, "");
  // Before newterm, so curses leaves these signals to us.
  InstallTerminalSignals("", saved);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RemoveTerminalSignals();
    const char* term = std::getenv("TERM");
    error = std::string("cannot use the terminal type \"") + (term ? term : "") + "\"";
    return nullptr;
  }
  if (LINES < kMinRows || COLS < kMinCols) {
    error = SizeError(LINES, COLS);
    endwin();
    delscreen(screen);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    RemoveTerminalSignals();
    return nullptr;
  }
  auto con = std::unique_ptr<TerminalConsole>(new TerminalConsole(std::min(LINES, kMaxScreenRows)));
  Impl& im = *con->impl_;
  im.screen = screen;
  im.saved = saved;
  if (saved.c_cc[VERASE] == 8 || saved.c_cc[VERASE] == 127) im.verase = saved.c_cc[VERASE];
  im.other_keys = XtermLike();
  InstallTerminalSignals(ResetString(im.other_keys), saved);
  SetTerminalResetArmed(true);

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  if (has_colors() && start_color() == OK) im.ncolors = COLORS;
  im.SetupGlyphs();
  con->SetUtf8Terminal(im.utf8);
  im.SetupKeys();
  if (im.other_keys) WriteAll(kOtherKeysOn, sizeof kOtherKeysOn - 1);
  return con;
}

TerminalConsole::~TerminalConsole() {
  if (!impl_->suspended) {
    // Without an alternate screen our coloured screen would stay under the
    // shell's prompt; leave a clear one, as DOS's cls would.
    std::string clear = Cap("smcup").empty() ? Cap("clear") : std::string();
    endwin();
    if (impl_->other_keys) WriteAll(kOtherKeysOff, sizeof kOtherKeysOff - 1);
    WriteAll(clear.data(), clear.size());
  }
  delscreen(impl_->screen);
  tcsetattr(STDIN_FILENO, TCSANOW, &impl_->saved);
  RemoveTerminalSignals();
}

bool TerminalConsole::StopRequested() { return StopSignal() != 0; }

int TerminalConsole::NeededRows() const { return std::max(UsedRows(), kMinRows); }

bool TerminalConsole::TooSmall() const { return COLS < kScreenCols || LINES < NeededRows(); }

// Instead of a screen cut off (its status row out of sight), what size it needs,
// in the terminal's own colours and wrapped to its width.
void TerminalConsole::ShowTooSmall() {
  Impl& im = *impl_;
  const std::string text = "terminal too small: " + std::to_string(kScreenCols) + "x" +
                           std::to_string(NeededRows()) + " needed (now " +
                           std::to_string(COLS) + "x" + std::to_string(LINES) + ")";
  std::vector<std::string> lines(1);
  size_t from = 0;
  while (from < text.size()) {
    size_t blank = text.find(' ', from);
    std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
    from = blank == std::string::npos ? text.size() : blank + 1;
    std::string& line = lines.back();
    if (!line.empty() && int(line.size() + 1 + word.size()) > COLS) {
      lines.push_back(word);
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
  }
  werase(stdscr);
  for (int r = 0; r < int(lines.size()) && r < LINES; ++r)
    mvwaddnstr(stdscr, r, 0, lines[size_t(r)].c_str(), COLS);
  if (im.cursor_shape != 0) curs_set(0);
  im.cursor_shape = 0;
  wnoutrefresh(stdscr);
  doupdate();
  im.full_redraw = true;  // the screen comes back whole
  im.last_refresh = std::chrono::steady_clock::now();
}

// Keys stay unread in the terminal meanwhile: none is lost, and none is taken for
// a screen the user cannot see.
void TerminalConsole::WaitForRoom() {
  ShowTooSmall();
  pollfd pfd{STDIN_FILENO, 0, 0};  // hang-up only
  if (poll(&pfd, 1, kWaitSliceMs / 2) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
    RequestStop(SIGHUP);
  impl_->FollowSize(*this);
}

void TerminalConsole::Refresh() {
  Impl& im = *impl_;
  if (im.suspended) return;
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  const int rows = Rows();
  if (im.full_redraw || im.shown_rows != rows) {
    werase(stdscr);
    im.shown.assign(size_t(rows) * kScreenCols, Cell{0, 0xff, 0xff});
    im.shown_rows = rows;
    im.full_redraw = false;
  }
  const int show_rows = std::min(rows, LINES), show_cols = std::min(kScreenCols, COLS);
  for (int r = 1; r <= show_rows; ++r) {
    Cell* was_row = &im.shown[size_t(r - 1) * kScreenCols];
    // A wide character covers its neighbour on the terminal: a row that holds one
    // (now or before) is drawn whole when anything in it changed.
    bool changed = false, wide = false;
    for (int c = 1; c <= show_cols; ++c) {
      const Cell& cell = At(r, c);
      changed |= !(cell == was_row[c - 1]);
      wide |= cell.ch == kWideTail || was_row[c - 1].ch == kWideTail;
    }
    if (!changed) continue;
    for (int c = 1; c <= show_cols; ++c) {
      const Cell& cell = At(r, c);
      Cell& was = was_row[c - 1];
      if (cell == was && !wide) continue;
      was = cell;
      if (cell.ch == kWideTail) continue;  // drawn with its character
      attr_t attr;
      short pair;
      im.Look(cell, attr, pair);
      int cols = 1;
      wchar_t g = im.Glyph(cell.ch, cols);
      const bool tail = c < kScreenCols && At(r, c + 1).ch == kWideTail;
      if (tail && (cols != 2 || c + 1 > show_cols)) {
        // The terminal gives it one column: the tail cell shows a blank (or its stand-in).
        cols = 1;
        if (g != L'?' && wcwidth(g) != 1) g = L'?';
      } else if (!tail && cols != 1) {
        g = L'?';
      }
      wchar_t text[2 + kCellMarks] = {g, 0};
      if (g != L'?') im.AddMarks(cell, text);
      cchar_t cc;
      setcchar(&cc, text, attr, pair, nullptr);
      mvwadd_wch(stdscr, r - 1, c - 1, &cc);
      if (tail && cols == 1 && c + 1 <= show_cols) {
        wchar_t blank[2] = {g == L'?' ? L'?' : L' ', 0};
        setcchar(&cc, blank, attr, pair, nullptr);
        mvwadd_wch(stdscr, r - 1, c, &cc);
      }
    }
  }
  const int col = std::min(Col(), kScreenCols);
  const bool cursor = CursorVisible() && Row() <= LINES && col <= COLS;
  const int shape = cursor ? 2 : 0;
  if (shape != im.cursor_shape) {
    if (curs_set(shape) == ERR && cursor) curs_set(1);
    im.cursor_shape = shape;
  }
  if (cursor) wmove(stdscr, Row() - 1, col - 1);
  wnoutrefresh(stdscr);
  doupdate();
  im.last_refresh = std::chrono::steady_clock::now();
}

std::string TerminalConsole::WaitKey() {
  Impl& im = *impl_;
  for (;;) {
    if (int sig = StopSignal()) throw ProgramEnd{128 + sig};
    if (TooSmall()) {
      WaitForRoom();
      continue;
    }
    Refresh();
    auto start = std::chrono::steady_clock::now();
    std::string k;
    if (im.ReadKey(*this, kWaitSliceMs, k)) {
      im.quick_errors = 0;
      if (!k.empty()) return k;
      continue;
    }
    // A time-out, a signal, or a terminal that is gone (reads fail at once).
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    bool hung = poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWaitSliceMs / 4)) {
      ++im.quick_errors;
    } else {
      im.quick_errors = 0;
    }
    if (hung || im.quick_errors > 100) RequestStop(SIGHUP);
  }
}

std::string TerminalConsole::PollKey() {
  Impl& im = *impl_;
  // Once: long work that polls stops as on ESC, and a loop that polls the
  // keyboard empty still ends; the next WaitKey ends the program.
  if (StopSignal() && !im.stop_answered) {
    im.stop_answered = true;
    return key::kEsc;
  }
  if (std::chrono::steady_clock::now() - im.last_refresh >= kPollRefresh) Refresh();
  if (TooSmall()) {
    im.FollowSize(*this);
    return {};  // the keys wait for the screen
  }
  std::string k;
  while (im.ReadKey(*this, 0, k)) {
    if (!k.empty()) return k;
  }
  return {};
}

void TerminalConsole::FlushKeys() {
  Impl& im = *impl_;
  flushinp();
  // Keys curses had already taken in (or we gave back) are typed ahead too.
  std::string k;
  while (im.ReadKey(*this, 0, k)) {
  }
}

void TerminalConsole::Tone(int, int) {
  if (!impl_->suspended) beep();
}

void TerminalConsole::Suspend() {
  Impl& im = *impl_;
  if (im.suspended) return;
  SetTerminalResetArmed(false);
  def_prog_mode();
  endwin();
  if (im.other_keys) WriteAll(kOtherKeysOff, sizeof kOtherKeysOff - 1);
  im.suspended = true;
}

void TerminalConsole::Resume() {
  Impl& im = *impl_;
  if (!im.suspended) return;
  reset_prog_mode();
  im.suspended = false;
  SetTerminalResetArmed(true);
  // The window may have changed size while the outside program had it.
  int rows = 0, cols = 0;
  TerminalSize(rows, cols);
  if (rows > 0 && cols > 0 && (rows != LINES || cols != COLS)) resizeterm(rows, cols);
  if (std::min(LINES, kMaxScreenRows) > Rows()) Resize(std::min(LINES, kMaxScreenRows));
  clearok(curscr, TRUE);
  im.full_redraw = true;
  im.cursor_shape = -1;
  Refresh();
  if (im.other_keys) WriteAll(kOtherKeysOn, sizeof kOtherKeysOn - 1);
}

int TerminalConsole::DeviceRows() const { return LINES; }

bool TerminalConsole::Impl::ReadKey(TerminalConsole& con, int timeout_ms, std::string& out) {
  Impl& im = *this;
  auto resized = [&] { im.Resized(con); };
  auto next = [&](int ms, wint_t& ch) {
    im.SetTimeout(ms);
    return wget_wch(stdscr, &ch);
  };
  out.clear();
  wint_t ch = 0;
  int r = next(timeout_ms, ch);
  if (r == ERR) return false;
  if (r == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      resized();
    } else {
      out = im.KeyFromCode(int(ch));
    }
    return true;
  }
  if (ch != 27) {
    out = DecodeCursesKey(int(ch), false, im.verase);
    // A character outside code page 437 only means something to a text input; every
    // other prompt drops it, as it always did.
    if (out.size() > 1 && out[0] != '\0' && !con.TextKeysWanted()) out.clear();
    return true;
  }
  // ESC: curses has waited its escape delay, so what follows at once belongs to it.
  std::string seq;
  for (;;) {
    r = next(seq.empty() ? 0 : kSequenceGapMs, ch);
    if (r == ERR) {
      if (seq.empty()) out = key::kEsc;  // a lone ESC; a cut-off sequence is dropped
      return true;
    }
    if (r == KEY_CODE_YES) {
      // ESC before a key curses decoded: Alt+key, which has no DOS form.
      if (ch == KEY_RESIZE) {
        resized();
        if (seq.empty()) out = key::kEsc;
      }
      return true;
    }
    if (ch == 27) {
      unget_wch(27);  // the start of the next key
      if (seq.empty()) out = key::kEsc;
      return true;
    }
    if (ch > 255) return true;  // Alt + a typed character
    seq += char(ch);
    if (EscapeSequenceComplete(seq)) {
      out = DecodeEscapeSequence(seq);
      if (out.size() > 1 && out[0] != '\0' && !con.TextKeysWanted()) out.clear();
      return true;
    }
  }
}

}  // namespace kv
