// The item viewer on a hand-filled line table: layout, paging, cursor, item moves,
// marks, go-to, key help, block marks, hotkeys and leaving the source.
#include <gtest/gtest.h>

#include "common/app.h"
#include "common/keys.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

// Tone pairs in the form Tones() returns them. The tests use them to tell a refused key (error)
// from a mark command that was carried out (attention).
const std::pair<int, int> kErrorBeep{800, 2}, kAttentionBeep{400, 2};

// A 12-item mail folder in memory (no index file), item 3 shown with `lines` lines.
struct Viewer : ScreenApp {
  // The defaults give 24 text rows and a status row on row 25, with more lines (50) than two full
  // screens hold, so that paging meets a partly empty last page. The constructor writes no folder
  // file: items and lines exist only in the tables filled here.
  explicit Viewer(int lines = 50, int items = 12, int current = 3, int rows = 25)
      : ScreenApp(rows) {
    app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
    app.s.ReadingMode = Mode::MailNews;
    SetItems(app, items, current);
    LoadLines(app, lines);
  }
  // The keys are queued before ViewItem() starts, because it reads them until one of them ends it.
  // A script must therefore finish with a key that leaves the viewer: ESC at the text, an item
  // move, or a confirmed go-to. The console keeps one shot for each key read, taken before the key
  // acts, so ShotAt(0) is the first screen and LastShot() shows the effect of all keys but the
  // last.
  bool View(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ViewItem(app); });
  }
};

TEST(ItemViewer, DrawsLinesAndStatusLine) {
  Viewer v;
  ASSERT_TRUE(v.View("<Esc>"));
  const Shot& s = v.ShotAt(0);
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(s.Trimmed(r), "line " + std::to_string(r));
    EXPECT_EQ(s.col1_colors[size_t(r)], kText);
  }
  // Row() keeps the trailing blanks, so the two checks together cover all 80 columns: 68 for the
  // message and 12 for the key hint.
  EXPECT_EQ(s.Row(25).substr(0, 68),
            Padded(" Msg.# 3  of 12  Type: News/Mail  File: C:\\MAIL\\BOX.TXT", 68));
  EXPECT_EQ(s.Row(25).substr(68), Padded(" SPACE:Keys", 12));
  EXPECT_EQ(s.col1_colors[25], kPrompt);
  EXPECT_EQ(s.cursor_row, 1);
  EXPECT_EQ(s.cursor_col, 1);
}

TEST(ItemViewer, FileSeriesStatusSaysFile) {
  Viewer v;
  v.app.s.SeriesActive = 1;
  v.app.s.ReadingMode = Mode::FileSeries;
  ASSERT_TRUE(v.View("<Esc>"));
  // Only the first 33 characters are compared, which ends the expected text inside the type name.
  EXPECT_EQ(v.ShotAt(0).Row(25).substr(0, 33), " File# 3  of 12  Type: File-Serie");
}

TEST(ItemViewer, DisplayWidthCutsLongLineTableFields) {
  Viewer v(3);
  v.app.s.DisplayWidth = 40;
  // The line is twice as long as the display width, so exactly half of it may appear on row 1.
  SetLine(v.app, 1, std::string(80, 'a'));
  ASSERT_TRUE(v.View("<Esc>"));
  EXPECT_EQ(v.ShotAt(0).Trimmed(1), std::string(40, 'a'));
}

// Keys, then the first display line on row 1 (0 = row 1 blank) and the cursor row.
struct ScrollCase {
  const char* name;
  int lines;
  const char* keys;
  // The expected values assume the 25-row default screen. A 0 here means that the text has been
  // scrolled away completely.
  int first_line;
  int cursor_row;
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, ShowsExpectedTop) {
  const ScrollCase& c = GetParam();
  Viewer v(c.lines);
  // The added ESC ends the viewer without changing the last shot, which is taken while the viewer
  // waits for it. That shot is thus the screen the case's own keys produced.
  ASSERT_TRUE(v.View(std::string(c.keys) + "<Esc>"));
  const Shot& s = v.LastShot();
  EXPECT_EQ(s.Trimmed(1), c.first_line ? LineText(c.first_line) : "");
  EXPECT_EQ(s.cursor_row, c.cursor_row);
}

