// The pop-up list window: its geometry and drawing, paging, the keys that walk
// directories and drives or load a list file, and the browser state it leaves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "browser/browser.h"
#include "browser/dir_list.h"
#include "common/prompts.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

const std::pair<int, int> kErrorBeep{800, 2};
using Tones = std::vector<std::pair<int, int>>;

struct Window : ScreenApp {
  Window() {
    base.fs.MapDrive('D', other.path());
    TextColors(app);
    con.Clear();
    // The browser has listed C:\ (CurrentPath and the split values are its own).
    app.s.BrowseSpec = "C:\\*.*";
    ListDirectory(app);
  }
  // Runs the window; the chosen text, or "(keys ran out)".
  std::string Pick(ListMode mode, const std::string& list_file, const std::string& keys,
                   bool dir_view = false) {
    con.Type(keys);
    if (!Run([&] { PickFromList(app, mode, list_file, list_path, dir_view); }))
      return "(keys ran out)";
    return app.s.BrowseSpec;
  }
  // Columns 14 to 53 of a row when key k was awaited (the default window).
  std::string In(size_t k, int row) const { return ShotAt(k).Row(row).substr(13, 40); }
  std::string Line(size_t k, int row) const { return TrimRight(In(k, row).substr(1)); }
  void Lines(const std::string& rel, int n, const std::string& prefix = "C:\\T\\L") {
    std::string text;
    for (int i = 1; i <= n; ++i) text += prefix + std::to_string(i) + "\r\n";
    base.dir.Write(rel, text);
  }
  TempDir other;
  std::string list_path;
};

TEST(ListWindow, DrawnWithTheStartUpGeometry) {
  Window w;
  w.base.dir.Write("PATHLIST.KVL", "C:\\ONE\\\r\n\r\n   \r\nC:\\TWO.TXT\r\n\r\nD:\\THREE\\\r\n");
  w.list_path = "C:\\PATHLIST.KVL";
  EXPECT_EQ(w.Pick(ListMode::Target, "C:\\PATHLIST.KVL", "<Down><Esc>"), "C:\\TWO.TXT");
  const Shot& s = w.ShotAt(0);
  EXPECT_EQ(s.Row(5), std::string(80, ' '));
  EXPECT_EQ(w.In(0, 6), Padded(" [*]:Load Buffer    [ENTER]:Expand \\", 40));
  // Only the non-empty lines, in file order; 15 list rows (7 to 21).
  EXPECT_EQ(w.Line(0, 7), "C:\\ONE\\");
  EXPECT_EQ(w.Line(0, 8), "C:\\TWO.TXT");
  EXPECT_EQ(w.Line(0, 9), "D:\\THREE\\");
  for (int r = 10; r <= 21; ++r) EXPECT_EQ(w.In(0, r), std::string(40, ' ')) << r;
  EXPECT_EQ(w.In(0, 22), Padded(" [PgUp/Dn]:Scroll \x19/\x18 [ESC]: Select", 40));
  EXPECT_EQ(s.Row(23), std::string(80, ' '));
  // Outside columns 14 to 53 nothing is drawn.
  EXPECT_EQ(s.Row(7).substr(0, 13), std::string(13, ' '));
  EXPECT_EQ(s.Row(7).substr(53), std::string(27, ' '));
  // Hint rows and the cursor line in the prompt colours, the other rows in text colours.
  const Cell& hint = w.con.At(6, 14);
  EXPECT_EQ(std::make_pair(int(hint.fg), int(hint.bg)), kPrompt);
  EXPECT_EQ(std::make_pair(int(w.con.At(22, 53).fg), int(w.con.At(22, 53).bg)), kPrompt);
  EXPECT_EQ(std::make_pair(int(w.con.At(8, 14).fg), int(w.con.At(8, 14).bg)), kPrompt);
  EXPECT_EQ(std::make_pair(int(w.con.At(7, 14).fg), int(w.con.At(7, 14).bg)), kText);
  EXPECT_EQ(std::make_pair(int(w.con.At(6, 13).fg), int(w.con.At(6, 13).bg)), kText);
  EXPECT_EQ(std::make_pair(s.cursor_row, s.cursor_col), std::make_pair(22, 52));
}

