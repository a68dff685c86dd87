// The cut rule and the wrap rule, fed source lines, checked as display lines.
#include "reading/display_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

std::vector<std::string> Lines(int width, bool wrap, bool mail, const std::vector<std::string>& in,
                               size_t room = 1000) {
  std::vector<std::string> out;
  DisplayLineBuilder b(width, wrap, mail, [&](std::string_view l) {
    if (out.size() >= room) return false;
    out.emplace_back(l);
    return true;
  });
  for (const auto& l : in) b.AddLine(l);
  b.Finish();
  return out;
}

using V = std::vector<std::string>;

TEST(CutRule, LongLineWithoutBlanksThenEmptyLine) {
  std::string x(200, 'x');
  for (bool wrap : {false, true}) {
    V out = Lines(80, wrap, true, {x, ""});
    ASSERT_EQ(out.size(), 4u) << wrap;
    EXPECT_EQ(out[0], std::string(80, 'x'));
    EXPECT_EQ(out[1], std::string(80, 'x'));
    EXPECT_EQ(out[2], std::string(40, 'x'));
    EXPECT_EQ(out[3], "");
  }
}

TEST(CutRule, LineEndBytesInsideSplitWithoutEmptyLines) {
  EXPECT_EQ(Lines(80, false, true, {"abc\n\ndef", "", "\n", "gh\r"}), (V{"abc", "def", "", "gh"}));
}

TEST(CutRule, PiecesOfTheWidth) {
  EXPECT_EQ(Lines(10, false, true,
                  {"0123456789abcdefghij"
                   "k",
                   "  "}),
            (V{"0123456789", "abcdefghij", "k", "  "}));
}

TEST(WrapRule, WordsThatFitThenRestJoinedWithNextLine) {
  std::string words;
  for (int i = 1; i <= 10; ++i)
    words += (i > 1 ? " " : "") + std::string("word-000") + char('0' + i % 10);
  // word-0001 .. word-0009 word-0000: ten words of nine characters.
  V out = Lines(80, true, true, {words, "short"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0],
            "word-0001 word-0002 word-0003 word-0004 word-0005 word-0006 word-0007 word-0008 ");
  EXPECT_EQ(out[1], "word-0009 word-0000 short");
}

TEST(WrapRule, ShortLinesStayAloneWithoutCarry) {
  EXPECT_EQ(Lines(80, true, true, {"one", "two"}), (V{"one", "two"}));
}

TEST(WrapRule, DotLineAfterThePendingCarry) {
  std::string long_text = std::string(70, 'a') + " " + std::string(20, 'b');
  V out = Lines(80, true, true, {long_text, "."});
  EXPECT_EQ(out, (V{std::string(70, 'a') + " ", std::string(20, 'b'), "."}));
}

TEST(WrapRule, TextSourcesTreatDotAndHeadersAsText) {
  std::string long_text = std::string(70, 'a') + " " + std::string(20, 'b');
  EXPECT_EQ(Lines(80, true, false, {long_text, "."}),
            (V{std::string(70, 'a') + " ", std::string(20, 'b') + " ."}));
  std::string header = "Subject: " + std::string(90, 's');
  V out = Lines(80, true, false, {header});
  EXPECT_EQ(out, (V{"Subject: ", std::string(80, 's'), std::string(10, 's')}));
}

TEST(WrapRule, FirstFiveHeaderLinesCutNotWrapped) {
  V in;
  for (const char* k : {"From: ", "Date: ", "To: ", "Subject: ", "Reply-To: ", "Newsgroups: "})
    in.push_back(k + std::string(40, 'x') + " " + std::string(40, 'y'));
  V out = Lines(80, true, true, in);
  ASSERT_EQ(out.size(), 7u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[size_t(i)], in[size_t(i)].substr(0, 80));
  // The sixth is an ordinary line: wrapped at its blank, the rest carried and stored at the end.
  EXPECT_EQ(out[5], "Newsgroups: " + std::string(40, 'x') + " ");
  EXPECT_EQ(out[6], std::string(40, 'y'));
}

