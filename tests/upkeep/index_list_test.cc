// The index list: list lines from index entries, the screen, paging, the goto number,
// marks, the menu pages, the index search and the rewrite confirmations.
#include <gtest/gtest.h>

#include "common/app.h"
#include "common/keys.h"
#include "upkeep/index_list.h"
#include "upkeep/upkeep.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

// Checks the index list first through its plain functions for lines, headings and page tops, then
// as a whole screen. For the whole screen, List builds a folder, queues a script of key names and
// runs ShowIndexList on it; the recorded shots, tones, files and app fields are then compared.
// ShotAt(0) is the screen before the first key and ShotAt(n) the one after n keys, while
// LastShot() shows what stood there when the closing key was read. Changes to marks, settings or
// the index file therefore have to come after the List is built and before Show.
const std::pair<int, int> kErrorBeep{800, 2}, kAttentionBeep{400, 2};

// The pieces add up to the 80 columns of the screen: 5 + 12 + 21 + 35 + 1 + 6. Later tests cut
// rows at the offsets that follow from this: sender or addressee at 17, subject at 38, size or
// mark at 74.
TEST(IndexListLine, TakesTheColumnsOfBothEntryLines) {
  EntryText e;
  e.start = 4711;
  e.number = 3;
  e.date = "12 Mar 1999";
  e.from = "Anna Berg <anna@x.org>";
  e.to = "Bob Smith <bob@y.net>";
  e.size = "1234";
  e.subject = "Meeting notes for the March meeting of the club";
  EXPECT_EQ(IndexListLine(e.Line1(), e.Line2(), 0, true),
            "0003 "                                 // number and blank
            " 12 Mar 1999"                          // blank and date
            " Anna Berg <anna@x.or"                 // blank and 20 of the sender
            " Meeting notes for the March meetin"   // blank and 34 of the subject
            " "
            "  1234");                              // blank and size
  // The last argument picks the person column: true takes the sender, false the addressee. Both
  // fill the same 21 columns, so the subject does not move.
  EXPECT_EQ(IndexListLine(e.Line1(), e.Line2(), 0, false).substr(17, 21), " Bob Smith <bob@y.net");
}

TEST(IndexListLine, MarkTextOverTheSize) {
  EntryText e;
  const char* texts[] = {"  1234", "  =d= ", "  *** ", "  *r* "};
  for (int mark = 0; mark <= 3; ++mark) {
    std::string line = IndexListLine(e.Line1(), e.Line2(), mark, true);
    // An ASSERT, because substr(74) on a line shorter than 74 characters would throw instead of
    // reporting a plain failure.
    ASSERT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(74), texts[mark]) << mark;
  }
}

TEST(IndexListLine, SecondLineIsCutAtACarriageReturn) {
  EntryText e;
  // The line keeps its 80 characters: 20 real ones, the carriage return and 59 of x. If the cut
  // failed, the x's would show up in the subject column.
  std::string line2 = e.Line2().substr(0, 20) + "\r" + std::string(59, 'x');
  std::string line = IndexListLine(e.Line1(), line2, 0, true);
  // What is lost by the cut is made up with blanks: "Subject" has 7 letters, so 27 blanks fill the
  // 34 columns and the size after them stays in place.
  EXPECT_EQ(line.substr(38, 35), " Subject" + std::string(27, ' '));
}

TEST(IndexListHeading, EightyCharactersWithArrows) {
  // The literals are split after the arrow bytes because a hex escape takes in every hex digit
  // that follows: "\x19Date" would be read as one escape "\x19Da". The first flag picks From: or
  // To:, the second the arrow, \x19 for the heading above the list and \x18 for the one below.
  EXPECT_EQ(IndexListHeading(true, false),
            "-\x19No.-\x19" "Date:------\x19" "From:---------------\x19"
            "Subject:---------------------\x19" "Bytes/Mark");
  EXPECT_EQ(IndexListHeading(false, true),
            "-\x18No.-\x18" "Date:------\x18" "To:-----------------\x18"
            "Subject:---------------------\x18" "Bytes/Mark");
  EXPECT_EQ(IndexListHeading(true, true).size(), 80u);
}

// top, page end, item count, list rows -> new top after PgUp and after PgDn.
struct PageCase {
  // page_end is the item after the page while more items follow (61 for 41..60) but the last item
  // itself on the last page (100 for 81..100). With 21 items and 20 rows, the page 1..20 has
  // page_end 21, which equals the count, so it pages down like a last page.
  int top, page_end, count, rows;
  int up, down;
};

class Paging : public ::testing::TestWithParam<PageCase> {};

TEST_P(Paging, NewTop) {
  const PageCase& c = GetParam();
  // On 20 rows a last page entered at 95 goes back to 61, which is 81 - 20, the same as from 81.
  // On 10 rows the short page 41..45 goes back by its own top, to 31. A change to PageUpTop has to
  // keep both results.
  EXPECT_EQ(PageUpTop(c.top, c.page_end, c.count, c.rows), c.up);
  // The new top does not depend on the old one, so it isn't passed. While page_end is below the
  // count, it becomes the top; once it reaches the count, the page is filled up to the last item:
  // 45 items on 10 rows give 36, and 20 items on 20 rows stay at 1.
  EXPECT_EQ(PageDownTop(c.page_end, c.count, c.rows), c.down);
}

