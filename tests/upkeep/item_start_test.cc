// Item starts checked by the reading mode's own rule before a rewrite: an entry moved
// into a message is refused, so no message's first line is glued to the item before.
#include "upkeep/item_starts.h"
#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

struct StartCase {
  const char* text;
  bool lf;
  int64_t start;
  bool news, fuzzy;
};

TEST(ItemStarts, RuleOfEachMode) {
  const StartCase cases[] = {
      {"a\r\n.\r\nb\r\n", false, 1, true, true},
      {"a\r\n.\r\nb\r\n", false, 7, true, false},   // after "."
      {"a\r\n.\r\nb\r\n", false, 4, false, false},  // at the "." line itself
      {"a\r\n.\r\nb\r\n", false, 6, false, false},  // between CR and LF
      {"a\r\n\r\nb\r\n", false, 6, false, true},    // after an empty line
      {"a\n.\nb\n", true, 5, true, false},
      {"a\n\nb\n", true, 4, false, true},
      {"a\n.\r\nb\n", true, 6, true, false},        // CR LF in an LF folder
      {"a\n \nb\n", true, 5, false, false},         // a blank is no empty line
      {"a\r\nx.\r\nb\r\n", false, 8, false, false},
      {"a\r.\rb\r", false, 5, true, false},         // CR alone ends lines too
      {"a\n.\r\nb\r\n", false, 6, false, false},    // CR rule: a lone LF is in its line
      {"a\r\n--sep--  \r\nb\r\n", false, 15, true, false},  // a digest split
  };
  // Mail/mbox: at a postmark, at the start or after an empty line.
  const std::string pm = "From a@x.org Mon Jan  1 10:00:00 2024\n";
  const struct {
    std::string text;
    int64_t start;
    bool mbox;
  } mbox_cases[] = {
      {pm + "x\n\n" + pm + "y\n", 1, true},
      {pm + "x\n\n" + pm + "y\n", int64_t(pm.size()) + 4, true},
      {pm + "x\n" + pm + "y\n", int64_t(pm.size()) + 3, false},   // no empty line before
      {pm + "x\n\nFrom here on\n", int64_t(pm.size()) + 4, false},  // no postmark
      {pm + "x\n\n" + pm + "y\n", int64_t(pm.size()) + 5, false},  // inside it
  };
  for (const auto& c : mbox_cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.start));
    TestApp t;
    t.dir.Write("F.MBX", c.text);
    DosFile f;
    ASSERT_EQ(t.fs.Open("C:\\F.MBX", OpenMode::Read, f), 0);
    EXPECT_EQ(MboxItemStartsAt(f, c.start, true), c.mbox);
  }
  for (const StartCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.start));
    TestApp t;
    t.dir.Write("F.TXT", c.text);
    DosFile f;
    ASSERT_EQ(t.fs.Open("C:\\F.TXT", OpenMode::Read, f), 0);
    EXPECT_EQ(NewsItemStartsAt(f, c.start, c.lf, "--sep--"), c.news);
    EXPECT_EQ(FuzzyItemStartsAt(f, c.start, c.lf), c.fuzzy);
  }
}

// The index's entry for item 2 moved to its second line: refused with the message to
// re-index, nothing changed; the true starts are taken.
TEST(ItemStarts, RewriteRefusesAnEntryInsideAMessage) {
  for (const Mode mode : {Mode::MailNews, Mode::MailFuzzy, Mode::MailMbox}) {
    for (const bool moved : {true, false}) {
      SCOPED_TRACE(std::to_string(int(mode)) + (moved ? " moved" : " true"));
      RewriteApp t;
      const bool news = mode == Mode::MailNews;
      std::string folder = MailFolder({1, 2, 3}, "\r\n", news);
      if (mode == Mode::MailMbox) {
        folder.clear();
        for (int n : {1, 2, 3}) folder += "From s@x.org Mon Jan  1 10:00:00 2024\n" + MailItem(n, "\n", false) + "\n";
      }
      t.Write("MAIL/BOX.TXT", folder);
      ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT", mode));
      if (moved) {
        const int64_t second_line = int64_t(folder.find("To:", size_t(t.app.items.start[2]))) + 1;
        std::string index = t.Read("MAIL/BOX.T_X");
        index.replace(82 + 164, 8, Zeros(second_line, 8));
        t.Write("MAIL/BOX.T_X", index);
        t.app.items.start[2] = second_line;
      }
      const std::string index = t.Read("MAIL/BOX.T_X");
      t.Mark(1, 1);
      ASSERT_TRUE(t.Rewrite(5, "", "<Enter>"));
      if (moved) {
        EXPECT_EQ(t.Status(),
                  " Index does not fit the folder - nothing changed: delete the index to re-index");
        EXPECT_EQ(t.Read("MAIL/BOX.TXT"), folder);
        EXPECT_EQ(t.Read("MAIL/BOX.T_X"), index);
      } else {
        EXPECT_EQ(t.Read("MAIL/BOX.TXT").find("Subject: Item 1"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace kv::test
