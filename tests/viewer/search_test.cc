// The searches as a user meets them: the search prompt and its three kinds, Find in
// Item over the loaded lines, Find in Folder over the items of a folder or a series,
// and the ways a search must end (no match, ESC, a source shorter than its index).
#include <gtest/gtest.h>

#include "common/app.h"
#include "frame/main_loop.h"
#include "reading/item_loader.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

const std::pair<int, int> kErrorBeep{800, 2}, kAttentionBeep{400, 2};
using Tones = std::vector<std::pair<int, int>>;

// A folder C:\MAIL\BOX.TXT of `items` items ("Body n" in item n), item `current`
// loaded with the lines "line 1" .. "line lines".
struct Searcher : ScreenApp {
  explicit Searcher(int items = 12, int current = 3, int lines = 30) {
    SetUpFolder(*this, items, current);
    LoadLines(app, lines);
  }
  bool View(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ViewItem(app); });
  }
  // The screen when the last key was awaited.
  const Shot& Now() const { return LastShot(); }
};

// ---- The prompt ----

TEST(SearchPrompt, ShowsTheStringForEachKindAndSearchesOnEnter) {
  struct Case {
    SearchKind kind;
    std::string shown, searching;
  };
  const Case cases[] = {
      {SearchKind::Item, " String (in ITEM): \"a b \"", "          ... searching ..."},
      {SearchKind::Folder, " String (in FOLDER): \"a b \"",
       "          ... searching through whole FOLDER -- please wait / [ESC] to abort ..."},
      {SearchKind::Index, " String (in INDEX): \"a b \"", "          ... searching ..."},
  };
  for (const Case& c : cases) {
    ScreenApp t;
    t.app.view.search = "a b ";
    t.con.Type("<Enter><Esc>");
    bool go = false;
    ASSERT_TRUE(t.Run([&] {
      go = SearchPrompt(t.app, c.kind);
      t.app.con.WaitKey();
    }));
    EXPECT_TRUE(go);
    EXPECT_EQ(t.ShotAt(0).Row(25), Padded(Padded(c.shown, 51) + " -- [any key]|[ENTER]|[ESC]", 80));
    EXPECT_EQ(t.ShotAt(1).Trimmed(25), c.searching);
    EXPECT_EQ(t.app.view.search, "a b ");
  }
}

TEST(SearchPrompt, OtherKeyAsksAgainAndEmptyAnswerOrEscAborts) {
  {
    // Any other key forgets the string; the new one is shown for confirmation.
    ScreenApp t;
    t.app.view.search = "old";
    t.con.Type("xnew<Enter><Enter>");
    bool go = false;
    ASSERT_TRUE(t.Run([&] { go = SearchPrompt(t.app, SearchKind::Item); }));
    EXPECT_TRUE(go);
    EXPECT_EQ(t.app.view.search, "new");
    EXPECT_EQ(t.ShotAt(1).Trimmed(25), " Enter search string:");
    EXPECT_EQ(t.ShotAt(5).Row(25).rfind(" String (in ITEM): \"new\" ", 0), 0u);
  }
  for (const std::string keys : {"x<Enter>", "<Esc>"}) {
    ScreenApp t;
    t.app.view.search = "old";
    t.con.Type(keys);
    bool go = true;
    ASSERT_TRUE(t.Run([&] { go = SearchPrompt(t.app, SearchKind::Folder); }));
    EXPECT_FALSE(go) << keys;
  }
}

TEST(SearchPrompt, GrabbedLineIsTheStartingString) {
  ScreenApp t;
  t.app.view.grabbed = "http://example.org/";
  t.con.Type("<Enter>");
  bool go = false;
  ASSERT_TRUE(t.Run([&] { go = SearchPrompt(t.app, SearchKind::Item); }));
  EXPECT_TRUE(go);
  EXPECT_EQ(t.app.view.search, "http://example.org/");
  EXPECT_EQ(t.ShotAt(0).Row(25).rfind(" String (in ITEM): \"http://example.org/\" ", 0), 0u);
}

