// The index check on existing index files: load, the one-byte tolerance, the three
// prompts, the update, broken and hostile index files, marks and small indexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reading/index_file.h"
#include "tests/reading/reading_fixture.h"

namespace kv::test {
namespace {

// An item of 44 bytes; items of a folder of them start at 1, 45, 89 ...
std::string Item(const std::string& subject) {
  return Crlf({"From: a@x", "To: b@x", "Subject: " + subject, "", "body", "."});
}

std::string Entry1(int64_t start, const std::string& mark = "-.-") {
  return Row({std::string(8 - std::to_string(start).size(), '0') + std::to_string(start),
              " " + mark + " ", std::string(11, ' '), " ", Text("a@x", 27), " ", Text("b@x", 27)});
}

std::string Entry2(int n, const std::string& subject) {
  std::string num = std::to_string(n);
  return Row({std::string(4 - num.size(), '0') + num, " ", Right("44", 5), " ", Text(subject, 69)});
}

class IndexCheckTest : public ReadingTest {
 protected:
  // A folder of the given subjects with the index a scan writes for it.
  void Indexed(const std::vector<std::string>& subjects) {
    std::string f;
    for (const auto& sub : subjects) f += Item(sub);
    Source("BOX.TXT", f);
    RunCheck();
    ASSERT_TRUE(t.dir.Exists("BOX.T_X"));
  }
  // FindIndex and the index check, as the main loop runs them; false when keys ran out.
  bool RunCheck(CheckResult* result = nullptr) {
    return t.Run([&] {
      FindIndex(app);
      CheckResult r = IndexCheck(app);
      if (result) *result = r;
    });
  }
  std::string Index() { return t.dir.Read("BOX.T_X"); }
  void SetIndex(const std::string& bytes) { t.dir.Write("BOX.T_X", bytes); }
  void Append(const std::string& bytes) { t.dir.Write("BOX.TXT", t.dir.Read("BOX.TXT") + bytes); }
};

TEST_F(IndexCheckTest, LoadsWithoutScanAndJumpsToTheList) {
  Indexed({"s1", "s2"});
  s.JumpMode = 1;
  app.items.Recreate(5);
  CheckResult r;
  EXPECT_TRUE(RunCheck(&r));
  EXPECT_EQ(r, CheckResult::Read);
  EXPECT_EQ(s.ItemCount, 2);
  EXPECT_EQ(app.items.Capacity(), 2);  // a plain load sizes the table to the index
  EXPECT_EQ(app.items.start[2], 45);
  EXPECT_EQ(s.IndexPresent, 1);
  EXPECT_EQ(s.JumpMode, 2);
}

TEST_F(IndexCheckTest, OneByteToleranceBothWays) {
  Indexed({"s1", "s2"});
  for (int64_t recorded : {87, 89}) {
    std::string idx = Index();
    idx.replace(0, 80,
                Text("* " + std::to_string(recorded) + " News/Mail in File C:\\BOX.TXT", 80));
    SetIndex(idx);
    EXPECT_TRUE(RunCheck()) << recorded;  // no prompt: no key is needed
    EXPECT_EQ(s.IndexPresent, 1);
    EXPECT_EQ(s.IndexedSize, recorded);
  }
}

TEST_F(IndexCheckTest, TwoBytesOffIsAChange) {
  Indexed({"s1", "s2"});
  std::string idx = Index();
  idx.replace(0, 80, Text("* 90 News/Mail in File C:\\BOX.TXT", 80));
  SetIndex(idx);
  t.con.Type(" ");
  EXPECT_FALSE(RunCheck());
  EXPECT_NE(t.last_screen.find(" Index: C:\\BOX.T_X - UPDATE:[y] Re-Index:[*] Exit:[other]"),
            std::string::npos);
}

TEST_F(IndexCheckTest, ChangedPromptTextsAndExit) {
  Indexed({"s1", "s2"});
  SetIndex(Index() + "x");  // 82 + 164 * 2 + 1 bytes
  EXPECT_FALSE(RunCheck());
  EXPECT_NE(t.last_screen.find(" IndexFile: C:\\BOX.T_X changed ! (Corrupt?) [any key]"),
            std::string::npos);
  t.con.Type(" q");
  CheckResult r;
  EXPECT_TRUE(RunCheck(&r));
  EXPECT_EQ(r, CheckResult::Leave);
  EXPECT_EQ(s.SourceFile, "");
  EXPECT_EQ(s.BrowseSpec, "C:\\*.*");
  EXPECT_EQ(s.ReloadState, 0);
  EXPECT_EQ(t.con.Tones().front(), (std::pair<int, int>{800, 2}));
}

TEST_F(IndexCheckTest, ChangedThenReindex) {
  Indexed({"s1", "s2"});
  SetIndex(Index().substr(0, 82 + 164));  // one entry lost
  Append(Item("s3"));
  t.con.Type(" *");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(Index(), IndexFile("* 132 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45), Entry2(2, "s2"), Entry1(89),
                                Entry2(3, "s3")}));
}

TEST_F(IndexCheckTest, UpdateAppendsAfterTheIndexedPart) {
  Indexed({"s1", "s2"});
  app.items.mark[2] = 2;
  StoreMarks(app);
  Append(Item("s3"));
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(Index(), IndexFile("* 132 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45, "-*-"), Entry2(2, "s2"),
                                Entry1(89), Entry2(3, "s3")}));
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(app.items.mark[2], 2);
  EXPECT_EQ(app.items.start[3], 89);
  EXPECT_EQ(s.IndexPresent, 1);
}

