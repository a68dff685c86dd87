/*
 * Exercises the path, search, status-line, prompt and temp-folder helpers against a temporary
 * directory that stands as drive C: and a scripted console. Tests put their input into the shared
 * state, call a helper, then read the result back from that state, from its return value or from
 * the screen rows. BrowseSpec is both input and output of SplitPath and SearchPath, so it has to
 * be set again before another call. Helpers that wait for a key need their keys typed in before
 * they run.
 */
#include <gtest/gtest.h>

#include "common/prompts.h"
#include "support/test_app.h"

namespace kv {
namespace {

// One row of the table: spec goes in, the next six fields are the parts expected in the shared
// state, and left is what BrowseSpec holds afterwards. For "MAIL" the built name gains a dot
// ("MAIL.") while left stays "MAIL".
struct SplitCase {
  const char* spec;
  const char* drive;
  const char* dir;
  const char* root;
  const char* ext;
  const char* name;
  const char* path;
  const char* left;
};

// The extension starts at the first dot, so "A.B.C" splits into "A" and "B.C". An empty spec, or
// one ending in a backslash, yields the wildcards "*" and "*" but leaves BrowseSpec empty.
TEST(SplitPath, Cases) {
  const SplitCase cases[] = {
      {"C:\\MAIL\\IN.TXT", "C:", "\\MAIL\\", "IN", "TXT", "IN.TXT", "C:\\MAIL\\", "IN.TXT"},
      {"*.TXT", "C:", "\\NEWS\\", "*", "TXT", "*.TXT", "C:\\NEWS\\", "*.TXT"},
      {"MAIL", "C:", "\\NEWS\\", "MAIL", "", "MAIL.", "C:\\NEWS\\", "MAIL"},
      {"", "C:", "\\NEWS\\", "*", "*", "*.*", "C:\\NEWS\\", ""},
      {"D:NOTES.TXT", "D:", "\\NEWS\\", "NOTES", "TXT", "NOTES.TXT", "D:\\NEWS\\", "NOTES.TXT"},
      {"SUB\\X.TXT", "C:", "\\SUB\\", "X", "TXT", "X.TXT", "C:\\SUB\\", "X.TXT"},
      {"A.B.C", "C:", "\\NEWS\\", "A", "B.C", "A.B.C", "C:\\NEWS\\", "A.B.C"},
      {"C:\\", "C:", "\\", "*", "*", "*.*", "C:\\", ""},
  };
  test::TestApp t;
  t.dir.MakeDir("NEWS");
  // Both letters map to the same host directory. Drive C and folder NEWS are the current ones,
  // which is where a spec without drive or folder gets "C:" and "\NEWS\".
  DosFs fs({{'C', t.dir.path()}, {'D', t.dir.path()}}, 'C', "NEWS");
  CommandRunner cmd(fs, t.con);
  App app(t.con, fs, cmd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    app.s.BrowseSpec = c.spec;
    SplitPath(app);
    EXPECT_EQ(app.s.SplitDrive, c.drive);
    EXPECT_EQ(app.s.SplitDir, c.dir);
    EXPECT_EQ(app.s.SplitRoot, c.root);
    EXPECT_EQ(app.s.SplitExt, c.ext);
    EXPECT_EQ(app.s.SplitName, c.name);
    EXPECT_EQ(app.s.CurrentPath, c.path);
    EXPECT_EQ(app.s.BrowseSpec, c.left);
  }
}

TEST(SearchPath, FindsInCurrentPathThenPathVariable) {
  test::TestApp t;
  t.dir.Write("BIN/TOOL.CFG", "x");
  t.dir.Write("HERE.CFG", "x");
  t.app.s.CurrentPath = "C:\\";
  // The file is stored in capitals and asked for in small letters. The search ignores case, and
  // the result keeps the caller's spelling behind the folder.
  t.app.s.BrowseSpec = "here.cfg";
  SearchPath(t.app);
  EXPECT_EQ(t.app.s.BrowseSpec, "C:\\here.cfg");
  t.app.s.BrowseSpec = "NOWHERE.CFG";
  SearchPath(t.app);
  // A failed search empties BrowseSpec, so callers can test for the empty string; an empty name
  // going in comes out empty too.
  EXPECT_EQ(t.app.s.BrowseSpec, "");
  t.app.s.BrowseSpec = "";
  SearchPath(t.app);
  EXPECT_EQ(t.app.s.BrowseSpec, "");
}

TEST(SearchPath, TriesEachPathElementInOrderTheLastToo) {
  test::TempDir other;
  other.Write("TOOLS/UXDECODE", "x");
  other.Write("LAST/ONLY.CFG", "x");
  other.Write("FIRST/BOTH.CFG", "x");
  other.Write("LAST/BOTH.CFG", "x");
  test::TestApp t;
  // The files lie on a drive other than the current path, so a hit can only come through PATH.
  t.fs.MapDrive('D', other.path());
  t.app.s.CurrentPath = "C:\\";
  struct Case {
    const char* path;
    const char* name;
    const char* found;
  };
  // The first two rows show that a backslash ending an element is not doubled. In the last row
  // PATH is empty, so ONLY.CFG is not found although it exists on D:.
  const Case cases[] = {
      // one element naming another drive
      {"D:\\TOOLS", "UXDECODE", "D:\\TOOLS\\UXDECODE"},
      {"D:\\TOOLS\\", "UXDECODE", "D:\\TOOLS\\UXDECODE"},
      // cut at each ";", the last element too, the first hit wins
      {"C:\\NONE;D:\\FIRST;D:\\LAST", "ONLY.CFG", "D:\\LAST\\ONLY.CFG"},
      {"D:\\FIRST;D:\\LAST", "BOTH.CFG", "D:\\FIRST\\BOTH.CFG"},
      // a wildcard stays in the result
      {"D:\\TOOLS", "UXDECODE.*", "D:\\TOOLS\\UXDECODE.*"},
      {"", "ONLY.CFG", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    t.fs.SetEnv("PATH", c.path);
    t.app.s.BrowseSpec = c.name;
    SearchPath(t.app);
    EXPECT_EQ(t.app.s.BrowseSpec, c.found);
  }
}

TEST(PromptHelpers, NumberTextAndStatusLine) {
  // A number that is not negative gets a blank in the place of the sign, and a blank always
  // follows the digits.
  EXPECT_EQ(NumberText(12), " 12 ");
  EXPECT_EQ(NumberText(-3), "-3 ");
  EXPECT_EQ(NumberText(0), " 0 ");
  test::TestApp t;
  t.app.s.SourceFile = "C:\\MAIL\\INBOX";
  StatusLine(t.app, 3, 12);
  std::string row = t.con.RowText(25);
  std::string expect = " Msg.# 3  of 12  Type: News/Mail  File: C:\\MAIL\\INBOX";
  // The text part is filled with blanks to 68 characters, which puts the key hint at column 69
  // whatever the length of the source name.
  expect.resize(68, ' ');
  EXPECT_EQ(row.substr(0, 68), expect);
  EXPECT_EQ(row.substr(68, 11), " SPACE:Keys");
  EXPECT_EQ(t.con.At(25, 2).fg, 7);  // prompt colours: text colours swapped
  EXPECT_EQ(t.con.At(25, 2).bg, 0);
}

TEST(PromptHelpers, StatusLineWithALongSourceLeavesNoCharacterBehindTheKeys) {
  test::TestApp t;
  // The text before the name takes 40 columns, so 28 characters of the path fit before column 69
  // and the rest is cut.
  t.app.s.SourceFile = "C:\\HOME\\READER\\ARCHIVES\\Y2001\\FOLDERS\\PYTHON.MBX";
  StatusLine(t.app, 1, 45);
  const std::string row = t.con.RowText(25);
  ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(row.substr(0, 68), " Msg.# 1  of 45  Type: News/Mail  File: C:\\HOME\\READER\\ARCHIVES\\Y200");
  EXPECT_EQ(row.substr(68), " SPACE:Keys ");
}

TEST(PromptHelpers, StatusLineOfASeriesAndEveryFormatLabel) {
  const std::pair<Mode, const char*> labels[] = {{Mode::MailNews, "News/Mail"},
                                                 {Mode::FileSeries, "File-Series"},
                                                 {Mode::TextHtml, "Html/ASCII"},
                                                 {Mode::MailFuzzy, "Mail/fuzzy"}};
  for (auto [mode, label] : labels) {
    SCOPED_TRACE(label);
    test::TestApp t;
    t.app.s.ReadingMode = mode;
    t.app.s.SeriesActive = mode == Mode::FileSeries;
    t.app.s.SourceFile = "C:\\A";
    // A negative total takes the sign's place, hence "of-2" without a blank. SeriesActive chooses
    // between "File#" and "Msg.#", while ReadingMode chooses the label after "Type:".
    StatusLine(t.app, 1, -2);
    std::string expect = std::string(t.app.s.SeriesActive ? " File#" : " Msg.#") + " 1  of-2  Type: " +
                         label + "  File: C:\\A";
    EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 68)), expect);
    EXPECT_EQ(t.con.Fg(), 0);  // text colours again, cursor home
    EXPECT_EQ(t.con.Bg(), 7);
    EXPECT_EQ(t.con.Row(), 1);
    EXPECT_EQ(t.con.Col(), 1);
  }
}

