// Block marks at the item's edges, Grab URL-Line with the status-line editor, Run Batch
// with a URL hook script, and the shell, driven through the viewer's keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/app.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

const std::pair<int, int> kErrorBeep{800, 2};

std::string ToRow(int n) {
  std::string k = "<C-Home>";
  for (int i = 1; i < n; ++i) k += "<End>";
  return k;
}

// A 12-item folder in memory, item 3 shown with `lines` lines "line N"; hook scripts
// go to a folder searched first for outside programs.
struct Block : ScreenApp {
  explicit Block(int lines = 50) {
    app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
    app.s.ReadingMode = Mode::MailNews;
    SetItems(app, 12, 3);
    LoadLines(app, lines);
    base.cmd.AddHelperDir(bin.path());
  }
  // Presses the keys; true when the viewer then waits for the next one (leaving the
  // source would clear the marks the test looks at).
  bool Press(const std::string& keys) {
    con.Type(keys);
    return !Run([&] { ViewItem(app); });
  }
  void Script(const std::string& name, const std::string& body) {
    bin.Write(name, "#!/bin/sh\n" + body);
    chmod((bin.path() + "/" + name).c_str(), 0755);
  }
  // A long item read through the line-offset table from C:\LONG.TXT.
  void LongItem(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    base.dir.Write("LONG.TXT", text);
    app.loaded.Release();
    app.loaded.src_name = "C:\\LONG.TXT";
    ASSERT_EQ(app.fs.Open(app.loaded.src_name, OpenMode::Read, app.loaded.src), 0);
    app.loaded.reader.Attach(&app.loaded.src);
    MakeRules r;
    r.one_per_line = true;
    app.loaded.maker = std::make_shared<LineMaker>(app, app.loaded.src, r);
    app.loaded.LongItem = true;
    app.loaded.maker->FindEnd(false);
    app.loaded.LineCount = app.loaded.ShownLineCount = int(lines.size());
  }
  // Rows 1..24 of a shot that show in the prompt colours.
  static std::vector<int> MarkedRows(const Shot& s) {
    std::vector<int> rows;
    for (int r = 1; r <= 24; ++r)
      if (s.col1_colors[size_t(r)] == kPrompt) rows.push_back(r);
    return rows;
  }
  TempDir bin;
};

