// Scanning folders in each mode and the index files they leave, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "reading/entry_format.h"
#include "reading/index_file.h"
#include "reading/scanner.h"
#include "tests/reading/reading_fixture.h"

namespace kv::test {
namespace {

// Three items; the third has only two header lines before its first empty line, and
// text follows the last "." line. Sizes: 110, 96 ("+top" says 4321), 89, then 21.
const std::string kFolder = Crlf({"From: alice@example.org",
                                  "To: bob@example.org",
                                  "Subject: Hello",
                                  "Date: Mon, 5 Aug 2002 10:12:00",
                                  "",
                                  "Body line",
                                  ".",
                                  "From: carol@news.example",
                                  "Newsgroups: comp.lang.c",
                                  "Subject: Re: pointers",
                                  "+top 4321",
                                  "",
                                  "text",
                                  ".",
                                  "From: dave@x.org",
                                  "Subject: two only",
                                  "",
                                  "To: erin@y.org",
                                  "Date: Tue, 6 Aug 2002",
                                  "",
                                  "body",
                                  ".",
                                  "junk after last dot"});

// An item for which the scan finds no date leaves the date column blank. The column is 11 wide,
// like " 5 Aug 2002".
const std::string kBlankDate(11, ' ');

// The first line of an entry holds the start position in 8 digits counted from 1, five fixed
// characters, the date in 11, then sender and recipient in 27 each with a blank between:
// 8+5+11+1+27+1+27 = 80. The date column drops the weekday and the time of day. The offsets used
// further down rest on these widths; the sender begins at 8+5+11+1 = 25.
std::string FolderEntry1() {
  return Row({"00000001", " -.- ", " 5 Aug 2002", " ", Text("alice@example.org", 27), " ",
              Text("bob@example.org", 27)});
}

// Adds the scan to the shared set-up. A test writes its source, queues the keys the scan will ask
// for, calls Check and then compares the counts and positions in memory with the index file left
// on the drive. The keys have to be queued before Check, because t.Run gives false when the keys
// run out first.
class ScanIndexTest : public ReadingTest {
 protected:
  // r starts as Leave so that a run cut off at an unanswered question does not look like Read. The
  // expectation on t.Run sits in here, so tests that ignore the result still fail in that case,
  // with the last screen printed to show the open question.
  CheckResult Check() {
    CheckResult r = CheckResult::Leave;
    EXPECT_TRUE(t.Run([&] {
      FindIndex(app);
      r = IndexCheck(app);
    })) << t.last_screen;
    return r;
  }
};

TEST_F(ScanIndexTest, MailNewsFolderIndex) {
  // 110 + 96 + 89 + 21 = 316. The index header and the start positions below are worked out from
  // these sizes, so a change to the folder text shows up here first.
  ASSERT_EQ(kFolder.size(), 316u);
  Source("INBOX.TXT", kFolder);
  EXPECT_EQ(Check(), CheckResult::Read);
  EXPECT_EQ(s.IndexFileName, "C:\\INBOX.T_X");
  // Each start is the one before plus that item's bytes: 1, 1+110 = 111, 111+96 = 207. The size
  // column holds the bytes of items 1 and 3 but the figure of the "+top" line for item 2, whose
  // newsgroup takes the recipient column. Item 3 takes its recipient and date from lines after its
  // first empty line, as two header lines are too few to begin a body.
  EXPECT_EQ(t.dir.Read("INBOX.T_X"),
            IndexFile("* 316 News/Mail in File C:\\INBOX.TXT",
                      {FolderEntry1(), Row({"0001", " ", Right("110", 5), " ", Text("Hello", 69)}),
                       Row({"00000111", " -.- ", kBlankDate, " ", Text("carol@news.example", 27),
                            " ", Text("Newsgr.:comp.lang.c", 27)}),
                       Row({"0002", " ", Right("4321", 5), " ", Text("Re: pointers", 69)}),
                       Row({"00000207", " -.- ", " 6 Aug 2002", " ", Text("dave@x.org", 27), " ",
                            Text("erin@y.org", 27)}),
                       Row({"0003", " ", Right("89", 5), " ", Text("two only", 69)})}));
  // The 21 bytes after the last "." line make no fourth item, though the 316 in the header line
  // includes them.
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(s.CurrentItem, 1);
  EXPECT_EQ(s.IndexPresent, 1);
  EXPECT_EQ(s.HeaderSeen, 1);
  EXPECT_EQ(app.items.start[2], 111);
  EXPECT_EQ(app.items.start[3], 207);
  EXPECT_EQ(s.JumpMode, 0);
}

TEST_F(ScanIndexTest, LastItemWithoutDotLineIsNoItem) {
  // The second item has a full header and a body line but no "." line after it, so it is not
  // counted.
  std::string two = Crlf(
      {"From: a", "To: b", "Subject: c", "", "x", ".", "From: d", "To: e", "Subject: f", "", "y"});
  Source("A.TXT", two);
  Check();
  EXPECT_EQ(s.ItemCount, 1);
  // A source of one item keeps no index file, and marks cannot be stored.
  EXPECT_FALSE(t.dir.Exists("A.T_X"));
  EXPECT_EQ(s.IndexPresent, 0);
  // Drops tones left from the scan, so that the list compared below holds just the one that
  // StoreMarks gives when it refuses.
  t.con.ClearTones();
  StoreMarks(app);
  EXPECT_EQ(t.con.Tones(), (std::vector<std::pair<int, int>>{{800, 2}}));
}

TEST_F(ScanIndexTest, RepeatedSenderCountsOnceAndLaterOneWins) {
  // "From: a" twice counts once, so the first empty line (after two counted lines) is
  // no body start; "From: z" then replaces it.
  std::string f = Crlf({"From: a", "From: a", "Subject: s", "", "From: z", "", "body", ".",
                        "From: b", "To: c", "Subject: t", "", ".", ""});
  Source("R.TXT", f);
  Check();
  ASSERT_EQ(s.ItemCount, 2);
  std::string index = t.dir.Read("R.T_X");
  // 82 skips the header line with its CR LF, and 25 skips start, marks, date and blank to reach
  // the sender of the first entry.
  EXPECT_EQ(index.substr(82 + 25, 27), Text("z", 27));
}

TEST_F(ScanIndexTest, NameWithoutExtensionAndDluGetIdx) {
  // No extension gives ".IDX", and so does "DLU". Otherwise the first letter after the name's
  // first dot is kept and "_X" added: "news.txt" gives "news.t_X", and "a.b.c" gives "a.b_X", not
  // "a.b.c_X". None of these sources exists yet, so the names come back in the case they were
  // given.
  EXPECT_EQ(IndexNameFor(app, "C:\\mail\\inbox"), "C:\\mail\\inbox.IDX");
  EXPECT_EQ(IndexNameFor(app, "C:\\X.DLU"), "C:\\X.IDX");
  EXPECT_EQ(IndexNameFor(app, "C:\\news.txt"), "C:\\news.t_X");
  EXPECT_EQ(IndexNameFor(app, "C:\\a.b.c"), "C:\\a.b_X");
  // An existing source gives its name as listed: its own case, or its alias.
  t.dir.Write("NEWS.TXT", "");
  // A blank in the name and a four-letter extension do not fit the 8.3 form, so this file is
  // listed under an alias.
  t.dir.Write("Mail/my letters.mbox", "");
  // The same argument gave "news.t_X" above; now that NEWS.TXT exists, its listed case wins. The
  // order of the Write and the calls therefore matters.
  EXPECT_EQ(IndexNameFor(app, "C:\\news.txt"), "C:\\NEWS.T_X");
  EXPECT_EQ(IndexNameFor(app, "C:\\MAIL\\MY LETTERS.MBOX"),
            "C:\\MAIL\\" + AliasFor("my letters.mbox").substr(0, 8) + ".M_X");
}

TEST_F(ScanIndexTest, LfOnlyFolder) {
  // The first item has 10+8+18+1+27+2 = 66 bytes with one byte for each line end, so the second
  // starts at 67. The CR inside the body line must neither end that line nor turn the source into
  // one with CR line ends.
  std::string f =
      "From: a@b\nTo: c@d\nSubject: lf lines\n\nbody with a stray \r inside\n.\n"
      "From: e@f\nTo: g@h\nSubject: second\n\nx\n.\n";
  Source("LF.TXT", f);
  Check();
  EXPECT_EQ(s.LfOnly, 1);
  ASSERT_EQ(s.ItemCount, 2);
  EXPECT_EQ(app.items.start[2], 67);
  std::string index = t.dir.Read("LF.T_X");
  // 82 + 164 skips the header line and the first entry of two lines. The offset 164 used further
  // down is 82 + 82, the second line of the first entry, which holds number, size and subject.
  EXPECT_EQ(index.substr(82 + 164, 80),
            Row({"00000067", " -.- ", kBlankDate, " ", Text("e@f", 27), " ", Text("g@h", 27)}));
  EXPECT_EQ(index.substr(164, 80), Row({"0001", " ", Right("66", 5), " ", Text("lf lines", 69)}));
}

TEST_F(ScanIndexTest, ShortSourceIsReadWithCrRule) {
  std::string f = "From: a\nTo: b\nSubject: c\n\n.\n";  // 27 bytes: never LF-only
  Source("S.TXT", f);
  Check();
  EXPECT_EQ(s.LfOnly, 0);
  // An empty source also counts as one item, so this figure alone does not show that the header
  // lines were recognised.
  EXPECT_EQ(s.ItemCount, 1);
}

TEST_F(ScanIndexTest, MailFuzzyIndex) {
  // The preamble takes 20+2 = 22 bytes, so the first item starts at 23, and its 63 bytes put the
  // second at 86. In this mode the size column counts text lines instead of bytes: "body 1", "body
  // 2" and the empty line make 3, and "body 3" makes 1. No "." line is needed to end an item.
  std::string f =
      Crlf({"Some preamble text", "", "From: a@x", "Subject: one", "Date: 1 Jan 2000", "", "body 1",
            "body 2", "", "From: b@x", "Subject: two", "To: c@x", "", "body 3"});
  ASSERT_EQ(f.size(), 129u);
  Source("FUZZY.TXT", f, Mode::MailFuzzy);
  Check();
  EXPECT_EQ(
      t.dir.Read("FUZZY.T_X"),
      IndexFile("* 129 Digest/Mails in File C:\\FUZZY.TXT",
                {Row({"00000023", " -.- ", " 1 Jan 2000", " ", Text("a@x", 27), " ", Text("", 27)}),
                 Row({"0001", " ", Right("3", 5), " ", Text("one", 69)}),
                 Row({"00000086", " -.- ", kBlankDate, " ", Text("b@x", 27), " ", Text("c@x", 27)}),
                 Row({"0002", " ", Right("1", 5), " ", Text("two", 69)})}));
}

TEST_F(ScanIndexTest, MailFuzzyBlockRightAfterText) {
  // The second header block follows the first item's text without an empty line: it
  // starts at its own first header line, never at the first item's start.
  std::string f = Crlf({"From: a", "Subject: one", "To: b", "", "text", "From: c", "Subject: two",
                        "To: d", "", "more"});
  Source("F2.TXT", f, Mode::MailFuzzy);
  Check();
  ASSERT_EQ(s.ItemCount, 2);
  EXPECT_EQ(app.items.start[1], 1);
  // The five lines before it take 9+14+7+2+6 = 38 bytes, so the second item starts at 39.
  EXPECT_EQ(app.items.start[2],
            int64_t(Crlf({"From: a", "Subject: one", "To: b", "", "text"}).size()) + 1);
}

TEST_F(ScanIndexTest, FileSeriesIndex) {
  // The size column counts text lines again: A has 2 after its header, while B has no header lines
  // and so counts its 3 lines in full, the empty one included. The missing C still gets an entry,
  // with size 0.
  t.dir.Write("SER/A.TXT", Crlf({"From: x@y", "Subject: sa", "Date: 2 Feb 2001", "", "l1", "l2"}));
  t.dir.Write("SER/B.TXT", Crlf({"just text", "more", ""}));
  s.ReadingMode = Mode::FileSeries;
  s.SeriesActive = 1;
  s.SeriesKind = 2;
  s.SeriesPath = "C:\\SER\\";
  s.SeriesExt = "TXT";
  // The list is counted from 1, so entry 0 is a filler that count leaves out. Names are held with
  // the part before the dot padded to 8.
  app.series.names = {"", "A       .TXT", "B       .TXT", "C       .TXT"};  // C.TXT is gone
  app.series.count = 3;
  s.SourceFile = "C:\\SER\\A.TXT";
  // The series state is set by hand here, so IndexCheck runs without the FindIndex step that Check
  // puts before it. It also settles the index name, which belongs to the folder and not to one
  // member.
  EXPECT_TRUE(t.Run([&] { EXPECT_EQ(IndexCheck(app), CheckResult::Read); }));
  EXPECT_EQ(s.IndexFileName, "C:\\SER\\.kovalin-series");
  const std::string none = Text("", 27);
  // Every start is 1, since each member is a file of its own.
  EXPECT_EQ(t.dir.Read("SER/.kovalin-series"),
            IndexFile("**** Mail files in Dir C:\\SER\\ - all: *.TXT",
                      {Row({"00000001", " -.- ", " 2 Feb 2001", " ", Text("x@y", 27), " ", none}),
                       Row({"0001", " ", Right("2", 5), " ", Text("sa", 69)}),
                       Row({"00000001", " -.- ", kBlankDate, " ", none, " ", none}),
                       Row({"0002", " ", Right("3", 5), " ", Text("", 69)}),
                       Row({"00000001", " -.- ", kBlankDate, " ", none, " ", none}),
                       Row({"0003", " ", Right("0", 5), " ", Text("", 69)})}));
  EXPECT_EQ(s.ItemCount, 3);
  EXPECT_EQ(s.IndexPresent, 1);
}

TEST_F(ScanIndexTest, DigestSplitAtAcceptedSeparator) {
  std::string f = Crlf({"From: list",
                        "To: me",
                        "Subject: digest",
                        "",
                        "intro",
                        "-----",
                        "From: p1",
                        "Subject: part one",
                        "",
                        "t1",
                        "-----",
                        "From: p2",
                        "Subject: part two",
                        "",
                        "t2",
                        ".",
                        "From: q",
                        "To: me",
                        "Subject: after",
                        "",
                        "-----",
                        "tail",
                        "."});
  Source("D.TXT", f);
  s.MailSeparator = "-----";
  // "y" accepts the separator in the first item, and the second separator up to the "." line then
  // splits without a question. The item after the "." line has a separator too, which is asked
  // about afresh and refused with "n", so it stays whole. That makes three digest parts and one
  // ordinary item.
  t.con.Type("yn");
  Check();
  ASSERT_EQ(s.ItemCount, 4);
  EXPECT_EQ(app.items.digest[1], 1);
  EXPECT_EQ(app.items.digest[2], 1);
  EXPECT_EQ(app.items.digest[3], 1);
  EXPECT_EQ(app.items.digest[4], 0);
  EXPECT_EQ(Status(),
            " ... continue reading & indexing ..." + std::string(22, ' ') + "... please wait ...");
  EXPECT_EQ(t.con.KeysLeft(), 0u);  // the item after "." asked again
  // The refusal for the last item must not outlast the scan.
  EXPECT_FALSE(s.MailSeparatorSuspended);
}

TEST_F(ScanIndexTest, DigestWithoutClosingDot) {
  // The first item ends at the accepted separator, and the part after it counts although no "."
  // line follows, unlike in LastItemWithoutDotLineIsNoItem. It starts behind the separator line:
  // 9+7+12+2+7 = 37 bytes, so at 38.
  std::string f = Crlf(
      {"From: l", "To: m", "Subject: d", "", "-----", "From: p", "To: m", "Subject: x", "", "t"});
  Source("D2.TXT", f);
  s.MailSeparator = "-----";
  t.con.Type("Y");
  Check();
  ASSERT_EQ(s.ItemCount, 2);
  EXPECT_EQ(app.items.start[2],
            int64_t(Crlf({"From: l", "To: m", "Subject: d", "", "-----"}).size()) + 1);
}

// At the item limit the scan stops with a message; the index claims only what it describes.
TEST_F(ScanIndexTest, MoreItemsThanMaxItems) {
  std::string f;
  for (int i = 1; i <= 5; ++i)
    f += Crlf({"From: a", "To: b", "Subject: " + std::to_string(i), "", "x", "."});
  // The item numbers have one digit, so each item has the same 9+7+12+2+3+3 = 36 bytes. With three
  // of five read, the header shows "* 108/180" and read_limit is 109, the first byte not read.
  const int64_t item_size = int64_t(Crlf({"From: a", "To: b", "Subject: 1", "", "x", "."}).size());
  Source("BIG.TXT", f);
  s.MaxItems = 3;
  // Answers the [any key] of the limit message; it has to be queued before the scan starts.
  t.con.Type(" ");
  Check();
  EXPECT_EQ(Status(),
            " More than 3 items: rest not read - raise 'large' in KVL-CONF.KVL [any key]");
  EXPECT_EQ(s.ItemCount, 3);
  std::string index = t.dir.Read("BIG.T_X");
  EXPECT_EQ(index.size(), 82u + 3 * 164);
  const std::string head =
      "* " + std::to_string(3 * item_size) + "/" + std::to_string(5 * item_size) + " News/Mail";
  EXPECT_EQ(index.substr(0, head.size()), head);
  EXPECT_EQ(app.items.read_limit, 3 * item_size + 1);
  // The next visit sees a changed index and can update from the first unread item.
  FindIndex(app);
  CheckHeader(app);
  EXPECT_EQ(s.ReloadState, 6);
}

// Without a limit set, numbers past four digits go on in the letter-led form; the
// entries before them are what they always were.
TEST_F(ScanIndexTest, ItemNumbersGoOnPast9999) {
  std::string f;
  // Each item is 6 bytes, so item n starts at (n-1)*6+1: 9999 at 59989 and 10000 at 59995. A line
  // of text and a "." line are enough for an item, with no header lines at all.
  for (int i = 0; i < 10001; ++i) f += "a\r\n.\r\n";
  Source("MANY.TXT", f);
  Check();
  EXPECT_EQ(s.ItemCount, 10001);
  std::string index = t.dir.Read("MANY.T_X");
  ASSERT_EQ(index.size(), 82u + 10001 * 164);
  EXPECT_EQ(index.substr(0, 20), "* 60006 News/Mail in");
  const struct {
    int n;
    const char* start;
    const char* number;
  } cases[] = {{1, "00000001", "0001"}, {9999, "00059989", "9999"}, {10000, "00059995", "A000"},
               {10001, "00060001", "A001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    // Entries have a fixed length, so the place of an entry follows from its number alone; 82 more
    // reaches its second line, which begins with the item number.
    const size_t at = 82 + size_t(c.n - 1) * 164;
    EXPECT_EQ(index.substr(at, 8), c.start);
    EXPECT_EQ(index.substr(at + 82, 4), c.number);
    EXPECT_EQ(app.items.start[size_t(c.n)], LeadingNumber(c.start));
  }
}

// An mbox of more than 9999 messages is read to its end as well.
TEST_F(ScanIndexTest, MboxPast9999Messages) {
  std::string f;
  for (int i = 1; i <= 10002; ++i)
    f += "From a@x.org Mon Jan  1 00:00:00 2024\nSubject: item " + std::to_string(i) + "\n\nbody\n\n";
  Source("MANY.MBX", f, Mode::MailMbox);
  Check();
  EXPECT_EQ(s.ItemCount, 10002);
  const std::string index = t.dir.Read("MANY.M_X");
  ASSERT_EQ(index.size(), 82u + 10002 * 164);
  // 10001 entries come before the last one, which is number 10002 and so written "A002".
  const std::string last = index.substr(82 + 10001 * 164, 164);
  EXPECT_EQ(last.substr(82, 4), "A002");
  EXPECT_NE(last.find("item 10002"), std::string::npos);
  // The last message has 38+20+1+5+1 = 65 bytes, the number in its subject having five digits; its
  // start is counted from 1.
  EXPECT_EQ(app.items.start[10002], int64_t(f.size()) - 65 + 1);
}

// Folders below the old limits get the index they always got, byte for byte: the
// expected files were written by the program before folders of any size were read.
TEST_F(ScanIndexTest, IndexesOfSmallFoldersAsBefore) {
  const struct {
    const char* folder;
    const char* index;
    Mode mode;
  } cases[] = {{"news.txt", "news.t_X", Mode::MailNews},
               {"lfmail", "lfmail.IDX", Mode::MailNews},
               {"digest.txt", "digest.t_X", Mode::MailFuzzy}};
  const std::string data = std::string(KOVALIN_SOURCE_DIR) + "/tests/reading/data/";
  auto read = [](const std::string& path) {
    // A file that cannot be opened reads as an empty string; the size check in the loop catches
    // that.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // "lfmail" has no dot: find then gives npos, and substr takes the whole name.
    const std::string expected = read(data + std::string(c.folder).substr(0, std::string(c.folder).find('.')) +
                                      ".expected-index");
    // 82 * 3 is a header line and one entry, so the expected file must describe more than one
    // item. A source of one item would leave no index to compare.
    ASSERT_GT(expected.size(), 82u * 3);
    Source(c.folder, read(data + c.folder), c.mode);
    Check();
    EXPECT_EQ(t.dir.Read(c.index), expected);
  }
}

TEST_F(ScanIndexTest, EmptySource) {
  Source("E.TXT", "");
  Check();
  // Nothing to read still counts as one item, and like other sources of one item it leaves no
  // index file.
  EXPECT_EQ(s.ItemCount, 1);
  EXPECT_FALSE(t.dir.Exists("E.T_X"));
}

TEST_F(ScanIndexTest, NulBytesAndCrOnlyLines) {
  // The length 9 is needed because a plain literal would end at the NUL. The 500 NUL bytes stand
  // in the first item's body and must not end the scan before the second item.
  std::string f = std::string("From: a\0b", 9) + "\rTo: c\rSubject: d\r\r" +
                  std::string(500, '\0') + "\r.\rFrom: e\rTo: f\rSubject: g\r\r.\r";
  Source("N.TXT", f);
  Check();
  ASSERT_EQ(s.ItemCount, 2);
  std::string index = t.dir.Read("N.T_X");
  // The NUL goes into the sender column unchanged, so both sides are compared by length and not as
  // C strings.
  EXPECT_EQ(index.substr(82 + 25, 3), std::string("a\0b", 3));
}

}  // namespace
}  // namespace kv::test