TEST(ListWindow, BufferModeHintsAndEscSelects) {
  Window w;
  w.Lines("KEEPLIST.KVL", 2);
  EXPECT_EQ(w.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", "<Down><Esc>"), "C:\\T\\L2");
  EXPECT_EQ(w.In(0, 6), Padded(" [*]:Load Buffer          [ESC]:Quit", 40));
  EXPECT_EQ(w.In(0, 22), Padded(" [PgUp/Dn]:Scroll \x19/\x18 [ENTER]:Select", 40));
}

TEST(ListWindow, LongPathShowsItsEndAndReturnsWhole) {
  Window w;
  const std::string path = "C:\\" + std::string(30, 'A') + "\\" + std::string(20, 'B') + ".TXT";
  w.base.dir.Write("PATHLIST.KVL", path + "\r\n");
  w.list_path = "C:\\PATHLIST.KVL";
  EXPECT_EQ(w.Pick(ListMode::Target, "C:\\PATHLIST.KVL", "<Esc>"), path);
  EXPECT_EQ(w.Line(0, 7), path.substr(path.size() - 38));
}

TEST(ListWindow, NarrowDisplayMovesTheWindowLeft) {
  Window w;
  w.app.s.DisplayWidth = 40;
  w.Lines("KEEPLIST.KVL", 1);
  w.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", "<Esc>");
  EXPECT_EQ(w.app.s.BufWinWidth, 38);
  EXPECT_EQ(w.ShotAt(0).Row(7).substr(0, 39), " C:\\T\\L1" + std::string(31, ' '));
  EXPECT_EQ(std::make_pair(int(w.con.At(7, 1).fg), int(w.con.At(7, 1).bg)), kPrompt);
  EXPECT_EQ(std::make_pair(int(w.con.At(7, 39).fg), int(w.con.At(7, 39).bg)), kText);
}

// Paging through 40 lines with 15 rows: the page's first line and the line selected.
struct PageCase {
  const char* keys;
  int first_shown;
  const char* chosen;
};

class Paging : public ::testing::TestWithParam<PageCase> {};

TEST_P(Paging, MovesByThePartsSteps) {
  const PageCase& c = GetParam();
  Window w;
  w.Lines("KEEPLIST.KVL", 40);
  EXPECT_EQ(w.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", std::string(c.keys) + "<Esc>"), c.chosen);
  EXPECT_EQ(w.Line(w.con.shots.size() - 1, 7), "C:\\T\\L" + std::to_string(c.first_shown));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Paging,
    ::testing::Values(PageCase{"", 1, "C:\\T\\L1"}, PageCase{"<Up>", 1, "C:\\T\\L1"},
                      PageCase{"<Down><Down>", 1, "C:\\T\\L3"},
                      // Down stops at the last row; there is no scrolling.
                      PageCase{"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
                               "<Down><Down><Down><Down><Down><Down><Down><Down>",
                               1, "C:\\T\\L15"},
                      PageCase{"<Down><PgDn>", 16, "C:\\T\\L16"},
                      PageCase{"<PgDn><PgDn>", 31, "C:\\T\\L31"},
                      // The last line shown: 9 lines before it, 19 before it.
                      PageCase{"<PgDn><PgDn><PgDn>", 31, "C:\\T\\L31"},
                      PageCase{"<PgDn><PgDn><PgUp>", 21, "C:\\T\\L21"},
                      PageCase{"<PgDn><PgDn><PgUp><PgUp>", 16, "C:\\T\\L16"},
                      PageCase{"<PgDn><PgUp>", 11, "C:\\T\\L11"},
                      PageCase{"<PgUp>", 1, "C:\\T\\L1"},
                      PageCase{"<PgDn><PgDn><Down><Down><Down><Down><Down><Down><Down><Down>"
                               "<Down><Down><Down>",
                               31, "C:\\T\\L40"}));

TEST(ListWindow, DirectoryViewWalksDirectories) {
  Window w;
  w.base.dir.MakeDir("MAIL/SUB");
  w.base.dir.Write("MAIL/SUB/X.TXT", "x");
  w.base.dir.Write("MAIL/B.TXT", "b");
  w.base.dir.Write("A.TXT", "a");
  // Root: no "." or ".." lines; ENTER on a directory shows it (with no "." lines),
  // ENTER on a file returns it.
  EXPECT_EQ(w.Pick(ListMode::Target, "", "<Enter><Enter><Enter>"), "C:\\MAIL\\SUB\\X.TXT");
  EXPECT_EQ(w.Line(0, 7), "C:\\MAIL\\");
  EXPECT_EQ(w.Line(0, 8), "C:\\A.TXT");
  EXPECT_EQ(w.Line(0, 9), "");
  EXPECT_EQ(w.Line(1, 7), "C:\\MAIL\\SUB\\");
  EXPECT_EQ(w.Line(1, 8), "C:\\MAIL\\B.TXT");
  EXPECT_EQ(w.Line(1, 9), "");
  EXPECT_EQ(w.Line(2, 7), "C:\\MAIL\\SUB\\X.TXT");
  EXPECT_TRUE(w.Tones().empty());
}

struct DotCase {
  const char* line;  // the list file's one line
  const char* shown;  // first line of the directory view afterwards, "" when it stays
  bool beep;
};

class Dot : public ::testing::TestWithParam<DotCase> {};

TEST_P(Dot, ShowsTheDirectoryAbove) {
  const DotCase& c = GetParam();
  Window w;
  w.base.dir.MakeDir("MAIL/SUB");
  w.base.dir.Write("MAIL/SUB/X.TXT", "x");
  w.other.Write("ON-D.TXT", "d");
  w.base.dir.Write("KEEPLIST.KVL", std::string(c.line) + "\r\n");
  EXPECT_EQ(w.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", ".<Esc>"),
            *c.shown ? c.shown : c.line);
  EXPECT_EQ(w.Tones(), c.beep ? Tones{kErrorBeep} : Tones{});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Dot,
    ::testing::Values(DotCase{"C:\\MAIL\\SUB\\X.TXT", "C:\\MAIL\\SUB\\X.TXT", false},
                      DotCase{"C:\\MAIL\\SUB\\", "C:\\MAIL\\SUB\\", false},
                      DotCase{"C:/MAIL/SUB/X.TXT", "C:\\MAIL\\SUB\\X.TXT", false},
                      DotCase{"C:\\NOTES.TXT", "C:\\MAIL\\", false},  // the root again
                      DotCase{"D:FOO.TXT", "D:\\ON-D.TXT", false},
                      DotCase{"C:\\GONE\\X.TXT", "", true},
                      // No "\" at all: used up to nothing, the error beep, no spinning.
                      DotCase{"NOSLASH", "", true}));

TEST(ListWindow, DriveLetters) {
  Window w;
  w.other.Write("ON-D.TXT", "d");
  // The root of D: is read, not written: its time stays.
  struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimes(w.other.path().c_str(), old);
  EXPECT_EQ(w.Pick(ListMode::Target, "", "d<Esc>"), "D:\\ON-D.TXT");
  struct stat st;
  ASSERT_EQ(stat(w.other.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  // A drive that is not mapped: the error beep and no message; the window stays.
  Window u;
  u.base.dir.Write("A.TXT", "a");
  EXPECT_EQ(u.Pick(ListMode::Target, "", "Q<Esc>"), "C:\\A.TXT");
  EXPECT_EQ(u.Tones(), (Tones{kErrorBeep}));
  EXPECT_EQ(u.ShotAt(1).Trimmed(25), "");
}

TEST(ListWindow, StarLoadsTheCursorLineAsAListFile) {
  Window w;
  w.Lines("LISTS/MORE.KVL", 2, "C:\\M\\");
  w.base.dir.Write("PATHLIST.KVL", "C:\\LISTS\\MORE.KVL\r\n");
  w.list_path = "C:\\PATHLIST.KVL";
  EXPECT_EQ(w.Pick(ListMode::Target, "C:\\PATHLIST.KVL", "*<Down><Esc>"), "C:\\M\\2");
  EXPECT_EQ(w.list_path, "C:\\LISTS\\MORE.KVL");

  // Target mode: a line that is no list file changes nothing on the screen.
  Window t;
  t.base.dir.Write("PATHLIST.KVL", "C:\\NO\\SUCH.KVL\r\n");
  t.list_path = "C:\\PATHLIST.KVL";
  EXPECT_EQ(t.Pick(ListMode::Target, "C:\\PATHLIST.KVL", "*<Esc>"), "C:\\NO\\SUCH.KVL");
  EXPECT_TRUE(t.Tones().empty());
  EXPECT_EQ(t.list_path, "C:\\NO\\SUCH.KVL");

  // Buffer mode asks for a directory to show instead.
  Window b;
  b.base.dir.Write("MAIL/Y.BUF", "y");
  b.base.dir.Write("KEEPLIST.KVL", "C:\\NO\\SUCH.KVL\r\n");
  EXPECT_EQ(b.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", "*C:/MAIL<Enter><Enter>"), "C:\\MAIL\\Y.BUF");
  EXPECT_EQ(b.ShotAt(1).Trimmed(25), " Not a file ! Input new Drv:\\PATH\\ !");
  EXPECT_EQ(b.Tones(), (Tones{kErrorBeep}));
  Window e;
  e.base.dir.Write("KEEPLIST.KVL", "C:\\NO\\SUCH.KVL\r\n");
  EXPECT_EQ(e.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", "*<Enter><Esc>"), "C:\\NO\\SUCH.KVL");
}

TEST(ListWindow, EmptyListOnlyBeepsAndEscChoosesNothing) {
  Window w;
  w.base.dir.Write("KEEPLIST.KVL", "\r\n\r\n");
  w.app.s.BrowseSpec = "as the caller left it";
  EXPECT_EQ(w.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", "<Enter>.*<Esc>"), "as the caller left it");
  EXPECT_EQ(w.Tones(), (Tones{kErrorBeep, kErrorBeep, kErrorBeep, kErrorBeep}));
}

TEST(ListWindow, F4ShowsTheDirectoryAndUnknownLinesBeep) {
  Window w;
  w.base.dir.Write("A.TXT", "a");
  w.base.dir.Write("KEEPLIST.KVL", "C:\\NOWHERE\\X\r\n");
  EXPECT_EQ(w.Pick(ListMode::Buffer, "C:\\KEEPLIST.KVL", "<Enter><F4><Enter>"), "C:\\A.TXT");
  EXPECT_EQ(w.Tones(), (Tones{kErrorBeep}));
  EXPECT_EQ(w.Line(1, 7), "C:\\NOWHERE\\X");  // ENTER on it left the window as it was
  EXPECT_EQ(w.Line(2, 8), "C:\\KEEPLIST.KVL");
}

TEST(ListWindow, BrowserStateIsAsItWas) {
  Window w;
  w.base.dir.MakeDir("MAIL");
  w.base.dir.Write("MAIL/M.TXT", "m");
  w.other.Write("D.TXT", "d");
  w.app.s.BrowseSpec = "C:\\MAIL\\M.TXT";
  ListDirectory(w.app);
  w.app.s.SplitRoot = "M";
  w.app.s.SplitExt = "TXT";
  w.app.s.SplitName = "M.TXT";
  const Shared before = w.app.s;
  const DirListing listing = w.app.dir;
  EXPECT_EQ(w.Pick(ListMode::Target, "", ".d<Esc>"), "D:\\D.TXT");
  const Shared& after = w.app.s;
  EXPECT_EQ(w.app.dir.entries, listing.entries);
  EXPECT_EQ(w.app.dir.count, listing.count);
  EXPECT_EQ(w.app.dir.bytes_used, listing.bytes_used);
  EXPECT_EQ(after.CurrentPath, before.CurrentPath);
  EXPECT_EQ(after.SplitDrive, before.SplitDrive);
  EXPECT_EQ(after.SplitDir, before.SplitDir);
  EXPECT_EQ(after.SplitRoot, before.SplitRoot);
  EXPECT_EQ(after.SplitExt, before.SplitExt);
  EXPECT_EQ(after.SplitName, before.SplitName);
  EXPECT_EQ(after.CmdLineSource, before.CmdLineSource);
}

// The browser's own drive letters read the root too, and write nothing into it.
TEST(DriveChange, BrowserLetterReadsTheRootOnly) {
  Window w;
  w.other.Write("ON-D.TXT", "d");
  struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimes(w.other.path().c_str(), old);
  w.con.Type("d<Esc>");
  w.app.s.BrowseSpec = "C:\\*.*";
  ASSERT_TRUE(w.Run([&] { Browse(w.app); }));
  EXPECT_EQ(w.LastShot().Trimmed(3), " Directory: D:\\");
  struct stat st;
  ASSERT_EQ(stat(w.other.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  // A drive mapped to a folder that is not there is not ready.
  Window u;
  u.base.fs.MapDrive('E', u.other.path() + "/missing");
  u.con.Type("e<Enter><Esc>");
  u.app.s.BrowseSpec = "C:\\*.*";
  ASSERT_TRUE(u.Run([&] { Browse(u.app); }));
  EXPECT_EQ(u.ShotAt(1).Trimmed(25),
            " Drive E:  -- not ready, or does not exist !       [any key to continue]");
}

}  // namespace
}  // namespace kv::test
