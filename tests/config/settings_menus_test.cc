// The settings menus driven by keys: each choice with its edge cases, and the
// settings reaching the screens that use them for the rest of the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/prompts.h"
#include "config/config.h"
#include "frame/main_loop.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

const std::pair<int, int> kBeep{800, 2};

int Beeps(const ScreenApp& t) {
  auto tones = t.Tones();
  return int(std::count(tones.begin(), tones.end(), kBeep));
}

// The status row (from column 2, trailing blanks removed) when key k was read.
std::string StatusAt(const ScreenApp& t, size_t k) {
  return TrimRight(t.ShotAt(k).Row(t.app.s.ScreenRows).substr(1));
}

// The settings menu with these keys; false when the keys ran out.
bool Menu(ScreenApp& t, const std::string& keys) {
  t.con.Type(keys);
  bool ran = t.Run([&] { SettingsMenu(t.app); });
  EXPECT_EQ(t.con.KeysLeft(), 0u) << keys;
  return ran;
}

TEST(SettingsMenu, TheTwoLines) {
  ScreenApp t;
  ASSERT_TRUE(Menu(t, "<Space>a<Space><Enter>"));
  EXPECT_EQ(StatusAt(t, 0),
            "[W]:Disp.WIDTH [V]:Disp.HEIGHT [C]:Color [A]:TAB-xpON  [D]:DirCols [K]:Keys");
  EXPECT_EQ(t.ShotAt(0).col1_colors[25], kPrompt);
  EXPECT_EQ(StatusAt(t, 1),
            "[L]:Rep.Line Length  [T]:Mailer  [B]:<Brackets>:OFF  [P]:Printer  [X]:Window");
  // "a" on the second line is no choice there.
  EXPECT_EQ(StatusAt(t, 2), StatusAt(t, 1));
  EXPECT_EQ(t.app.s.TabExpand, 1);
  // Leaving clears the status row.
  EXPECT_EQ(t.con.RowTextTrimmed(25), "");
}

// SPACE goes on to the third line, M there switches the decoded view of mail, SPACE
// comes back to the first.
TEST(SettingsMenu, ThirdLineSwitchesTheDecodedView) {
  ScreenApp t;
  ASSERT_TRUE(Menu(t, "<Space><Space>m<Space><Enter>"));
  EXPECT_EQ(StatusAt(t, 2),
            "[M]:MIME mail shown decoded: ON   (source view of one item: Ctrl+F9)");
  EXPECT_EQ(StatusAt(t, 3).substr(0, 33), "[M]:MIME mail shown decoded: OFF ");
  EXPECT_EQ(StatusAt(t, 4).substr(0, 14), "[W]:Disp.WIDTH");
  EXPECT_EQ(t.app.s.DecodedView, 0);
}

TEST(SettingsMenu, KeysSaysWhichKeysAreInForce) {
  ScreenApp t;
  ASSERT_TRUE(Menu(t, "kx<Esc>"));
  EXPECT_EQ(StatusAt(t, 1), "Keys: the standard keys, no hotkeys file loaded  [any key]");
  EXPECT_EQ(StatusAt(t, 2).substr(0, 14), "[W]:Disp.WIDTH");
}

TEST(SettingsMenu, Toggles) {
  ScreenApp t;
  t.app.s.TabWidth = 0;
  t.app.s.TabExpand = 0;
  ASSERT_TRUE(Menu(t, "A<Space>b<Esc>"));
  EXPECT_EQ(t.app.s.TabExpand, 1);
  EXPECT_EQ(t.app.s.TabWidth, 8);  // expanding to width 0 would drop the tabs
  EXPECT_EQ(t.app.s.BracketsKept, 1);
  EXPECT_NE(StatusAt(t, 1).find("TAB-xpON "), std::string::npos);
  EXPECT_NE(StatusAt(t, 3).find("<Brackets>:ON "), std::string::npos);
}

struct NumberCase {
  std::string keys;
  int value;
  int beeps;
};

