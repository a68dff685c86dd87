// Items whose lines the viewer fetches from the source file in long-item mode, and
// sources with LF-only line ends, page like any other item.
#include <gtest/gtest.h>

#include "frame/item_loop.h"
#include "common/app.h"
#include "reading/reading.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

std::string Lines(const std::string& prefix, int first, int last, const char* end) {
  std::string text;
  for (int n = first; n <= last; ++n) text += prefix + std::to_string(n) + end;
  return text;
}

// Reads C:\SRC.TXT in the given mode with the keys; the viewer runs inside.
struct Source : ScreenApp {
  Source(const std::string& text, Mode mode) {
    base.dir.Write("SRC.TXT", text);
    app.s.SourceFile = "C:\\SRC.TXT";
    app.s.ReadingMode = mode;
    app.s.CurrentPath = "C:\\";
  }
  bool Read(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ReadSource(app); });
  }
  // First and last text rows of shot k.
  std::pair<std::string, std::string> Page(size_t k) const {
    return {ShotAt(k).Trimmed(1), ShotAt(k).Trimmed(24)};
  }
};

using Page = std::pair<std::string, std::string>;

TEST(LongItem, TextFileTooLargeForTheLineTablePagesFromTheFile) {
  Source src(Lines("long line ", 1, 300, "\r\n"), Mode::TextHtml);
  src.app.memory_budget = 32772 + 4000;  // room for 47 line-table lines only
  ASSERT_TRUE(src.Read("<PgDn><PgDn><C-PgDn><PgUp><Down><Esc>")) << src.last_screen;
  EXPECT_EQ(src.app.s.SourceFile, "");  // ESC left the source
  EXPECT_EQ(src.Page(0), Page("long line 1", "long line 24"));
  EXPECT_EQ(src.Page(1), Page("long line 25", "long line 48"));
  EXPECT_EQ(src.Page(2), Page("long line 49", "long line 72"));
  EXPECT_EQ(src.Page(3), Page("long line 277", "long line 300"));
  EXPECT_EQ(src.Page(4), Page("long line 253", "long line 276"));
  EXPECT_EQ(src.Page(5), Page("long line 254", "long line 277"));
}

// The same with LF line ends, and with LF lines whose second half ends with CR LF: an
// item too long for the table takes the same prompt and shows the same pages.
TEST(LongItem, LongMailItemAfterThePromptPagesFromTheFile) {
  for (const char* end : {"\r\n", "\n", "mixed"}) {
    SCOPED_TRACE(end);
    const bool mixed = std::string(end) == "mixed";
    const char* eol = mixed ? "\n" : end;
    // Item 1 has 153 lines; the line table holds 100.
    std::string text = std::string("Subject: big") + eol + eol + Lines("body line ", 1, 75, eol) +
                       Lines("body line ", 76, 150, mixed ? "\r\n" : eol) + "." + eol +
                       "Subject: small" + eol + eol + "short" + eol + "." + eol;
    Source src(text, Mode::MailNews);
    src.app.memory_budget = 32772 + 100 * 84;
    ASSERT_TRUE(src.Read("<Enter><PgDn><C-PgDn><Esc>"));
    size_t at = 0;
    while (at < src.con.shots.size() &&
           src.ShotAt(at).Trimmed(25).find(" Long item: ") != 0 &&
           src.ShotAt(at).Trimmed(25).find(" Long file: ") != 0)
      ++at;
    ASSERT_LT(at, src.con.shots.size()) << "no long-item prompt";
    EXPECT_EQ(src.Page(at + 1), Page("Subject: big", "body line 22"));
    EXPECT_EQ(src.Page(at + 2), Page("body line 23", "body line 46"));
    // The last page ends with the last body line.
    EXPECT_EQ(src.Page(at + 3).second, "body line 150");
    for (const Shot& shot : src.con.shots)
      for (const std::string& row : shot.rows) EXPECT_EQ(row.find('\r'), std::string::npos);
  }
}

TEST(LfOnly, FolderWithLfLineEndsPagesItemByItem) {
  std::string text = "Subject: first\n\n" + Lines("lf line ", 1, 60, "\n") + ".\n" +
                     "Subject: second\n\nthe end\n.\n";
  Source src(text, Mode::MailNews);
  ASSERT_TRUE(src.Read("<PgDn><PgDn><Right><Esc>"));
  size_t at = 0;
  while (at < src.con.shots.size() && src.ShotAt(at).Trimmed(25).find(" Msg.# 1 ") != 0) ++at;
  ASSERT_LT(at, src.con.shots.size());
  EXPECT_EQ(src.Page(at), Page("Subject: first", "lf line 22"));
  EXPECT_EQ(src.Page(at + 1), Page("lf line 23", "lf line 46"));
  EXPECT_EQ(src.Page(at + 2).first, "lf line 47");
  EXPECT_EQ(src.Page(at + 2).second, "");
  // Item 2 from its own start.
  EXPECT_EQ(src.ShotAt(at + 3).Trimmed(1), "Subject: second");
  EXPECT_EQ(src.ShotAt(at + 3).Trimmed(3), "the end");
}

}  // namespace
}  // namespace kv::test