TEST(BlockMarks, StayInsideTheItem) {
  // F1 and F10 below the last line beep and set nothing.
  for (const char* keys : {"<C-End><F1>", "<C-End><F10>"}) {
    Block b(10);
    b.app.view.grabbed = "old";
    b.app.view.search = "text";
    ASSERT_TRUE(b.Press(keys));
    EXPECT_EQ(b.app.view.block_start, 0) << keys;
    EXPECT_FALSE(b.app.view.block_marked) << keys;
    EXPECT_EQ(b.app.view.grabbed, "old") << keys;
    EXPECT_EQ(b.app.view.search, "text") << keys;
    EXPECT_EQ(b.Tones(), (std::vector<std::pair<int, int>>{kErrorBeep})) << keys;
  }
  // F2 below the last line ends the block with that line.
  Block b(10);
  ASSERT_TRUE(b.Press(ToRow(5) + "<F1><C-End><F2>"));
  EXPECT_EQ(b.app.view.block_start, 5);
  EXPECT_EQ(b.app.view.block_end, 10);
  EXPECT_EQ(Block::MarkedRows(b.LastShot()), (std::vector<int>{5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(b.Tones().empty());
}

TEST(BlockMarks, AcrossPagesAndCleared) {
  Block b(100);
  // Line 10 on the first page, then row 6 of the second page (line 30).
  ASSERT_TRUE(b.Press(ToRow(10) + "<F1><PgDn>" + ToRow(6) + "<F2><PgUp><F3>"));
  const auto& shots = b.con.shots;
  const size_t after_f2 = 10 + 1 + 1 + 6 + 1;  // keys up to F2
  EXPECT_EQ(Block::MarkedRows(shots.at(after_f2)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Block::MarkedRows(shots.at(after_f2 + 1)),
            (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
  EXPECT_TRUE(Block::MarkedRows(b.LastShot()).empty());
  EXPECT_EQ(b.app.view.block_start, 0);
  EXPECT_EQ(b.app.view.block_end, 0);
  EXPECT_FALSE(b.app.view.block_marked);
}

TEST(GrabLine, EditedLineIsKeptAndItsRowStaysMarked) {
  Block b;
  b.app.view.search = "old search";
  ASSERT_TRUE(b.Press(ToRow(3) + "<F10>" "<End>X<Home>Y<Enter>"));
  const auto& shots = b.con.shots;
  const size_t f10 = 3;  // ToRow(3) is three keys
  // The editor shows the line from column 1 of the status row, cursor at column 1.
  EXPECT_EQ(shots.at(f10 + 1).Trimmed(25), "line 3");
  EXPECT_EQ(shots.at(f10 + 1).cursor_col, 1);
  EXPECT_EQ(shots.at(f10 + 2).cursor_col, 7);  // End: after the last character
  EXPECT_EQ(b.app.view.grabbed, "Yline 3X");
  EXPECT_EQ(b.app.view.search, "");
  EXPECT_EQ(b.app.view.block_start, 3);
  // After ENTER: no redraw, the grabbed row marked, the edited text on the status row.
  const Shot& after = shots.at(f10 + 6);
  EXPECT_EQ(Block::MarkedRows(after), (std::vector<int>{3}));
  EXPECT_EQ(after.Trimmed(25), "Yline 3X");
  EXPECT_EQ(after.cursor_row, 3);
}

TEST(GrabLine, EscRemovesTheBlockStartAndRedraws) {
  Block b;
  ASSERT_TRUE(b.Press(ToRow(4) + "<F10><Esc>"));
  EXPECT_EQ(b.app.view.block_start, 0);
  EXPECT_EQ(b.app.view.grabbed, "line 4");  // the line as grabbed, not edited
  EXPECT_TRUE(Block::MarkedRows(b.LastShot()).empty());
  EXPECT_EQ(b.LastShot().Row(25).substr(0, 16), " Msg.# 3  of 12 ");
}

struct EditCase {
  const char* name;
  const char* keys;  // after F10 on line 2, before ENTER
  std::string result;
};

class LineEditor : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditor, Keys) {
  Block b(5);
  SetLine(b.app, 2, Padded("  abc def  ", 80));
  ASSERT_TRUE(b.Press(ToRow(2) + "<F10>" + GetParam().keys + "<Enter>"));
  EXPECT_EQ(b.app.view.grabbed, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    GrabLine, LineEditor,
    ::testing::Values(
        EditCase{"TrimmedAtStart", "", "abc def"},
        EditCase{"TypedAtTheCursor", "<Right><Right>XY", "abXYc def"},
        EditCase{"BackspaceAtColumn1DoesNothing", "<BS>", "abc def"},
        EditCase{"BackspaceAndDel", "<Right><Right><BS><Del>", "a def"},
        EditCase{"RightStopsAfterTheLastCharacter", "<Right><Right><Right><Right><Right><Right><Right><Right><Right>!", "abc def!"},
        EditCase{"CtrlHomeDeletesBefore", "<Right><Right><Right><Right><C-Home>", "def"},
        EditCase{"CtrlEndDeletesFrom", "<Right><Right><Right><C-End>", "abc"},
        EditCase{"OtherKeysIgnored", "<F1><Tab><Up>", "abc def"},
        // Ins appends the lines after the block start, two at most.
        EditCase{"InsThreeTimesAppendsTwoLines", "<Ins><Ins><Ins>", "abc defline 3line 4"},
        EditCase{"InsShowsTheTextFromItsStart", "<End><Ins>Z", "Zabc defline 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrabLine, InsStopsAtTheItemsLastLine) {
  Block b(5);
  ASSERT_TRUE(b.Press(ToRow(4) + "<F10><Ins><Ins><Ins><Enter>"));
  EXPECT_EQ(b.app.view.grabbed, "line 4line 5");
}

TEST(GrabLine, LongLineScrollsTheWindowAndComesBackWhole) {
  Block b;
  std::string url = "http://example.org/";
  while (url.size() < 150) url += "abcdefghij";
  url.resize(150);
  b.LongItem({"first", url, "last"});
  ASSERT_TRUE(b.Press(ToRow(2) + "<F10><End>!<Home><Left><Enter>"));
  const auto& shots = b.con.shots;
  const size_t f10 = 2;
  EXPECT_EQ(shots.at(f10 + 1).Row(25), url.substr(0, 80));
  // End: the last 79 characters, the cursor at column 80.
  EXPECT_EQ(shots.at(f10 + 2).Row(25), url.substr(150 - 79) + " ");
  EXPECT_EQ(shots.at(f10 + 2).cursor_col, 80);
  // Typing at column 80 scrolls the window instead of moving the cursor.
  EXPECT_EQ(shots.at(f10 + 3).Row(25), url.substr(150 - 78) + "! ");
  EXPECT_EQ(shots.at(f10 + 3).cursor_col, 80);
  EXPECT_EQ(shots.at(f10 + 4).Row(25), url.substr(0, 80));
  EXPECT_EQ(b.app.view.grabbed, url + "!");
}

TEST(GrabLine, TextStopsAt239Characters) {
  Block b;
  b.LongItem({std::string(250, 'a'), "b"});
  ASSERT_TRUE(b.Press("<F10><End>xyz<Ins><Enter>"));
  EXPECT_EQ(b.app.view.grabbed, std::string(239, 'a'));
}

TEST(GrabLine, WindowScrollsBackWithLeftAtColumn1) {
  Block b;
  std::string text;
  for (int i = 0; i < 10; ++i) text += std::string(1, char('0' + i)) + "bcdefghij";  // 100
  b.LongItem({text});
  // End, then 79 Left move the cursor to column 1; one more scrolls the window.
  std::string keys = "<F10><End>";
  for (int i = 0; i < 80; ++i) keys += "<Left>";
  ASSERT_TRUE(b.Press(keys + "<Del><Enter>"));
  const Shot& s = b.con.shots.at(2 + 79);
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(s.Row(25), text.substr(21) + " ");
  EXPECT_EQ(b.con.shots.at(2 + 80).Row(25), text.substr(20, 80));
  EXPECT_EQ(b.app.view.grabbed, text.substr(0, 20) + text.substr(21));
}

// The URL hook: the text, as one argument, arrives exactly; nothing in it runs.
TEST(RunBatch, GrabbedTextReachesTheHookAsOneArgument) {
  Block b;
  const std::string text = "http://x/?q=\"; touch x; \"&it's=$(touch y)&`touch z`";
  SetLine(b.app, 3, Padded(text, 80));
  b.Script("GetHook2",
           "printf '%s\\n' \"$#\" \"$@\" > args.out\n"
           "cat URL-NAME.KVL > handoff.out\n");
  ASSERT_TRUE(b.Press(ToRow(3) + "<F10><Enter><C-F10><Enter>"));
  EXPECT_EQ(b.base.dir.Read("args.out"), "1\n" + text + "\n");
  EXPECT_EQ(b.base.dir.Read("handoff.out"), text + "\r\n");
  EXPECT_EQ(b.base.dir.Read("URL-NAME.KVL"), text + "\r\n");
  for (const char* f : {"x", "y", "z", "bin/x"}) EXPECT_FALSE(b.base.dir.Exists(f)) << f;
  // The marks are cleared and the screen redrawn.
  EXPECT_EQ(b.app.view.block_start, 0);
  EXPECT_TRUE(Block::MarkedRows(b.LastShot()).empty());
  EXPECT_EQ(b.LastShot().Trimmed(3), text);
  EXPECT_EQ(b.LastShot().Trimmed(4), "line 4");
  EXPECT_TRUE(b.Tones().empty());
}

TEST(RunBatch, PromptAndTheCasesThatRunNothing) {
  struct Case {
    const char* name;
    std::string grabbed;
    const char* keys;
    bool beep;
  };
  for (const Case& c : {Case{"OtherKeyStays", "http://a", "<C-F10>x", false},
                        Case{"NoGrabbedLine", "", "<C-F10><Enter>", false},
                        Case{"BlanksOnlyBeep", "   ", "<C-F10><Enter>", true}}) {
    Block b;
    b.Script("GetHook2", "touch ran.out\n");
    b.app.view.grabbed = c.grabbed;
    b.app.view.block_start = 2;
    ASSERT_TRUE(b.Press(c.keys)) << c.name;
    EXPECT_EQ(b.ShotAt(1).Trimmed(25),
              " Run \"GetHook2\" (get an URL) ==> [ENTER] / any other key to stay in Kovalin:")
        << c.name;
    EXPECT_FALSE(b.base.dir.Exists("ran.out")) << c.name;
    EXPECT_EQ(b.base.con.Suspends(), 0) << c.name;
    EXPECT_EQ(b.app.view.block_start, std::string(c.name) == "OtherKeyStays" ? 2 : 0) << c.name;
    EXPECT_EQ(b.Tones().size(), c.beep ? 1u : 0u) << c.name;
    EXPECT_EQ(b.LastShot().Row(25).substr(0, 16), " Msg.# 3  of 12 ") << c.name;
  }
}

TEST(RunBatch, MissingHookSaysSo) {
  Block b;
  b.app.view.grabbed = "http://a";
  ASSERT_TRUE(b.Press("<C-F10><Enter>"));
  EXPECT_EQ(b.Tones(), (std::vector<std::pair<int, int>>{kErrorBeep}));
  EXPECT_EQ(b.LastShot().Trimmed(25), " Cannot run GetHook2 !  [any key]");
  EXPECT_EQ(b.base.dir.Read("URL-NAME.KVL"), "http://a\r\n");
  ASSERT_TRUE(b.Press("x"));  // the message stays until a key, then the item is back
  EXPECT_EQ(b.LastShot().Trimmed(1), "line 1");
}

TEST(DosShell, RunsTheShellAndRedrawsFromTheSource) {
  Block b;
  b.LongItem({"first line", "second line"});
  b.Script("myshell", "echo done > shell.out\n");
  b.base.fs.SetEnv("SHELL", b.bin.path() + "/myshell");
  ASSERT_TRUE(b.Press("<C-F1>"));
  EXPECT_EQ(b.base.dir.Read("shell.out"), "done\n");
  EXPECT_EQ(b.base.con.Suspends(), 1);  // the notice and the shell in one hand-over
  const Shot& after = b.LastShot();
  EXPECT_EQ(after.Trimmed(1), "first line");
  EXPECT_EQ(after.Trimmed(2), "second line");
  EXPECT_EQ(after.Row(25).substr(0, 16), " Msg.# 3  of 12 ");
}

}  // namespace
}  // namespace kv::test
