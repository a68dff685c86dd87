// Loading items as display lines: condensed headers on real-looking mail, the wrap and
// cut rules, long-item mode with and without its prompt, and sources that misbehave.
#include "frame/item_loop.h"
#include "reading/item_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/prompts.h"
#include "reading/index_file.h"
#include "reading/scanner.h"
#include "support/typical_files.h"
#include "tests/reading/reading_fixture.h"

namespace kv::test {
namespace {

using V = std::vector<std::string>;

const std::string kMail1 = Crlf(
    {"Return-Path: <alice@example.org>", "Received: from mx.example.org by mail.example.net",
     "Message-ID: <1234@example.org>", "Date: Mon, 5 Aug 2002 10:12:00 +0200",
     "From: Alice Example <alice@example.org>", "To: bob@example.net", "Subject: Meeting notes",
     "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii", "X-Mailer: Something 1.0",
     "Organization: Example Org", "X-Priority: 3", "Lines: 3", "Status: RO", "", "Hello Bob,",
     "here are the notes.", "."});

const std::string kMail2 = Crlf({"From: carol@example.org", "To: bob@example.net",
                                 "Date: Tue, 6 Aug 2002", "", "No subject here.", "."});

class ItemLoaderTest : public ReadingTest {
 protected:
  void Folder(const std::string& text, Mode mode = Mode::MailNews) {
    Source("BOX.TXT", text, mode);
    ASSERT_TRUE(t.Run([&] {
      FindIndex(app);
      IndexCheck(app);
    }));
  }
  // Loads item k; false when the keys ran out.
  bool Load(int k, LoadResult* result = nullptr) {
    s.CurrentItem = k;
    return t.Run([&] {
      LoadResult r = LoadItem(app);
      if (result) *result = r;
    });
  }
  V Shown() {
    V out;
    for (int i = 1; i <= ShownLines(app); ++i) out.push_back(FetchLine(app, i));
    return out;
  }
};

TEST_F(ItemLoaderTest, CondensedHeaderOfARealMail) {
  Folder(kMail1 + kMail2);
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(app.loaded.LineCount, 18);
  EXPECT_EQ(app.loaded.CondensedLines, 4);
  EXPECT_EQ(Shown(),
            (V{"Date:       Mon, 5 Aug 2002 10:12:00 +0200",
               "From:       Alice Example <alice@example.org>", "To:         bob@example.net",
               "Subject: Meeting notes", "", "Hello Bob,", "here are the notes.", "."}));
  // Lines of the table are 80-character fields.
  EXPECT_EQ(FetchWholeLine(app, 6), Text("Hello Bob,", 80));
}

TEST_F(ItemLoaderTest, NoSubjectShowsItsPlaceholder) {
  Folder(kMail1 + kMail2);
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Shown(),
            (V{"Date:       Tue, 6 Aug 2002", "From:       carol@example.org",
               "To:         bob@example.net", "(no Subject:)", "", "No subject here.", "."}));
}

TEST_F(ItemLoaderTest, FullHeaderWhenAsked) {
  Folder(kMail1 + kMail2);
  s.HeaderShown = 1;
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Shown(), (V{"From: carol@example.org", "To: bob@example.net", "Date: Tue, 6 Aug 2002",
                        "", "No subject here.", "."}));
}

TEST_F(ItemLoaderTest, WrappedMailAtWidthForty) {
  Folder(Crlf({
             "Date: 1 Jan 2003",
             "From: a@x",
             "To: b@y",
             "Subject: wrap",
             "Received: by a host name that is longer than forty columns",
             "",
             "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii",
             "jjjj",
             ".",
         }) +
         kMail2);
  s.WrapLines = 1;
  s.DisplayWidth = 40;
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(),
            (V{"Date:       1 Jan 2003", "From:       a@x", "To:         b@y", "Subject: wrap", "",
               "aaaa bbbb cccc dddd eeee ffff gggg hhhh", "iiii jjjj", "."}));
}

TEST_F(ItemLoaderTest, CutMailAtWidthTwenty) {
  Folder(Crlf({"From: a@x", "To: b@y", "Subject: cut", "", "0123456789012345678901234", "."}) +
         kMail2);
  s.DisplayWidth = 20;
  s.HeaderShown = 1;
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(),
            (V{"From: a@x", "To: b@y", "Subject: cut", "", "01234567890123456789", "01234", "."}));
}