TEST(WrapRule, WordLongerThanTheWidthIsCut) {
  V out = Lines(80, true, true, {"ab " + std::string(100, 'x') + " cd"});
  EXPECT_EQ(out, (V{"ab ", std::string(80, 'x'), std::string(20, 'x') + " cd"}));
}

TEST(WrapRule, EmptyLineStoresCarryFirst) {
  std::string t = std::string(75, 'a') + " " + "bbbbbbbbbb";
  EXPECT_EQ(Lines(80, true, true, {t, "", "c"}),
            (V{std::string(75, 'a') + " ", "bbbbbbbbbb", "", "c"}));
}

TEST(WrapRule, BlankLinesAreLinesButBlankCarryIsDropped) {
  EXPECT_EQ(Lines(80, true, true, {"   "}), (V{"   "}));
  // A carry of blanks only is never stored.
  std::string t = std::string(79, 'a') + "  ";
  EXPECT_EQ(Lines(80, true, true, {t, ""}), (V{std::string(79, 'a') + " ", ""}));
}

TEST(WrapRule, CarryJoinsWithoutExtraBlankWhenOneIsThere) {
  std::string t = std::string(78, 'a') + " bb ";
  EXPECT_EQ(Lines(80, true, true, {t, "cc"}), (V{std::string(78, 'a') + " ", "bb cc"}));
}

TEST(WrapRule, ExactlyTheWidth) {
  // A result of exactly the width is one display line; a word that fills a display line
  // exactly stores it; the last word that fills it exactly stays the carry-over.
  EXPECT_EQ(Lines(10, true, true, {"0123456789"}), (V{"0123456789"}));
  EXPECT_EQ(Lines(10, true, true, {"01234", "56789"}), (V{"01234", "56789"}));
  EXPECT_EQ(Lines(10, true, true, {"aaaa bbbb cc"}), (V{"aaaa bbbb ", "cc"}));
  EXPECT_EQ(Lines(10, true, true, {"aaaa bbbbbb ccc", "d"}), (V{"aaaa ", "bbbbbb ", "ccc d"}));
}

TEST(WrapRule, HeaderLineLeavesThePendingCarry) {
  EXPECT_EQ(Lines(20, true, true, {"aaaa bbbb cccc dddd eeee", "From: x", "ffff"}),
            (V{"aaaa bbbb cccc dddd ", "From: x", "eeee ffff"}));
}

TEST(WrapRule, BlanksNeverMakeADisplayLineWhenBrokenIntoWords) {
  // 25 blanks: two full lines of blanks are dropped, five blanks carry into "x".
  EXPECT_EQ(Lines(10, true, true, {std::string(25, ' '), "x"}), (V{"     x"}));
  EXPECT_EQ(Lines(10, true, true, {"abc", std::string(12, ' ')}), (V{"abc"}));
}

TEST(WrapRule, CarryWithBlankLineIsNotEmpty) {
  // A line of blanks is joined like any other line; only a line without characters
  // stores the carry and an empty line.
  EXPECT_EQ(Lines(10, true, true, {"aaaa bbbb cc", "  ", ""}), (V{"aaaa bbbb ", "cc  ", ""}));
}

TEST(CutRule, HeaderAndDotLinesAreOrdinaryLines) {
  EXPECT_EQ(Lines(10, false, true, {"Subject: 0123456789", ".", ""}),
            (V{"Subject: 0", "123456789", ".", ""}));
}

TEST(DisplayLineBuilder, StopsAtAFullTable) {
  std::vector<std::string> in(10, "line");
  int stored = 0;
  DisplayLineBuilder b(80, false, true, [&](std::string_view) { return ++stored <= 3; });
  for (auto& l : in) b.AddLine(l);
  EXPECT_TRUE(b.Overflow());
  EXPECT_EQ(stored, 4);  // the fourth was refused, nothing after it was tried
}

TEST(CleanLine, TabsAndFormFeeds) {
  EXPECT_EQ(CleanLine("a\tb\fc", true, 8), "a        bc");
  EXPECT_EQ(CleanLine("a\tb", false, 8), "a b");
  EXPECT_EQ(CleanLine("\f", true, 8), "");
}

}  // namespace
}  // namespace kv
