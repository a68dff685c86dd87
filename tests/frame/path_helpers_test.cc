/*
 * Exercises the helpers that split a file spec, look a file up, format a number, draw the status
 * line, toggle wrapping and probe the row count. Apart from the number formatter they work on an
 * App: a test sets its shared state, calls the helper, then reads the state or the scripted screen
 * back.
 */
#include <gtest/gtest.h>

#include "frame/prompts.h"
#include "support/test_app.h"

namespace kv {
namespace {

// The spec goes in through BrowseSpec, and left is what BrowseSpec holds afterwards. name is root,
// a dot and ext, so a bare MAIL gives "MAIL."; path is drive plus dir.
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

TEST(SplitPath, Cases) {
  // A spec without a directory gets \NEWS\, but SUB\X.TXT gives \SUB\, not \NEWS\SUB\. The root
  // ends at the first dot, so A.B.C splits into A and B.C. With no file name the parts become *.*
  // while BrowseSpec ends up empty.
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
  // The lower-case name matches HERE.CFG, and the result keeps the case as typed.
  t.app.s.BrowseSpec = "here.cfg";
  SearchPath(t.app);
  EXPECT_EQ(t.app.s.BrowseSpec, "C:\\here.cfg");
  t.app.s.BrowseSpec = "NOWHERE.CFG";
  SearchPath(t.app);
  EXPECT_EQ(t.app.s.BrowseSpec, "");
  t.app.s.BrowseSpec = "";
  SearchPath(t.app);
  EXPECT_EQ(t.app.s.BrowseSpec, "");
}

TEST(PromptHelpers, NumberTextAndStatusLine) {
  EXPECT_EQ(NumberText(12), " 12 ");
  EXPECT_EQ(NumberText(-3), "-3 ");
  EXPECT_EQ(NumberText(0), " 0 ");
  test::TestApp t;
  t.app.s.SourceFile = "C:\\MAIL\\INBOX";
  StatusLine(t.app, 3, 12);
  std::string row = t.con.RowText(25);
  std::string expect = " Msg.# 3  of 12  Type: News/Mail  File: C:\\MAIL\\INBOX";
  // Padding to 68 makes the comparison cover the blanks up to the key hint, which starts at column
  // 69.
  expect.resize(68, ' ');
  EXPECT_EQ(row.substr(0, 68), expect);
  EXPECT_EQ(row.substr(68, 11), " SPACE:Keys");
  EXPECT_EQ(t.con.At(25, 2).fg, 7);  // prompt colours: text colours swapped
  EXPECT_EQ(t.con.At(25, 2).bg, 0);
}

TEST(PromptHelpers, WrapToggleAndRowProbe) {
  test::TestApp t;
  t.con.Type("x<Space><Enter>");
  ASSERT_TRUE(t.Run([&] { WrapToggle(t.app); }));
  EXPECT_EQ(t.app.s.WrapLines, 1);
  ASSERT_EQ(t.con.Tones().size(), 1u);
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(400, 2));
  t.app.s.ScreenRows = 26;
  EXPECT_FALSE(RowProbe(t.app));
  EXPECT_EQ(t.app.s.ErrorFlag, 1);
  t.app.s.ScreenRows = 25;
  // Cleared by hand so that the last check shows a passing probe leaves the flag alone.
  t.app.s.ErrorFlag = 0;
  EXPECT_TRUE(RowProbe(t.app));
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
}

}  // namespace
}  // namespace kv