TEST_F(ItemLoaderTest, DigestPartsShowTheirHeader) {
  s.MailSeparator = "-----";
  t.con.Type("y");
  Folder(Crlf({"From: list", "To: me", "Subject: digest", "", "intro", "-----", "From: p1",
               "To: me", "Subject: part", "", "t1", "."}) +
         kMail2);
  ASSERT_EQ(s.ItemCount, 3);
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(s.HeaderShown, 2);
  EXPECT_EQ(Shown(), (V{"From: p1", "To: me", "Subject: part", "", "t1", "."}));
  ASSERT_TRUE(Load(3));
  EXPECT_EQ(s.HeaderShown, 0);
  EXPECT_EQ(app.loaded.CondensedLines, 4);
}

TEST_F(ItemLoaderTest, DigestHeaderSettingEndsWithTheNextSource) {
  Folder(kMail1 + kMail2, Mode::MailFuzzy);
  s.HeaderShown = 2;  // left by a digest part of the folder read before
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(s.HeaderShown, 0);
  EXPECT_EQ(app.loaded.CondensedLines, 4);
}

TEST_F(ItemLoaderTest, FormFeedsTabsAndRemapping) {
  Source("T.TXT", Crlf({"\fpage\ttwo", "=", "text=20", "soft=", "q"}), Mode::TextHtml);
  app.items.Recreate(1);
  app.items.start[1] = 1;
  s.ItemCount = 1;
  s.SourceSize = int64_t(t.dir.Read("T.TXT").size());
  s.TabWidth = 4;
  s.RemapMode = 1;
  app.charlist.pairs = {{"q", "z"}};
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(), (V{"page    two", "text", "soft", "z"}));
}

// Capacity 120 lines: the line table holds 119, its last entry is kept for condensing.
constexpr int64_t kBudget120 = kMemoryReserve + 84 * 120;

std::string LongMail(int body_lines) {
  std::string m =
      Crlf({"Date: 1 Jan 2003", "X-Junk: 1", "From: a@x", "To: b@y", "Subject: long", ""});
  for (int i = 1; i <= body_lines; ++i) m += "line " + std::to_string(i) + "\r\n";
  return m + ".\r\n";
}

TEST_F(ItemLoaderTest, LongItemPromptThenLineOffsets) {
  Folder(LongMail(150) + kMail2);
  app.memory_budget = kBudget120;
  EXPECT_FALSE(Load(1));
  EXPECT_NE(t.last_screen.find(
                " Long file: lines show not-wrapped, maybe cut (to 80 ) [Press a key or ESC]"),
            std::string::npos);
  t.con.Type("x");
  LoadResult r;
  ASSERT_TRUE(Load(1, &r));
  EXPECT_EQ(r, LoadResult::Ok);
  EXPECT_EQ(Status().substr(61, 17), "...please wait...");
  EXPECT_TRUE(app.loaded.LongItem);
  EXPECT_TRUE(app.loaded.LongItemNotice);
  // 6 header lines and 150 body lines; the "." line is not counted in this mode.
  EXPECT_EQ(app.loaded.LineCount, 156);
  // Condensed by position: the header lines as they stand in the file.
  EXPECT_EQ(app.loaded.CondensedLines, 4);
  EXPECT_EQ(app.loaded.ShownLineCount, 4 + 156 - 6 + 1);
  V shown = Shown();
  EXPECT_EQ(V(shown.begin(), shown.begin() + 6),
            (V{"Date: 1 Jan 2003", "From: a@x", "To: b@y", "Subject: long", "", "line 1"}));
  EXPECT_EQ(shown.back(), "line 150");
  EXPECT_EQ(FetchWholeLine(app, 6), "line 1");
}

TEST_F(ItemLoaderTest, LongItemPromptWithWrapAndEsc) {
  Folder(LongMail(150) + kMail2);
  app.memory_budget = kBudget120;
  s.WrapLines = 1;
  EXPECT_FALSE(Load(1));
  EXPECT_NE(t.last_screen.find(
                " Long item: lines show not-wrapped, maybe cut (to 80 )   [press a key or ESC]"),
            std::string::npos);
  t.con.Type("<Esc>");
  LoadResult r;
  ASSERT_TRUE(Load(1, &r));
  EXPECT_EQ(r, LoadResult::Leave);
  EXPECT_EQ(s.SourceFile, "");
  EXPECT_EQ(s.BrowseSpec, "C:\\*.*");
}

