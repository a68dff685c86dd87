// A scripted App that keeps the screen as it stood each time a key was awaited, so a
// test can look at a prompt that a later key replaces. Also builds the loaded item,
// the item table and index files by hand.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/app.h"
#include "common/keys.h"
#include "platform/script_console.h"
#include "reading/line_maker.h"
#include "reading/reading.h"
#include "support/test_app.h"

namespace kv::test {

struct Shot {
  std::vector<std::string> rows;               // 1-based, 80 characters each
  std::vector<std::string> utf8;               // the same rows as UTF-8, trailing blanks removed
  std::vector<std::pair<int, int>> col1_colors;  // fg, bg of column 1 of each row
  int cursor_row = 0, cursor_col = 0;
  std::string Row(int r) const { return rows.at(size_t(r)); }
  std::string Trimmed(int r) const {
    std::string s = Row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

class SnapConsole : public ScriptConsole {
 public:
  using ScriptConsole::ScriptConsole;
  std::string WaitKey() override {
    Shot s;
    s.rows.resize(size_t(Rows()) + 1);
    s.col1_colors.resize(size_t(Rows()) + 1);
    s.utf8.resize(size_t(Rows()) + 1);
    for (int r = 1; r <= Rows(); ++r) {
      s.rows[size_t(r)] = RowText(r);
      s.utf8[size_t(r)] = RowUtf8Trimmed(r);
      s.col1_colors[size_t(r)] = {At(r, 1).fg, At(r, 1).bg};
    }
    s.cursor_row = Row();
    s.cursor_col = Col();
    shots.push_back(std::move(s));
    shown_status.push_back(RowText(Rows()));
    return ScriptConsole::WaitKey();
  }
  void Refresh() override { shown_status.push_back(RowText(Rows())); }
  std::vector<Shot> shots;  // shots[k]: the screen when key k (0-based) was awaited
  // The status row each time the screen reached the terminal (a refresh or a key wait).
  std::vector<std::string> shown_status;
  bool StatusShown(const std::string& text) const {
    for (const std::string& r : shown_status)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

// Text colours are 0 on 7; the prompt colours the same pair swapped.
inline const std::pair<int, int> kText{0, 7};
inline const std::pair<int, int> kPrompt{7, 0};

struct ScreenApp {
  explicit ScreenApp(int rows = 25) : base(rows), con(rows), app(con, base.fs, base.cmd) {
    app.s.ScreenRows = rows;
    app.s.TextRows = rows - 1;
    SetUpKeyTables(app);
  }
  template <class F>
  bool Run(F&& f) {
    return RunKeys(std::forward<F>(f), ended, last_screen);
  }
  const Shot& ShotAt(size_t k) const { return con.shots.at(k); }
  const Shot& LastShot() const { return con.shots.back(); }
  std::vector<std::pair<int, int>> Tones() const { return con.Tones(); }

  TestApp base;  // temporary drive C: and the command runner
  SnapConsole con;
  App app;
  bool ended = false;
  std::string last_screen;
};

inline std::string Padded(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}
inline std::string RightAligned(const std::string& s, size_t w) {
  return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), ' ') + s;
}
inline std::string Zeros(long long n, int w) {
  char b[24];
  std::snprintf(b, sizeof b, "%0*lld", w, n);
  return b;
}

// A display line "line N" in its 80-character field.
inline std::string LineText(int n) { return "line " + std::to_string(n); }

// The loaded item made of these display lines (cut to 80 characters), as the loader
// leaves a short item.
inline void LoadGivenLines(App& app, const std::vector<std::string>& lines) {
  app.loaded.Release();
  app.loaded.LongItem = false;
  app.loaded.CondensedLines = 0;
  app.loaded.LineCount = app.loaded.ShownLineCount = int(lines.size());
  if (lines.empty()) return;
  auto text = std::make_shared<std::string>();
  for (const std::string& l : lines) *text += l + "\n";
  MakeRules r;
  r.width = 80;
  r.lf_only = true;
  app.loaded.maker = std::make_shared<LineMaker>(app, text, r);
  app.loaded.maker->FindEnd(false);
}

// The loaded item: `count` display lines "line 1" .. "line count".
inline void LoadLines(App& app, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(Padded(LineText(i), 80));
  LoadGivenLines(app, lines);
}

// Display line n of the loaded item becomes text.
inline void SetLine(App& app, int n, const std::string& text) {
  std::vector<std::string> lines;
  for (int i = 1; HasLine(app, i); ++i) lines.push_back(i == n ? text : FetchWholeLine(app, i));
  LoadGivenLines(app, lines);
}

inline void SetItems(App& app, int count, int current) {
  app.items.Recreate(count);
  app.s.ItemCount = count;
  app.s.CurrentItem = current;
}

// One index entry as the scanner formats it.
struct EntryText {
  long long start = 1;
  std::string mark = "-.-";
  std::string date = "12 Mar 1999";
  std::string from = "Anna Berg <anna@x.org>";
  std::string to = "Bob Smith <bob@y.net>";
  int number = 1;
  std::string size = "1234";
  std::string subject = "Subject";
  std::string Line1() const {
    return Zeros(start, 8) + " " + mark + " " + RightAligned(date, 11) + " " + Padded(from, 27) +
           " " + Padded(to, 27);
  }
  std::string Line2() const {
    return Zeros(number, 4) + " " + RightAligned(size, 5) + " " + Padded(subject, 69);
  }
};

// Index file text: the header and the entries, every line 80 characters plus CR LF.
inline std::string IndexText(const std::vector<EntryText>& entries, long long source_size) {
  std::string out = Padded("* " + std::to_string(source_size) + " News/Mail in File X", 80) + "\r\n";
  for (const EntryText& e : entries) out += e.Line1() + "\r\n" + e.Line2() + "\r\n";
  return out;
}

// Entries numbered 1..n with subjects "Subject n", senders "Sender n", addressees "Rcpt n".
inline std::vector<EntryText> NumberedEntries(int n) {
  std::vector<EntryText> v;
  for (int i = 1; i <= n; ++i) {
    EntryText e;
    e.start = 1 + 100LL * (i - 1);
    e.number = i;
    e.from = "Sender " + std::to_string(i);
    e.to = "Rcpt " + std::to_string(i);
    e.subject = "Subject " + std::to_string(i);
    e.size = std::to_string(100 + i);
    v.push_back(e);
  }
  return v;
}

// A mail folder C:\MAIL\BOX.TXT of n items with its index file C:\MAIL\BOX.T_X, set up
// as the index check leaves it.
inline void SetUpFolder(ScreenApp& t, int n, int current = 1) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    std::string item = "From: Sender " + std::to_string(i) + "\r\n\r\nBody " + std::to_string(i);
    item.resize(95, 'x');
    text += item + "\r\n.\r\n";  // 100 bytes per item, each a News/Mail item
  }
  t.base.dir.Write("MAIL/BOX.TXT", text);
  t.base.dir.Write("MAIL/BOX.T_X", IndexText(NumberedEntries(n), (long long)text.size()));
  App& app = t.app;
  app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
  app.s.IndexFileName = "C:\\MAIL\\BOX.T_X";
  app.s.IndexPresent = 1;
  app.s.ReadingMode = Mode::MailNews;
  app.s.CurrentPath = "C:\\MAIL\\";
  app.s.SourceSize = int64_t(text.size());
  SetItems(app, n, current);
  for (int i = 1; i <= n; ++i) app.items.start[size_t(i)] = 1 + 100LL * (i - 1);
}

}  // namespace kv::test