INSTANTIATE_TEST_SUITE_P(IndexList, Paging,
                         ::testing::Values(PageCase{41, 61, 100, 20, 21, 61},   // page 41..60
                                           PageCase{81, 100, 100, 20, 61, 81},  // last page
                                           PageCase{95, 100, 100, 20, 61, 81},  // 95..100
                                           PageCase{1, 21, 100, 20, 1, 21},     // first page
                                           PageCase{1, 20, 20, 20, 1, 1},       // one page only
                                           PageCase{1, 21, 21, 20, 1, 2},
                                           PageCase{11, 16, 30, 5, 6, 16},      // 5 rows: 11..15
                                           PageCase{26, 30, 30, 5, 21, 26},
                                           PageCase{41, 45, 45, 10, 31, 36},    // 41..45 of 10 rows
                                           PageCase{3, 13, 45, 10, 1, 13}));

// A folder of `items` items in C:\MAIL\BOX.TXT with its index file, list entered on
// item `current`.
struct List : ScreenApp {
  explicit List(int items = 100, int current = 1, int rows = 25) : ScreenApp(rows) {
    SetUpFolder(*this, items, current);
  }
  // Types the whole script before the list starts, so the script has to hold the key that leaves
  // the list as well as the keys under test.
  bool Show(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ShowIndexList(app); });
  }
  // The item number shown on list row i (0-based) of a shot, 0 for a blank row.
  static int ItemOn(const Shot& s, int i) {
    // Screen rows count from 1: title, item count and heading come first, so the list starts on
    // row 4. A 25-row screen has list rows 4..23, then the lower heading on 24 and the prompt line
    // on 25.
    std::string r = s.Row(4 + i);
    // The blank test must come first, since std::stoi throws on four blanks. It also throws on a
    // heading row, so i has to stay below the number of list rows. An entry that can't be read
    // shows blanks and gives 0 too.
    return r.substr(0, 4) == "    " ? 0 : std::stoi(r.substr(0, 4));
  }
  // The list row (0-based) in the prompt colours, -1 when none.
  static int CursorRow(const Shot& s, int rows = 20) {
    // Pass 10 for a 15-row screen. With the default of 20 the loop would run on past the list to
    // the bottom line, which has the same prompt colours as the cursor row.
    for (int i = 0; i < rows; ++i)
      if (s.col1_colors[size_t(4 + i)] == kPrompt) return i;
    return -1;
  }
};

TEST(IndexList, Screen) {
  List l(100, 7);
  l.app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
  ASSERT_TRUE(l.Show("<Esc>"));
  const Shot& s = l.ShotAt(0);
  EXPECT_EQ(s.Row(1).substr(0, 14), " KOVALIN v4.94");
  EXPECT_EQ(s.Trimmed(2), "  100 Mail/News items in File: C:\\MAIL\\BOX.TXT");
  EXPECT_EQ(s.col1_colors[2], kPrompt);
  EXPECT_EQ(s.Row(3), IndexListHeading(true, false));
  EXPECT_EQ(s.Row(24), IndexListHeading(true, true));
  // The numbered entries count along with the item: item 7 is from "Sender 7", has "Subject 7" and
  // the size 107. Other tests recognise an item by these values, such as the size 102 for item 2.
  EXPECT_EQ(s.Row(4), "0007 " " 12 Mar 1999" " Sender 7" + std::string(12, ' ') + " Subject 7" +
                          std::string(25, ' ') + " " "   107");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(List::ItemOn(s, i), 7 + i);
  EXPECT_EQ(List::CursorRow(s), 0);
  EXPECT_EQ(s.Trimmed(25),
            " [^PgUp/^PgDn],[\x18/\x19]:Scroll [^ENTER]:to DIR [ESC]:last  [ENTER] or Goto [#]:");
  EXPECT_EQ(s.col1_colors[25], kPrompt);
  EXPECT_EQ(s.cursor_row, 25);
  EXPECT_EQ(s.cursor_col, 80);
}