TEST_F(ItemLoaderTest, LongItemPromptWithWrapWaitsAtColumn61) {
  Folder(LongMail(150) + kMail2);
  app.memory_budget = kBudget120;
  s.WrapLines = 1;
  t.con.Type("x");
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Status().substr(60, 17), "...please wait...");
  EXPECT_TRUE(app.loaded.LongItemNotice);
}

TEST_F(ItemLoaderTest, IndexedFolderOpensWithTheIndexList) {
  Folder(kMail1 + kMail2);
  s.JumpMode = 1;
  FindIndex(app);
  // No key: the first screen is the index list, no item was loaded for it.
  EXPECT_FALSE(t.Run([&] { ReadSource(app); }));
  EXPECT_EQ(s.JumpMode, 1);  // served once
  EXPECT_EQ(t.last_screen.find("Hello Bob,"), std::string::npos) << t.last_screen;
  EXPECT_NE(t.last_screen.find("Meeting notes"), std::string::npos) << t.last_screen;
}

TEST_F(ItemLoaderTest, FewerThanAHundredLinesOfRoomMeansLongItemMode) {
  Folder(kMail1 + kMail2);
  app.memory_budget = kMemoryReserve + 84 * 99;  // 99 lines of 80 characters
  ASSERT_TRUE(Load(1));                          // no prompt
  EXPECT_TRUE(app.loaded.LongItem);
  EXPECT_FALSE(app.loaded.LongItemNotice);
  EXPECT_EQ(app.loaded.CondensedLines, 0);  // entered without the prompt: not condensed
  EXPECT_EQ(app.loaded.LineCount, 17);      // the "." line is not counted
  app.memory_budget = kMemoryReserve + 84 * 100;
  ASSERT_TRUE(Load(1));
  EXPECT_FALSE(app.loaded.LongItem);
  EXPECT_EQ(app.loaded.CondensedLines, 4);
}

TEST_F(ItemLoaderTest, ItemThatFitsNeedsNoPrompt) {
  Folder(LongMail(100) + kMail2);  // 107 display lines of room 119
  app.memory_budget = kBudget120;
  ASSERT_TRUE(Load(1));
  EXPECT_FALSE(app.loaded.LongItem);
  EXPECT_EQ(app.loaded.LineCount, 107);
}

TEST_F(ItemLoaderTest, SingleItemAndTextGoLongWithoutPrompt) {
  // One item of many short lines: more lines than the table holds, no prompt.
  std::string many;
  for (int i = 0; i < 300; ++i) many += "\r\n";
  Folder(many);
  ASSERT_EQ(s.ItemCount, 1);
  app.memory_budget = kBudget120;
  ASSERT_TRUE(Load(1));
  EXPECT_TRUE(app.loaded.LongItem);
  EXPECT_FALSE(app.loaded.LongItemNotice);
  EXPECT_EQ(app.loaded.LineCount, 300);
  // A text larger than the table's bytes goes to long-item mode before reading.
  Source("BIG.TXT", std::string(20000, 'x'), Mode::TextHtml);
  s.SourceSize = 20000;
  s.ItemCount = 1;
  ASSERT_TRUE(Load(1));
  EXPECT_TRUE(app.loaded.LongItem);
  EXPECT_EQ(app.loaded.LineCount, 1);
  EXPECT_EQ(FetchLine(app, 1), std::string(80, 'x'));
}

TEST_F(ItemLoaderTest, TooLittleMemoryLeavesTheSource) {
  std::string f = LongMail(300) + kMail2;
  Folder(f);
  s.SmallSourceLimit = 5;
  // Less than the reserve: not even the positions of the lines fit.
  app.memory_budget = kMemoryReserve - 1;
  t.con.Type(" ");
  LoadResult r;
  ASSERT_TRUE(Load(1, &r));
  EXPECT_EQ(r, LoadResult::Leave);
  EXPECT_EQ(Status(),
            " Too little free memory left to run, less than for 100 lines  [any key to DOS]");
  EXPECT_EQ(s.IndexPresent, 0);
  EXPECT_EQ(s.ReloadState, 0);
  EXPECT_FALSE(t.dir.Exists("BOX.T_X"));  // 2 items, below the small-source limit
}