TEST_F(IndexCheckTest, UpdateAfterRewriteStartsAtTheNewText) {
  // A rewrite records the length + 1; the update must not skip the new item's first byte.
  Indexed({"s1", "s2"});
  std::string idx = Index();
  idx.replace(0, 80, Text("* 89 News/Mail in File C:\\BOX.TXT", 80));
  SetIndex(idx);
  Append(Item("s3"));
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(app.items.start[3], 89);
  EXPECT_EQ(Index().substr(82 + 2 * 164, 80), Entry1(89));
}

// A message that had no "." line yet when the folder was scanned belongs to no item;
// when its end arrives, the update reads the last item again and finds it whole,
// instead of gluing its start to that item and making an item of its end.
TEST_F(IndexCheckTest, UpdateReadsTheLastItemAgain) {
  const std::string s3 = Item("s3");
  const size_t half = s3.size() / 2;
  Source("BOX.TXT", Item("s1") + Item("s2") + s3.substr(0, half));
  RunCheck();
  ASSERT_EQ(s.ItemCount, 2);
  app.items.mark[2] = 2;
  StoreMarks(app);
  Append(s3.substr(half));
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(Index(), IndexFile("* 132 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45, "-*-"), Entry2(2, "s2"),
                                Entry1(89), Entry2(3, "s3")}));
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(app.items.mark[2], 2);
  EXPECT_EQ(app.items.start[3], 89);
}

// A digest's last part that ended at the end of the folder has no end of its own when
// read again from its start: it stays the last item rather than drop out of the index.
TEST_F(IndexCheckTest, UpdateKeepsALastDigestPart) {
  s.MailSeparator = "-----";
  Source("BOX.TXT", Item("s1") + Crlf({"From: d@x", "To: b@x", "Subject: digest", "", "part one",
                                       "-----", "From: e@x", "To: b@x", "Subject: part two", "",
                                       "text"}));
  t.con.Type("y");
  EXPECT_TRUE(RunCheck());
  ASSERT_EQ(s.ItemCount, 3);
  const int64_t third = app.items.start[3];
  Append("more text\r\n");
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(app.items.start[3], third);
  const std::string idx = Index();
  ASSERT_EQ(idx.size(), 82u + 3 * 164);
  const std::string size = std::to_string(t.dir.Read("BOX.TXT").size());
  EXPECT_EQ(idx.substr(0, 2 + size.size() + 1), "* " + size + " ");
}

// A header size that is no size, or one below the last item's start, cannot say where
// the new text begins: the index is built anew without a question, and no entry ever
// gets a start below 1 (an update from "-126" would have written -125).
TEST_F(IndexCheckTest, HeaderSizeThatCannotBeExtendedRebuilds) {
  for (const char* size : {"-126", "abc", "-", "44", "0"}) {
    SCOPED_TRACE(size);
    Indexed({"s1", "s2"});
    std::string idx = Index();
    idx.replace(0, 80, Text(std::string("* ") + size + " News/Mail in File C:\\BOX.TXT", 80));
    SetIndex(idx);
    Append(Item("s3"));
    const size_t beeps = t.con.Tones().size();
    EXPECT_TRUE(RunCheck());  // no prompt: no key is needed
    EXPECT_EQ(t.con.Tones().size(), beeps);
    const std::string rebuilt = Index();
    EXPECT_EQ(rebuilt, IndexFile("* 132 News/Mail in File C:\\BOX.TXT",
                                 {Entry1(1), Entry2(1, "s1"), Entry1(45), Entry2(2, "s2"),
                                  Entry1(89), Entry2(3, "s3")}));
    for (size_t at = 82; at + 8 <= rebuilt.size(); at += 164)
      EXPECT_GE(std::stoll(rebuilt.substr(at, 8)), 1);
  }
}