// The index keeps the source's bytes; the list decodes senders and subjects for the
// screen, and leaves code page 437 text as it always showed.
TEST(IndexList, ShowsSendersAndSubjectsDecoded) {
  // Each case gives the bytes stored in the index and the text expected on screen. The same bytes
  // can show differently by terminal: C3 BC is one letter on a UTF-8 terminal but two glyphs of
  // code page 437 elsewhere. Encoded words are decoded on both kinds, as the Japanese case shows
  // with utf8_terminal false. In the cut word, 20 times "QUFB" stands for 60 letters A, of which
  // the column has room for 34.
  struct {
    const char* what;
    std::string from, subject;
    bool utf8_terminal;
    std::string who_shown, subject_shown;  // UTF-8, trimmed
  } cases[] = {
      {"encoded words", "=?utf-8?q?J=C3=BCrgen?= <j@x.de>",
       "=?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==?=", true, "J\xC3\xBCrgen <j@",
       "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen \xE2\x80\x93 Termin"},  // the sender is cut in the index
      {"a word cut in the index", "x", "=?UTF-8?B?" + [] { std::string s; for (int i = 0; i < 20; ++i) s += "QUFB"; return s; }() + "?=", true, "x",
       std::string(34, 'A')},
      {"Japanese", "x@y.jp", "=?utf-8?b?5pel5pys6Kqe44Gu?=", false, "x@y.jp",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"},
      {"UTF-8 bytes on a UTF-8 terminal", "M\xC3\xBCller", "Sch\xC3\xB6n", true, "M\xC3\xBCller", "Sch\xC3\xB6n"},
      {"UTF-8 bytes elsewhere", "M\xC3\xBCller", "Sch\xC3\xB6n", false, "M\xE2\x94\x9C\xE2\x95\x9Dller",
       "Sch\xE2\x94\x9C\xE2\x95\xA2n"},  // as the glyphs of code page 437
      {"code page 437", "M\x81ller", "Sch\x94n", true, "M\xC3\xBCller", "Sch\xC3\xB6n"},
  };
  for (const auto& c : cases) {
    List l(3, 1);
    auto entries = NumberedEntries(3);
    entries[0].from = c.from;
    entries[0].subject = c.subject;
    // Replaces the index file of the fixture, so it has to come after the List is built; only
    // entry 1 differs from the numbered ones.
    l.base.dir.Write("MAIL/BOX.T_X", IndexText(entries, 300));
    l.con.SetUtf8Terminal(c.utf8_terminal);
    ASSERT_TRUE(l.Show("<Esc>")) << c.what;
    const std::string row = l.ShotAt(0).utf8[4];
    // Decoded letters take several bytes, so fixed offsets no longer fit this row. The text is
    // found from the date instead, whose 13 characters with both blanks are plain ASCII.
    const std::string rest = row.substr(row.find(" 12 Mar 1999 ") + 13);
    EXPECT_EQ(rest.substr(0, c.who_shown.size()), c.who_shown) << c.what << ": " << row;
    EXPECT_NE(rest.find(" " + c.subject_shown), std::string::npos) << c.what << ": " << row;
    // The size must still be the last thing on the row, and the next row must be unharmed,
    // whatever the decoding did to the length of the line in bytes.
    EXPECT_TRUE(row.ends_with("   101")) << c.what << ": " << row;
    EXPECT_EQ(l.ShotAt(0).Row(5).substr(17, 9), " Sender 2");
  }
  // The width counts screen columns: the blank takes one and the first character two, which leaves
  // one of four. The second character needs two, so it is dropped and a blank fills the column.
  EXPECT_EQ(DecodedListField(" =?utf-8?b?5pel5pys?=", 4, true), " \xE6\x97\xA5 ");  // a wide one never straddles
  // An empty result means there was nothing to decode, not that the field is blank; callers have
  // to tell the two apart.
  EXPECT_EQ(DecodedListField(" plain", 6, true), "");
}

TEST(IndexList, RowsAfterTheLastItemStayBlank) {
  List l(100, 95);
  ASSERT_TRUE(l.Show("<Esc>"));
  const Shot& s = l.ShotAt(0);
  // Items 95..100 fill rows 0..5 of the list, so row 6 is the first blank one. Row 23 of the
  // screen is the last list row.
  EXPECT_EQ(List::ItemOn(s, 5), 100);
  EXPECT_EQ(s.Trimmed(4 + 6), "");
  EXPECT_EQ(s.Trimmed(23), "");
}

TEST(IndexList, UnreadableEntryShowsBlanksAndItsMark) {
  List l(5, 1);
  // The index file named here isn't in the folder, so no entry can be read, while the item count
  // and the marks are still in memory. That is why item 2 shows its mark on an otherwise blank
  // row.
  l.app.s.IndexFileName = "C:\\MAIL\\NONE.T_X";
  l.app.items.mark[2] = 2;
  ASSERT_TRUE(l.Show("<Esc>"));
  EXPECT_EQ(l.ShotAt(0).Row(4), std::string(80, ' '));
  EXPECT_EQ(l.ShotAt(0).Row(5), std::string(74, ' ') + "  *** ");
}

TEST(IndexList, EscKeepsTheItemEnterTakesTheCursorItem) {
  List esc(100, 7);
  // The first <Enter> only ends the typed number and moves the list to item 12; it doesn't take
  // the item. Neither that jump nor the cursor moves outlast <Esc>.
  ASSERT_TRUE(esc.Show("<Down><Down>12<Enter><Esc>"));
  EXPECT_EQ(esc.app.s.CurrentItem, 7);
  List enter(100, 7);
  ASSERT_TRUE(enter.Show("<Down><Down><Enter>"));
  EXPECT_EQ(enter.app.s.CurrentItem, 9);
}

// Keys in the list, then the item on the first row, the cursor row and CurrentItem.
struct MoveCase {
  const char* name;
  int items, current;
  std::string keys;
  int top, cursor;
};

class ListMoves : public ::testing::TestWithParam<MoveCase> {};

// A run closed with <Esc> can check two things at once: the last shot shows where the keys led,
// and CurrentItem must still be the item the list was entered on.
TEST_P(ListMoves, ShowPage) {
  const MoveCase& c = GetParam();
  List l(c.items, c.current);
  ASSERT_TRUE(l.Show(c.keys + "<Esc>"));
  const Shot& s = l.LastShot();
  EXPECT_EQ(List::ItemOn(s, 0), c.top);
  EXPECT_EQ(List::CursorRow(s), c.cursor);
  EXPECT_EQ(l.app.s.CurrentItem, c.current);  // ESC: the item of the entry
}

// Repeats a key name rather than a character: Times("<Down>", 20) is twenty presses, one more than
// it takes to get from the first to the last of 20 rows.
std::string Times(const char* key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// The page moves put the cursor on the first row, also when <Up> on the first row turns the page
// back: from 61 the list goes to 41 with the cursor at the top, not next to item 60. With items 99
// and 100 shown, the second and third <Down> find no further item and the cursor stays on row 1.
// From 90 the page already reaches item 100, so <PgDn> goes to 100 - 19 = 81.
INSTANTIATE_TEST_SUITE_P(
    IndexList, ListMoves,
    ::testing::Values(
        MoveCase{"DownMovesTheCursor", 100, 1, "<Down><Down>", 1, 2},
        MoveCase{"DownToTheLastRow", 100, 1, Times("<Down>", 19), 1, 19},
        MoveCase{"DownOnLastRowShowsNextPage", 100, 1, Times("<Down>", 20), 21, 0},
        MoveCase{"DownOnLastItemDoesNothing", 100, 99, "<Down><Down><Down>", 99, 1},
        MoveCase{"UpOnFirstRowIsPgUp", 100, 61, "<Up>", 41, 0},
        MoveCase{"UpMovesTheCursor", 100, 1, "<Down><Down><Up>", 1, 1},
        MoveCase{"PgDnShowsNextPage", 100, 1, "<PgDn>", 21, 0},
        MoveCase{"PgDnThenPgUp", 100, 1, "<PgDn><PgDn><PgUp>", 21, 0},
        MoveCase{"PgDnOnTheLastPage", 100, 81, "<PgDn>", 81, 0},
        MoveCase{"PgDnNearTheEnd", 100, 90, "<PgDn>", 81, 0},
        MoveCase{"PgUpOnTheLastPage", 100, 81, "<PgUp>", 61, 0},
        // A last page entered by number: still the 20 items before ItemCount - 19.
        MoveCase{"PgUpOnAShortLastPage", 100, 95, "<PgUp>", 61, 0},
        MoveCase{"PgUpAtTheTop", 100, 1, "<PgUp>", 1, 0},
        MoveCase{"CtrlPgDnJumpsToTheLast", 100, 1, "<C-PgDn>", 100, 0},
        MoveCase{"CtrlPgUpJumpsToTheFirst", 100, 50, "<C-PgUp>", 1, 0},
        MoveCase{"GotoZeroIsItem1", 100, 50, "0<Enter>", 1, 0},
        MoveCase{"GotoAboveCountIsTheLast", 100, 1, "555<Enter>", 100, 0},
        MoveCase{"GotoNumber", 100, 1, "42<Enter>", 42, 0},
        MoveCase{"GotoBackspace", 100, 1, "423<BS><Enter>", 42, 0},
        MoveCase{"OtherKeysIgnored", 100, 1, "x<F3><Tab><C-F9>", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexList, JumpsSetTheCurrentItem) {
  List l(100, 1);
  // The first <Enter> goes to item 42 and the second, with no number typed, takes the item under
  // the cursor and leaves.
  ASSERT_TRUE(l.Show("42<Enter><Enter>"));
  EXPECT_EQ(l.app.s.CurrentItem, 42);
}

TEST(IndexList, GotoFifthDigitIsRefusedWithABeep) {
  List l(100, 1);
  ASSERT_TRUE(l.Show("99999<BS><Esc>"));
  // The number starts in column 76, on top of the colon that ends the navigation line, and has
  // room for four digits. Shot 5 comes after the fifth digit and must look the same as shot 4.
  EXPECT_EQ(l.ShotAt(4).Row(25).substr(75, 4), "9999");
  EXPECT_EQ(l.ShotAt(5).Row(25).substr(75, 4), "9999");
  ASSERT_EQ(l.Tones().size(), 1u);
  EXPECT_EQ(l.Tones()[0], kErrorBeep);
  // Backspace blanks columns 75-79 and shows what is left.
  EXPECT_EQ(l.ShotAt(6).Row(25).substr(74, 6), " 999  ");
}

// The zero leaves no trace on screen but still counts as typed: in the moves above, "0<Enter>"
// goes to item 1 instead of taking the cursor item.
TEST(IndexList, GotoZeroIsNotShown) {
  List l;
  ASSERT_TRUE(l.Show("0<Esc>"));
  // Column 76 keeps the end of the navigation line.
  EXPECT_EQ(l.ShotAt(1).Row(25).substr(75, 4), ":   ");
}

TEST(IndexList, ShorterScreenPagesByWholePages) {
  // 15 rows: list rows 4..13, ten items a page.
  List l(37, 1, 15);
  ASSERT_TRUE(l.Show("<PgDn><PgDn><PgDn><PgDn><PgUp><PgUp><Esc>"));
  EXPECT_EQ(l.ShotAt(0).Row(14), IndexListHeading(true, true));
  // With 37 items the fourth page is 31..37, seven items on ten rows. One more <PgDn> fills it up
  // to 28..37, and the way back then runs in tens from 28: 18 and 8, not 21 and 11.
  int tops[] = {1, 11, 21, 31, 28, 18, 8};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(List::ItemOn(l.ShotAt(size_t(i)), 0), tops[i]) << i;
  // On the last page the ten items end with the last one.
  EXPECT_EQ(List::ItemOn(l.ShotAt(4), 9), 37);
}

TEST(IndexList, ShorterScreenPagesBackFromAShortLastPageWithoutAGap) {
  // 15 rows, 45 items: the fifth page holds 41..45 only. Back from it come the ten
  // items before 41, not a page that leaves 36..40 out.
  for (const char* back : {"<PgUp>", "<Up>"}) {
    List l(45, 1, 15);
    ASSERT_TRUE(l.Show(std::string("<PgDn><PgDn><PgDn><PgDn>") + back + "<PgUp><Esc>"));
    EXPECT_EQ(List::ItemOn(l.ShotAt(4), 0), 41) << back;
    EXPECT_EQ(List::ItemOn(l.ShotAt(4), 5), 0) << back;
    EXPECT_EQ(List::ItemOn(l.ShotAt(5), 0), 31) << back;
    EXPECT_EQ(List::ItemOn(l.ShotAt(5), 9), 40) << back;
    // The list has ten rows here, so the search for the cursor row is limited to ten.
    EXPECT_EQ(List::CursorRow(l.ShotAt(5), 10), 0) << back;
    EXPECT_EQ(List::ItemOn(l.ShotAt(6), 0), 21) << back;
  }
}

// Marks in the list: mark before, key, mark after.
struct MarkCase {
  const char* name;
  int before;
  const char* key;
  int after;
};

class ListMarks : public ::testing::TestWithParam<MarkCase> {};

// Shows the rules of the mark keys from both sides, in memory and on screen. <Del> sets a mark
// only on an unmarked item and clears whatever else it finds there. <Ins> and + set and clear
// their own mark, and in the cases below they leave another key's mark alone.
TEST_P(ListMarks, ChangeAndShow) {
  const MarkCase& c = GetParam();
  List l(100, 1);
  // Marks are indexed by item number from 1, so mark[2] belongs to item 2, the row that <Down>
  // reaches from item 1.
  l.app.items.mark[2] = int16_t(c.before);
  ASSERT_TRUE(l.Show(std::string("<Down>") + c.key + "<Esc>"));
  EXPECT_EQ(l.app.items.mark[2], c.after);
  const char* texts[] = {"   102", "  =d= ", "  *** ", "  *r* "};
  EXPECT_EQ(l.LastShot().Row(5).substr(74), texts[c.after]);
  EXPECT_EQ(l.LastShot().col1_colors[5], kPrompt);
  EXPECT_TRUE(l.Tones().empty());
}

INSTANTIATE_TEST_SUITE_P(IndexList, ListMarks,
                         ::testing::Values(MarkCase{"DelSets", 0, "<Del>", 1},
                                           MarkCase{"DelClears", 1, "<Del>", 0},
                                           MarkCase{"DelOnRepliedClears", 3, "<Del>", 0},
                                           MarkCase{"DelOnBookmarkClears", 2, "<Del>", 0},
                                           MarkCase{"InsSets", 0, "<Ins>", 2},
                                           MarkCase{"InsClears", 2, "<Ins>", 0},
                                           MarkCase{"InsOnDeleteMarkKeepsIt", 1, "<Ins>", 1},
                                           MarkCase{"InsOnRepliedKeepsIt", 3, "<Ins>", 3},
                                           MarkCase{"PlusSets", 0, "+", 3},
                                           MarkCase{"PlusClears", 3, "+", 0},
                                           MarkCase{"PlusOnBookmarkKeepsIt", 2, "+", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexList, F1TogglesTheSenderColumn) {
  List l(100, 1);
  ASSERT_TRUE(l.Show("<F1><PgDn><Esc>"));
  EXPECT_EQ(l.app.s.FromColumn, 0);
  // Both headings change at once, but the list rows are not drawn again. The new column is used
  // for lines built later, hence the <PgDn> before the addressee can be seen.
  EXPECT_EQ(l.ShotAt(1).Row(3), IndexListHeading(false, false));
  EXPECT_EQ(l.ShotAt(1).Row(24), IndexListHeading(false, true));
  // Lines drawn before the toggle stay, the next page shows the addressee.
  EXPECT_EQ(l.ShotAt(1).Row(4).substr(17, 9), " Sender 1");
  EXPECT_EQ(l.ShotAt(2).Row(4).substr(17, 8), " Rcpt 21");
  ASSERT_EQ(l.Tones().size(), 1u);
  EXPECT_EQ(l.Tones()[0], kAttentionBeep);
}

// Three results of one key: the marks of all 30 items, the jump from item 12 to item 1, and the
// redrawn rows that show the mark.
TEST(IndexList, CtrlF10MarksAllForDeletionAndJumpsToItem1) {
  List l(30, 12);
  ASSERT_TRUE(l.Show("<C-F10><Esc>"));
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(l.app.items.mark[size_t(n)], 1) << n;
  EXPECT_EQ(List::ItemOn(l.LastShot(), 0), 1);
  EXPECT_EQ(l.LastShot().Row(4).substr(74), "  =d= ");
  EXPECT_EQ(l.Tones().back(), kAttentionBeep);
}

TEST(IndexList, F2StoresWithTheFlushListWhateverTheSwitch) {
  List l(30, 1);
  ASSERT_TRUE(l.Show("<F2><Esc>"));
  // The switch is off before and after: <F2> writes the flush list without turning FlushListMode
  // on.
  EXPECT_EQ(l.app.s.FlushListMode, 0);
  EXPECT_EQ(l.Tones().front(), kAttentionBeep);
  EXPECT_EQ(l.LastShot().Row(25).substr(0, 14), " [^PgUp/^PgDn]");
}

// Mark field of entry n in the index file text: bytes 92..94 + 164 x (n - 1).
std::string MarkField(const std::string& index, int n) {
  // An index file has a line of 82 bytes first, then two such lines for each entry, which makes
  // 164. The field begins 9 bytes into the first line of an entry: 82 + 9 = 91 for entry 1 and 255
  // for entry 2. n counts from 1; an offset past the end of the text makes substr throw.
  return index.substr(91 + 164 * size_t(n - 1), 3);
}

// Item 2 marked =d= and item 3 bookmarked, then a key: what reaches the disk.
struct StoreCase {
  const char* name;
  const char* key;
  bool stored;
  const char* flush_list;  // nullptr: no flush list written
};

class StoredMarks : public ::testing::TestWithParam<StoreCase> {};

// The script leaves item 2 marked for deletion and item 3 bookmarked, with items 1 and 4 as
// untouched neighbours. Leaving by <Esc> or <Enter> keeps the marks in memory only, so the file
// must still hold the old fields.
TEST_P(StoredMarks, OnlyTheStoringKeysWriteTheIndexFile) {
  const StoreCase& c = GetParam();
  List l(30, 1);
  ASSERT_TRUE(l.Show(std::string("<Down><Del><Down><Ins>") + c.key));
  const std::string index = l.base.dir.Read("MAIL/BOX.T_X");
  EXPECT_EQ(MarkField(index, 1), "-.-");
  EXPECT_EQ(MarkField(index, 2), c.stored ? "-d-" : "-.-");
  EXPECT_EQ(MarkField(index, 3), c.stored ? "-*-" : "-.-");
  EXPECT_EQ(MarkField(index, 4), "-.-");
  // Marks are written over the old field, so the file must not grow or shrink; a change of length
  // would shift every later entry.
  EXPECT_EQ(index.size(), 82u + 164u * 30);
  if (c.flush_list) {
    // The flush list names the item marked for deletion and not the bookmarked one: item 2, but no
    // line for item 3.
    EXPECT_EQ(l.base.dir.Read("FLUSHIT.KVL"), c.flush_list);
  } else {
    EXPECT_FALSE(l.base.dir.Exists("FLUSHIT.KVL"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    IndexList, StoredMarks,
    ::testing::Values(StoreCase{"EscKeepsThemInMemory", "<Esc>", false, nullptr},
                      StoreCase{"EnterKeepsThemInMemory", "<Enter>", false, nullptr},
                      StoreCase{"CtrlEnterStores", "<C-j>", true, nullptr},
                      StoreCase{"CtrlBackspaceStores", "<C-BS>", true, nullptr},
                      StoreCase{"F2StoresWithTheFlushList", "<F2><Esc>", true, "2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// <Esc> alone stores nothing, as StoredMarks shows, so the marks found on disk here were written
// by <C-F10> itself.
TEST(IndexList, CtrlF10StoresEveryItemAsDeleted) {
  List l(5, 3);
  ASSERT_TRUE(l.Show("<C-F10><Esc>"));
  const std::string index = l.base.dir.Read("MAIL/BOX.T_X");
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(MarkField(index, n), "-d-") << n;
}

TEST(IndexList, MenuPagesInTurn) {
  List l;
  // Five presses show the five pages, the sixth brings the navigation line back, and <Esc> then
  // leaves the list instead of the menu.
  ASSERT_TRUE(l.Show("<Space><Space><Space><Space><Space><Space><Esc>"));
  const char* pages[] = {
      " *TOGGLES:*   [^F2]:Char'set mapping   [F1]:Show To: / From:   [^F3]:Wrapping",
      " *MARKERS:* [+]: *r* Replied  [INS]: *** Book  [DEL]: Marking OFF or SET =d=",
      " *FLUSH* =d= marked AND -- [F5l:Exit  [^F5]:Reload  [F6]:Join to a file & Exit",
      " [^F6]: *EXTRACT* all bookmarked '***' AND JOIN to a file, reload remaining",
      " [^F1]:DOS shell  [F4]:Copy Item  [F7]:Search INDEX  [^F7]:Search WHOLE Folder",
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.ShotAt(size_t(i) + 1).Trimmed(25), pages[i]) << i;
  // SPACE after the last page: the navigation line again.
  EXPECT_EQ(l.ShotAt(6).Row(25).substr(0, 14), " [^PgUp/^PgDn]");
}

TEST(IndexList, KeyAtAMenuPageIsCarriedOut) {
  List l;
  // The third <Space> shows the page that names the flush keys. <F5> pressed there acts as it does
  // in the list, with no need to close the menu first, and a refusal ends at the navigation line.
  ASSERT_TRUE(l.Show("<Space><Space><Space><F5>n<Esc>"));
  EXPECT_EQ(l.ShotAt(4).Trimmed(25),
            " DELETE all =d=  marked, rewrite Mailfile, & EXIT to directory -- Confirm:[y]");
  EXPECT_EQ(l.app.s.PendingAction, 0);
  EXPECT_EQ(l.ShotAt(5).Row(25).substr(0, 14), " [^PgUp/^PgDn]");
}

TEST(IndexList, TitleNamesTheFolderKind) {
  for (const auto& [mode, title] : {std::pair{Mode::MailNews, "  100 Mail/News items in File: C:\\MAIL\\BOX.TXT"},
                                    std::pair{Mode::MailFuzzy, "  100 Mail/fuzzy items in File: C:\\MAIL\\BOX.TXT"},
                                    std::pair{Mode::MailMbox, "  100 Mail/mbox items in File: C:\\MAIL\\BOX.TXT"}}) {
    List l;
    l.app.s.ReadingMode = mode;
    ASSERT_TRUE(l.Show("<Esc>"));
    EXPECT_EQ(l.ShotAt(0).Trimmed(2), title);
  }
}

TEST(IndexList, EnterOrEscEndsTheMenu) {
  List l;
  // At a menu page <Esc> and <Enter> only close the menu. The last <Down><Enter> proves that the
  // list is still running and that its cursor has not moved: it takes item 2.
  ASSERT_TRUE(l.Show("<Space><Esc><Space><Space><Enter><Down><Enter>"));
  EXPECT_EQ(l.ShotAt(2).Row(25).substr(0, 14), " [^PgUp/^PgDn]");
  EXPECT_EQ(l.ShotAt(5).Row(25).substr(0, 14), " [^PgUp/^PgDn]");
  EXPECT_EQ(l.app.s.CurrentItem, 2);
}

struct ConfirmCase {
  const char* name;
  const char* key;
  int action;
  const char* question;
};

class RewriteConfirmations : public ::testing::TestWithParam<ConfirmCase> {};

// Only PendingAction tells the caller what to do after the list ends, so it must hold the right
// number after "y" and stay 0 after another key. The refused run needs its own <Esc>, because the
// list goes on after the "x".
TEST_P(RewriteConfirmations, AskAndSetPendingAction) {
  const ConfirmCase& c = GetParam();
  List yes;
  ASSERT_TRUE(yes.Show(std::string(c.key) + "y"));
  EXPECT_EQ(yes.ShotAt(1).Trimmed(25), std::string(" ") + c.question);
  EXPECT_EQ(yes.app.s.PendingAction, c.action);
  EXPECT_EQ(yes.con.RowTextTrimmed(25),
            " ... Rewriting file and index                               ... please wait...");
  // The message is looked up among the status lines shown during the run as well as on the final
  // screen, since it has to be visible while the user waits.
  EXPECT_TRUE(yes.con.StatusShown(" ... Rewriting file and index"));  // before the rewrite ran
  List no;
  ASSERT_TRUE(no.Show(std::string(c.key) + "x<Esc>"));
  EXPECT_EQ(no.app.s.PendingAction, 0);
}

INSTANTIATE_TEST_SUITE_P(
    IndexList, RewriteConfirmations,
    ::testing::Values(
        ConfirmCase{"FlushAndExit", "<F5>", 3,
                    "DELETE all =d=  marked, rewrite Mailfile, & EXIT to directory -- Confirm:[y]"},
        ConfirmCase{"FlushAndReload", "<C-F5>", 5,
                    "DELETE all =d= marked, rewrite Mailfile, and RELOAD Mailfile -- Confirm: [y]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexList, JoinWithoutTargetStaysInTheList) {
  for (const char* key : {"<F6>", "<C-F6>"}) {
    List l;
    // The "y" confirms, the first <Esc> leaves the target dialog and the second leaves the list.
    // With no target chosen nothing may stay pending, or the rewrite would start without a file to
    // join to.
    ASSERT_TRUE(l.Show(std::string(key) + "y<Esc><Esc>"));  // ESC in the target dialog
    EXPECT_EQ(l.app.s.PendingAction, 0) << key;
    EXPECT_EQ(List::ItemOn(l.LastShot(), 0), 1);
  }
  List l;
  // A refusal goes back to the list, so one script can ask both questions: shot 1 follows <F6>,
  // shot 2 its "n", and shot 3 follows <C-F6>.
  ASSERT_TRUE(l.Show("<F6>n<C-F6>n<Esc>"));
  EXPECT_EQ(l.ShotAt(1).Trimmed(25),
            " DELETE all =d= marked, JOIN ALL other TO A FILE, and Exit -- Confirm:[y]");
  EXPECT_EQ(l.ShotAt(3).Trimmed(25),
            " EXTRACT '***' ONLY to a file, FLUSH =d=, & RELOAD remaining -- Confirm:[y]");
}

TEST(IndexList, CtrlEnterAsksForTheDirectory) {
  List l;
  ASSERT_TRUE(l.Show("<C-j>"));
  EXPECT_EQ(l.app.s.SourceFile, "");
  EXPECT_EQ(l.app.s.PendingAction, 0);
}

TEST(IndexList, CtrlBackspaceEndsTheProgram) {
  List l;
  ASSERT_TRUE(l.Show("<C-BS>"));
  EXPECT_TRUE(l.ended);
}

TEST(IndexList, FolderSearchLeavesWithPendingAction2) {
  List l(100, 1);
  l.app.view.search = "needle";
  // The search string is set beforehand, so <Enter> just accepts it. The cursor item goes along as
  // CurrentItem, here 2 after one <Down>. In the cancelled run the first <Esc> closes the prompt
  // and the second the list.
  ASSERT_TRUE(l.Show("<Down><C-F7><Enter>"));
  EXPECT_EQ(l.app.s.PendingAction, 2);
  EXPECT_EQ(l.app.s.CurrentItem, 2);
  List cancel(100, 1);
  cancel.app.view.search = "needle";
  ASSERT_TRUE(cancel.Show("<C-F7><Esc><Esc>"));
  EXPECT_EQ(cancel.app.s.PendingAction, 0);
}

// F7: the index search from CurrentItem + 1 round to CurrentItem - 1.
struct SearchCase {
  const char* name;
  int current;
  const char* text;
  int found;  // 0: none
};

class IndexSearch : public ::testing::TestWithParam<SearchCase> {};

// A hit moves the found item to the first list row with the attention beep; a miss leaves the list
// where it was with the error beep. The match is a plain substring with upper and lower case told
// apart: from item 10 "Subject 1" stops at 11, and from 19 it passes 20..30 and finds item 1.
TEST_P(IndexSearch, FindsTheNextEntry) {
  const SearchCase& c = GetParam();
  List l(30, c.current);
  l.app.view.search = c.text;
  ASSERT_TRUE(l.Show("<F7><Enter><Esc>"));
  EXPECT_EQ(l.ShotAt(1).Trimmed(25).substr(0, 20), " String (in INDEX): ");
  const int expected = c.found ? c.found : c.current;
  EXPECT_EQ(List::ItemOn(l.LastShot(), 0), expected);
  ASSERT_EQ(l.Tones().size(), 1u);
  EXPECT_EQ(l.Tones()[0], c.found ? kAttentionBeep : kErrorBeep);
}

INSTANTIATE_TEST_SUITE_P(
    IndexList, IndexSearch,
    ::testing::Values(SearchCase{"InSubject", 1, "Subject 17", 17},
                      SearchCase{"InSenderOfLine1", 1, "Sender 5", 5},
                      SearchCase{"WrapsAround", 20, "Subject 4", 4},
                      SearchCase{"SkipsTheCurrentItem", 17, "Subject 17", 0},
                      SearchCase{"CaseCounts", 1, "subject 17", 0},
                      SearchCase{"NextOccurrence", 10, "Subject 1", 11},
                      SearchCase{"NextOccurrenceWraps", 19, "Subject 1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Typed on a UTF-8 terminal: found in UTF-8 bytes and in encoded words as the list
// shows them decoded; a code page 437 letter still finds its byte.
TEST(IndexList, SearchTypedOnAUtf8Terminal) {
  // Six Cyrillic letters of two bytes each. Code page 437 has none of them, so they can't be found
  // by turning the typed text into that code page; the o-umlaut cases cover letters it does have.
  const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
  struct {
    const char* what;
    std::string subject, typed;
    bool found;
  } cases[] = {
      {"UTF-8 bytes", "Re: " + privet + "!", privet, true},
      {"an encoded word", "=?utf-8?b?0J/RgNC40LLQtdGC?=", privet, true},
      {"an encoded word in code page 437 letters", "=?utf-8?q?Sch=C3=B6n?=", "Sch\xc3\xb6n", true},
      {"code page 437 bytes", "Sch\x94n", "Sch\xc3\xb6n", true},
      {"not there", "Re: \xd0\x9f\xd1\x80\xd0\xb8", privet, false},
  };
  for (const auto& c : cases) {
    List l(3, 1);
    auto entries = NumberedEntries(3);
    // Entry 2 gets the subject because the search begins after the current item 1. A hit therefore
    // puts item 2 on the first row, and a miss leaves item 1 there.
    entries[1].subject = c.subject;
    l.base.dir.Write("MAIL/BOX.T_X", IndexText(entries, 300));
    ASSERT_TRUE(l.Show("<F7><u:" + c.typed + "><Enter><Enter><Esc>")) << c.what;
    EXPECT_EQ(List::ItemOn(l.LastShot(), 0), c.found ? 2 : 1) << c.what;
    EXPECT_EQ(l.Tones().back(), c.found ? kAttentionBeep : kErrorBeep) << c.what;
  }
}

TEST(IndexList, SearchFindsEntriesFarInTheFile) {
  List l(600, 550);
  l.app.view.search = "Subject 290";
  // The first search passes 551..600 and wraps round to 290. The second starts from there, not
  // from 550: it would otherwise find 290 again with the attention beep instead of the error beep.
  // Shot 3 is the second prompt, with the first hit still in the list above it.
  ASSERT_TRUE(l.Show("<F7><Enter><F7><Enter><Esc>"));
  EXPECT_EQ(List::ItemOn(l.ShotAt(3), 0), 290);  // wrapped round from 550
  EXPECT_EQ(List::ItemOn(l.LastShot(), 0), 290);  // only that one matches
  EXPECT_EQ(l.Tones()[0], kAttentionBeep);
  EXPECT_EQ(l.Tones()[1], kErrorBeep);
}

TEST(IndexList, SearchStopsAtTheEndOfAShortIndexFile) {
  List l(30, 1);
  std::string idx = l.base.dir.Read("MAIL/BOX.T_X");
  // Leaves ten whole entries and 100 of the 164 bytes of the eleventh, while the folder still
  // counts 30 items. Entry 20 is past the end of the file, so the search has to give up as for any
  // other miss.
  l.base.dir.Write("MAIL/BOX.T_X", idx.substr(0, 82 + 164 * 10 + 100));
  l.app.view.search = "Subject 20";
  ASSERT_TRUE(l.Show("<F7><Enter><Esc>"));
  EXPECT_EQ(List::ItemOn(l.LastShot(), 0), 1);
  EXPECT_EQ(l.Tones().back(), kErrorBeep);
}

TEST(IndexList, SearchCancelledShowsTheNavigationLine) {
  List l;
  // No search string is set beforehand, so the prompt asks for one, and an empty answer gives up.
  // That counts as a cancel and not as a miss, hence no beep.
  ASSERT_TRUE(l.Show("<F7><Enter><Esc>"));  // empty answer to "Enter search string: "
  EXPECT_EQ(l.ShotAt(1).Trimmed(25), " Enter search string:");
  EXPECT_EQ(l.ShotAt(2).Row(25).substr(0, 14), " [^PgUp/^PgDn]");
  EXPECT_TRUE(l.Tones().empty());
}

TEST(IndexList, GrabbedListLineGoesToTheEditor) {
  List l(30, 1);
  l.app.view.search = "old";
  // Item 1 is marked on purpose: the list would show =d= at the end of its row, but the grabbed
  // line must carry the size 101 instead.
  l.app.items.mark[1] = 1;
  ASSERT_TRUE(l.Show("<F10><Esc><Esc>"));  // the editor, then the list
  EXPECT_EQ(l.ShotAt(1).Row(25).substr(0, 17), "0001  12 Mar 1999");
  // Grabbing a line also drops the old search string, which was set above to show this.
  EXPECT_EQ(l.app.view.search, "");
  EXPECT_EQ(l.app.view.grabbed.substr(0, 17), "0001  12 Mar 1999");
  EXPECT_EQ(l.app.view.grabbed.substr(74), "   101");
}

TEST(IndexList, HotkeysTranslateThroughTheListBlock) {
  List l(100, 1);
  // List slot 22 (Down) relabelled "PgDn": PgDn moves the cursor one row.
  l.app.keys.labels[122] = "PgDn  ";
  l.app.keys.HotkeysLoaded = true;
  Rebind(l.app.keys);
  ASSERT_TRUE(l.Show("<PgDn><Esc>"));
  // An unchanged <PgDn> would show item 21 on the first row; as the new Down key it leaves the
  // page alone and moves the cursor to row 1.
  EXPECT_EQ(List::ItemOn(l.LastShot(), 0), 1);
  EXPECT_EQ(List::CursorRow(l.LastShot()), 1);
  EXPECT_EQ(l.LastShot().Trimmed(25).substr(0, 23), " [^PgUp/^PgDn],[\x18/PgDn]");
}

}  // namespace
}  // namespace kv::test