TEST_F(ItemLoaderTest, TooManySlotsForTheHeaderChangeNothing) {
  // Two header lines end at line 3, but four slots would be needed.
  Folder(Crlf({"From: a", "To: b", "", "body", "."}) + kMail2);
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(app.loaded.CondensedLines, 0);
  EXPECT_EQ(Shown(), (V{"From: a", "To: b", "", "body", "."}));
  // One more line in the header makes room for them.
  t.dir.Write("BOX.T_X", "");  // no index from the folder before
  Folder(Crlf({"From: a", "To: b", "X-Other: c", "", "body", "."}) + kMail2);
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(app.loaded.CondensedLines, 4);
  EXPECT_EQ(Shown(), (V{"(no Date:)", "From:       a", "To:         b", "(no Subject:)", "", "body",
                        "."}));
}

TEST_F(ItemLoaderTest, SingleItemIsCondensedOnlyAfterAFullHeader) {
  Folder(Crlf({"Date: 1 Jan 2000", "From: a", "", "text", "."}));
  ASSERT_EQ(s.ItemCount, 1);
  ASSERT_EQ(s.HeaderSeen, 0);
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(), (V{"Date: 1 Jan 2000", "From: a", "", "text", "."}));
  t.dir.Write("BOX.T_X", "");
  Folder(Crlf({"Date: 1 Jan 2000", "From: a", "Subject: s", "", "text", "."}));
  ASSERT_EQ(s.HeaderSeen, 1);
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(), (V{"Date:       1 Jan 2000", "From:       a", "Subject: s", "", "text", "."}));
}

TEST_F(ItemLoaderTest, LongItemSlotsOnlyForLinesFound) {
  std::string m = Crlf({"X-Junk: 1", "From: a@x", "To: b@y", "X-More: 2", ""});
  for (int i = 1; i <= 150; ++i) m += "line " + std::to_string(i) + "\r\n";
  Folder(m + ".\r\n" + kMail2);
  app.memory_budget = kBudget120;
  t.con.Type("x");
  ASSERT_TRUE(Load(1));
  ASSERT_TRUE(app.loaded.LongItemNotice);
  EXPECT_EQ(app.loaded.CondensedLines, 2);
  V shown = Shown();
  EXPECT_EQ(V(shown.begin(), shown.begin() + 4), (V{"From: a@x", "To: b@y", "", "line 1"}));
  EXPECT_EQ(app.loaded.ShownLineCount, 2 + 155 - 5 + 1);
}

// LF line ends change how a line is read, nothing else: the LF copy of a source loads
// into the line table, cut, wrapped and condensed exactly as its CR LF copy, and a CR LF
// line inside an LF file loses its CR.
TEST_F(ItemLoaderTest, LfSourceLoadsLikeItsCrLfCopy) {
  const std::string text = "a\tb   \n" + std::string(100, 'x') + "\n\none\nword " +
                           std::string(50, 'y') + " " + std::string(30, 'z') + "\r\nlast";
  auto crlf = [](const std::string& lf) {
    std::string out;
    for (size_t i = 0; i < lf.size(); ++i) {
      if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r')) out += '\r';
      out += lf[i];
    }
    return out;
  };
  struct Case {
    Mode mode;
    int wrap;
    V shown;
  };
  const V cut = {"a        b", std::string(40, 'x'), std::string(40, 'x'), std::string(20, 'x'),
                 "", "one", "word " + std::string(35, 'y'),
                 std::string(15, 'y') + " " + std::string(24, 'z'), std::string(6, 'z'), "last"};
  const V wrapped = {"a        b", std::string(40, 'x'), std::string(40, 'x'),
                     std::string(20, 'x'), "", "one", "word", std::string(40, 'y'),
                     std::string(10, 'y'), std::string(30, 'z') + " last"};
  const Case cases[] = {
      {Mode::TextHtml, 0, cut}, {Mode::TextHtml, 1, wrapped}, {Mode::MailNews, 1, wrapped}};
  for (const Case& c : cases) {
    for (bool lf : {true, false}) {
      SCOPED_TRACE(testing::Message() << int(c.mode) << " wrap " << c.wrap << " lf " << lf);
      Source("U.TXT", lf ? text : crlf(text), c.mode);
      s.ItemCount = 1;
      s.WrapLines = c.wrap;
      s.DisplayWidth = 40;
      app.items.Recreate(1);
      app.items.start[1] = 1;
      ExamineSource(app);
      ASSERT_EQ(s.LfOnly, lf ? 1 : 0);
      ASSERT_TRUE(Load(1));
      EXPECT_FALSE(app.loaded.LongItem);
      EXPECT_EQ(Shown(), c.shown);
      EXPECT_EQ(FetchWholeLine(app, 1), Text("a        b", 80));
    }
  }
}