TEST(SettingsMenu, DisplayWidth) {
  const struct {
    NumberCase c;
    int wrap_before, wrap_after;
  } cases[] = {
      {{"72<Enter>", 72, 0}, 0, 1},           // below 80 turns wrapping on
      {{"80<Enter>", 80, 0}, 0, 0},           // 80 leaves it as it was
      {{"80<Enter>", 80, 0}, 1, 1},
      {{"19<Enter>81<Enter>20<Enter>", 20, 2}, 0, 1},
      {{"<Enter>", 66, 0}, 0, 0},             // empty: nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c.keys);
    ScreenApp t;
    t.app.s.DisplayWidth = 66;
    t.app.s.WrapLines = c.wrap_before;
    ASSERT_TRUE(Menu(t, "w" + c.c.keys + "<Esc>"));
    EXPECT_EQ(t.app.s.DisplayWidth, c.c.value);
    EXPECT_EQ(t.app.s.WrapLines, c.wrap_after);
    EXPECT_EQ(Beeps(t), c.c.beeps);
    EXPECT_EQ(StatusAt(t, 1), "Present LENGTH of lines displayed is 66 - Define new [number]:");
  }
}

TEST(SettingsMenu, HeightGoesThroughTheRowProbe) {
  ScreenApp small;  // 25 rows
  ASSERT_TRUE(Menu(small, "v43<Enter>9<Enter><Enter><Esc>"));
  EXPECT_EQ(small.app.s.ScreenRows, 25);
  EXPECT_EQ(small.app.s.TextRows, 24);
  EXPECT_EQ(Beeps(small), 2);
  EXPECT_EQ(StatusAt(small, 1), "Present number of text lines displayed is 25 - Define new [number]:");
  // The terminal is smaller than asked: the question comes again with a note.
  EXPECT_EQ(StatusAt(small, 4), "Terminal has only 25 rows - Define new [number]:");

  ScreenApp big(50);
  big.app.s.ScreenRows = 25;
  big.app.s.TextRows = 24;
  ASSERT_TRUE(Menu(big, "v43<Enter><Esc>"));
  EXPECT_EQ(big.app.s.ScreenRows, 43);
  EXPECT_EQ(big.app.s.TextRows, 42);
  EXPECT_EQ(Beeps(big), 0);
  // The menu goes on at the new status row.
  EXPECT_EQ(TrimRight(big.LastShot().Row(43).substr(1, 14)), "[W]:Disp.WIDTH");
}

TEST(SettingsMenu, ColourEditor) {
  const struct {
    const char* keys;
    int bg_before, fg, bg, inverse;
  } cases[] = {
      {"<Enter><Enter>", 7, 0, 7, 0},            // no SPACE: as they were
      {"<Space><Enter><Enter>", 7, 0, 8, 0},     // 7 gives 8
      {"<Space><Enter><Enter>", 15, 0, 0, 0},    // 15 gives 0
      {"<Enter><Space><Space><Enter>", 7, 2, 7, 0},
      {"<Space><Space><Esc>", 7, 0, 7, 0},       // ESC changes nothing
      {"i", 7, 7, 0, 1},                         // invert: the pair swapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScreenApp t;
    t.app.s.TextBg = c.bg_before;
    ASSERT_TRUE(Menu(t, std::string("c") + c.keys + "<Esc>"));
    EXPECT_EQ(t.app.s.TextFg, c.fg);
    EXPECT_EQ(t.app.s.TextBg, c.bg);
    EXPECT_EQ(t.app.s.InverseVideo, c.inverse);
  }
  ScreenApp t;
  ASSERT_TRUE(Menu(t, "c<Space><Enter><Space><Enter><Esc>"));
  EXPECT_EQ(StatusAt(t, 1),
            "(Re-)Invert:[i] or [SPACEbar]: toggle BACKGROUND screen colour, [ENTER] stops");
  EXPECT_EQ(StatusAt(t, 3),
            "(Re-)Invert:[i] or [SPACEbar]: toggle FOREGROUND screen colour, [ENTER] stops");
  // The row shows the prompt colours to come: foreground B on background F.
  EXPECT_EQ(t.ShotAt(1).col1_colors[25], std::make_pair(7, 0));
  EXPECT_EQ(t.ShotAt(2).col1_colors[25], std::make_pair(8, 0));
  EXPECT_EQ(t.ShotAt(4).col1_colors[25], std::make_pair(8, 1));
}

