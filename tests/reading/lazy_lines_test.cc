// Display lines made as they are shown: an item larger than what the load reads shows
// its first lines before its end is known, and every line, reached in any order, is
// the one the wrap or cut rule gives when the whole item is made in one pass.
#include <gtest/gtest.h>

#include <random>

#include "common/prompts.h"
#include "reading/display_lines.h"
#include "reading/item_loader.h"
#include "reading/line_maker.h"
#include "viewer/viewer.h"
#include "tests/reading/reading_fixture.h"

namespace kv::test {
namespace {

using V = std::vector<std::string>;

// Paragraphs of words longer than the screen (so the wrap rule carries text over from
// line to line), TABs, empty lines and a few lines far longer than the display.
std::string BigText(size_t bytes, const std::string& nl) {
  std::mt19937 rng(7);
  std::string out;
  while (out.size() < bytes) {
    const int kind = int(rng() % 20);
    if (kind == 0) {
      out += nl;
    } else if (kind == 1) {
      out += std::string(rng() % 300 + 81, 'x') + nl;
    } else {
      std::string line;
      const int words = int(rng() % 25) + 1;
      for (int w = 0; w < words; ++w) {
        if (w) line += (rng() % 9 == 0) ? "\t" : " ";
        line += std::string(rng() % 9 + 1, char('a' + rng() % 26));
      }
      out += line + nl;
    }
  }
  return out;
}

// The display lines of the whole text made in one pass by the builder, as the loader
// made them before it kept positions only.
V OnePass(const std::string& text, bool lf, bool wrap, int width) {
  V out;
  DisplayLineBuilder b(width, wrap, false, [&](std::string_view t) {
    out.emplace_back(TrimRight(t));
    return true;
  });
  const std::string nl = lf ? "\n" : "\r\n";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(nl, at);
    if (end == std::string::npos) end = text.size();
    b.AddLine(CleanLine(text.substr(at, end - at), true, 8));
    at = end + nl.size();
  }
  b.Finish();
  return out;
}

class LazyLines : public ReadingTest {
 protected:
  void Open(const std::string& text, bool lf, bool wrap, int width) {
    Source("BIG.TXT", text, Mode::TextHtml);
    s.ItemCount = s.CurrentItem = 1;
    s.LfOnly = lf;
    s.WrapLines = wrap;
    s.DisplayWidth = width;
    s.SourceSize = int64_t(text.size());
    app.items.Recreate(1);
    app.items.start[1] = 1;
    app.memory_budget = int64_t(1) << 30;
    ASSERT_TRUE(t.Run([&] { ASSERT_EQ(LoadItem(app), LoadResult::Ok); }));
    ASSERT_FALSE(app.loaded.LongItem);
  }
};

TEST_F(LazyLines, EveryLineInAnyOrderIsTheOnePassLine) {
  struct Case {
    bool lf, wrap;
    int width;
  };
  for (const Case c : {Case{true, true, 80}, Case{false, true, 40}, Case{true, false, 80},
                       Case{false, false, 33}}) {
    SCOPED_TRACE(testing::Message() << "lf " << c.lf << " wrap " << c.wrap << " width " << c.width);
    const std::string text = BigText(1536 << 10, c.lf ? "\n" : "\r\n");
    const V want = OnePass(text, c.lf, c.wrap, c.width);
    Open(text, c.lf, c.wrap, c.width);
    // The load read only the start: the first screen is there, the end is not yet known.
    EXPECT_FALSE(app.loaded.lines_complete);
    EXPECT_LT(app.loaded.ShownLineCount, int(want.size()));
    EXPECT_EQ(FetchLine(app, 1), want[0]);
    // The last line first (a jump to the end), then back to the top, then lines spread
    // over the whole text, each checked against the one pass.
    ASSERT_EQ(ShownLines(app), int(want.size()));
    EXPECT_TRUE(app.loaded.lines_complete);
    EXPECT_EQ(FetchLine(app, int(want.size())), want.back());
    std::vector<int> order = {1, 2, 24, 25};
    std::mt19937 rng(3);
    for (int k = 0; k < 3000; ++k) order.push_back(int(rng() % want.size()) + 1);
    for (int n = int(want.size()) - 30; n <= int(want.size()); ++n) order.push_back(n);
    for (int n = 1; n <= 30; ++n) order.push_back(n);
    int wrong = 0;
    for (int n : order)
      if (FetchLine(app, n) != want[size_t(n - 1)] && ++wrong < 4)
        ADD_FAILURE() << "line " << n << ": [" << FetchLine(app, n) << "] not ["
                      << want[size_t(n - 1)] << "]";
    EXPECT_EQ(FetchLine(app, int(want.size()) + 1), "");
    EXPECT_FALSE(HasLine(app, int(want.size()) + 1));
  }
}

// Through the viewer: the first screen before the end is read, the end (Ctrl+PgDn) and
// the top again show the lines of the one pass.
TEST_F(LazyLines, ScreensAfterAJumpToTheEndAndBack) {
  const std::string text = BigText(1 << 20, "\r\n");
  const V want = OnePass(text, false, true, 80);
  Open(text, false, true, 80);
  ASSERT_FALSE(app.loaded.lines_complete);
  const int rows = s.TextRows;
  auto screen_is = [&](int top) {
    for (int r = 1; r <= rows; ++r) {
      const size_t n = size_t(top + r);
      EXPECT_EQ(t.con.RowTextTrimmed(r), n <= want.size() ? want[n - 1] : "") << "row " << r;
    }
  };
  t.con.Type("<PgDn>");
  EXPECT_FALSE(t.Run([&] { ViewItem(app); }));
  screen_is(rows);
  t.con.Type("<C-PgDn>");
  EXPECT_FALSE(t.Run([&] { ViewItem(app); }));
  screen_is(int(want.size()) - rows);
  t.con.Type("<C-PgDn><PgUp><C-PgUp>");
  EXPECT_FALSE(t.Run([&] { ViewItem(app); }));
  screen_is(0);
}

// The positions kept for a text of many megabytes take a few kilobytes, and the budget
// sees what they take: nothing grows with the lines.
TEST_F(LazyLines, PositionTablesStaySmall) {
  const std::string text = BigText(8 << 20, "\n");
  Open(text, true, true, 80);
  ASSERT_GT(ShownLines(app), 100000);
  EXPECT_LT(app.loaded.maker->Bytes(), 64 << 10);
  EXPECT_GT(app.loaded.maker->Bytes(), 0);
}

// A line longer than a block is made in pieces: cut to the width, whatever the wrap
// setting, and the lines after it are where they belong.
TEST_F(LazyLines, LineLongerThanABlockIsCutInPieces) {
  const size_t n = LineMaker::kBlock + 12345;
  std::string text = "before\n" + std::string(n, 'q') + "\nafter\n";
  Open(text, true, true, 80);
  const int pieces = int((n + 79) / 80);
  ASSERT_EQ(ShownLines(app), 1 + pieces + 1);
  EXPECT_EQ(FetchLine(app, 1), "before");
  EXPECT_EQ(FetchLine(app, 2), std::string(80, 'q'));
  EXPECT_EQ(FetchLine(app, 1 + pieces), std::string(n % 80 ? n % 80 : 80, 'q'));
  EXPECT_EQ(FetchLine(app, 2 + pieces), "after");
  EXPECT_EQ(FetchLine(app, 1 + pieces / 2), std::string(80, 'q'));
}

}  // namespace
}  // namespace kv::test