// ---- Find in Item ----

struct ItemCase {
  const char* name;
  int lines;            // lines of the item
  std::string cursor;   // keys that place the cursor
  std::string text;
  int found;            // line found, 0 for none
  int row;              // cursor row afterwards
};

class FindInItemTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(FindInItemTest, FindsTheNextLineOrBeeps) {
  const ItemCase& c = GetParam();
  Searcher f(12, 3, c.lines);
  ASSERT_TRUE(f.View(c.cursor + "<F7>" + c.text + "<Enter><Enter><Esc>"));
  const Shot& s = f.Now();
  if (c.found) {
    EXPECT_EQ(f.Tones(), Tones{kAttentionBeep});
    EXPECT_EQ(s.cursor_row, c.row);
    EXPECT_EQ(s.Trimmed(c.row), LineText(c.found));
  } else {
    EXPECT_EQ(f.Tones(), Tones{kErrorBeep});
    EXPECT_EQ(s.cursor_row, c.row);
  }
  EXPECT_EQ(s.Row(25).substr(0, 16), " Msg.# 3  of 12 ");
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, FindInItemTest,
    ::testing::Values(
        // From line 1: "line 3" is line 3; the cursor row stays 1, so line 3 is on top.
        ItemCase{"NextLine", 30, "", "line 3", 3, 1},
        // From row 5 (line 5): the next "line 1" is line 10, shown on row 5.
        ItemCase{"KeepsTheCursorRow", 30, "<End><End><End><End>", "line 1", 10, 5},
        // The cursor row is not greater than the line found.
        ItemCase{"CursorRowAtMostTheLine", 30, "<C-End>", "line 1", 1, 1},
        ItemCase{"FromRow24", 30, "<C-End>", "line 3", 30, 24},
        // On the last line the search starts with line 1.
        ItemCase{"WrapsToLineOne", 30, "<C-PgDn><C-End>", "line 1", 1, 1},
        // The blank fill of a line-table field counts.
        ItemCase{"TrailingBlankMatchesTheFill", 30, "", "line 30 ", 30, 1},
        ItemCase{"CaseCounts", 30, "", "Line 3", 0, 1},
        // The start line itself is never tested.
        ItemCase{"StartLineSkipped", 30, "<End><End>", "line 3", 30, 3},
        ItemCase{"OneLineItemFindsNothing", 1, "", "line 1", 0, 1},
        // Below the last line: every line once, then "not found".
        ItemCase{"CursorBelowLastLineNoMatch", 5, "<C-End>", "line 9", 0, 24},
        ItemCase{"CursorBelowLastLineFinds", 5, "<C-End>", "line 4", 4, 4},
        ItemCase{"EmptyItem", 0, "", "line 1", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindInItem, AbortRedrawsAndStays) {
  Searcher f;
  ASSERT_TRUE(f.View("<F7><Enter><Esc>"));  // empty answer
  EXPECT_TRUE(f.Tones().empty());
  EXPECT_EQ(f.Now().Trimmed(1), "line 1");
  EXPECT_EQ(f.Now().Row(25).substr(0, 16), " Msg.# 3  of 12 ");
}

TEST(FindInItem, AgainFindsTheNextOccurrence) {
  Searcher f;
  ASSERT_TRUE(f.View("<F7>line 2<Enter><Enter><F7><Enter><F7><Enter><Esc>"));
  const auto& shots = f.con.shots;
  // Lines 2, 20, 21 ... each F7 and ENTER moves to the next one.
  EXPECT_EQ(shots.at(shots.size() - 5).Trimmed(1), "line 2");
  EXPECT_EQ(shots.at(shots.size() - 3).Trimmed(1), "line 20");
  EXPECT_EQ(shots.at(shots.size() - 1).Trimmed(1), "line 21");
}

// A text file loaded by the item loader in long-item mode: lines are read from the
// source through their positions, cut to the display width as on the screen.
struct LongText : ScreenApp {
  explicit LongText(const std::string& text, bool lf_only) : lf(lf_only) {
    base.dir.Write("DOC.TXT", text);
    app.s.CurrentPath = "C:\\";
    app.s.ReadingMode = Mode::TextHtml;
    app.s.SourceSize = int64_t(text.size());
    app.memory_budget = 2 << 20;  // too little for the line table: long-item mode
    SetItems(app, 1, 1);
  }
  bool lf;
  // Opens the text again (ESC left it), searches and leaves.
  bool Find(const std::string& what) {
    app.s.SourceFile = "C:\\DOC.TXT";
    app.s.LfOnly = lf;
    con.Type("<F7>" + what + "<Enter><Enter><Esc>");
    return Run([&] {
      ASSERT_EQ(LoadItem(app), LoadResult::Ok);
      ASSERT_TRUE(app.loaded.LongItem);
      ViewItem(app);
    });
  }
};

TEST(FindInItem, LongItemLinesAsTheScreenShowsThem) {
  for (bool lf : {false, true}) {
    const std::string nl = lf ? "\n" : "\r\n";
    std::string text = "first line" + nl;
    text += std::string(10 << 20, 'a') + "tail of the long line" + nl;  // a 10 MB line
    for (int i = 0; i < 3000; ++i) text += "filler " + std::to_string(i) + nl;
    text += "\ttabbed needle   " + nl + "last" + nl;
    struct Case {
      std::string what;
      bool found;
    };
    LongText t(text, lf);
    for (const Case& c : {Case{"tail of the long", false}, Case{"filler 2999", true},
                          Case{"needle   ", false}, Case{"needle", true}}) {
      t.con.ClearTones();
      ASSERT_TRUE(t.Find(c.what)) << c.what;
      EXPECT_EQ(t.Tones(), Tones{c.found ? kAttentionBeep : kErrorBeep}) << c.what << lf;
    }
    // The tab is expanded as on the screen, the found line is on the cursor row.
    EXPECT_EQ(t.LastShot().Trimmed(1), "        tabbed needle");
  }
}

// ---- Find in Folder ----

struct FolderCase {
  const char* name;
  int current;
  std::string text;
  int found;  // 0: not found
};

class FindInFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FindInFolderTest, FindsTheNextItem) {
  const FolderCase& c = GetParam();
  Searcher f(12, c.current);
  ASSERT_TRUE(f.View("<C-F7>" + c.text + "<Enter><Enter>" + (c.found ? "" : "<Wait><Esc>")));
  if (c.found) {
    EXPECT_EQ(f.app.s.CurrentItem, c.found);
    EXPECT_FALSE(f.app.loaded.stop);  // back to the loader for the item found
    EXPECT_EQ(f.Tones(), Tones{kAttentionBeep});
    EXPECT_EQ(f.con.RowTextTrimmed(25),
              " Found in Msg# " + std::to_string(c.found) + " / reading \xfe\xfe\xfe");
    // On the terminal before the item is read, and the search's own message before it.
    EXPECT_TRUE(f.con.StatusShown(" Found in Msg# " + std::to_string(c.found) + " / reading"));
    EXPECT_TRUE(f.con.StatusShown("through whole FOLDER -- please wait"));
  } else {
    EXPECT_EQ(f.app.s.CurrentItem, c.current);
    EXPECT_EQ(f.Tones(), Tones{kErrorBeep});
    EXPECT_EQ(f.Now().Row(25).rfind(" Msg.# " + std::to_string(c.current) + " ", 0), 0u);
    EXPECT_EQ(f.Now().Trimmed(1), "line 1");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, FindInFolderTest,
    ::testing::Values(FolderCase{"NextItem", 3, "Body 7", 7},
                      // "Body 1" is in 1, 10, 11 and 12: the next after item 3 is 10.
                      FolderCase{"FirstAfterTheCurrent", 3, "Body 1", 10},
                      FolderCase{"FromTheLastItemWrapsToOne", 12, "Body 2", 2},
                      FolderCase{"WrapsPastTheEnd", 11, "Body 1", 12},
                      FolderCase{"TheCurrentItemIsNotSearched", 3, "Body 3", 0},
                      FolderCase{"StopsBeforeTheCurrentItem", 12, "Body 12", 0},
                      FolderCase{"CaseCounts", 3, "body 7", 0},
                      // Blanks count: the string spans no line end.
                      FolderCase{"WithinALineOnly", 3, "Sender 7 Body", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Typed in code page 437 (as the terminal hands typed letters over), the text is
// found where the source has it encoded: quoted-printable, base64, encoded words,
// another charset, or plain UTF-8 bytes.
TEST(FindInFolder, FindsTheTextInWhatTheSourceDecodesTo) {
  const std::string mime = "MIME-Version: 1.0\n";
  struct {
    const char* what;
    std::string item;  // the middle item of three
    bool found;
  } cases[] = {
      {"quoted-printable", mime + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\nGr=C3=BC=C3=9Fe aus M=C3=BCnchen\n", true},
      {"soft line break", mime + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\naus M=C3=BCn=\nchen\n", true},
      {"base64", mime + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\nR3LDvMOfZSBhdXMgTcO8bmNoZW4K\n", true},
      {"latin-1", mime + "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\naus M=FCnchen\n", true},
      {"encoded word", "Subject: =?utf-8?q?Termin_in_M=C3=BCnchen?=\n\nno more\n", true},
      {"UTF-8 bytes", "Subject: x\n\naus M\xC3\xBCnchen\n", true},
      {"code page 437 bytes", "Subject: x\n\naus M\x81nchen\n", true},
      {"in an attachment only", mime + "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nsee\n--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nTcO8bmNoZW4=\n--b--\n", false},
      {"not there", mime + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\nM=C3=BCnster\n", false},
  };
  for (const auto& c : cases) {
    for (bool last : {false, true}) {
      Searcher f(3, 1);
      std::string text;
      const std::string items[] = {"From a Mon Jan  1 00:00:00 2024\nSubject: one\n\nfirst\n",
                                   "From b Mon Jan  1 00:00:00 2024\n" + c.item,
                                   "From c Mon Jan  1 00:00:00 2024\nSubject: three\n\nthird\n"};
      // The item is the middle one, or the last, which runs to the end of the file.
      const int at = last ? 3 : 2;
      for (int i = 1; i <= 3; ++i) {
        f.app.items.start[size_t(i)] = int64_t(text.size()) + 1;
        text += i == at ? items[1] : i == 2 ? items[2] : items[0];
      }
      f.app.s.LfOnly = 1;
      f.base.dir.Write("MAIL/BOX.TXT", text);
      ASSERT_TRUE(f.View("<C-F7>M\x81nchen<Enter><Enter>" + std::string(c.found ? "" : "<Wait><Esc>"))) << c.what;
      EXPECT_EQ(f.app.s.CurrentItem, c.found ? at : 1) << c.what << (last ? " (last)" : "");
      EXPECT_EQ(f.Tones(), Tones{c.found ? kAttentionBeep : kErrorBeep}) << c.what;
    }
  }
}

// Typed on a UTF-8 terminal, text outside code page 437 is looked for as UTF-8: in
// the source's bytes and in what the source decodes to; ü typed there stays the code
// page 437 byte a DOS folder holds.
TEST(FindInFolder, TextTypedOnAUtf8Terminal) {
  const std::string mime = "MIME-Version: 1.0\n";
  const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";  // Привет
  struct {
    const char* what;
    std::string typed, item;
    bool found;
  } cases[] = {
      {"UTF-8 bytes", privet, "Subject: x\n\nno, " + privet + "!\n", true},
      {"KOI8-R, made by Python's email", privet,
       mime + "Content-Type: text/plain; charset=\"koi8-r\"\nContent-Transfer-Encoding: 8bit\n\n"
              "\xf0\xd2\xc9\xd7\xc5\xd4 \xc9\xda \xed\xcf\xd3\xcb\xd7\xd9.\n", true},
      {"base64 Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
       mime + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
              "5pel5pys6Kqe44Gu44OG44K544OICnp3ZWl0ZSBaZWlsZQo=\n", true},
      {"encoded word with a dash", "M\xc3\xbcnchen \xe2\x80\x93 Termin",
       "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==?=\n\nno more\n", true},
      {"code page 437 bytes", "M\xc3\xbcnchen", "Subject: x\n\naus M\x81nchen\n", true},
      {"not there", privet, "Subject: x\n\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb7\n", false},
  };
  for (const auto& c : cases) {
    Searcher f(3, 1);
    std::string text;
    const std::string items[] = {"From a Mon Jan  1 00:00:00 2024\nSubject: one\n\nfirst\n",
                                 "From b Mon Jan  1 00:00:00 2024\n" + c.item,
                                 "From c Mon Jan  1 00:00:00 2024\nSubject: three\n\nthird\n"};
    for (int i = 1; i <= 3; ++i) {
      f.app.items.start[size_t(i)] = int64_t(text.size()) + 1;
      text += items[i - 1];
    }
    f.app.s.LfOnly = 1;
    f.base.dir.Write("MAIL/BOX.TXT", text);
    ASSERT_TRUE(f.View("<C-F7><u:" + c.typed + "><Enter><Enter>" + std::string(c.found ? "" : "<Wait><Esc>")))
        << c.what;
    EXPECT_EQ(f.app.s.CurrentItem, c.found ? 2 : 1) << c.what;
    EXPECT_EQ(f.Tones(), Tones{c.found ? kAttentionBeep : kErrorBeep}) << c.what;
  }
}

TEST(FindInFolder, AbortedPromptStays) {
  Searcher f;
  ASSERT_TRUE(f.View("<C-F7><Esc><Esc>"));
  EXPECT_TRUE(f.Tones().empty());
  EXPECT_EQ(f.app.s.CurrentItem, 3);
}

TEST(FindInFolder, OneItemSourceIsRefused) {
  Searcher f(1, 1);
  ASSERT_TRUE(f.View("<C-F7><Esc>"));  // no prompt: ESC leaves the viewer
  EXPECT_EQ(f.Tones(), Tones{kErrorBeep});
  EXPECT_TRUE(f.app.loaded.stop);
}

// Items of `size` bytes each with "Body n"; the needle only in item `with`.
std::string BigFolder(Searcher& f, int items, size_t item_size, int with, const std::string& nl) {
  std::string text;
  for (int i = 1; i <= items; ++i) {
    f.app.items.start[size_t(i)] = int64_t(text.size()) + 1;
    std::string item = "From: Sender " + std::to_string(i) + nl + nl;
    while (item.size() + 80 < item_size) item += std::string(70, 'y') + nl;
    if (i == with) item += "the needle here" + nl;
    item += "." + nl;
    text += item;
  }
  f.base.dir.Write("MAIL/BOX.TXT", text);
  return text;
}

TEST(FindInFolder, LfOnlyFolderIsSearchedLikeCrLf) {
  for (bool lf : {false, true}) {
    Searcher f(6, 1);
    BigFolder(f, 6, 400, 5, lf ? "\n" : "\r\n");
    f.app.s.LfOnly = lf;
    ASSERT_TRUE(f.View("<C-F7>needle<Enter><Enter>"));
    EXPECT_EQ(f.app.s.CurrentItem, 5) << lf;
    EXPECT_EQ(f.Tones(), Tones{kAttentionBeep});
  }
}

TEST(FindInFolder, FindsAStringAcrossTwoReadBlocks) {
  // The needle starts 3 bytes before the end of the first 1 MiB block read, which
  // begins at item 2's start.
  Searcher f(2, 1);
  std::string text = "From: One\r\n\r\nBody\r\n";
  f.app.items.start[2] = int64_t(text.size()) + 1;
  const size_t at = text.size() + (1u << 20) - 3;  // 0-based
  text += "From: Two\r\n\r\n";
  while (text.size() + 144 < at) text += std::string(70, 'y') + "\r\n";
  text += std::string(at - text.size() - 2, 'y') + "\r\n";
  text += "needle\r\n";
  ASSERT_EQ(text.find("needle"), at);
  f.base.dir.Write("MAIL/BOX.TXT", text);
  ASSERT_TRUE(f.View("<C-F7>needle<Enter><Enter>"));
  EXPECT_EQ(f.app.s.CurrentItem, 2);
  EXPECT_EQ(f.Tones(), Tones{kAttentionBeep});
}

TEST(FindInFolder, EscStopsALongSearch) {
  // Item 2 is 3 MB without the needle; item 3 holds it. Two keys that are not ESC are
  // read and dropped (item start, first block), the ESC stops the search in item 2.
  Searcher f(3, 1);
  BigFolder(f, 3, 3 << 20, 3, "\r\n");
  ASSERT_TRUE(f.View("<C-F7>needle<Enter><Enter>xy<Esc><Wait><Esc>"));
  EXPECT_EQ(f.app.s.CurrentItem, 1);
  EXPECT_EQ(f.Tones(), Tones{kErrorBeep});
  const Shot& s = f.Now();
  EXPECT_EQ(s.Row(25).substr(0, 15), " Msg.# 1  of 3 ");
  EXPECT_EQ(s.Trimmed(1), "line 1");
  EXPECT_TRUE(f.app.loaded.stop);  // the last ESC left the viewer
  // The same keys without the ESC: the search goes on and finds item 3.
  Searcher g(3, 1);
  BigFolder(g, 3, 3 << 20, 3, "\r\n");
  ASSERT_TRUE(g.View("<C-F7>needle<Enter><Enter>xy"));
  EXPECT_EQ(g.app.s.CurrentItem, 3);
}

TEST(FindInFolder, SourceShorterThanItsIndexEnds) {
  // The index names 12 items, the file holds 4: from item 8 the search meets the end
  // of the file, goes on with item 1 and meets it again; it must end, not go round.
  Searcher f(12, 8);
  f.base.dir.Write("MAIL/BOX.TXT", f.base.dir.Read("MAIL/BOX.TXT").substr(0, 400));
  ASSERT_TRUE(f.View("<C-F7>missing<Enter><Enter><Wait><Esc>"));
  EXPECT_EQ(f.Tones(), Tones{kErrorBeep});
  EXPECT_EQ(f.app.s.CurrentItem, 8);
  Searcher g(12, 8);
  g.base.dir.Write("MAIL/BOX.TXT", g.base.dir.Read("MAIL/BOX.TXT").substr(0, 400));
  ASSERT_TRUE(g.View("<C-F7>Body 2<Enter><Enter>"));
  EXPECT_EQ(g.app.s.CurrentItem, 2);
}

TEST(FindInFolder, MissingSourceFails) {
  Searcher f;
  f.base.dir.Write("MAIL/BOX.TXT", "");
  std::remove((f.base.dir.path() + "/MAIL/BOX.TXT").c_str());
  ASSERT_TRUE(f.View("<C-F7>Body 7<Enter><Enter><Wait><Esc>"));
  EXPECT_EQ(f.Tones(), Tones{kErrorBeep});
  EXPECT_EQ(f.app.s.CurrentItem, 3);
}

TEST(FindInFolder, SeriesMembersAreReadWhole) {
  // Each member is one item; the needle is past the length of the first member.
  Searcher f(3, 1);
  f.app.s.ReadingMode = Mode::FileSeries;
  f.app.s.SeriesActive = 1;
  f.app.s.SeriesPath = "C:\\SER\\";
  f.app.series.names = {"", "A.TXT       ", "B.TXT       ", "C.TXT       "};
  f.app.series.count = 3;
  f.base.dir.Write("SER/A.TXT", "short\r\n");
  f.base.dir.Write("SER/B.TXT", std::string(5000, 'b') + "\r\n");
  f.base.dir.Write("SER/C.TXT", std::string(3000, 'c') + "\r\nthe needle\r\n");
  for (auto& s : f.app.items.start) s = 1;  // every member starts at its byte 1
  ASSERT_TRUE(f.View("<C-F7>needle<Enter><Enter>"));
  EXPECT_EQ(f.app.s.CurrentItem, 3);
  // From item 3 itself: items 1 and 2 only, then "not found".
  Searcher g(3, 3);
  g.app.s.ReadingMode = Mode::FileSeries;
  g.app.s.SeriesPath = "C:\\SER\\";
  g.app.series = f.app.series;
  g.base.dir.Write("SER/A.TXT", "short\r\n");
  g.base.dir.Write("SER/C.TXT", "the needle\r\n");  // B.TXT is missing: skipped
  ASSERT_TRUE(g.View("<C-F7>needle<Enter><Enter><Wait><Esc>"));
  EXPECT_EQ(g.app.s.CurrentItem, 3);
  EXPECT_EQ(g.Tones(), Tones{kErrorBeep});
}

TEST(FindInFolder, FromTheIndexListShowsTheListAtTheItemFound) {
  Searcher f;
  ASSERT_TRUE(f.View("<F6><C-F7>Body 7<Enter><Enter><Wait><Esc>"));
  const Shot& list = f.LastShot();
  EXPECT_NE(list.Row(2).find("Mail/News items in File: "), std::string::npos);
  EXPECT_EQ(list.Row(4).substr(0, 5), "0007 ");
  EXPECT_EQ(f.Tones(), Tones{kAttentionBeep});
}

// The whole program on a folder with CR LF and one with LF line ends: Find in Folder
// loads the item found, Find in Item then moves to a line of it.
TEST(Search, InAFolderOpenedFromTheSourcePrompt) {
  for (const std::string nl : {"\r\n", "\n"}) {
    std::string text;
    for (int n = 1; n <= 4; ++n) {
      const std::string i = std::to_string(n);
      text += "From: Sender " + i + " <s" + i + "@example.org>" + nl + "To: Reader <r@example.org>" +
              nl + "Date: Mon, " + i + " Jan 2024 10:00:00" + nl + "Subject: Item number " + i +
              nl + nl + "Body of item " + i + "." + nl + "." + nl;
    }
    ScreenApp t;
    t.base.dir.Write("MAIL/BOX.TXT", text);
    t.con.Type("xC:\\MAIL\\BOX.TXT<Enter><Enter>"  // the source and any key at "Format: "
               "<C-F7>number 3<Enter><Enter><Wait>" // item 3
               "<F7>xBody<Enter><Enter>"            // a new string, its body line
               "<Esc><Esc><Esc>");
    ASSERT_TRUE(t.Run([&] {
      StartUp(t.app);
      MainLoop(t.app);
    })) << t.last_screen;
    const auto& shots = t.con.shots;
    size_t at = 0;
    while (at < shots.size() && shots[at].Trimmed(25).find(" String (in ITEM)") != 0) ++at;
    ASSERT_LT(at, shots.size());
    // Item 3 shown when F7 was pressed, its body line on row 1 after the search.
    const Shot& item = shots.at(at - 1);
    EXPECT_EQ(item.Row(25).substr(0, 15), " Msg.# 3  of 4 ") << nl.size();
    bool subject = false;
    for (int r = 1; r <= 24; ++r) subject = subject || item.Trimmed(r) == "Subject: Item number 3";
    EXPECT_TRUE(subject);
    const Shot& found = shots.at(at + 7);
    EXPECT_EQ(found.Trimmed(1), "Body of item 3.");
    EXPECT_EQ(found.Row(25).substr(0, 15), " Msg.# 3  of 4 ");
  }
}

}  // namespace
}  // namespace kv::test
