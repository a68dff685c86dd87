// Header-line rules of the scan, line-end detection and the index header checks, one
// rule per case, with expected fields written from the rules.
#include <gtest/gtest.h>

#include "platform/dos_fs.h"
#include "reading/index_file.h"
#include "reading/scanner.h"
#include "tests/reading/reading_fixture.h"

namespace kv::test {
namespace {

class ScanRulesTest : public ReadingTest {
 protected:
  // Keys must be typed and separators set before the call. A failed ASSERT in this helper leaves
  // only the helper, so the calling test still goes on to its own checks.
  void Scan(const std::string& name, const std::string& bytes, Mode mode = Mode::MailNews) {
    Source(name, bytes, mode);
    ASSERT_TRUE(t.Run([&] {
      FindIndex(app);
      IndexCheck(app);
    })) << t.last_screen;
  }
  // Line 1 or 2 of entry n of an index file.
  std::string EntryLine(const std::string& index, int n, int line) {
    return index.substr(size_t(82 + 164 * (n - 1) + 82 * (line - 1)), 80);
  }
};

// The sender stands behind the position, mark, date and blank columns: 8 + 5 + 11 + 1 = 25.
std::string Sender(const std::string& line1) { return line1.substr(25, 27); }

// Two items; the first item's header decides what the later header-like lines do.
TEST_F(ScanRulesTest, WhichLinesCountTowardTheBody) {
  // The sender field shows which empty line opened the body. With three counted lines before it,
  // the first empty line does, and "From: z" is mere text. With two, the header goes on and the
  // later sender replaces the first. For "To:b" only From and Subject count, so "z" is expected.
  struct Case {
    const char* what;
    std::vector<std::string> head;  // lines before the first empty line
    const char* sender;             // sender field of entry 1
  } cases[] = {
      // Counted three times: the body starts at the first empty line, "From: z" is text.
      {"newsgroups count in a folder", {"From: a", "Newsgroups: g", "Subject: s"}, "a"},
      {"reply lines always count", {"Reply-To: r", "Reply-To: r", "From: a"}, "a"},
      {"reply- is enough", {"reply-x", "Subject: s", "From: a"}, "a"},
      // Counted twice: the first empty line is passed over, "From: z" replaces "a".
      {"an identical line counts once", {"From: a", "From: a", "Subject: s"}, "z"},
      {"To: needs its blank", {"From: a", "To:b", "Subject: s"}, "z"},
      {"no leading blank", {"From: a", " Date: 1 Jan 2000", "Subject: s"}, "z"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.head;
    // The lines after the "." line form a second full item. Without it the source would have one
    // item and leave no index to look at.
    for (const char* l : {"", "From: z", "", "text", ".", "From: b", "To: c", "Subject: d", "",
                          "x", "."})
      lines.push_back(l);
    std::string f;
    for (const auto& l : lines) f += l + "\r\n";
    // An empty index file has no usable header row, so the next scan cannot take over the entries
    // of the previous case.
    t.dir.Write("R.T_X", "");  // no index from the case before
    Scan("R.TXT", f);
    ASSERT_EQ(s.ItemCount, 2) << c.what;
    EXPECT_EQ(Sender(EntryLine(t.dir.Read("R.T_X"), 1, 1)), Text(c.sender, 27)) << c.what;
  }
}

// The same three header lines open a body in a folder but not in this mode. The rejected block and
// its text take 9 + 15 + 12 + 2 + 6 + 2 = 46 bytes, so the first item starts at 47.
TEST_F(ScanRulesTest, NewsgroupsDoNotCountInPoorlyFormattedMail) {
  // The first block has two counted lines only, so it is no item; the second is.
  std::string f = Crlf({"From: a", "Newsgroups: g", "Subject: s", "", "body", "", "From: b",
                        "To: c", "Subject: t", "", "x", "From: e", "To: f", "Subject: u", "", "y"});
  Scan("G.TXT", f, Mode::MailFuzzy);
  ASSERT_EQ(s.ItemCount, 2);
  EXPECT_EQ(app.items.start[1], int64_t(Crlf({"From: a", "Newsgroups: g", "Subject: s", "",
                                              "body", ""})
                                            .size()) +
                                    1);
  EXPECT_EQ(Sender(EntryLine(t.dir.Read("G.T_X"), 1, 1)), Text("b", 27));
}

// An empty expected size stands for the byte count of the item, the value used when no +top line
// applies. In "+top9123" the fifth character is skipped unread, which leaves 123 of the 9123.
TEST_F(ScanRulesTest, TopSizeOnlyInTheHeaderAndAsWritten) {
  const std::vector<std::string> tail = {"From: b", "To: c", "Subject: d", "", "x", "."};
  struct Case {
    const char* what;
    std::vector<std::string> item;
    std::string size;  // size field of entry 1, before alignment
  } cases[] = {
      {"in the header", {"From: a", "+top 5000 lines", "To: b", "Subject: s", "", "x", "."},
       "5000"},
      {"number from the sixth character", {"From: a", "+top9123", "To: b", "Subject: s", "", "."},
       "123"},
      {"upper case is no +top", {"From: a", "+TOP 5000", "To: b", "Subject: s", "", "x", "."}, ""},
      {"in the body", {"From: a", "To: b", "Subject: s", "", "+top 5000", "."}, ""},
  };
  for (const auto& c : cases) {
    std::string item;
    for (const auto& l : c.item) item += l + "\r\n";
    std::string f = item;
    for (const auto& l : tail) f += l + "\r\n";
    t.dir.Write("P.T_X", "");  // no index from the case before
    Scan("P.TXT", f);
    ASSERT_EQ(s.ItemCount, 2) << c.what;
    const std::string size = c.size.empty() ? std::to_string(item.size()) : c.size;
    // The size field follows the four-digit item number and one blank, and is five columns wide.
    EXPECT_EQ(EntryLine(t.dir.Read("P.T_X"), 1, 2).substr(5, 5), Right(size, 5)) << c.what;
  }
}

// A tab after the colon has to serve as the blank that "From: " and "Subject: " need; otherwise
// neither line would be recognised and both fields would lack their text. Tabs within the value
// become single blanks too.
TEST_F(ScanRulesTest, TabsInHeaderLinesOfAFolderBecomeBlanks) {
  std::string f = Crlf({"From:\tAl\tB", "To: c", "Subject:\tHello\tWorld", "", "x", ".", "From: b",
                        "To: c", "Subject: d", "", "x", "."});
  Scan("T.TXT", f);
  const std::string index = t.dir.Read("T.T_X");
  EXPECT_EQ(Sender(EntryLine(index, 1, 1)), Text("Al B", 27));
  // The subject starts behind the number, a blank, the size and another blank: 4 + 1 + 5 + 1 = 11.
  EXPECT_EQ(EntryLine(index, 1, 2).substr(11), Text("Hello World", 69));
}

TEST_F(ScanRulesTest, AcceptedSeparatorMessageAndTrailingBlanks) {
  // The separator matches with trailing blanks; once accepted it splits every part.
  std::string f = Crlf({"From: l", "To: m", "Subject: d", "", "intro", "-----   ", "From: p",
                        "To: m", "Subject: x", "", "t", "-----", "From: q", "To: m", "Subject: y",
                        "", "u", "."});
  s.MailSeparator = "-----";
  // One key is enough for two separators, because the answer holds until the "." line.
  t.con.Type("y");
  Scan("D.TXT", f);
  EXPECT_EQ(Status(), " ... reading & indexing (including DIGEST)..." + std::string(13, ' ') +
                          "... please wait ...");
  ASSERT_EQ(s.ItemCount, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(app.items.digest[size_t(k)], 1) << k;
  // The blanks behind the separator belong to its line and are counted: 9 + 7 + 12 + 2 + 7 + 10 =
  // 47 bytes, so the second part starts at 48.
  EXPECT_EQ(app.items.start[2],
            int64_t(Crlf({"From: l", "To: m", "Subject: d", "", "intro", "-----   "}).size()) + 1);
  EXPECT_EQ(t.con.Tones().front(), (std::pair<int, int>{800, 2}));
}

// The line is far longer than an ordinary text line, so this checks that the scan can pass it and
// still find the "." line behind it.
TEST_F(ScanRulesTest, LineOfManyMegabytesWithoutLineEnd) {
  std::string f = Crlf({"From: a", "To: b", "Subject: s", "", "x", "."}) +
                  Crlf({"From: c", "To: d", "Subject: big", ""}) + std::string(6 << 20, 'x');
  Scan("L.TXT", f);
  // The last item has no "." line: one item, no index.
  EXPECT_EQ(s.ItemCount, 1);
  EXPECT_FALSE(t.dir.Exists("L.T_X"));
  // The first CR LF ends the long line, so that the dot stands alone on its own line and can close
  // the item.
  f += "\r\n.\r\n";
  Scan("L.TXT", f);
  ASSERT_EQ(s.ItemCount, 2);
  // 32 header bytes, 6 MiB and the "." line: 6144 K, shown as 6.1M.
  EXPECT_EQ(EntryLine(t.dir.Read("L.T_X"), 2, 2),
            Row({"0002", " ", Right("6.1M", 5), " ", Text("big", 69)}));
}

// Only the first four line ends decide, so a CR before the fourth LF rules LF-only out while one
// before the fifth no longer matters. At least one LF is needed, and the file must be longer than
// 80 bytes: 79 + 2 passes, 79 + 1 does not.
TEST(DetectLfOnly, FirstFourLineEndsAndLength) {
  struct Case {
    const char* what;
    std::string bytes;
    bool lf_only;
  } cases[] = {
      {"four LF lines", "a\nb\nc\nd\n" + std::string(80, 'x'), true},
      {"CR before the fourth LF", "a\nb\nc\nd\r\n" + std::string(80, 'x'), false},
      {"CR after the fourth LF", "a\nb\nc\nd\ne\r\n" + std::string(80, 'x'), true},
      {"81 bytes", std::string(79, 'x') + "\ny", true},
      {"80 bytes", std::string(79, 'x') + "\n", false},
      {"no LF", std::string(100, 'x'), false},
      {"CR only", std::string(50, 'x') + "\r" + std::string(50, 'x') + "\r", false},
      {"one LF in a long line", std::string(100000, 'x') + "\n", true},
  };
  TestApp t;
  for (const auto& c : cases) {
    t.dir.Write("F.TXT", c.bytes);
    DosFile f;
    ASSERT_EQ(t.app.fs.Open("C:\\F.TXT", OpenMode::Read, f), 0);
    EXPECT_EQ(DetectLfOnly(f), c.lf_only) << c.what;
  }
}

// State 1 accepts the index, 2 means its header row cannot be used, and 6 means it no longer
// matches the source. The number may differ from the source size by one either way: 87 and 89 pass
// for 88, 86 does not. The file length must also be 82 plus whole entries of 164 bytes, so one
// extra byte gives 6.
TEST_F(ScanRulesTest, CheckHeaderStates) {
  Source("BOX.TXT", std::string(88, 'x'));
  s.SourceSize = 88;
  const std::string entries(164, 'e');
  struct Case {
    const char* what;
    std::string header;
    std::string rest;
    int state;
  } cases[] = {
      {"as written", Text("* 88 News", 80), entries, 1},
      {"leading blanks", Text("   * 88 News", 80), entries, 1},
      {"no blank after the star", Text("*88 News", 80), entries, 1},
      {"blanks after the star", Text("*    87 x", 80), entries, 1},
      {"one byte more", Text("* 89 x", 80), entries, 1},
      {"two bytes less", Text("* 86 x", 80), entries, 6},
      {"no blank after the number", "* 88", entries, 2},
      {"empty", "", entries, 2},
      {"blanks only", Text("", 80), entries, 2},
      {"no star", Text("x 88 News", 80), entries, 2},
      {"one byte too long", Text("* 88 News", 80), entries + "x", 6},
      {"only a header", Text("* 88 News", 80), "", 1},
  };
  for (const auto& c : cases) {
    // Text fills the header to 80 columns, so with CR LF it takes the 82 bytes the length check
    // expects. The cases without Text test a row that is too short.
    t.dir.Write("BOX.T_X", c.header + "\r\n" + c.rest);
    s.IndexFileName = "C:\\BOX.T_X";
    // The state is set anew for each case, so that a 2 or 6 from the case before cannot leak into
    // this one.
    s.ReloadState = 1;
    CheckHeader(app);
    EXPECT_EQ(s.ReloadState, c.state) << c.what;
  }
}

// Kind 1 goes by the name before the dot, kind 2 by the extension and kind 3 takes every file. The
// size passed in does not appear, since a series header has four stars where a folder header has a
// star and a number.
TEST_F(ScanRulesTest, SeriesHeaderByKind) {
  s.ReadingMode = Mode::FileSeries;
  s.SeriesPath = "C:\\MAIL\\";
  s.SeriesRoot = "BOX";
  s.SeriesExt = "MSG";
  const char* patterns[] = {"BOX.*", "*.MSG", "*.*"};
  for (int kind = 1; kind <= 3; ++kind) {
    s.SeriesKind = kind;
    EXPECT_EQ(IndexHeader(app, 1234),
              Text(std::string("**** Mail files in Dir C:\\MAIL\\ - all: ") + patterns[kind - 1],
                   80));
  }
}

}  // namespace
}  // namespace kv::test