TEST(PromptHelpers, TitleBarAndMemoryMessage) {
  test::TestApp t;
  // Text left on row 10 shows that TitleBar clears the screen as well as drawing the bar.
  t.con.Locate(10, 5);
  t.con.Write("old");
  TitleBar(t.app);
  EXPECT_EQ(t.con.RowText(1).substr(0, 14), " KOVALIN v4.94");
  EXPECT_EQ(t.con.RowTextTrimmed(10), "");
  EXPECT_EQ(t.con.At(2, 80).bg, 0);  // the bar in the prompt colours
  EXPECT_EQ(t.con.Row(), 2);
  EXPECT_EQ(t.con.Col(), 2);
  EXPECT_EQ(t.con.Fg(), 7);  // prompt colours still set

  // The key is queued first because MemoryMessage waits for one; no keys left at the end proves
  // that it was read.
  t.con.Type("x");
  ASSERT_TRUE(t.Run([&] { MemoryMessage(t.app); }));
  EXPECT_EQ(t.con.RowTextTrimmed(25),
            " Too little free memory left to run, less than for 100 lines  [any key to DOS]");
  ASSERT_EQ(t.con.Tones().size(), 1u);
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(800, 3));
  EXPECT_EQ(t.con.KeysLeft(), 0u);
}

