// UTF-8 decoding and the screen columns of characters, and screen cells that hold
// them: code page 437 text reads back as it was written, UTF-8 text as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/script_console.h"
#include "platform/unicode.h"

namespace kv {
namespace {

TEST(Utf8, DecodesSequencesAndReplacesWhatIsNotOne) {
  struct {
    std::string bytes;
    std::u32string chars;
  } cases[] = {
      {"abc", U"abc"},
      {"\xC3\xBC", U"\u00FC"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xE2\x82", U"\uFFFD\uFFFD"},          // cut short
      {"a\x81" "b", U"a\uFFFDb"},             // code page 437 u-umlaut
      {"\xEF\xBF\xBD", U"\uFFFD"},            // a real replacement character
  };
  for (const auto& c : cases) {
    std::u32string got;
    for (size_t i = 0; i < c.bytes.size();) got += NextCodePoint(c.bytes, i);
    EXPECT_EQ(got, c.chars) << c.bytes;
    std::string back;
    for (char32_t ch : c.chars) AppendUtf8(back, ch);
    EXPECT_EQ(IsValidUtf8(c.bytes), back == c.bytes) << c.bytes;
  }
  EXPECT_TRUE(HasHighByte("a\x80"));
  EXPECT_FALSE(HasHighByte("plain ASCII"));
}

TEST(Utf8, ColumnsOfCharactersAndCutsThatNeverSplitOne) {
  struct {
    char32_t c;
    int cols;
  } widths[] = {{U'a', 1}, {U'\u00FC', 1}, {U'\u0301', 0}, {U'\u200B', 0}, {U'\u65E5', 2},
                {U'\uAC00', 2}, {U'\uFF21', 2}, {U'\u20AC', 1}, {U'\u2500', 1}, {U'\U0001F600', 2},
                {U'\u3042', 2}, {U'\u0416', 1}};
  for (const auto& w : widths) EXPECT_EQ(CharColumns(w.c), w.cols) << uint32_t(w.c);
  EXPECT_EQ(TextColumns("Gr\xC3\xBC\xC3\x9F" "e"), 5);
  EXPECT_EQ(TextColumns("\xE6\x97\xA5\xE6\x9C\xAC"), 4);       // two wide characters
  EXPECT_EQ(TextColumns("e\xCC\x81"), 1);                      // e + combining acute
  struct {
    std::string text;
    int cols;
    std::string cut;
  } cuts[] = {
      {"abcdef", 3, "abc"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 3, "\xE6\x97\xA5"},  // the second would straddle the edge
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"e\xCC\x81x", 1, "e\xCC\x81"},  // the mark stays with its letter
      {"\xC3\xBC\xC3\xBC", 1, "\xC3\xBC"},
      {"abc", 0, ""},
  };
  for (const auto& c : cuts) EXPECT_EQ(CutToColumns(c.text, c.cols), c.cut) << c.text << " " << c.cols;
}

TEST(ScreenCells, CodePage437BytesReadBackAsWritten) {
  ScriptConsole con(25);
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  for (int row = 0; row < 4; ++row) {
    con.Locate(row + 1, 1);
    con.Write(all.substr(size_t(row) * 80, 80));
    EXPECT_EQ(con.RowText(row + 1), (all.substr(size_t(row) * 80, 80) + std::string(80, ' ')).substr(0, 80));
  }
  // The glyphs, as UTF-8: a house for 127, a u-umlaut for 129, a box line for 196.
  con.Clear();
  con.Write("\x7f\x81\xc4");
  EXPECT_EQ(con.RowUtf8Trimmed(1), "\xE2\x8C\x82\xC3\xBC\xE2\x94\x80");
}

TEST(ScreenCells, Utf8TextTakesColumnsAsTheTerminalShowsIt) {
  ScriptConsole con(25);
  struct {
    int col;
    std::string text;
    std::string row;      // RowUtf8Trimmed
    std::string cp437;    // RowTextTrimmed
    int cursor;
  } cases[] = {
      {1, "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\x81\xE1" "e", 6},
      {1, "\xE6\x97\xA5\xE6\x9C\xAC!", "\xE6\x97\xA5\xE6\x9C\xAC!", "????" "!", 6},
      {1, "e\xCC\x81x", "e\xCC\x81x", "ex", 3},         // the combining mark joins its letter
      {79, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5", "??", 81},  // the second does not fit
      {80, "\xE6\x97\xA5", "", "", 80},                 // a wide one never straddles the edge
      {1, "a\tb", "a\xE2\x97\x8B" "b", "a\tb", 4},     // control characters show as Write shows them
      {1, "\xE2\x82\xAC 5", "\xE2\x82\xAC 5", "? 5", 4},
  };
  for (const auto& c : cases) {
    con.Clear();
    con.Locate(1, c.col);
    con.WriteUtf8(c.text);
    const std::string lead(size_t(c.col - 1), ' ');
    EXPECT_EQ(con.RowUtf8Trimmed(1), c.row.empty() ? "" : lead + c.row) << c.text;
    EXPECT_EQ(con.RowTextTrimmed(1), c.cp437.empty() ? "" : lead + c.cp437) << c.text;
    EXPECT_EQ(con.Col(), c.cursor) << c.text;
  }
  EXPECT_EQ(TextColumns(con.RowUtf8(1)), 80);

  // Text written over half of a wide character leaves no half of it behind.
  struct {
    int col;
    std::string over, row;
  } halves[] = {{2, "x", "\xE2\x82\xAC" "x \xE6\x9C\xAC"},   // over the first half
                {3, "x", "\xE2\x82\xAC" " x\xE6\x9C\xAC"},   // over the second
                {3, "\xE6\x9C\xAC", "\xE2\x82\xAC" " \xE6\x9C\xAC"}};  // a wide one over two halves
  for (const auto& h : halves) {
    con.Clear();
    con.WriteUtf8("\xE2\x82\xAC" "\xE6\x97\xA5" "\xE6\x9C\xAC");  // euro, then two wide ones
    con.Locate(1, h.col);
    con.WriteUtf8(h.over);
    EXPECT_EQ(con.RowUtf8Trimmed(1), h.row) << h.col << " " << h.over;
    EXPECT_EQ(TextColumns(con.RowUtf8(1)), 80) << h.col << " " << h.over;
  }
}

// Decomposed text keeps its accents: a combining mark goes into the cell of the
// character before it, which reads back with it and compares unequal to the bare one.
TEST(ScreenCells, CombiningMarksJoinTheCellBefore) {
  ScriptConsole con(25);
  con.WriteUtf8("e\xCC\x81");
  EXPECT_EQ(con.At(1, 1).ch, U'e');
  EXPECT_EQ(con.At(1, 1).marks[0], U'\u0301');
  EXPECT_EQ(con.At(1, 2).ch, U' ');
  EXPECT_EQ(con.Col(), 2);
  EXPECT_EQ(con.RowUtf8Trimmed(1), "e\xCC\x81");
  EXPECT_FALSE((con.At(1, 1) == Cell{U'e', 7, 0}));

  const std::string acute = "\xCC\x81", grave = "\xCC\x80", dot = "\xCC\x87", ring = "\xCC\x8A";
  struct {
    const char* name;
    int col;
    std::string cp437, text, row;  // cp437 written with Write first
    int cursor;
  } cases[] = {
      {"two marks on one letter", 1, "", "a" + acute + dot + "b", "a" + acute + dot + "b", 3},
      {"marks past the cell's room are dropped", 1, "", "a" + acute + grave + dot + ring,
       "a" + acute + grave + dot, 2},
      {"a mark at the row's start has no cell", 1, "", acute + "x", "x", 2},
      {"a mark on a wide character", 1, "", "\xE6\x97\xA5\xE3\x82\x99z",
       "\xE6\x97\xA5\xE3\x82\x99z", 4},
      {"the mark of the last column's letter", 79, "", "xy" + acute + "z", "xy" + acute, 81},
      {"a zero-width space takes no cell and no mark", 1, "", "a\xE2\x80\x8B" "b", "ab", 3},
      {"a mark after code page 437 text", 1, "o", grave, "o" + grave, 2},
  };
  for (const auto& c : cases) {
    con.Clear();
    con.Locate(1, c.col);
    con.Write(c.cp437);
    con.WriteUtf8(c.text);
    EXPECT_EQ(con.RowUtf8Trimmed(1), std::string(size_t(c.col - 1), ' ') + c.row) << c.name;
    EXPECT_EQ(con.Col(), c.cursor) << c.name;
  }
  // Written over, the cell loses its marks; so does the blank left of a wide half.
  con.Clear();
  con.WriteUtf8("e" + acute);
  con.Locate(1, 1);
  con.Write("e");
  EXPECT_EQ(con.At(1, 1), (Cell{U'e', 7, 0}));
  con.Clear();
  con.WriteUtf8("\xE6\x97\xA5\xE3\x82\x99");
  con.Locate(1, 2);
  con.Write("x");
  EXPECT_EQ(con.RowUtf8Trimmed(1), " x");
}

}  // namespace
}  // namespace kv