TEST(SettingsMenu, DirectoryColumnsAndReplyLineLength) {
  const struct {
    std::string keys;
    int columns, length, beeps;
  } cases[] = {
      {"d1<Enter><Esc>", 0, 70, 0},
      {"d4<Enter>0<Enter>3<Enter><Esc>", 2, 70, 2},
      {"d<Enter><Esc>", 1, 70, 0},
      {"<Space>l72<Enter><Esc>", 1, 70, 0},
      {"<Space>l19<Enter>81<Enter>50<Enter><Esc>", 1, 48, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScreenApp t;
    t.app.s.DirColumns = 1;
    t.app.s.ReplyLineLength = 70;
    ASSERT_TRUE(Menu(t, c.keys));
    EXPECT_EQ(t.app.s.DirColumns, c.columns);
    EXPECT_EQ(t.app.s.ReplyLineLength, c.length);
    EXPECT_EQ(Beeps(t), c.beeps);
  }
  ScreenApp t;
  ASSERT_TRUE(Menu(t, "d<Enter><Space>l<Enter><Esc>"));
  EXPECT_EQ(StatusAt(t, 1), "Enter number of directory listing columns (1, 2, or 3):");
  EXPECT_EQ(StatusAt(t, 4), "Line Length for reply quotes presently set to 72 - Define new [number]:");
}

TEST(SettingsMenu, Printer) {
  const struct {
    std::string keys;
    const char* device;
    int beeps;
  } cases[] = {
      {"3<Enter>", "LPT3", 0},
      {"com2<Enter>", "COM2", 0},
      {"LpT4<Enter>", "LPT4", 0},
      {"7<Enter><Enter>", "LPT1:", 1},            // refused, then nothing
      {"0<Enter>lpt9<Enter>prn<Enter>com<Enter><Enter>", "LPT1:", 4},
      {"<Enter>", "LPT1:", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScreenApp t;
    ASSERT_TRUE(Menu(t, "<Space>p" + c.keys + "<Esc>"));
    EXPECT_EQ(t.app.s.PrinterDevice, c.device);
    EXPECT_EQ(Beeps(t), c.beeps);
    EXPECT_EQ(StatusAt(t, 2), "Printer Port is: LPT1: - Define new [1-4 only for LPTx, or COM1-4]:");
  }
}

TEST(SettingsMenu, BufferWindowEditor) {
  const struct {
    std::string keys;  // after "x"
    int rows, width, left, beeps;
  } cases[] = {
      // 38 columns at 41 do not fit: moved to 40.
      {"a<Enter>a38<Enter>a41<Enter><Esc>", 19, 40, 40, 1},
      // 20 rows are taken although the question says 19; 21 are not.
      {"a21<Enter>a20<Enter>a<Enter>a<Enter><Enter>", 24, 40, 14, 1},
      {"<Esc>", 19, 40, 14, 0},
      {"a10<Enter>a10<Enter>a1<Enter>xy<Enter>", 14, 12, 1, 0},
      {"a<Enter>a9<Enter>a39<Enter>a<Enter>a<Enter><Esc>", 19, 40, 14, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScreenApp t;
    ASSERT_TRUE(Menu(t, "<Space>x" + c.keys + "<Esc>"));
    EXPECT_EQ(t.app.s.BufWinRows, c.rows);
    EXPECT_EQ(t.app.s.BufWinWidth, c.width);
    EXPECT_EQ(t.app.s.BufWinLeft, c.left);
    EXPECT_EQ(Beeps(t), c.beeps);
  }
  ScreenApp t;
  // ESC between the questions asks the next one.
  ASSERT_TRUE(Menu(t, "<Space>xa<Enter><Esc><Enter><Esc>38<Enter>x<Esc><Esc>"));
  EXPECT_EQ(StatusAt(t, 2),
            "BufferWindow: -Rows: 15  -Colums: 38  -LeftPos: 14  Change:[any key]  ok:[ESC]");
  EXPECT_EQ(StatusAt(t, 3),
            "[now: 15] Enter Number of ROWS in BufferFile Window (range is 10 to 19):");
  EXPECT_EQ(StatusAt(t, 5),
            "[now: 38] Enter Column WIDTH in BufferFile Window (range is 10 to 38):");
  EXPECT_EQ(StatusAt(t, 7),
            "[now: 14] Enter leftmost Position of BufferFile Window (range 1 to 41):");
  EXPECT_EQ(t.app.s.BufWinLeft, 38);
}

// From the viewer: the settings line, and the menu behind its F8, reach the viewer
// and the next item, and the file type waits for the next source.
std::string Folder() {
  std::string text;
  for (int n = 1; n <= 2; ++n) {
    const std::string i = std::to_string(n);
    text += "From: Sender " + i + " <s" + i + "@example.org>\r\n";
    text += "Subject: Item " + i + "\r\n\r\n";
    std::string words;
    for (int w = 0; w < 30; ++w) words += "word" + std::to_string(w % 10) + " ";
    text += words + "\r\n.\r\n";
  }
  return text;
}

bool Visit(ScreenApp& t, const std::string& keys) {
  t.base.dir.Write("MAIL/BOX.TXT", Folder());
  t.con.Type("xC:\\MAIL\\BOX.TXT<Enter><Enter>" + keys);
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

size_t FirstWith(const ScreenApp& t, const std::string& text, size_t from = 0) {
  for (size_t k = from; k < t.con.shots.size(); ++k)
    if (StatusAt(t, k).rfind(text, 0) == 0) return k;
  return t.con.shots.size();
}

// The first row of the shot holding `text`, 0 when none.
int RowWith(const Shot& s, const std::string& text) {
  for (int r = 1; r < int(s.rows.size()); ++r)
    if (s.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

TEST(ViewerSettingsLine, SwitchesReachTheViewerAndTheTypeTheNextSource) {
  ScreenApp t;
  ASSERT_TRUE(Visit(t, "<F8><F1><F2><F3><Enter><Right><Esc><Esc><Esc>"));
  EXPECT_TRUE(t.ended);
  size_t line = FirstWith(t, "[F1]:Header");
  ASSERT_LT(line + 4, t.con.shots.size());
  EXPECT_EQ(StatusAt(t, line),
            "[F1]:Header OFF [F2]:File Type: News/Mail [^F3]:Wrap: OFF [F8]:Settings");
  EXPECT_EQ(StatusAt(t, line + 3),
            "[F1]:Header ON  [F2]:File Type: Mail/fuzzy [^F3]:Wrap: ON  [F8]:Settings");
  // The open folder keeps its type; the next item comes wrapped.
  EXPECT_EQ(StatusAt(t, line + 4).substr(0, 30), "Msg.# 1  of 2  Type: News/Mail");
  const Shot& item2 = t.ShotAt(line + 5);
  EXPECT_EQ(StatusAt(t, line + 5).substr(0, 30), "Msg.# 2  of 2  Type: News/Mail");
  int body = RowWith(item2, "word0 word1");
  ASSERT_GT(body, 0);
  EXPECT_EQ(item2.Trimmed(body + 1).substr(0, 4), "word");
  // Leaving the folder: the browser shows the type chosen for the next source.
  EXPECT_NE(StatusAt(t, line + 6).find("eMail-File/force separation"), std::string::npos);
  EXPECT_EQ(t.app.s.ReadingMode, Mode::MailFuzzy);
  EXPECT_EQ(t.app.s.HeaderShown, 1);
}

TEST(ViewerSettingsLine, SettingsMenuReachesTheViewer) {
  ScreenApp t(50);
  ASSERT_TRUE(Visit(t, "<F8><F8>w40<Enter>v43<Enter>c<Space><Enter><Enter><Esc><Enter>"
                       "<Right><Esc><Esc><Esc>"));
  EXPECT_EQ(t.app.s.ScreenRows, 43);
  // The first status line on row 43 is the one drawn after the menus.
  size_t after = FirstWith(t, "Msg.# 1  of 2");
  ASSERT_LT(after + 2, t.con.shots.size());
  const Shot& item1 = t.ShotAt(after);
  // The status line on the new last row, the text in the new colours.
  EXPECT_EQ(item1.col1_colors[1], std::make_pair(0, 8));
  EXPECT_EQ(item1.col1_colors[43], std::make_pair(8, 0));
  EXPECT_EQ(item1.Trimmed(44), "");
  EXPECT_EQ(item1.Trimmed(50), "");
  // The next item is cut to 40 columns and wrapped.
  const Shot& item2 = t.ShotAt(after + 1);
  EXPECT_EQ(TrimRight(item2.Row(43).substr(1, 13)), "Msg.# 2  of 2");
  int body = RowWith(item2, "word0 word1");
  ASSERT_GT(body, 0);
  for (int r = body; r < body + 3; ++r) EXPECT_LE(item2.Trimmed(r).size(), 40u) << r;
  EXPECT_EQ(item2.Trimmed(body + 1).substr(0, 4), "word");
  // The browser afterwards: key row and status row on the new rows.
  const Shot& browser = t.ShotAt(after + 2);
  EXPECT_EQ(browser.Trimmed(42).substr(0, 9), " F3:sort ");
  EXPECT_EQ(browser.Trimmed(43).substr(0, 12), " [F1]:Header");
}

}  // namespace
}  // namespace kv::test