TEST(PromptHelpers, WrapToggleAndRowProbe) {
  test::TestApp t;
  // Of these three keys one flips the setting from 0 to 1 and one sounds the single tone.
  t.con.Type("x<Space><Enter>");
  ASSERT_TRUE(t.Run([&] { WrapToggle(t.app); }));
  EXPECT_EQ(t.app.s.WrapLines, 1);
  ASSERT_EQ(t.con.Tones().size(), 1u);
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(400, 2));
  t.app.s.ScreenRows = 26;
  EXPECT_FALSE(RowProbe(t.app));
  EXPECT_EQ(t.app.s.ErrorFlag, 1);
  t.app.s.ScreenRows = 25;
  // Cleared by hand, so that the 0 checked below shows a successful probe leaves the flag alone.
  t.app.s.ErrorFlag = 0;
  EXPECT_TRUE(RowProbe(t.app));
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(TempFolderTest, TheTemporaryFolderAsADosNameAndTheCreateProbe) {
  test::TestApp t;
  t.dir.MakeDir("TMP");
  // TMPDIR holds a host path. TempFolder turns it into a DOS name through the drive map and ends
  // it with a backslash; a folder under no mapped drive gives an empty string.
  t.fs.SetEnv("TMPDIR", t.dir.path() + "/TMP");
  EXPECT_EQ(TempFolder(t.app), "C:\\TMP\\");
  t.fs.SetEnv("TMPDIR", "/no/drive/maps/this");
  EXPECT_EQ(TempFolder(t.app), "");
  EXPECT_TRUE(CanCreate(t.app, "C:\\PROBE.TXT"));
  // The probe must leave no file behind, and a missing folder makes it fail.
  EXPECT_FALSE(t.dir.Exists("PROBE.TXT"));
  EXPECT_FALSE(CanCreate(t.app, "C:\\NOPE\\PROBE.TXT"));
}

}  // namespace
}  // namespace kv