// A scan that stopped at the item limit: later visits read the items it covers and say
// so; once the limit is raised, the update goes on from the last of them.
TEST_F(IndexCheckTest, IndexAtTheItemLimit) {
  s.MaxItems = 2;
  Source("BOX.TXT", Item("s1") + Item("s2") + Item("s3") + Item("s4"));
  t.con.Type(" ");
  EXPECT_TRUE(RunCheck());
  // The part it covers, then the whole folder's size, so a replaced folder is told.
  EXPECT_EQ(Index(), IndexFile("* 88/176 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45), Entry2(2, "s2")}));
  app.items.mark[2] = 1;
  StoreMarks(app);

  EXPECT_FALSE(RunCheck());
  EXPECT_EQ(t.con.RowTextTrimmed(25),
            " Index covers the first 2 items - raise 'large' in KVL-CONF.KVL [any key]");
  EXPECT_EQ(t.con.Tones().back(), (std::pair<int, int>{400, 2}));
  t.con.Type(" ");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.ItemCount, 2);
  EXPECT_EQ(s.IndexPresent, 1);
  EXPECT_EQ(app.items.read_limit, 89);  // item 2 ends where the index ends

  s.MaxItems = 10;
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(Index(), IndexFile("* 176 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45, "-d-"), Entry2(2, "s2"),
                                Entry1(89), Entry2(3, "s3"), Entry1(133), Entry2(4, "s4")}));
  EXPECT_EQ(app.items.mark[2], 1);
  EXPECT_EQ(app.items.read_limit, 0);
}

