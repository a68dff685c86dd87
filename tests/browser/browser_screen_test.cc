// The browser screen driven by keys: layout, cursor and scrolling, dialogs, drives.
#include <gtest/gtest.h>

#include <sstream>

#include "browser/browser.h"
#include "browser/dir_list.h"
#include "browser_fixture.h"
#include "common/keys.h"
#include "common/prompts.h"

namespace kv {
namespace {

using test::MakeFile;

// Keeps the screen as it was each time a key was asked for.
class RecordingConsole : public ScriptConsole {
 public:
  // One dump for each key asked for, so screens[i] is what stood there before key i + 1 was read.
  // The vector is not cleared between Browse calls of one test, so checks after a second call
  // count back from the end.
  std::vector<std::string> screens;
  // Flushes counted so that a test can show none took place.
  int flushes = 0;
  // The dump comes before the key is taken, so it holds what the browser had drawn when it asked,
  // not the effect of the key.
  std::string WaitKey() override {
    screens.push_back(Dump());
    return ScriptConsole::WaitKey();
  }
  // As a terminal does: the keys typed ahead are gone.
  void FlushKeys() override {
    // The keys are dropped through the base class's WaitKey: the override above would add a dump
    // for each dropped key and upset the counts of screens.
    ++flushes;
    while (KeysLeft() > 0) ScriptConsole::WaitKey();
  }
};

// Rows count from 1, as they do on the console, so RowOf(dump, 25) is the bottom line of a 25-row
// screen.
std::string RowOf(const std::string& dump, int row) {
  std::istringstream in(dump);
  std::string line;
  for (int r = 1; std::getline(in, line); ++r)
    if (r == row) return line;
  // A dump with too few rows gives an empty text, so the comparison in the test fails instead of
  // reading past the end.
  return {};
}

// Row 2: "  <digits>  bytes free on " followed by `rest`.
bool FreeSpaceLine(const std::string& row, const std::string& rest) {
  const std::string mid = "  bytes free on ";
  // The number of free bytes depends on the disk, so it is skipped, not compared. In "  52  bytes
  // free on C:" the first non-digit from index 2 is at 4; a result of 2 would mean no digit at
  // all. The test for npos has to come before the compare at that position, which throws when the
  // position lies past the end of the row.
  size_t digits = row.find_first_not_of("0123456789", 2);
  return row.compare(0, 2, "  ") == 0 && digits > 2 && digits != std::string::npos &&
         row.compare(digits, mid.size(), mid) == 0 && row.substr(digits + mid.size()) == rest;
}

// A cursor position with the text found there. Rows and columns count from 1, and the defaulted
// comparison needs all three members to match.
struct Highlight {
  int row = 0, col = 0;
  std::string text;
  bool operator==(const Highlight&) const = default;
};

// Lets a failed EXPECT_EQ print the position and text in readable form. It has to stay in the
// namespace of Highlight for the test library to find it.
std::ostream& operator<<(std::ostream& o, const Highlight& h) {
  return o << "row " << h.row << " col " << h.col << " \"" << h.text << "\"";
}

// Each test gets its own fixture, with two temp directories as drives C: and D:. The order of the
// members matters: fs takes the directory paths, cmd takes fs and con, and app takes all three, so
// each must be built after what it uses.
struct BrowserScreen : ::testing::Test {
  test::TempDir dir, other;
  RecordingConsole con;
  // Just C and D are mapped; a letter such as Q stands for a drive that does not exist.
  DosFs fs{{{'C', dir.path()}, {'D', other.path()}}, 'C', ""};
  CommandRunner cmd{fs, con};
  App app{con, fs, cmd};
  // Set when the browser ends the program, and not cleared by a later Browse call.
  bool ended = false;

  BrowserScreen() { SetUpKeyTables(app); }

