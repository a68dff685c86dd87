// The help screen: rows 1 to 25 as the page gives them, ESC ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config.h"
#include "support/test_app.h"

namespace kv {
namespace {

// Keeps the screen as it was at each key wait.
class SnapshotConsole : public ScriptConsole {
 public:
  using ScriptConsole::ScriptConsole;
  // The copy has to be made before the key is handed out, because the help screen clears itself
  // once a key has arrived.
  std::string WaitKey() override {
    std::vector<std::string> rows;
    // Screen rows count from 1 and the vector from 0, so row r is found at index r - 1.
    for (int r = 1; r <= Rows(); ++r) rows.push_back(RowText(r));
    screens.push_back(rows);
    // Colours are taken from column 1 of row 25, where the prompt stands, or of the last row on a
    // smaller screen.
    status_colors.emplace_back(At(std::min(25, Rows()), 1).fg, At(std::min(25, Rows()), 1).bg);
    return ScriptConsole::WaitKey();
  }
  // One entry for each key wait, in step with status_colors, so the size tells how often the
  // program waited.
  std::vector<std::vector<std::string>> screens;
  std::vector<std::pair<int, int>> status_colors;
};

// An app of its own on top of the TestApp, which supplies the file system, so that the recording
// console is the one drawn on. Members are built in the order declared, and that order matters:
// cmd needs t and con, and app needs all three.
struct HelpApp {
  explicit HelpApp(int rows) : con(rows), cmd(t.fs, con), app(con, t.fs, cmd) {
    app.s.ScreenRows = rows;
    app.s.TextRows = rows - 1;
  }
  test::TestApp t;
  SnapshotConsole con;
  CommandRunner cmd;
  App app;
};

// Fills with blanks to the full 80 columns, as RowText gives a row; a longer text would be cut.
std::string Pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

const std::string kSeparator = Pad(" " + std::string(78, '\xc4'));

// Index r holds screen row r + 1. Rows are compared character by character, with their blanks, so
// a change to the page's text has to be made here too.
std::vector<std::string> ExpectedPage() {
  return {
      kSeparator,
      "",  // row 2: checked by its start
      kSeparator,
      Pad(" ===========    DOS text mode reader for mail and newsgroup files,  Html pages"),
      Pad(" KOVALIN.exe    and other text files: to browse items or files series, copy or"),
      Pad(" ===========    edit copied text to reply mail or to save (parts of) files."),
      Pad("                Please read KOVALIN.DOC for details !"),
      Pad(" Ctrl+F9 in the viewer: MIME mail decoded <-> its source  (`decoded view = 0`)"),
      Pad(" DOS COMMAND LINE SWITCHES useable:"),
      Pad(" /i = re-/invert screen video"),
      Pad(" /v-nn = set default 25-line screen rows to NN lines"),
      Pad(" /m = fuzzy fromatted eMail-files WITHOUT a period-line at the end of an item"),
      Pad(" /u = Unix mailbox (mbox): each message begins with a \"From \" line (postmark)"),
      Pad(" /n = Newsgroup (default); regular formatted eMail/Newsgroup message files"),
      Pad(" /h = Html-Page, or Text if no mark-up found (no Header information is read)"),
      Pad(" /sX- = File-Series with either 'LoadFile.*' or '*.Ext' given with DOS call"),
      Pad("       X = e (extension), r (root filename), * (all in a DIR)"),
      Pad(" /t = set Reply filenames for Netmail (default is those for Nettamer)"),
      Pad(" /z = purge ^Z char (use *ONLY* with text/mail files !!! read the DOC !!!)"),
      Pad(" /w-nn = displayed line width nn chars /l-nn = Reply formatted lines nn chars"),
      Pad(" [d:\\path\\]FileName.Ext = Source file(s) (or wildcards) - no switch char.(/)!"),
      kSeparator,
      Pad(" kovalin --help prints this page as plain text, --version prints the version"),
      kSeparator,
      Pad(" Press any key to continue / [ESC] to return to DOS "),
  };
}

void ExpectPage(const std::vector<std::string>& rows) {
  const auto expected = ExpectedPage();
  // Guards the indexing below on a shorter screen. It leaves only this function, and the calling
  // test goes on.
  ASSERT_GE(rows.size(), 25u);
  for (size_t r = 0; r < 25; ++r) {
    if (r == 1) {
      // Only the first 14 characters of row 2 are compared: two blanks, the name and the version.
      // A new version number needs a change here.
      EXPECT_EQ(rows[r].substr(0, 14), "  KOVALINv4.94");
      continue;
    }
    EXPECT_EQ(rows[r], expected[r]) << "row " << r + 1;
  }
}

// The key is typed ahead, since the scripted console must have it ready when the page waits.
// Exactly one snapshot means that the page waited once.
TEST(HelpScreen, PageRowByRowThenAnyKeyReturns) {
  HelpApp h(25);
  h.con.Type("x");
  EXPECT_TRUE(h.t.Run([&] { ShowHelpScreen(h.app); }));
  EXPECT_FALSE(h.t.ended);
  ASSERT_EQ(h.con.screens.size(), 1u);
  ExpectPage(h.con.screens[0]);
  // Row 25 in the prompt colours (text colours swapped).
  EXPECT_EQ(h.con.status_colors[0], std::make_pair(7, 0));
  // Afterwards: text colours, screen cleared.
  EXPECT_EQ(h.con.Fg(), 0);
  EXPECT_EQ(h.con.Bg(), 7);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.con.RowTextTrimmed(r), "");
}

// Run returns true here as well. Only the ended flag tells ESC from another key.
TEST(HelpScreen, EscEndsTheProgram) {
  HelpApp h(25);
  h.con.Type("<Esc>");
  EXPECT_TRUE(h.t.Run([&] { ShowHelpScreen(h.app); }));
  EXPECT_TRUE(h.t.ended);
}

// Console and setting differ on purpose, 50 rows against 43: the page must follow neither and keep
// its prompt in row 25.
TEST(HelpScreen, AlwaysRowsOneToTwentyFive) {
  HelpApp h(50);
  h.app.s.ScreenRows = 43;
  h.app.s.TextRows = 42;
  h.con.Type("<Enter>");
  EXPECT_TRUE(h.t.Run([&] { ShowHelpScreen(h.app); }));
  ASSERT_EQ(h.con.screens.size(), 1u);
  ExpectPage(h.con.screens[0]);
  // The rows below the page must be blank, not filled with text or lines.
  for (size_t r = 25; r < 50; ++r) EXPECT_EQ(h.con.screens[0][r], Pad("")) << r + 1;
}

// The opposite case: with a height setting of 10 the page is still not cut.
TEST(HelpScreen, SmallHeightSettingStillTwentyFiveRows) {
  HelpApp h(25);
  h.app.s.ScreenRows = 10;
  h.app.s.TextRows = 9;
  h.con.Type("q");
  EXPECT_TRUE(h.t.Run([&] { ShowHelpScreen(h.app); }));
  ExpectPage(h.con.screens[0]);
}

// The prompt swaps the configured colours, 14 on 1 becoming 1 on 14, and the plain pair is set
// again after the key.
TEST(HelpScreen, ConfiguredColours) {
  HelpApp h(25);
  h.app.s.TextFg = 14;
  h.app.s.TextBg = 1;
  h.con.Type("q");
  EXPECT_TRUE(h.t.Run([&] { ShowHelpScreen(h.app); }));
  EXPECT_EQ(h.con.status_colors[0], std::make_pair(1, 14));
  EXPECT_EQ(h.con.Fg(), 14);
  EXPECT_EQ(h.con.Bg(), 1);
}

}  // namespace
}  // namespace kv