// The files a text is made of, each shown through the line table (cut rule) and as a
// long item: the lines on screen are the source's lines by its line rule, whatever
// path found their ends.
TEST_F(ItemLoaderTest, TypicalFilesShowTheirLinesInBothTables) {
  for (const auto& c : TypicalFiles(3000)) {
    for (bool long_item : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (long_item ? ", long item" : ", line table"));
      Source("T.TXT", c.data, Mode::TextHtml);
      s.ItemCount = s.CurrentItem = 1;
      s.WrapLines = 0;
      s.DisplayWidth = 80;
      app.items.Recreate(1);
      app.items.start[1] = 1;
      ExamineSource(app);
      // The source's lines by the rule the examination chose, cut to the screen.
      V lines;
      const bool lf_rule = s.LfOnly != 0;
      for (size_t at = 0; at < c.data.size();) {
        size_t end = c.data.find(lf_rule ? '\n' : '\r', at);
        if (end == std::string::npos) end = c.data.size();
        std::string line = c.data.substr(at, end - at);
        at = end + 1;
        if (lf_rule && !line.empty() && line.back() == '\r') line.pop_back();
        if (!lf_rule && at < c.data.size() && c.data[at] == '\n') ++at;
        lines.push_back(line);
      }
      V want;
      for (const std::string& line : lines) {
        if (long_item) {
          want.push_back(TrimRight(line.substr(0, 80)));
          continue;
        }
        // The cut rule: an LF or CR inside a line starts a display line of its own.
        if (line.empty()) want.push_back("");
        for (size_t i = 0; i < line.size();) {
          size_t end = std::min(line.find_first_of("\r\n", i), line.size());
          for (size_t p = i; p < end; p += 80)
            want.push_back(TrimRight(line.substr(p, std::min<size_t>(80, end - p))));
          i = end + 1;
        }
      }
      if (want.empty() && !long_item) want.push_back("");  // a table holds one line at least
      // Room for the positions of every line, not for the text.
      const int64_t size = int64_t(c.data.size());
      app.memory_budget = long_item ? kMemoryReserve + size / 4 + 1 : int64_t(1) << 30;
      s.SourceSize = size;
      ASSERT_TRUE(Load(1));
      ASSERT_EQ(app.loaded.LongItem, long_item);
      const V shown = Shown();
      EXPECT_EQ(shown.size(), want.size());
      for (size_t i = 0; i < std::min(shown.size(), want.size()); ++i)
        if (shown[i] != want[i]) {
          ADD_FAILURE() << "line " << i + 1 << ": [" << shown[i] << "] not [" << want[i] << "]";
          break;
        }
    }
  }
}

TEST_F(ItemLoaderTest, MissingSeriesMemberIsOneEmptyLine) {
  t.dir.Write("SER/A.TXT", "text\r\n");
  s.ReadingMode = Mode::FileSeries;
  s.SeriesPath = "C:\\SER\\";
  app.series.names = {"", "A       .TXT", "B       .TXT"};
  app.series.count = 2;
  s.ItemCount = 2;
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(app.loaded.LineCount, 1);
  EXPECT_EQ(Shown(), (V{""}));
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(), (V{"text"}));
}

TEST_F(ItemLoaderTest, SourceThatShrankOrVanished) {
  Folder(kMail1 + kMail2);
  t.dir.Write("BOX.TXT", kMail1.substr(0, 30));
  ASSERT_TRUE(Load(2));
  EXPECT_EQ(Shown(), (V{""}));
  std::filesystem::remove(t.dir.path() + "/BOX.TXT");
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Shown(), (V{""}));
  EXPECT_EQ(FetchLine(app, 2), "");
}

TEST_F(ItemLoaderTest, TextFileThroughTheViewer) {
  Source("NOTE.TXT", Crlf({"From: a", "Date: 1 Jan 2000", "Subject: text", "", "plain text"}),
         Mode::TextHtml);
  EXPECT_FALSE(t.Run([&] { ReadSource(app); }));
  EXPECT_EQ(t.last_screen.substr(0, t.last_screen.find('\n')), "From: a");
  t.con.Type("<Esc>");
  ASSERT_TRUE(t.Run([&] { ReadSource(app); })) << t.last_screen;
  // Text files are never condensed; after leaving, the tables are released.
  EXPECT_EQ(app.loaded.ShownLineCount, 0);
  EXPECT_EQ(s.LfOnly, 0);
  EXPECT_FALSE(app.loaded.src.IsOpen());
}

}  // namespace
}  // namespace kv::test