INSTANTIATE_TEST_SUITE_P(
    ItemViewer, Scrolling,
    ::testing::Values(
        ScrollCase{"PgDnOnShortItemKeepsTop", 10, "<PgDn>", 1, 1},
        ScrollCase{"DownScrollsShortItemUntilEmpty", 3, "<Down><Down><Down>", 0, 1},
        ScrollCase{"DownStopsWhenEmpty", 3, "<Down><Down><Down><Down><Down><Up>", 3, 1},
        ScrollCase{"UpAtTopDoesNothing", 50, "<Up>", 1, 1},
        ScrollCase{"PgDnMovesAFullScreen", 50, "<PgDn>", 25, 1},
        ScrollCase{"PgDnShowsPartlyEmptyLastPage", 50, "<PgDn><PgDn>", 49, 1},
        ScrollCase{"PgDnPastTheEndShowsLastFullScreen", 50, "<PgDn><PgDn><PgDn>", 27, 1},
        ScrollCase{"PgUpStopsAtTop", 50, "<PgDn><Down><PgUp><PgUp>", 1, 1},
        ScrollCase{"PgUpGoesBackOneScreen", 50, "<PgDn><PgDn><PgUp>", 25, 1},
        ScrollCase{"CtrlPgDnShowsTheEndWithCursorOnRow1", 50, "<End><End><C-PgDn>", 27, 1},
        ScrollCase{"CtrlPgDnOnShortItem", 10, "<C-PgDn>", 1, 1},
        ScrollCase{"CtrlPgUpKeepsTheCursorRow", 50, "<PgDn><End><End><C-PgUp>", 1, 3},
        ScrollCase{"EndMovesTheCursorDown", 50, "<End><End><End>", 1, 4},
        ScrollCase{"HomeStopsAtRow1", 50, "<End><Home><Home>", 1, 1},
        ScrollCase{"CtrlEndGoesToLastTextRow", 50, "<C-End><End>", 1, 24},
        ScrollCase{"CtrlHomeGoesToRow1", 50, "<C-End><C-Home>", 1, 1},
        ScrollCase{"ScrollingKeepsTheCursorRow", 50, "<End><End><Down><PgDn>", 26, 3},
        ScrollCase{"OtherKeysAreIgnored", 50, "x<C-F6><C-F9><Tab>", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A 15-row screen has 14 text rows, so one PgDn moves the top from 1 to 15 and the last text row
// shows 15 + 13 = 28.
TEST(ItemViewer, ShorterScreenPagesByItsTextRows) {
  Viewer v(30, 12, 3, 15);
  ASSERT_TRUE(v.View("<PgDn><Esc>"));
  EXPECT_EQ(v.LastShot().Trimmed(1), LineText(15));
  EXPECT_EQ(v.LastShot().Trimmed(14), LineText(28));
}

// Left and Right return to the item loader with the item to load.
struct MoveCase {
  const char* name;
  int items, current;
  const char* key;
  int expected;
};

class ItemMoves : public ::testing::TestWithParam<MoveCase> {};

// The move key itself ends ViewItem(), so no ESC follows. The viewer only sets CurrentItem and
// leaves loaded.stop false; loading the item is left to the caller.
TEST_P(ItemMoves, ReturnWithItem) {
  const MoveCase& c = GetParam();
  Viewer v(50, c.items, c.current);
  ASSERT_TRUE(v.View(c.key));
  EXPECT_FALSE(v.app.loaded.stop);
  EXPECT_EQ(v.app.s.CurrentItem, c.expected);
  // This reads the console as it stands after the return. No key is read after the move, so no
  // shot could show this row.
  EXPECT_EQ(v.con.RowTextTrimmed(25), " \xfe\xfe\xfe");
}

// At either end of the folder the number stays in range, but the viewer still returns, and the
// same item is loaded again.
INSTANTIATE_TEST_SUITE_P(
    ItemViewer, ItemMoves,
    ::testing::Values(MoveCase{"RightGoesToNext", 12, 3, "<Right>", 4},
                      MoveCase{"LeftGoesToPrevious", 12, 3, "<Left>", 2},
                      MoveCase{"LeftOnItem1ReloadsItem1", 12, 1, "<Left>", 1},
                      MoveCase{"RightOnLastReloadsIt", 12, 12, "<Right>", 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Three shots prove that the viewer itself read all three keys: neither arrow ended it, and
// loaded.stop comes from the ESC.
TEST(ItemViewer, LeftAndRightIgnoredInOneItemSource) {
  Viewer v(50, 1, 1);
  ASSERT_TRUE(v.View("<Left><Right><Esc>"));
  EXPECT_TRUE(v.app.loaded.stop);
  EXPECT_EQ(v.con.shots.size(), 3u);
}

TEST(ItemViewer, RightEndsReplyModeLeftKeepsIt) {
  Viewer right;
  right.app.view.reply_mode = true;
  ASSERT_TRUE(right.View("<Right>"));
  EXPECT_FALSE(right.app.view.reply_mode);
  Viewer left;
  left.app.view.reply_mode = true;
  ASSERT_TRUE(left.View("<Left>"));
  EXPECT_TRUE(left.app.view.reply_mode);
}

struct GotoCase {
  const char* name;
  const char* keys;
  int expected;
};

// A digit typed at the text opens the prompt and is already the first digit of the number, so the
// scripts need no separate key to start it.
class GoTo : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GoTo, LoadsItem) {
  Viewer v;
  ASSERT_TRUE(v.View(GetParam().keys));
  EXPECT_FALSE(v.app.loaded.stop);
  EXPECT_EQ(v.app.s.CurrentItem, GetParam().expected);
}

// The number takes at most three digits and is then limited to 1..12. "1234" becomes 123 and then
// 12, while 0 becomes 1. Backspace turns 17 into 1, and keys that are not digits are skipped
// without closing the prompt, so "1x<Down>0" is 10.
INSTANTIATE_TEST_SUITE_P(ItemViewer, GoTo,
                         ::testing::Values(GotoCase{"ZeroIsItem1", "0<Enter>", 1},
                                           GotoCase{"OneIsItem1", "1<Enter>", 1},
                                           GotoCase{"AboveCountIsLast", "999<Enter>", 12},
                                           GotoCase{"FourthDigitIgnored", "1234<Enter>", 12},
                                           GotoCase{"BackspaceDropsADigit", "17<BS><Enter>", 1},
                                           GotoCase{"OtherKeysIgnored", "1x<Down>0<Enter>", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ItemViewer, GotoPromptShowsTheDigits) {
  // With 200 items the number 123 is not cut to the item count, so the result shows that the
  // fourth digit was dropped. Shot 1 follows the first digit and shot 4 the ignored fourth one.
  Viewer v(50, 200, 3);
  ASSERT_TRUE(v.View("1234<Enter>"));
  EXPECT_EQ(v.ShotAt(1).Trimmed(25), " Msg.# 3  of 200  GOTO Msg.No. (0,1=Start):  1");
  EXPECT_EQ(v.ShotAt(4).Trimmed(25), " Msg.# 3  of 200  GOTO Msg.No. (0,1=Start):  123");
  EXPECT_EQ(v.app.s.CurrentItem, 123);
}

// ESC cancels the prompt, and so does ENTER once the digits are deleted: an empty entry does not
// count as 0, which would load item 1. The last ESC leaves the viewer, hence loaded.stop.
TEST(ItemViewer, GotoCancelKeepsTheItem) {
  for (const char* keys : {"5<Esc><Esc>", "5<BS><Enter><Esc>"}) {
    Viewer v;
    ASSERT_TRUE(v.View(keys));
    EXPECT_TRUE(v.app.loaded.stop) << keys;
    // Back on the same screen with the status line.
    const Shot& back = v.LastShot();
    EXPECT_EQ(back.Trimmed(1), LineText(1));
    EXPECT_EQ(back.Row(25).substr(0, 9), " Msg.# 3 ");
  }
}

// Ins and Del in the viewer: mark before, key, mark after, tone.
struct MarkCase {
  const char* name;
  // Mark values as the cases use them: 0 none, 1 delete, 2 bookmark, 3 replied.
  int before;
  const char* key;
  int after;
};

class ViewerMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ViewerMarks, SetMarkAndBeep) {
  const MarkCase& c = GetParam();
  Viewer v;
  v.app.items.mark[3] = int16_t(c.before);
  // Right is needed only to end the viewer. It makes no sound, so the single tone belongs to the
  // mark key.
  ASSERT_TRUE(v.View(std::string(c.key) + "<Right>"));
  EXPECT_EQ(v.app.items.mark[3], c.after);
  ASSERT_EQ(v.Tones().size(), 1u);
  EXPECT_EQ(v.Tones()[0], kAttentionBeep);
}

// Ins replaces a delete mark but leaves a replied mark alone, whereas Del overwrites either of the
// others. The attention tone also sounds when the mark stays as it was.
INSTANTIATE_TEST_SUITE_P(ItemViewer, ViewerMarks,
                         ::testing::Values(MarkCase{"InsBookmarks", 0, "<Ins>", 2},
                                           MarkCase{"InsOnDeleteMarkBookmarks", 1, "<Ins>", 2},
                                           MarkCase{"InsOnRepliedKeepsIt", 3, "<Ins>", 3},
                                           MarkCase{"InsOnBookmarkKeepsIt", 2, "<Ins>", 2},
                                           MarkCase{"DelMarks", 0, "<Del>", 1},
                                           MarkCase{"DelOnBookmarkMarksDelete", 2, "<Del>", 1},
                                           MarkCase{"DelOnRepliedMarksDelete", 3, "<Del>", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A source with one item takes no marks: the entry stays 0 and each key gives its own error tone.
TEST(ItemViewer, MarksInOneItemSourceBeepAsErrors) {
  Viewer v(50, 1, 1);
  ASSERT_TRUE(v.View("<Ins><Del><Esc>"));
  EXPECT_EQ(v.app.items.mark[1], 0);
  ASSERT_EQ(v.Tones().size(), 2u);
  EXPECT_EQ(v.Tones()[0], kErrorBeep);
  EXPECT_EQ(v.Tones()[1], kErrorBeep);
}

TEST(ItemViewer, KeyHelpShowsTheSixLinesInTurn) {
  Viewer v;
  // The seventh SPACE wraps round to the first help line. Of the two ESC keys, the first closes
  // the help and the second ends the viewer.
  ASSERT_TRUE(v.View("<Space><Space><Space><Space><Space><Space><Space><Esc><Esc>"));
  const char* expected[] = {
      " [F1]:Mark Start  [F2]:Mark End  [F3]:Unmark  [F5]:Edit  [F4]:Copy  [F9]:Print",
      " [F10]:Grab URL-Line  [^F10]:Run Batch  [^F1]:DOS Shell  [^F8]:Decoding",
      " [F7]:Find in Item  [^F7]:Find in Folder  [^F5]:Reply  [^F4]:Reply-Formatting",
      " [^F3]:Toggle Wrap  [^F2]:Remap chars  [^F8]:Decode  [F8]:Settings/Header",
      " [F6]:Goto/Show INDEX  [INS]:Set ***-BookMark  [DEL]:Set =d=elete mark",
      " \x18/\x19:Scroll  ^PgUp/^PgDn:Top/End  HOME/END:Cursor(\x18\x19)  \x11--/--\x10:Prev./Next",
  };
  // Shot 0 is the screen before the first SPACE, so help line i is in shot i + 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v.ShotAt(size_t(i) + 1).Trimmed(25), expected[i]) << i;
  EXPECT_EQ(v.ShotAt(7).Trimmed(25), expected[0]);
  // ESC only closed the help: the status line is back and the viewer still runs.
  EXPECT_EQ(v.ShotAt(8).Row(25).substr(0, 9), " Msg.# 3 ");
  EXPECT_TRUE(v.app.loaded.stop);
}

TEST(ItemViewer, ExtendedKeyDuringHelpIsCarriedOut) {
  Viewer v;
  // PgDn does two things here: it closes the help and scrolls, so shot 3 has both the new top line
  // and the status line.
  ASSERT_TRUE(v.View("<Space><Space><PgDn><Esc>"));
  const Shot& s = v.ShotAt(3);
  EXPECT_EQ(s.Trimmed(1), LineText(25));
  EXPECT_EQ(s.Row(25).substr(0, 9), " Msg.# 3 ");
}

TEST(ItemViewer, PlainKeyDuringHelpOnlyClosesIt) {
  Viewer v;
  ASSERT_TRUE(v.View("<Space>5<Right>"));
  // "5" did not open the go-to prompt; Right then moved on.
  EXPECT_EQ(v.ShotAt(2).Row(25).substr(0, 9), " Msg.# 3 ");
  EXPECT_EQ(v.app.s.CurrentItem, 4);
}

TEST(ItemViewer, HotkeysRebindAndRelabel) {
  Viewer v;
  // Viewer slot 22 (Down) relabelled "PgDn": PgDn now scrolls one line, since slot 22
  // is found before slot 26. Slot 6 (F6) is only shown as "F8" in the help.
  v.app.keys.labels[72] = "PgDn  ";
  // The label index is the viewer slot plus 50: 72 for slot 22, 56 for slot 6. Labels are padded
  // to six characters, and the help shows them without the padding.
  v.app.keys.labels[56] = "F8    ";
  v.app.keys.HotkeysLoaded = true;
  // Rebind() has to come after the label changes, since it works from the labels as they are at
  // the call.
  Rebind(v.app.keys);
  ASSERT_TRUE(v.View("<PgDn><Space><Space><Space><Space><Space><Space><Esc><Esc>"));
  EXPECT_EQ(v.ShotAt(1).Trimmed(1), LineText(2));
  EXPECT_EQ(v.ShotAt(6).Trimmed(25),
            " [F8]:Goto/Show INDEX  [INS]:Set ***-BookMark  [DEL]:Set =d=elete mark");
  EXPECT_EQ(v.ShotAt(7).Trimmed(25).substr(0, 15), " \x18/PgDn:Scroll ");
}

// "<C-Home>" and n - 1 x "<End>" put the cursor on row n.
std::string ToRow(int n) {
  // Ctrl+Home comes first so that the result does not depend on where the cursor was. ToRow(3) is
  // Ctrl+Home and two End keys. End stops at the last text row, so n must lie within the text
  // rows.
  std::string k = "<C-Home>";
  for (int i = 1; i < n; ++i) k += "<End>";
  return k;
}

// Block marks: keys, then the screen rows shown in the prompt colours.
struct BlockCase {
  const char* name;
  std::string keys;
  // Both rows are inclusive and count screen rows, not display lines.
  int first, last;  // 0: no row marked
};

class BlockMarks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockMarks, MarkedRowsInPromptColours) {
  const BlockCase& c = GetParam();
  Viewer v;
  ASSERT_TRUE(v.View(c.keys + "<Esc>"));
  const Shot& s = v.LastShot();
  // Every text row is compared, so a block that colours one row too many fails as well as one that
  // is too short.
  for (int r = 1; r <= 24; ++r) {
    bool marked = c.first && r >= c.first && r <= c.last;
    EXPECT_EQ(s.col1_colors[size_t(r)], marked ? kPrompt : kText) << "row " << r;
  }
  // The text stays on the marked rows.
  if (c.first) {
    EXPECT_EQ(s.Trimmed(c.first).substr(0, 5), "line ");
  }
}

// The end mark is exclusive when it lies below the start: start 10 and end 16 colour rows 10 to
// 15. When it lies above, both rows belong to the block: 20 and 16 give 16 to 20. The order of F1
// and F2 makes no difference, and an end without a start colours nothing. After one Down, the
// block on rows 5 and 6 appears on rows 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    ItemViewer, BlockMarks,
    ::testing::Values(
        BlockCase{"F1AloneMarksOneLine", ToRow(10) + "<F1>", 10, 10},
        BlockCase{"StartThenEnd", ToRow(10) + "<F1>" + ToRow(16) + "<F2>", 10, 15},
        BlockCase{"EndThenStart", ToRow(16) + "<F2>" + ToRow(10) + "<F1>", 10, 15},
        BlockCase{"EndAboveStartExtendsUp", ToRow(20) + "<F1>" + ToRow(16) + "<F2>", 16, 20},
        BlockCase{"StartBelowEnd", ToRow(16) + "<F2>" + ToRow(20) + "<F1>", 16, 20},
        BlockCase{"F3Unmarks", ToRow(10) + "<F1>" + ToRow(12) + "<F2><F3>", 0, 0},
        BlockCase{"EndAloneShowsNothing", ToRow(12) + "<F2>", 0, 0},
        BlockCase{"BlockScrollsWithTheText", ToRow(5) + "<F1>" + ToRow(7) + "<F2><Down>", 4, 5},
        BlockCase{"BlockOnTheNextPage", "<PgDn>" + ToRow(2) + "<F1><PgUp>", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemViewer, BlockMarksCountDisplayLines) {
  Viewer v;
  ASSERT_TRUE(v.View("<PgDn>" + ToRow(2) + "<F1>" + ToRow(4) + "<F2><Esc>"));
  // Set on lines 26 and 28 (rows 2 and 4 of the second screen); ESC clears them.
  EXPECT_EQ(v.LastShot().col1_colors[2], kPrompt);
  EXPECT_EQ(v.LastShot().col1_colors[4], kText);
  // The shot above was taken before ESC was read, so it still shows the block, while this field is
  // read after the viewer has returned.
  EXPECT_EQ(v.app.view.block_start, 0);
}

}  // namespace
}  // namespace kv::test