  // Browses `spec` with the keys; true when the browser returned (or ended the program).
  bool Browse(const std::string& keys, const std::string& spec = "C:\\*.*") {
    // The same app serves each call in a test, so settings such as SortKey, ReadingMode and
    // HeaderShown carry over from one browse to the next. The keys must end with one that leaves
    // the browser, or they run out and the call returns false.
    return test::BrowseKeys(app, con, keys, spec, ended);
  }
  std::string Row(int r) const { return con.RowTextTrimmed(r); }
  // Prompt colours are the text colours swapped: the foreground is TextBg and the background
  // TextFg.
  bool Prompt(int row, int col) const {
    const Cell& c = con.At(row, col);
    return c.fg == app.s.TextBg && c.bg == app.s.TextFg;
  }
  // The entries shown in prompt colours (the cursor); exactly one is expected.
  std::vector<Highlight> Highlighted() const {
    std::vector<Highlight> found;
    // The list runs from row 4 to two rows above the bottom, where the two key lines stand: rows 4
    // to 23 on a 25-row screen, 20 entries a column. The directory line on row 3 is left out, so
    // its highlight does not count as a cursor.
    for (int r = 4; r <= app.s.ScreenRows - 2; ++r) {
      for (int c : {1, 28, 55}) {
        if (!Prompt(r, c)) continue;
        // An entry is 26 characters wide with one blank after it, hence columns 1, 28 and 55.
        // Column 28 starts at index 27 of the row text.
        std::string text = con.RowText(r).substr(size_t(c - 1), 26);
        found.push_back({r, c, TrimRight(text)});
      }
    }
    return found;
  }
  // Zero or several highlights fail the test here; with none, an empty Highlight is returned so
  // that h[0] is not read from an empty vector.
  Highlight Cursor() const {
    auto h = Highlighted();
    EXPECT_EQ(h.size(), 1u);
    return h.empty() ? Highlight{} : h[0];
  }
  // Names E00 .. E(n-1), no extension, so that they list in this order.
  void MakeEntries(int n, const std::string& sub = "") {
    // Each file's size is its own number, so a row shows which entry it is twice over. Files from
    // an earlier call stay: a second call with a larger n adds entries, but one with a smaller n
    // does not shorten the list.
    for (int i = 0; i < n; ++i) {
      char name[16];
      snprintf(name, sizeof name, "E%02d", i);
      MakeFile(dir, sub + name, uint64_t(i), 2010, 1, 1);
    }
  }
  // The list row of entry i as MakeEntries creates it. E(5) is "E05", the size 5 right-aligned in
  // 16 places, a blank and the date 100101 for 1 January 2010: 3 + 16 + 1 + 6 = 26 characters, a
  // full column.
  static std::string E(int i) {
    char line[40];
    snprintf(line, sizeof line, "E%02d%16d 100101", i, i);
    return line;
  }
};

TEST_F(BrowserScreen, LayoutOfTheScreen) {
  MakeFile(dir, "README.TXT", 1234, 1998, 3, 15);
  dir.MakeDir("MAIL");
  ASSERT_TRUE(Browse("<Esc>"));
  EXPECT_EQ(app.s.ExitRequest, 1);
  EXPECT_EQ(Row(1).substr(0, 14), " KOVALIN v4.94");
  // The 1234 bytes are README.TXT alone; the MAIL directory adds nothing to the sum.
  EXPECT_TRUE(FreeSpaceLine(Row(2), "C: -- 1234  bytes used in this DIR")) << Row(2);
  EXPECT_TRUE(Prompt(2, 1) && Prompt(2, 80));
  EXPECT_EQ(Row(3), " Directory: C:\\");
  EXPECT_FALSE(Prompt(3, 2));
  EXPECT_EQ(Row(4), "MAIL          [DIR]");
  EXPECT_EQ(Row(5), "README  .TXT   1234 980315");
  EXPECT_EQ(Row(6), "");
  EXPECT_EQ(Row(24), " F3:sort  F4:copy  F5:edit  DEL:delete  F6:hook-in  F7:name  F8:setup  F9:print");
  EXPECT_TRUE(Prompt(24, 1) && Prompt(24, 80));
  std::string status = " [F1]:Header OFF [F2]:File Type: News/Mail (regular format)";
  // The mode text is padded to 64 characters, so "Select:" starts in column 65.
  status.resize(64, ' ');
  EXPECT_EQ(Row(25), status + "Select:[ENTER]");
  EXPECT_FALSE(Prompt(25, 2));
  // The cursor entry is highlighted up to its last character only.
  EXPECT_EQ(Cursor(), (Highlight{4, 1, "MAIL          [DIR]"}));
  // "MAIL          [DIR]" is 19 characters long. Cursor() trims its text and could not tell where
  // the highlight stops, so the cells on both sides of the end are looked at directly.
  EXPECT_TRUE(Prompt(4, 19));
  EXPECT_FALSE(Prompt(4, 20));
}

TEST_F(BrowserScreen, ColumnsStartAt1_28_55) {
  MakeEntries(45);
  ASSERT_TRUE(Browse("<Esc>"));
  // Entries run down a column before they go on to the next. With 20 rows, the columns start at
  // entries 0, 20 and 40, and the third ends with entry 44 on row 8.
  EXPECT_EQ(Row(4), E(0) + " " + E(20) + " " + E(40));
  EXPECT_EQ(Row(23), E(19) + " " + E(39));
  EXPECT_EQ(Row(8), E(4) + " " + E(24) + " " + E(44));
  EXPECT_EQ(Row(9), E(5) + " " + E(25));
}

TEST_F(BrowserScreen, RootHasNoDotEntriesAndStaysTheRoot) {
  MakeFile(dir, "A.TXT", 1, 2000, 1, 1);
  // "." at the root lists the root again; DIR up at the root asks again for the root.
  ASSERT_TRUE(Browse(".<Up><Enter><Enter><Enter><Esc>"));
  EXPECT_EQ(app.s.ExitRequest, 1);
  EXPECT_EQ(app.s.CurrentPath, "C:\\");
  EXPECT_EQ(Row(4), "A       .TXT      1 000101");
  const std::string dir_up =
      " DIR up: [ENTER] - any other key to select other path            Exit: [ESC]";
  ASSERT_EQ(con.screens.size(), 6u);  // ".", Up, Enter, then three answers in the dialog
  for (int i : {3, 4, 5}) {
    EXPECT_EQ(RowOf(con.screens[size_t(i)], 25), dir_up) << i;
    EXPECT_EQ(RowOf(con.screens[size_t(i)], 3), " Directory: C:\\") << i;
  }
}

TEST_F(BrowserScreen, WalksIntoADirectoryAndBack) {
  MakeFile(dir, "MAIL/IN.TXT", 5, 2000, 1, 1);
  dir.MakeDir("MAIL");
  MakeFile(dir, "Z.TXT", 1, 2000, 1, 1);
  ASSERT_TRUE(Browse("<Enter><Esc>"));
  EXPECT_EQ(Row(3), " Directory: C:\\MAIL\\");
  EXPECT_EQ(Row(4), ".             [DIR]");
  EXPECT_EQ(Row(5), "..            [DIR]");
  EXPECT_EQ(Row(6), "IN      .TXT      5 000101");
  struct Case {
    const char* keys;
  } back[] = {{"<Down><Enter><Esc>"}, {"<Enter><Esc>"}, {".<Esc>"}};
  // The cases are the ".." entry, the "." entry on which the cursor starts, and the "." key. MAIL
  // lies directly under the root, so its parent and the root are the same directory here.
  for (const auto& c : back) {
    ASSERT_TRUE(Browse(c.keys, "C:\\MAIL\\*.*"));
    EXPECT_EQ(Row(3), " Directory: C:\\") << c.keys;
    EXPECT_EQ(Row(4), "MAIL          [DIR]") << c.keys;
    EXPECT_EQ(Cursor().row, 4) << c.keys;
  }
}

TEST_F(BrowserScreen, OneColumnScrollsByRows) {
  app.s.DirColumns = 0;
  MakeEntries(30);
  std::string down20;
  for (int i = 0; i < 20; ++i) down20 += "<Down>";
  ASSERT_TRUE(Browse(down20 + "<Esc>"));
  // The step past row 23 moves the list by a whole 20 rows, not by one: entry 20 lands on row 4,
  // and the ten entries left, 20 to 29, end on row 13.
  EXPECT_EQ(Row(4), E(20));
  EXPECT_EQ(Row(13), E(29));
  EXPECT_EQ(Row(14), "");
  EXPECT_EQ(Cursor(), (Highlight{4, 1, E(20)}));
  ASSERT_TRUE(Browse(down20 + "<Up><Esc>"));
  // Going up from entry 20 brings the first 20 rows back, with the cursor at the bottom on entry
  // 19.
  EXPECT_EQ(Row(4), E(0));
  EXPECT_EQ(Row(23), E(19));
  EXPECT_EQ(Cursor(), (Highlight{23, 1, E(19)}));
  // Right and Left move by R entries.
  ASSERT_TRUE(Browse("<Right><Esc>"));
  EXPECT_EQ(Cursor(), (Highlight{4, 1, E(20)}));
  ASSERT_TRUE(Browse("<Right><Left><Esc>"));
  EXPECT_EQ(Cursor(), (Highlight{4, 1, E(0)}));
}

TEST_F(BrowserScreen, SixtyEntriesFitThreeColumnsAndThe61stScrollsOneColumn) {
  MakeEntries(61);
  std::string down59;
  for (int i = 0; i < 59; ++i) down59 += "<Down>";
  ASSERT_TRUE(Browse(down59 + "<Esc>"));
  EXPECT_EQ(Row(4), E(0) + " " + E(20) + " " + E(40));
  // Entry 59 = 2 * 20 + 19 is the last place of the third column: row 4 + 19 = 23, column 55.
  EXPECT_EQ(Cursor(), (Highlight{23, 55, E(59)}));
  ASSERT_TRUE(Browse(down59 + "<Down><Esc>"));
  // The first column drops out and the others move left, so entry 60 heads the third column.
  EXPECT_EQ(Row(4), E(20) + " " + E(40) + " " + E(60));
  EXPECT_EQ(Row(5), E(21) + " " + E(41));
  EXPECT_EQ(Cursor(), (Highlight{4, 55, E(60)}));
  // Down at the last entry stays; Left scrolls back one column.
  ASSERT_TRUE(Browse(down59 + "<Down><Down><PgUp><PgUp><PgUp><Esc>"));
  // PgUp moves a column to the left: from 60 to 40 and then to 20 within the view, while the third
  // press scrolls back to reach entry 0.
  EXPECT_EQ(Row(4), E(0) + " " + E(20) + " " + E(40));
  EXPECT_EQ(Cursor(), (Highlight{4, 1, E(0)}));
}

TEST_F(BrowserScreen, EndAndHomeStayInTheColumn) {
  MakeEntries(30);
  struct Case {
    int entries;
    const char* keys;
    Highlight at;
  } cases[] = {
      {30, "<End>", {23, 1, E(19)}},
      {30, "<Right><End>", {4, 28, E(20)}},          // column not full: no move
      {30, "<Right><Down><Down><Home>", {4, 28, E(20)}},
      {40, "<Right><End>", {23, 28, E(39)}},         // bottom entry is the last one
      {40, "<Down><Down><Down><Home>", {4, 1, E(0)}},
      {40, "<Right><Right>", {23, 28, E(39)}},       // not beyond the last entry
  };
  for (const auto& c : cases) {
    // The cases must stay in rising order of entries, since files made for an earlier case are not
    // removed. In the last case two steps right from entry 0 would give 40; the cursor stops at
    // entry 39, on row 23 of the second column.
    MakeEntries(c.entries);
    ASSERT_TRUE(Browse(std::string(c.keys) + "<Esc>"));
    EXPECT_EQ(Cursor(), c.at) << c.entries << " " << c.keys;
  }
}

TEST_F(BrowserScreen, UpToTheDirectoryLineAndDownBack) {
  MakeEntries(25);
  ASSERT_TRUE(Browse("<Down><Up><Up><Esc>"));
  EXPECT_TRUE(Prompt(3, 2));
  EXPECT_EQ(Row(3), " Directory: C:\\");
  EXPECT_EQ(Cursor(), (Highlight{4, 1, E(0)}));  // entry 0 keeps its highlight
  ASSERT_TRUE(Browse("<Up><Up><Left><Esc>"));    // stays on the directory line
  EXPECT_TRUE(Prompt(3, 2));
  // The cursor has been away from entry 0 and ends up on the directory line, from where each of
  // these keys must lead to entry 0. That holds for End as well, although from an entry in this
  // full first column it would go to entry 19.
  for (const char* k : {"<Down>", "<Right>", "<PgDn>", "<Home>", "<End>"}) {
    ASSERT_TRUE(Browse(std::string("<Right><Up>") + "<Left><Left>" + k + "<Esc>"));
    EXPECT_FALSE(Prompt(3, 2)) << k;
    EXPECT_EQ(Cursor(), (Highlight{4, 1, E(0)})) << k;
  }
  // Left from the first column goes to the directory line and removes the highlight.
  ASSERT_TRUE(Browse("<Down><Left><Esc>"));
  EXPECT_TRUE(Prompt(3, 2));
  EXPECT_TRUE(Highlighted().empty());
}

TEST_F(BrowserScreen, CursorRestoreCountBringsTheCursorBack) {
  app.s.DirColumns = 0;
  MakeEntries(30);
  app.s.CursorRestoreCount = 25;
  ASSERT_TRUE(Browse("<Esc>"));
  // In one column of 20 rows, entry 25 lies on the second page at 25 - 20 = 5 rows below row 4.
  // The count is used up by this and reads 0 afterwards.
  EXPECT_EQ(Cursor(), (Highlight{9, 1, E(25)}));
  EXPECT_EQ(Row(4), E(20));
  EXPECT_EQ(app.s.CursorRestoreCount, 0);
  EXPECT_EQ(con.screens.size(), 1u);  // the replayed moves read no key
  // A count beyond the list stops at the last entry: 29, on row 4 + 9 = 13.
  app.s.CursorRestoreCount = 50;
  ASSERT_TRUE(Browse("<Esc>"));
  EXPECT_EQ(Cursor(), (Highlight{13, 1, E(29)}));
  // Three columns: entry 85 of 100 is brought into view two columns scrolled away.
  app.s.DirColumns = 2;
  MakeEntries(100);
  app.s.CursorRestoreCount = 85;
  ASSERT_TRUE(Browse("<Esc>"));
  // Entry 85 = 4 * 20 + 5 lies in the fifth column. To show that column as the third, the list
  // starts at entry 40, and the cursor stands on row 4 + 5 = 9.
  EXPECT_EQ(Row(4), E(40) + " " + E(60) + " " + E(80));
  EXPECT_EQ(Cursor(), (Highlight{9, 55, E(85)}));
}

TEST_F(BrowserScreen, ChoosingAFileReturnsItsPath) {
  MakeEntries(3);
  ASSERT_TRUE(Browse("<Down><Down><Enter>"));
  EXPECT_EQ(app.s.BrowseSpec, "C:\\E02");
  // The number of the chosen entry is left behind so that the next browse can put the cursor back
  // on it.
  EXPECT_EQ(app.s.CursorRestoreCount, 2);
  // Choosing a file leaves ExitRequest at 0, while Esc sets it to 1; this tells the two ways of
  // returning apart.
  EXPECT_EQ(app.s.ExitRequest, 0);
}

// Reading a lower-case mail file leaves an upper-case index file beside it; it sorts
// after its source, so the cursor comes back to the file that was read.
TEST_F(BrowserScreen, CursorComesBackToALowerCaseSourceAfterItsIndexAppears) {
  for (const char* n : {"alpha.txt", "inbox.txt", "zeta.txt"}) MakeFile(dir, n, 1, 2001, 2, 3);
  ASSERT_TRUE(Browse("<Down><Enter>"));
  ASSERT_EQ(app.s.BrowseSpec, "C:\\inbox.txt");
  MakeFile(dir, "INBOX.T_X", 1, 2001, 2, 3);
  // The cursor is restored by count, not by name. The first browse left a count of 1, and
  // inbox.txt is still entry 1, on row 5, as long as the new index file sorts behind it.
  ASSERT_TRUE(Browse("<Esc>"));
  EXPECT_EQ(Row(6), "INBOX   .T_X      1 010203");
  EXPECT_EQ(Cursor(), (Highlight{5, 1, "inbox   .txt      1 010203"}));
}

TEST_F(BrowserScreen, LongHostNamesShowAsAliasesAndOpenThroughThem) {
  dir.Write("Mail Archive/archive-old.mbox", "From x\n");
  // The first Enter opens the folder; the two Downs pass "." and "..", so the second Enter chooses
  // the file on row 6.
  ASSERT_TRUE(Browse("<Enter><Down><Down><Enter>"));
  const std::string folder = AliasFor("Mail Archive"), file = AliasFor("archive-old.mbox");
  EXPECT_EQ(Row(3), " Directory: C:\\" + folder + "\\");
  EXPECT_EQ(Row(6).substr(0, 12), file);
  EXPECT_EQ(app.s.BrowseSpec, "C:\\" + folder + "\\" + file);
  DosFile f;
  EXPECT_EQ(fs.Open(app.s.BrowseSpec, OpenMode::Read, f), 0);
  // "From x\n" is 7 bytes, so the length shows that the alias path opened the very file written
  // above.
  EXPECT_EQ(f.Length(), 7);
}

TEST_F(BrowserScreen, ModeTextsAndFileSeriesPattern) {
  MakeEntries(1);
  app.s.ReadingMode = Mode::FileSeries;
  ASSERT_TRUE(Browse("<Esc>"));
  EXPECT_EQ(Row(25).substr(0, 55), " [F1]:Header OFF [F2]:File Type: File-series: *.* (all)");
  struct Case {
    const char* spec;
    const char* text;
  } patterns[] = {
      {"C:\\*.TXT", "File-series: *.TXT"},
      {"C:\\ABC.TXT", "File-series: ABC.*"},
      {"C:\\ABC", "File-series: ABC.*"},
  };
  // A pattern with a wildcard name is shown as given; a plain name keeps its name part and gets
  // ".*" in place of its extension, if it has one.
  for (const auto& c : patterns) {
    ASSERT_TRUE(Browse("<Esc>", c.spec));
    // The mode text starts at index 33, after the 16 characters of the header part and the 17 of
    // the file type label. What follows the expected text is not compared.
    EXPECT_EQ(Row(25).substr(33, 30).substr(0, std::string(c.text).size()), c.text) << c.spec;
  }
  app.s.ReadingMode = Mode::MailNews;
  // The mode stays in app.s between the calls, so each script goes on from where the last one
  // stopped. The 1 + 1 + 2 + 1 presses of F2 go once round and end at MailNews again.
  ASSERT_TRUE(Browse("<F2><Esc>"));
  EXPECT_EQ(Row(25).substr(33, 27), "eMail-File/force separation");
  ASSERT_TRUE(Browse("<F2><Esc>"));
  EXPECT_EQ(Row(25).substr(33, 19), "Unix mailbox (mbox)");
  ASSERT_TRUE(Browse("<F2><F2><Esc>"));
  EXPECT_EQ(Row(25).substr(33, 12), "Html / ASCII");
  // A short mode text must be filled with blanks up to column 64, or the rest of a longer one
  // would remain on the screen.
  EXPECT_EQ(Row(25).substr(45, 19), std::string(19, ' '));
  ASSERT_TRUE(Browse("<F2><F1><Esc>"));
  EXPECT_EQ(app.s.ReadingMode, Mode::MailNews);
  EXPECT_EQ(Row(25).substr(0, 45), " [F1]:Header ON  [F2]:File Type: News/Mail (r");
  EXPECT_EQ(app.s.HeaderShown, 1);
}

// After a digest part the loader leaves HeaderShown at 2, its "this item only" state:
// the setting itself is off, and F1 turns it on.
TEST_F(BrowserScreen, HeaderLeftByADigestPartShowsOff) {
  MakeEntries(1);
  app.s.HeaderShown = 2;
  ASSERT_TRUE(Browse("<F1><Esc>"));
  EXPECT_EQ(RowOf(con.screens[0], 25).substr(0, 16), " [F1]:Header OFF");
  EXPECT_EQ(Row(25).substr(0, 16), " [F1]:Header ON ");
  EXPECT_EQ(app.s.HeaderShown, 1);
}

TEST_F(BrowserScreen, UnmappedDriveLetterShowsItsMessage) {
  MakeEntries(2);
  ASSERT_TRUE(Browse("<Down>qx<Esc>"));
  ASSERT_EQ(con.screens.size(), 4u);
  // The screens belong to Down, q, x and Esc, so screens[2] is the message waiting for a key. The
  // x answers it and has no other effect.
  EXPECT_EQ(RowOf(con.screens[2], 25),
            " Drive Q:  -- not ready, or does not exist !       [any key to continue]");
  EXPECT_EQ(con.Tones(), (std::vector<std::pair<int, int>>{{800, 2}}));
  // The list stays, and so does the cursor; the key lines are back.
  EXPECT_EQ(Row(3), " Directory: C:\\");
  EXPECT_EQ(Cursor(), (Highlight{5, 1, E(1)}));
  EXPECT_EQ(Row(25).substr(0, 16), " [F1]:Header OFF");
}

TEST_F(BrowserScreen, MappedDriveLetterListsItsRoot) {
  MakeFile(other, "ON-D.TXT", 3, 2003, 3, 3);
  ASSERT_TRUE(Browse("d<Esc>"));
  EXPECT_EQ(Row(3), " Directory: D:\\");
  EXPECT_EQ(Row(4), "ON-D    .TXT      3 030303");
  EXPECT_EQ(Row(5), "");  // the probe file is gone again
  EXPECT_TRUE(FreeSpaceLine(Row(2), "D: -- 3  bytes used in this DIR")) << Row(2);
}

TEST_F(BrowserScreen, ProbeFileOfTheUserIsLeftAlone) {
  other.Write("$n$o$n$e.$x$", "mine");
  ASSERT_TRUE(Browse("D<Esc>"));
  EXPECT_EQ(Row(3), " Directory: D:\\");
  // A file that already bears the probe's name must survive with its content, and the drive must
  // still count as ready.
  EXPECT_EQ(other.Read("$n$o$n$e.$x$"), "mine");
}

TEST_F(BrowserScreen, ReadOnlyDriveRootIsReady) {
  fs.HonourPermissionBits(true);  // as for a user, also when the tests run as root
  MakeFile(other, "R.TXT", 1, 2003, 3, 3);
  // Without write permission no probe file can be created in the root, yet the drive must be
  // listed.
  std::filesystem::permissions(other.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  bool browsed = Browse("d<Esc>");
  // The permission is given back before any ASSERT can leave the test, so the temp directory can
  // be written to and removed whatever the outcome. That is why the result of Browse is kept in a
  // variable first.
  std::filesystem::permissions(other.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_TRUE(browsed);
  EXPECT_EQ(Row(3), " Directory: D:\\");
  EXPECT_EQ(Row(4), "R       .TXT      1 030303");
}

TEST_F(BrowserScreen, SortDialog) {
  MakeFile(dir, "A.ZZZ", 1, 1999, 5, 5);
  MakeFile(dir, "B.AAA", 1, 2001, 1, 1);
  MakeFile(dir, "C.MMM", 1, 1998, 1, 1);
  ASSERT_TRUE(Browse("<F3>e<Esc>"));
  EXPECT_EQ(RowOf(con.screens[1], 25),
            " Now sorted by: Filename;  SORT by: -Filename:[F] -Extension:[E] -Date:[D]");
  EXPECT_EQ(con.Tones(), (std::vector<std::pair<int, int>>{{400, 2}}));
  // By extension the order is AAA, MMM, ZZZ, which gives B, C, A.
  EXPECT_EQ(Row(4).substr(0, 5), "B    ");
  EXPECT_EQ(Row(5).substr(0, 5), "C    ");
  EXPECT_EQ(Row(6).substr(0, 5), "A    ");
  // The key is stored as typed, here in lower case, and the dialog below still names it Extension.
  EXPECT_EQ(app.s.SortKey, "e");
  ASSERT_TRUE(Browse("<F3>D<Esc>"));
  // The last script asked for three keys, so the last screen is the one before Esc and the one
  // before it shows the dialog. Counting from the end is needed because earlier screens are still
  // in the vector.
  EXPECT_EQ(RowOf(con.screens[con.screens.size() - 2], 25).substr(0, 26), " Now sorted by: Extension;");
  // By date the newest comes first: B from 2001, A from 1999, C from 1998.
  EXPECT_EQ(Row(4).substr(0, 1) + Row(5).substr(0, 1) + Row(6).substr(0, 1), "BAC");
  ASSERT_TRUE(Browse("<F3>F<Esc>"));
  EXPECT_EQ(RowOf(con.screens[con.screens.size() - 2], 25).substr(0, 21), " Now sorted by: Date;");
  EXPECT_EQ(Row(4).substr(0, 1) + Row(5).substr(0, 1) + Row(6).substr(0, 1), "ABC");
  // Sorting by filename is stored as an empty SortKey, not as "F".
  EXPECT_EQ(app.s.SortKey, "");
  // Another key leaves the order and writes the key lines again.
  ASSERT_TRUE(Browse("<F3>x<Esc>"));
  EXPECT_EQ(app.s.SortKey, "");
  EXPECT_EQ(Row(25).substr(0, 16), " [F1]:Header OFF");
}

TEST_F(BrowserScreen, DirUpDialogTakesTypedPaths) {
  MakeFile(dir, "SUB/IN.TXT", 1, 2000, 1, 1);
  MakeFile(dir, "A.TXT", 1, 2000, 1, 1);
  MakeFile(other, "D.TXT", 1, 2000, 1, 1);
  struct Case {
    const char* typed;
    const char* directory;
  } lists[] = {
      {"/SUB/", " Directory: C:\\SUB\\"},
      {"c:\\sub\\", " Directory: c:\\sub\\"},
      {"d:", " Directory: d:\\"},
      {"D:\\", " Directory: D:\\"},
      {"   ", " Directory: C:\\"},
  };
  for (const auto& c : lists) {
    // Up goes to the directory line and Enter opens the dialog. The x just asks for the path
    // prompt and is not part of the typed path. Slashes become backslashes, a missing drive or
    // root is filled in, letter case stays as typed, and blanks alone keep the current directory.
    ASSERT_TRUE(Browse(std::string("<Up><Enter>x") + c.typed + "<Enter><Esc>"));
    EXPECT_EQ(Row(3), c.directory) << c.typed;
    EXPECT_EQ(app.s.ExitRequest, 1);
  }
  // The last case typed three blanks, then Enter and Esc, so this is the screen before the second
  // blank, with the path prompt still open.
  EXPECT_EQ(RowOf(con.screens[con.screens.size() - 4], 25),
            " Other [d:][\\path\\][filename] to look up:");
  // Blanks around the path are removed. As it names a file and not a directory, the browser
  // returns at once without an Esc, and both BrowseSpec and SourceFile hold the path.
  ASSERT_TRUE(Browse("<Up><Enter>x  C:/A.TXT <Enter>"));
  EXPECT_EQ(app.s.BrowseSpec, "C:\\A.TXT");
  EXPECT_EQ(app.s.SourceFile, "C:\\A.TXT");
  // The Esc keys above left this at 1, so it is cleared for the next check to have a meaning.
  app.s.ExitRequest = 0;
  // One Esc must leave both the dialog and the browser; if it closed the dialog alone, the keys
  // would run out and Browse would return false.
  ASSERT_TRUE(Browse("<Up><Enter><Esc>"));
  EXPECT_EQ(app.s.ExitRequest, 1);
  // DIR up from a subdirectory lists the parent.
  ASSERT_TRUE(Browse("<Up><Enter><Enter><Esc>", "C:\\SUB\\*.*"));
  EXPECT_EQ(Row(3), " Directory: C:\\");
}

TEST_F(BrowserScreen, MissingTypedPathListsEmptyAfterItsMessage) {
  ASSERT_TRUE(Browse("<Up><Enter>xC:\\NOPE\\<Enter>k<Esc>"));
  EXPECT_EQ(RowOf(con.screens[con.screens.size() - 2], 25),
            " Inaccessible Target Disk/File/Diretory ! [Press any key]");
  EXPECT_EQ(Row(3), " Directory: C:\\NOPE\\");
  EXPECT_EQ(Row(4), "");
  // A list without files still holds one blank entry, which gives the cursor a line to stand on.
  // The count is therefore 1, not 0.
  EXPECT_EQ(app.dir.count, 1);
}

TEST_F(BrowserScreen, EnterOnTheEmptyLineOpensDirUp) {
  ASSERT_TRUE(Browse("<Enter><Esc>"));
  ASSERT_EQ(con.screens.size(), 2u);
  EXPECT_EQ(RowOf(con.screens[1], 25).substr(0, 8), " DIR up:");
  EXPECT_EQ(app.s.ExitRequest, 1);
}

TEST_F(BrowserScreen, EntryCommandsDoNothingWithoutAnEntry) {
  MakeEntries(2);
  ASSERT_TRUE(Browse("<Up><F4><F5><F6><F7><F9><Del><C-F6><Esc>"));
  // Nine keys in the script and nine screens: each key was read by the browser itself, none as an
  // answer to a command's question.
  EXPECT_EQ(con.screens.size(), 9u);  // no command asked for a key
  EXPECT_TRUE(Prompt(3, 2));
  EXPECT_EQ(Row(4), E(0));
  EXPECT_EQ(Row(5), E(1));
  EXPECT_EQ(app.s.CursorRestoreCount, 0);
  EXPECT_EQ(con.Suspends(), 0);
}

TEST_F(BrowserScreen, CtrlBackspaceEndsTheProgram) {
  MakeEntries(1);
  // No Esc is needed, since the program end arrives as an exception that BrowseKeys catches and
  // turns into `ended`.
  ASSERT_TRUE(Browse("<C-BS>"));
  EXPECT_TRUE(ended);
}

TEST_F(BrowserScreen, SecondKeyLineThenTheNextKeyIsDropped) {
  MakeEntries(2);
  ASSERT_TRUE(Browse("<Space><Down><Esc>"));
  EXPECT_EQ(RowOf(con.screens[1], 25),
            " [^F8]:Save setup  [d]:Drive 'd:\\'  [^F6]:'Hook2'  [^F1]:DOS shell  [^F3]:Wrap");
  EXPECT_EQ(Cursor(), (Highlight{4, 1, E(0)}));  // the Down was dropped
  EXPECT_EQ(Row(25).substr(0, 16), " [F1]:Header OFF");
}

TEST_F(BrowserScreen, KeysAreTranslatedThroughTheBrowserBlock) {
  MakeFile(dir, "A.ZZZ", 1, 1999, 5, 5);
  MakeFile(dir, "B.AAA", 1, 2001, 1, 1);
  // A hotkeys file that names slot 3 (sort) "F5": F5 sorts in the browser.
  app.keys.labels[3] = "F5    ";
  app.keys.HotkeysLoaded = true;
  // Rebind has to come after the label and the loaded flag are set, as it works from the key
  // tables as they stand at that moment.
  Rebind(app.keys);
  ASSERT_TRUE(Browse("<F5>e<Esc>"));
  EXPECT_EQ(app.s.SortKey, "e");
  // The key line shows the new label too, where slot 3 showed F3 before.
  EXPECT_EQ(Row(24).substr(0, 10), " F5:sort  ");
  EXPECT_EQ(Row(4).substr(0, 1), "B");
}

// Keys typed ahead or pasted in one burst all arrive, on the console that drops
// the keys waiting when it is flushed.
TEST_F(BrowserScreen, KeysTypedAheadAllArrive) {
  MakeEntries(4);
  ASSERT_TRUE(Browse("<Down><Down><Down><Esc>")) << con.Dump();
  // A single flush would also have thrown away the keys behind it, Esc included, and the browse
  // would have run out of keys.
  EXPECT_EQ(con.flushes, 0);
  EXPECT_EQ(Cursor().text, E(3));
  EXPECT_EQ(app.s.ExitRequest, 1);
}

TEST_F(BrowserScreen, WrapToggleFromTheBrowser) {
  MakeEntries(1);
  // Ctrl-F3 opens the dialog, Space switches wrapping on and Enter closes it; the Esc then leaves
  // the browser.
  ASSERT_TRUE(Browse("<C-F3><Space><Enter><Esc>"));
  EXPECT_EQ(app.s.WrapLines, 1);
  EXPECT_EQ(RowOf(con.screens[1], 25).substr(0, 20), " Line WRAPping is OF");
  EXPECT_EQ(Row(25).substr(0, 16), " [F1]:Header OFF");
}

TEST_F(BrowserScreen, ShorterScreenHasFewerRows) {
  // The console and the settings have to be changed together, because the rows read by the checks
  // come from the console and the list bounds from app.s.
  con.Resize(15);
  app.s.ScreenRows = 15;
  app.s.TextRows = 14;
  MakeEntries(12);
  ASSERT_TRUE(Browse("<Right><Esc>"));  // R = 10
  // On 15 rows the list takes rows 4 to 13, so the second column starts with entry 10 and the key
  // lines move up to rows 14 and 15.
  EXPECT_EQ(Row(4), E(0) + " " + E(10));
  EXPECT_EQ(Row(13), E(9));
  EXPECT_EQ(Row(14).substr(0, 9), " F3:sort ");
  EXPECT_EQ(Cursor(), (Highlight{4, 28, E(10)}));
}

}  // namespace
}  // namespace kv
