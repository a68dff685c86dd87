// Character remapping: the char-list loader, the mapping of a line, the shipped
// lists and the remapping prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/test_app.h"
#include "viewer/viewer.h"

namespace kv {
namespace {

using test::TestApp;
using Pair = std::pair<std::string, std::string>;

void Load(TestApp& t, const std::string& text) {
  t.dir.Write("list.kvl", text);
  DosFile f;
  ASSERT_EQ(t.fs.Open("list.kvl", OpenMode::Read, f), 0);
  LineReader in(&f);
  LoadCharList(t.app, in);
}

// MapLine's result, or "<dropped>".
std::string Map(const TestApp& t, std::string line) {
  return MapLine(t.app, line) ? line : "<dropped>";
}

TEST(CharListLoader, PairsAndTheirForms) {
  TestApp t;
  Load(t,
       "; a comment\r\n"
       "# another\r\n"
       "\r\n"
       "   (132) ae\r\n"
       "(132 ae\r\n"
       "(300) big\r\n"
       "(c) copy\r\n"
       "(65)(66) x\r\n"
       "x a b   # inner blank kept, comment cut\r\n"
       "y 123456789\r\n"
       "123456789 z\r\n"
       "nopair\r\n"
       "lonely   \r\n"
       "q (61)\n"
       "last (0)");
  std::vector<Pair> expected = {
      {"\x84", "ae"},     {"\x84", "ae"}, {"(300)", "big"},    {"(c)", "copy"},
      {"A", "x"},         {"x", "a b"},   {"y", "12345678"},   {"12345678", "z"},
      {"q", "="},         {"last", std::string(1, '\0')},
  };
  EXPECT_EQ(t.app.charlist.pairs, expected);
}

TEST(CharListLoader, EndMarks) {
  TestApp t;
  Load(t, "#*#\r\na b\r\n");
  EXPECT_TRUE(t.app.charlist.pairs.empty());
  Load(t, "a b\r\nListEnds here\r\nc d\r\n");
  EXPECT_EQ(t.app.charlist.pairs, (std::vector<Pair>{{"a", "b"}}));
  Load(t, "a b\r\n  #*# end\r\nc d\r\n");
  EXPECT_EQ(t.app.charlist.pairs.size(), 1u);
  // "listend" alone is no end mark of a list file.
  Load(t, "a b\r\nlistend x\r\nc d\r\n");
  EXPECT_EQ(t.app.charlist.pairs.size(), 3u);
}

TEST(CharListLoader, AtMost255PairsAndReplacesTheListInForce) {
  TestApp t;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "a" + std::to_string(i) + " b\r\n";
  Load(t, text);
  ASSERT_EQ(t.app.charlist.pairs.size(), 255u);
  EXPECT_EQ(t.app.charlist.pairs.back().first, "a254");
  Load(t, "x y\r\n");
  EXPECT_EQ(t.app.charlist.pairs.size(), 1u);
}

struct MapCase {
  const char* list;
  int mode;
  std::string line;
  std::string expected;
};

class MapLineCases : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapLineCases, Map) {
  TestApp t;
  Load(t, GetParam().list);
  t.app.s.RemapMode = GetParam().mode;
  EXPECT_EQ(Map(t, GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MapLineCases,
    ::testing::Values(
        // A list that begins with "#*#": only the line-end step.
        MapCase{"#*#\r\ne x\r\n", 1, "see the end=", "see the end"},
        MapCase{"#*#\r\n", 1, "soft break=20=", "soft break"},
        MapCase{"#*#\r\n", 1, "keeps a=20 inside  ", "keeps a=20 inside"},
        MapCase{"#*#\r\n", 1, "only one==", "only one="},
        MapCase{"#*#\r\n", 1, "=", "<dropped>"},
        MapCase{"#*#\r\n", 1, "====", "==="},
        MapCase{"#*#\r\n", 1, "     ", "<dropped>"},
        MapCase{"#*#\r\n", 1, "=20", "<dropped>"},
        MapCase{"#*#\r\n", 2, "  =  ", "  "},
        // "=" mapped: what the line-end step leaves.
        MapCase{"(61) EQ\r\n", 1, "a=b=c=", "aEQbEQc"},
        MapCase{"(61) EQ\r\n", 1, "x=3D=", "xEQ3D"},
        // A right text holding the left one: each "e" doubled once.
        MapCase{"e ee\r\n", 1, "keep me", "keeeep mee"},
        // Later pairs see the result of earlier ones.
        MapCase{"a b\r\nb c\r\n", 1, "ab", "cc"},
        MapCase{"(132) ae\r\n", 1, "B\x84r", "Baer"},
        MapCase{"(132) ae\r\n", 2, "Baer aeae", "B\x84r \x84\x84"},
        MapCase{"(129) ue\r\n(132) ae\r\n(148) oe\r\n", 2, "Gruesse aus Koeln",
                "Gr\x81sse aus K\x94ln"},
        // Trailing blanks of a text do not count; an empty search text is skipped.
        MapCase{"(32) x\r\n", 1, "a b", "a b"},
        MapCase{"x (32)\r\n", 1, "axbx", "ab"},
        MapCase{"x (32)\r\n", 2, "a b", "a b"}));

TEST(MapLine, OffLeavesTheTextButDoesTheLineEndStep) {
  TestApp t;
  Load(t, "a b\r\n");
  t.app.s.RemapMode = 0;
  EXPECT_EQ(Map(t, "abc= "), "abc");
}

// The shipped lists, as the build puts them beside the program.
std::string Shipped(const std::string& name) {
  std::ifstream in(std::string(KOVALIN_BINARY_DIR) + "/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ShippedLists, Utf8MailShowsCodePage437Letters) {
  TestApp t;
  std::string list = Shipped("UTF8-437.KVL");
  ASSERT_FALSE(list.empty());
  Load(t, list);
  EXPECT_EQ(t.app.charlist.pairs.size(), 152u);
  t.app.s.RemapMode = 2;
  struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9", "Gr\x81\xe1" "e, caf\x82"},
      {"\xc3\x84pfel, \xc3\xb1, \xc2\xbd, \xc2\xb0" "C", "\x8epfel, \xa4, \xab, \xf8" "C"},
      {"\xce\xb1\xce\x93\xce\xa9", "\xe0\xe2\xea"},
      {"\xe2\x94\x8c\xe2\x94\x80\xe2\x95\xac\xe2\x96\x91", "\xda\xc4\xce\xb0"},
      {"no\xc2\xa0" "break", "no\xff" "break"},
      {"euro \xe2\x82\xac stays", "euro \xe2\x82\xac stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(Map(t, c.utf8), c.cp437) << c.utf8;
  std::string ascii;
  for (int ch = 33; ch < 127; ++ch) ascii += char(ch);
  EXPECT_EQ(Map(t, ascii), ascii);
}

// The bytes that would break a line or a file where they stand: NUL, backspace,
// tab, line feed, vertical tab, form feed, carriage return, ^Z and ESC. Their
// picture characters are not mapped.
bool LineBreaking(unsigned char c) { return c == 0 || (c >= 8 && c <= 13) || c == 26 || c == 27; }

std::string Utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += char(u);
  } else if (u < 0x800) {
    s += char(0xC0 | (u >> 6));
    s += char(0x80 | (u & 0x3F));
  } else {
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  }
  return s;
}

// The PC's picture characters below the blank, and the house (127).
TEST(ShippedLists, Utf8PictureCharacters) {
  TestApp t;
  Load(t, Shipped("UTF8-437.KVL"));
  t.app.s.RemapMode = 2;
  struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"\xc2\xa7 12 \xc2\xb6 3", "\x15 12 \x14 3"},                  // section, pilcrow
      {"\xe2\x80\xa2 first item", "\x07 first item"},               // bullet
      {"\xe2\x98\xba \xe2\x99\xa5 \xe2\x99\xa0", "\x01 \x03 \x06"},  // faces and suits
      {"\xe2\x86\x91\xe2\x86\x93\xe2\x86\x94", "\x18\x19\x1d"},      // up, down, both ways
      {"\xe2\x96\xba\xe2\x97\x84\xe2\x96\xb2\xe2\x96\xbc", "\x10\x11\x1e\x1f"},
      {"\xe2\x80\xbc \xe2\x8c\x82", "\x13 \x7f"},  // double exclamation, house
      // Right arrow (^Z), left arrow (ESC), the note (CR), the circle (tab) stay.
      {"\xe2\x86\x92\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x8b",
       "\xe2\x86\x92\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x8b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Map(t, c.utf8), c.cp437) << c.utf8;
}

// Every character the screen shows, outside ASCII and the line-breaking bytes,
// is found in UTF-8 and becomes its byte; no pair searches ASCII.
TEST(ShippedLists, Utf8CoversTheScreenCharacterSet) {
  TestApp t;
  Load(t, Shipped("UTF8-437.KVL"));
  t.app.s.RemapMode = 2;
  for (int b = 1; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    const std::string glyph = Utf8(Cp437ToUnicode(c));
    if ((b >= 32 && b < 127) || LineBreaking(c)) {
      EXPECT_EQ(Map(t, "<" + glyph + ">"), "<" + glyph + ">") << b;
    } else {
      EXPECT_EQ(Map(t, "<" + glyph + ">"), "<" + std::string(1, char(c)) + ">") << b;
    }
  }
  for (const auto& [cp437, utf8] : t.app.charlist.pairs) {
    for (char ch : utf8) EXPECT_GE(uint8_t(ch), 128) << int(uint8_t(cp437[0]));
  }
}

// Pairs run in list order over the whole line: no pair may find what an earlier
// one wrote, for any two characters side by side.
TEST(ShippedLists, Utf8PairsDoNotDisturbEachOther) {
  TestApp t;
  Load(t, Shipped("UTF8-437.KVL"));
  t.app.s.RemapMode = 2;
  const auto pairs = t.app.charlist.pairs;
  ASSERT_EQ(pairs.size(), 152u);
  for (const auto& a : pairs) {
    ASSERT_EQ(a.first.size(), 1u);
    const unsigned char c = static_cast<unsigned char>(a.first[0]);
    EXPECT_TRUE(c >= 128 || (c < 32 && !LineBreaking(c)) || c == 127) << int(c);
    for (const auto& b : pairs) {
      ASSERT_EQ(Map(t, a.second + b.second), a.first + b.first) << a.second << b.second;
    }
  }
}

TEST(ShippedLists, Latin1ToCodePage437) {
  TestApp t;
  std::string list = Shipped("LAT1-437.KVL");
  ASSERT_FALSE(list.empty());
  Load(t, list);
  EXPECT_EQ(t.app.charlist.pairs.size(), 96u);
  t.app.s.RemapMode = 2;
  EXPECT_EQ(Map(t, "Gr\xfc\xdf" "e, caf\xe9"), "Gr\x81\xe1" "e, caf\x82");
  // Bytes that are also results of other pairs are not mapped twice.
  EXPECT_EQ(Map(t, "\xa1Hola! m\xe1s \xbf\xa0"), "\xadHola! m\xa0s \xa8\xff");
  EXPECT_EQ(Map(t, "\xc0 \xbe \xde"), "A 3/4 Th");
  // Section and pilcrow are picture characters of the PC.
  EXPECT_EQ(Map(t, "\xa7 4 \xb6"), "\x15 4 \x14");
  // Each byte alone gives exactly its own pair's text.
  for (const auto& [left, right] : t.app.charlist.pairs) {
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(Map(t, "<" + right + ">"), "<" + left + ">") << int(uint8_t(right[0]));
  }
}

// Every Latin-1 character that the screen can show becomes that character; the
// others get an ASCII stand-in.
TEST(ShippedLists, Latin1CoversTheScreenCharacterSet) {
  TestApp t;
  Load(t, Shipped("LAT1-437.KVL"));
  t.app.s.RemapMode = 2;
  for (int b = 0xA0; b < 0x100; ++b) {
    int shown = -1;
    for (int c = 1; c < 256; ++c) {
      const unsigned char cc = static_cast<unsigned char>(c);
      if ((c < 32 && LineBreaking(cc)) || (c >= 32 && c < 127)) continue;
      if (Cp437ToUnicode(cc) == char32_t(b)) shown = c;
    }
    const std::string mapped = Map(t, std::string(1, char(b)));
    if (shown >= 0) {
      EXPECT_EQ(mapped, std::string(1, char(shown))) << b;
    } else {
      ASSERT_FALSE(mapped.empty()) << b;
      for (char ch : mapped) EXPECT_LT(uint8_t(ch), 128) << b;
    }
  }
}

// The remapping prompt, one status row per key.
class StatusConsole : public ScriptConsole {
 public:
  using ScriptConsole::ScriptConsole;
  std::string WaitKey() override {
    rows.push_back(RowTextTrimmed(Rows()));
    return ScriptConsole::WaitKey();
  }
  std::vector<std::string> rows;
};

struct PromptApp {
  PromptApp() : con(25), cmd(t.fs, con), app(con, t.fs, cmd) {}
  test::TestApp t;
  StatusConsole con;
  CommandRunner cmd;
  App app;
};

const std::string kOff =
    " Remapping is OFF - Toggle:[SPACE]  Ok:[ENTER]  OFF:[ESC]  LIST:[*]";
const std::string kLeftRight =
    " Remapping FROM left TO right - Toggle:[SPACE]  Ok:[ENTER]  OFF:[ESC]  LIST:[*]";
const std::string kRightLeft =
    " Remapping from RIGHT to LEFT - Toggle:[SPACE]  Ok:[ENTER]  OFF:[ESC]  LIST:[*]";

TEST(RemapPrompt, ToggleAndAccept) {
  PromptApp p;
  p.con.Type("<Space><Space>x<Space><Enter>");
  EXPECT_TRUE(p.t.Run([&] { RemapPrompt(p.app); }));
  EXPECT_EQ(p.app.s.RemapMode, 1);
  EXPECT_EQ(p.con.rows, (std::vector<std::string>{kOff, kLeftRight, kRightLeft, kRightLeft,
                                                  kLeftRight}));
  EXPECT_EQ(p.con.RowTextTrimmed(25), "");
  EXPECT_TRUE(p.con.Tones().empty());
}

TEST(RemapPrompt, EscTurnsItOff) {
  PromptApp p;
  p.app.s.RemapMode = 2;
  p.con.Type("<Esc>");
  EXPECT_TRUE(p.t.Run([&] { RemapPrompt(p.app); }));
  EXPECT_EQ(p.app.s.RemapMode, 0);
  EXPECT_EQ(p.con.Tones(), (std::vector<std::pair<int, int>>{{400, 2}}));
}

TEST(RemapPrompt, NoListNamed) {
  PromptApp p;
  p.app.s.CharListName = "KVL-CONF.KVL";
  p.con.Type("*<Enter>*x<Enter>");
  EXPECT_TRUE(p.t.Run([&] { RemapPrompt(p.app); }));
  ASSERT_EQ(p.con.rows.size(), 5u);
  EXPECT_EQ(p.con.rows[1], " Char.-List loaded (if any): KVL-CONF.KVL - Change:[ENTER]");
  EXPECT_EQ(p.con.rows[2], kOff);
  EXPECT_EQ(p.con.rows[4], kOff);
  EXPECT_EQ(p.con.Tones(), (std::vector<std::pair<int, int>>{{800, 2}}));
}

TEST(RemapPrompt, ChooseAndLoadAList) {
  PromptApp p;
  p.t.dir.Write("ONE.KVL", "1 one\r\n");
  p.t.dir.Write("lists/second-list.kvl", "2 two\r\n3 three\r\n");
  p.app.s.CharListFiles[1] = "ONE.KVL";
  const std::string second = AliasFor("second-list.kvl");
  p.app.s.CharListFiles[2] = "C:\\LISTS\\" + second;
  p.app.s.CharListCount = 3;
  p.app.s.CharListName = "ONE.KVL";
  p.app.s.RemapMode = 1;
  p.con.Type("*<Enter><Space>q<Space><Space><Enter><Enter>");
  EXPECT_TRUE(p.t.Run([&] { RemapPrompt(p.app); }));
  const std::vector<std::string> expected = {
      kLeftRight,
      " Char.-List loaded (if any): ONE.KVL - Change:[ENTER]",
      " Char-list Filename: ONE.KVL - [ENTER] to select / other toggles",
      " Char-list Filename: \\" + second + " - [ENTER] to select / other toggles",
      " Char-list Filename: \\" + second + " - [ENTER] to select / other toggles",
      " Char-list Filename: ONE.KVL - [ENTER] to select / other toggles",
      " Char-list Filename: \\" + second + " - [ENTER] to select / other toggles",
      kLeftRight,
  };
  EXPECT_EQ(p.con.rows, expected);
  EXPECT_EQ(p.app.s.CharListName, "C:\\LISTS\\" + second);
  EXPECT_EQ(p.app.charlist.pairs, (std::vector<Pair>{{"2", "two"}, {"3", "three"}}));
  EXPECT_EQ(p.con.Tones(), (std::vector<std::pair<int, int>>{{400, 2}}));
}

TEST(RemapPrompt, MissingListIsReportedAndTheListInForceStays) {
  PromptApp p;
  p.app.charlist.pairs = {{"a", "b"}};
  p.app.s.CharListFiles[1] = "GONE.KVL";
  p.app.s.CharListCount = 2;
  p.con.Type("*<Enter><Enter>k<Esc><Enter>");
  EXPECT_TRUE(p.t.Run([&] { RemapPrompt(p.app); }));
  ASSERT_EQ(p.con.rows.size(), 6u);
  EXPECT_EQ(p.con.rows[3],
            " The char-list for remapping, GONE.KVL could not be found. [Any key]");
  EXPECT_EQ(p.con.rows[4], " Char-list Filename: GONE.KVL - [ENTER] to select / other toggles");
  EXPECT_EQ(p.con.rows[5], kOff);
  EXPECT_EQ(p.app.charlist.pairs, (std::vector<Pair>{{"a", "b"}}));
  EXPECT_EQ(p.con.Tones(), (std::vector<std::pair<int, int>>{{800, 2}}));
}

TEST(RemapPrompt, ListsBesideTheHelpersAreFound) {
  PromptApp p;
  p.t.dir.Write("share/UTF8-437.KVL", Shipped("UTF8-437.KVL"));
  p.cmd.AddHelperDir(p.t.dir.path() + "/share");
  p.app.s.CharListFiles[1] = "UTF8-437.KVL";
  p.app.s.CharListCount = 2;
  p.con.Type("*<Enter><Enter><Space><Enter>");
  EXPECT_TRUE(p.t.Run([&] { RemapPrompt(p.app); }));
  EXPECT_EQ(p.app.charlist.pairs.size(), 152u);
  EXPECT_EQ(p.app.s.RemapMode, 1);
}

}  // namespace
}  // namespace kv