TEST_F(IndexCheckTest, UpdateOfAShrunkSourceRebuilds) {
  Indexed({"s1", "s2", "s3"});
  Source("BOX.TXT", Item("s1") + Item("s2"));
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(Index(), IndexFile("* 88 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45), Entry2(2, "s2")}));
}

TEST_F(IndexCheckTest, NotAnIndexDeleteAndRebuild) {
  Source("BOX.TXT", Item("s1") + Item("s2"));
  SetIndex("plain text, not an index\r\n");
  EXPECT_FALSE(RunCheck());
  EXPECT_NE(t.last_screen.find(" File: C:\\BOX.T_X no index of C:\\BOX.TXT !"), std::string::npos);
  t.con.Type(" ");
  EXPECT_FALSE(RunCheck());
  EXPECT_NE(t.last_screen.find(" Delete C:\\BOX.T_X"), std::string::npos);
  EXPECT_NE(t.last_screen.find("  [Y]es, or [ESC] to exit"), std::string::npos);
  t.con.Type(" qy");  // other keys than y and ESC are ignored
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(t.con.KeysLeft(), 0u);
  EXPECT_EQ(Index(), IndexFile("* 88 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45), Entry2(2, "s2")}));
}

TEST_F(IndexCheckTest, NotAnIndexEscLeavesItAlone) {
  Source("BOX.TXT", Item("s1") + Item("s2"));
  SetIndex("*12345\r\n");  // no blank after the number
  t.con.Type(" <Esc>");
  CheckResult r;
  EXPECT_TRUE(RunCheck(&r));
  EXPECT_EQ(r, CheckResult::Leave);
  EXPECT_EQ(Index(), "*12345\r\n");
  EXPECT_EQ(s.SourceFile, "");
  EXPECT_EQ(s.BrowseSpec, "C:\\*.*");
}

TEST_F(IndexCheckTest, NameCollisionReadsAsText) {
  Source("x.t_x", Item("s1") + Item("s2"));
  t.con.Type("a");
  CheckResult r;
  EXPECT_TRUE(RunCheck(&r));
  EXPECT_EQ(r, CheckResult::AsText);
  EXPECT_EQ(s.ReadingMode, Mode::TextHtml);
  EXPECT_EQ(t.dir.Read("x.t_x"), Item("s1") + Item("s2"));
  EXPECT_EQ(Status(),
            " INDEX-file accessed, or other name collision - read as Text: [any key or ESC]");
  t.con.Type("<Esc>");
  s.ReadingMode = Mode::MailNews;
  EXPECT_TRUE(RunCheck(&r));
  EXPECT_EQ(r, CheckResult::Leave);
  EXPECT_EQ(s.SourceFile, "C:\\x.t_x");
}

TEST_F(IndexCheckTest, SourceWithAnIndexNameGetsNoIndex) {
  Source("X.T_X", Item("s1") + Item("s2"));
  CheckResult r;
  EXPECT_TRUE(RunCheck(&r));
  EXPECT_EQ(r, CheckResult::Read);
  EXPECT_EQ(s.IndexFileName, "");
  EXPECT_EQ(s.ItemCount, 2);
  EXPECT_EQ(t.dir.Read("X.T_X"), Item("s1") + Item("s2"));
}

// Index files that pass the header test but cannot be trusted are never used: the
// source is scanned again and the file is left as it is.
// An index that does not load is no index: the "no index of" question comes, "y"
// builds a new one, ESC leaves the folder with the file as it was.
TEST_F(IndexCheckTest, IndexThatDoesNotLoadIsAskedAbout) {
  struct Case {
    const char* what;
    std::function<std::string(std::string)> spoil;
  } cases[] = {
      {"out of order", [](std::string i) { return i.replace(82 + 164, 8, "00000001"); }},
      {"past the end", [](std::string i) { return i.replace(82 + 164, 8, "99999999"); }},
      {"zero", [](std::string i) { return i.replace(82, 8, "00000000"); }},
      {"not a number", [](std::string i) { return i.replace(82, 8, "abcdefgh"); }},
      {"text of an index's length",
       [](std::string i) { return i.substr(0, 82) + std::string(i.size() - 82, 'z'); }},
      {"header only", [](std::string i) { return i.substr(0, 82); }},
      // Cut short by whole entries: the items after the last entry end with "." lines.
      {"last entry missing", [](std::string i) { return i.substr(0, 82 + 2 * 164); }},
      {"size past the end", [](std::string i) { return i.replace(82 + 2 * 164 + 82 + 5, 5, "  999"); }},
  };
  for (const auto& c : cases) {
    for (const bool rebuild : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (rebuild ? " y" : " ESC"));
      std::filesystem::remove(t.dir.path() + "/BOX.T_X");
      Indexed({"s1", "s2", "s3"});
      const std::string good = Index();
      const std::string spoilt = c.spoil(good);
      SetIndex(spoilt);
      s.PendingAction = 0;
      t.con.Type(rebuild ? " y" : " <Esc>");
      CheckResult r = CheckResult::Read;
      ASSERT_TRUE(RunCheck(&r)) << t.last_screen;
      ASSERT_GE(t.con.Tones().size(), 1u);
      if (rebuild) {
        EXPECT_EQ(r, CheckResult::Read);
        EXPECT_EQ(s.IndexPresent, 1);
        EXPECT_EQ(s.ItemCount, 3);
        EXPECT_EQ(app.items.start[2], 45);
        EXPECT_EQ(Index(), good);
      } else {
        EXPECT_EQ(r, CheckResult::Leave);
        EXPECT_EQ(Index(), spoilt);
      }
    }
  }
}

TEST_F(IndexCheckTest, HugeNumberInHeaderIsAChange) {
  Indexed({"s1", "s2"});
  std::string idx = Index();
  idx.replace(0, 80, Text("* 999999999999999999999999999999 News", 80));
  SetIndex(idx);
  EXPECT_FALSE(RunCheck());
  EXPECT_NE(t.last_screen.find("changed ! (Corrupt?)"), std::string::npos);
}

TEST_F(IndexCheckTest, TruncatedIndexUpdateRebuilds) {
  Indexed({"s1", "s2"});
  SetIndex(Index().substr(0, 82 + 164 + 80));  // ends after line 1 of entry 2
  t.con.Type(" y");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(Index(), IndexFile("* 88 News/Mail in File C:\\BOX.TXT",
                               {Entry1(1), Entry2(1, "s1"), Entry1(45), Entry2(2, "s2")}));
}

TEST_F(IndexCheckTest, EmptyIndexFileIsReplaced) {
  Source("BOX.TXT", Item("s1") + Item("s2"));
  SetIndex("");
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.IndexPresent, 1);
  EXPECT_EQ(Index().size(), 82u + 2 * 164);
}

TEST_F(IndexCheckTest, MarksOfAnyBytes) {
  Indexed({"s1", "s2", "s3"});
  std::string idx = Index();
  idx.replace(91, 3, "-d-");
  idx.replace(91 + 164, 3, std::string("\0\xff-", 3));
  idx.replace(91 + 328, 3, "-r-");
  SetIndex(idx);
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.IndexPresent, 1);
  EXPECT_EQ(app.items.mark[1], 1);
  EXPECT_EQ(app.items.mark[2], 0);
  EXPECT_EQ(app.items.mark[3], 3);
}

TEST_F(IndexCheckTest, StoreMarksWritesOnlyTheMarkBytes) {
  Indexed({"s1", "s2", "s3"});
  std::string before = Index();
  app.items.mark[1] = 1;
  app.items.mark[2] = 2;
  app.items.mark[3] = 3;
  StoreMarks(app);
  std::string expected = before;
  expected.replace(91, 3, "-d-");
  expected.replace(91 + 164, 3, "-*-");
  expected.replace(91 + 328, 3, "-r-");
  EXPECT_EQ(Index(), expected);
  EXPECT_FALSE(t.dir.Exists("FLUSHIT.KVL"));
}

TEST_F(IndexCheckTest, StoreMarksNeverWritesPastTheFile) {
  Indexed({"s1", "s2", "s3"});
  std::string shorter = Index().substr(0, 82 + 2 * 164);
  SetIndex(shorter);
  app.items.mark[3] = 1;
  app.items.mark[1] = 2;
  StoreMarks(app);
  shorter.replace(91, 3, "-*-");
  EXPECT_EQ(Index(), shorter);
}

TEST_F(IndexCheckTest, FlushListInTheSamePass) {
  Indexed({"s1", "s2", "s3"});
  s.FlushListMode = 1;
  s.FlushListFile = "C:\\FLUSHIT.KVL";
  t.dir.Write("FLUSHIT.KVL", "old contents\r\n");
  app.items.mark[1] = 1;
  app.items.mark[3] = 1;
  app.items.mark[2] = 2;
  StoreMarks(app);
  EXPECT_EQ(t.dir.Read("FLUSHIT.KVL"), "1\r\n3\r\n");
  app.items.mark[1] = app.items.mark[3] = 0;
  StoreMarks(app);
  EXPECT_EQ(t.dir.Read("FLUSHIT.KVL"), "");
  s.FlushListMode = 0;
  app.items.mark[2] = 1;
  StoreMarks(app, true);  // the index list's F2 writes it whatever the mode
  EXPECT_EQ(t.dir.Read("FLUSHIT.KVL"), "2\r\n");
}

TEST_F(IndexCheckTest, DropSmallIndex) {
  std::vector<std::string> nine(9, "s");
  Indexed(nine);
  s.SmallSourceLimit = 10;
  DropSmallIndex(app);
  EXPECT_FALSE(t.dir.Exists("BOX.T_X"));
  EXPECT_EQ(s.IndexPresent, 0);
  nine.push_back("s");
  Indexed(nine);
  DropSmallIndex(app);
  EXPECT_TRUE(t.dir.Exists("BOX.T_X"));
}

TEST_F(IndexCheckTest, ReadIndexEntryByPosition) {
  Indexed({"s1", "s2"});
  std::string l1, l2;
  ASSERT_TRUE(ReadIndexEntry(app, 2, l1, l2));
  EXPECT_EQ(l1, Entry1(45));
  EXPECT_EQ(l2, Entry2(2, "s2"));
  EXPECT_FALSE(ReadIndexEntry(app, 3, l1, l2));
  EXPECT_FALSE(ReadIndexEntry(app, 0, l1, l2));
}

// A sparse file: one item whose body is 100 MB of NUL bytes, then two more. The starts
// past eight digits are written in the letter-led form and read back from it.
TEST_F(IndexCheckTest, ItemStartsAboveEightDigitsAreIndexed) {
  const std::string head = Crlf({"From: a", "To: b", "Subject: big", ""});
  t.dir.Write("HUGE.TXT", head);
  std::filesystem::resize_file(t.dir.path() + "/HUGE.TXT", 100000000);
  {
    std::ofstream out(t.dir.path() + "/HUGE.TXT", std::ios::binary | std::ios::app);
    out << "\r\n.\r\n" << Item("s2") << Item("s3");
  }
  const int64_t size = 100000000 + 5 + 44 + 44;
  s.SourceFile = "C:\\HUGE.TXT";
  s.CurrentPath = "C:\\";
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(app.items.read_limit, 0);
  std::string index = t.dir.Read("HUGE.T_X");
  ASSERT_EQ(index.size(), 82u + 3 * 164);
  EXPECT_EQ(index.substr(0, 12), "* " + std::to_string(size) + " ");
  EXPECT_EQ(index.substr(82, 8), "00000001");
  EXPECT_EQ(index.substr(82 + 164, 8), "A0000006");  // 100,000,006
  EXPECT_EQ(index.substr(82 + 328, 8), "A000001E");  // 100,000,050
  // Read back from the index.
  app.items.Recreate(1);
  EXPECT_TRUE(RunCheck());
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(app.items.start[2], 100000006);
  EXPECT_EQ(app.items.start[3], 100000050);
}

}  // namespace
}  // namespace kv::test
