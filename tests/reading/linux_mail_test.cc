// Linux mail as it comes: mbox folders and text files with LF line ends, read through
// the whole program, and folders that grew between two visits.
#include <glob.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "frame/main_loop.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

// A message of Python's email test suite (Debian: the python3's libpython3.X-testsuite), LF ends.
std::string PythonMessage(const std::string& name) {
  glob_t g{};
  const std::string pattern = "/usr/lib/python3*/test/test_email/data/" + name;
  std::string text;
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
    std::ifstream in(g.gl_pathv[g.gl_pathc - 1], std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  globfree(&g);
  EXPECT_FALSE(text.empty()) << pattern << " missing: run scripts/ensure-packages.sh --test";
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// An mbox of the messages: each after its "From " line, an empty line after each.
std::string Mbox(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names)
    out += "From sender@example.org Mon Jan  1 10:00:00 2024\n" + PythonMessage(n) + "\n";
  return out;
}

// The same text with CR LF line ends (lines that have them already keep them).
std::string ToCrLf(const std::string& lf) {
  std::string out;
  for (size_t i = 0; i < lf.size(); ++i) {
    if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r')) out += '\r';
    out += lf[i];
  }
  return out;
}

const std::string kFolder = "C:\\MAIL\\INBOX.MBX";

// One run of the program: the folder is typed as a new target, then `keys`.
bool Visit(ScreenApp& t, const std::string& keys) {
  t.con.Type("x" + kFolder + "<Enter>" + keys);
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

// The first shot at or after `from` whose status row begins with `prefix`.
size_t ShotWithStatus(const ScreenApp& t, const std::string& prefix, size_t from = 0) {
  const auto& shots = t.con.shots;
  for (size_t at = from; at < shots.size(); ++at)
    if (shots[at].Row(t.app.s.ScreenRows).rfind(prefix, 0) == 0) return at;
  return shots.size();
}

// The first row of a shot that holds text (0: none).
int RowWith(const Shot& shot, const std::string& text) {
  for (int r = 1; r < int(shot.rows.size()); ++r)
    if (shot.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

// Keys read in the viewer: pages of items 1 and 2, item 3 (Right on it loads it again),
// the index list.
const std::string kBrowse = "<PgDn><PgDn><Right><PgDn><PgDn><Right><Right><F6>";
constexpr size_t kBrowseKeys = 8;

// An mbox of real mail in Mail/mbox mode: the format question offers that mode, each
// message shows its condensed header and wrapped lines, and the LF folder shows the
// very same screens as its CR LF copy.
TEST(LinuxMail, LfMboxReadsLikeItsCrLfCopy) {
  const std::string mbox = Mbox({"msg_01.txt", "msg_45.txt", "msg_04.txt"});
  std::vector<Shot> screens[2];
  for (int crlf = 0; crlf < 2; ++crlf) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    ScreenApp t;
    t.app.s.WrapLines = 1;
    t.app.s.DecodedView = 0;  // the lines as the folder holds them
    t.base.dir.Write("MAIL/INBOX.MBX", crlf ? ToCrLf(mbox) : mbox);
    ASSERT_TRUE(Visit(t, "<Enter>" + kBrowse + "<Esc><Esc><Esc><Esc>")) << t.last_screen;
    const size_t at = ShotWithStatus(t, " Format: ");
    ASSERT_LT(at + kBrowseKeys, t.con.shots.size());
    EXPECT_EQ(t.ShotAt(at).Trimmed(25),
              " Format: Mail/mbox (Unix)    Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
    const Shot& item1 = t.ShotAt(at + 1);
    EXPECT_EQ(item1.Trimmed(1), "Date:       Fri, 4 May 2001 14:05:44 -0400");
    EXPECT_EQ(item1.Trimmed(2), "From:       bbb@ddd.com (John X. Doe)");
    EXPECT_EQ(item1.Trimmed(3), "To:         bbb@zzz.org");
    EXPECT_EQ(item1.Trimmed(4), "Subject: This is a test message");
    EXPECT_EQ(item1.Trimmed(5), "");
    EXPECT_EQ(item1.Trimmed(6), "");
    EXPECT_EQ(item1.Trimmed(7), "Hi,");
    EXPECT_EQ(item1.Row(25).substr(0, 33), " Msg.# 1  of 3  Type: Mail/mbox  ");
    // Item 2 has a line of 111 characters in its body: it wraps at a blank.
    const Shot& item2 = t.ShotAt(at + 4);
    EXPECT_EQ(item2.Trimmed(1), "(no Date:)");
    EXPECT_EQ(item2.Trimmed(4), "Subject: test");
    const int wrapped = RowWith(item2, "X-Long-Line: Another really long line");
    ASSERT_GT(wrapped, 0);
    EXPECT_EQ(item2.Trimmed(wrapped),
              "X-Long-Line: Another really long line contains a lot of text and thus has to be");
    EXPECT_EQ(item2.Trimmed(wrapped + 1).rfind("rewrapped because it is another", 0), 0u);
    for (size_t k = at; k <= at + kBrowseKeys; ++k) screens[crlf].push_back(t.ShotAt(k));
  }
  ASSERT_EQ(screens[0].size(), screens[1].size());
  for (size_t k = 0; k < screens[0].size(); ++k)
    for (int r = 1; r <= 25; ++r)
      EXPECT_EQ(screens[0][k].Row(r), screens[1][k].Row(r)) << "shot " << k << " row " << r;
}

// An LF mbox whose second message came with CR LF lines: the flag from its first lines
// says LF, each CR before an LF ends its line with it, so the message splits at its
// empty lines like the others and no CR shows.
TEST(LinuxMail, CrLfMessageInsideAnLfMbox) {
  ScreenApp t;
  t.app.s.DecodedView = 0;  // the lines as the folder holds them
  t.base.dir.Write("MAIL/INBOX.MBX", Mbox({"msg_01.txt", "msg_26.txt", "msg_04.txt"}));
  ASSERT_TRUE(Visit(t, "<Enter><Right><F6><Esc><Esc><Esc><Esc>")) << t.last_screen;
  const size_t at = ShotWithStatus(t, " Msg.# 2  of 3  Type: Mail/mbox");
  ASSERT_LT(at + 1, t.con.shots.size());
  const Shot& item2 = t.ShotAt(at);
  EXPECT_EQ(item2.Trimmed(1), "Date:       Sun, 12 May 2002 08:56:15 +0100");
  EXPECT_EQ(item2.Trimmed(4), "Subject: IMAP file test");
  EXPECT_EQ(item2.Trimmed(6),
            "This message is in MIME format which your mailer apparently does not support.");
  const Shot& list = t.ShotAt(at + 1);
  EXPECT_NE(list.Row(4).find("IMAP file test"), std::string::npos);
  EXPECT_NE(list.Row(5).find("a simple multipart"), std::string::npos);
  for (const Shot& shot : t.con.shots)
    for (const std::string& row : shot.rows) EXPECT_EQ(row.find('\r'), std::string::npos) << row;
}

// A text file with LF ends is wrapped in text mode like any other.
TEST(LinuxMail, LfTextFileWraps) {
  ScreenApp t;
  t.app.s.WrapLines = 1;
  t.app.s.ReadingMode = Mode::TextHtml;
  t.app.s.ModeChosen = true;
  std::string text = "Notes\n\n";
  for (int i = 1; i <= 12; ++i) text += "word" + std::to_string(i) + " ";
  text += "\nend of the paragraph.\n";
  text.insert(text.find("word1 "), std::string(60, '-') + " ");
  t.base.dir.Write("MAIL/INBOX.MBX", text);
  ASSERT_TRUE(Visit(t, "<Enter><Esc><Esc><Esc>")) << t.last_screen;
  const size_t at = ShotWithStatus(t, " Msg.# 1  of 1  Type: Html/ASCII");
  ASSERT_LT(at, t.con.shots.size());
  const Shot& page = t.ShotAt(at);
  EXPECT_EQ(page.Trimmed(1), "Notes");
  EXPECT_EQ(page.Trimmed(3), std::string(60, '-') + " word1 word2 word3");
  EXPECT_EQ(page.Trimmed(4), "word4 word5 word6 word7 word8 word9 word10 word11 word12 end of the paragraph.");
  EXPECT_FALSE(t.app.loaded.LongItem);
}

// A CR LF buffer file that a Linux tool appended LF lines to (echo >>, an editor): the
// LF ends a line with wrapping on as with it off, and no LF glyph shows.
TEST(LinuxMail, LfLinesAppendedToACrLfFileSplitWithWrapOnOrOff) {
  for (int wrap : {0, 1}) {
    SCOPED_TRACE(wrap);
    ScreenApp t;
    t.app.s.WrapLines = wrap;
    t.app.s.ReadingMode = Mode::TextHtml;
    t.app.s.ModeChosen = true;
    t.base.dir.Write("MAIL/INBOX.MBX",
                     "copied line one\r\ncopied line two\r\nappended by echo\n\nand another\n");
    ASSERT_TRUE(Visit(t, "<Enter><Esc><Esc><Esc>")) << t.last_screen;
    const size_t at = ShotWithStatus(t, " Msg.# 1  of 1  Type: Html/ASCII");
    ASSERT_LT(at, t.con.shots.size());
    const Shot& page = t.ShotAt(at);
    EXPECT_EQ(page.Trimmed(2), "copied line two");
    EXPECT_EQ(page.Trimmed(3), "appended by echo");
    EXPECT_EQ(page.Trimmed(4), "and another");
    EXPECT_EQ(page.Trimmed(5), "");
  }
}

// A folder read through its index is read in the mode the index was made in; the mode
// the user chose (/m) is in force again for the next source.
TEST(IndexedMode, TheIndexNamesTheModeForItsFolderOnly) {
  std::string news;
  for (int i = 1; i <= 3; ++i)
    news += "From: a@example.org\nTo: b@example.org\nSubject: Article " + std::to_string(i) +
            "\n\nBody.\n.\n";
  ScreenApp first;
  first.base.dir.Write("MAIL/INBOX.MBX", news);
  ASSERT_TRUE(Visit(first, "<Enter><Esc><Esc><Esc>")) << first.last_screen;
  ScreenApp t;
  t.app.command_line = "/m";
  t.base.dir.Write("MAIL/INBOX.MBX", news);
  t.base.dir.Write("MAIL/INBOX.M_X", first.base.dir.Read("MAIL/INBOX.M_X"));
  t.base.dir.Write("MAIL/OTHER.TXT", news);
  ASSERT_FALSE(Visit(t, "<Esc><Esc>n" "x" "C:\\MAIL\\OTHER.TXT<Enter>"));
  EXPECT_LT(ShotWithStatus(t, " Msg.# 1  of 3  Type: News/Mail  File: C:\\MAIL\\INBOX.MBX"),
            t.con.shots.size());
  EXPECT_EQ(t.LastShot().Trimmed(25),
            " Format: Mail-fuzzy,-Digest  Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
}

// Mark field and subject of entry n of an index file.
std::string MarkOf(const std::string& index, int n) { return index.substr(91 + 164 * size_t(n - 1), 3); }
std::string SubjectOf(const std::string& index, int n) {
  return TrimRight(index.substr(82 + 164 * size_t(n - 1) + 82 + 11, 69));
}

// A folder is read, then grows; the second visit updates the index and reads the
// folder in the mode of the first.
struct Grown {
  std::string first, appended, index;  // index: the one the first visit left
  ScreenApp again;
  void Run(const std::string& first_keys, const std::string& keys) {
    ScreenApp t;
    t.base.dir.Write("MAIL/INBOX.MBX", first);
    ASSERT_TRUE(Visit(t, first_keys + "<Esc><Esc><Esc>")) << t.last_screen;
    index = t.base.dir.Read("MAIL/INBOX.M_X");
    again.base.dir.Write("MAIL/INBOX.MBX", first + appended);
    again.base.dir.Write("MAIL/INBOX.M_X", index);
    ASSERT_TRUE(Visit(again, keys)) << again.last_screen;
  }
};

TEST(GrownFolder, MboxReopenedAfterMailCame) {
  Grown g;
  g.first = Mbox({"msg_01.txt", "msg_45.txt"});
  g.appended = Mbox({"msg_04.txt"});
  // The update prompt, then item 1, the index list, ENTER on item 3.
  g.Run("<Enter><Ins><Right><Del>",
        " y<F6><Down><Down><Enter><Esc><Esc><Esc>");
  ASSERT_EQ(g.index.substr(0, 2), "* ");
  EXPECT_NE(g.index.find(" Mail/mbox in File C:\\MAIL\\INBOX.MBX"), std::string::npos);
  const ScreenApp& t = g.again;
  EXPECT_EQ(ShotWithStatus(t, " Format: "), t.con.shots.size());  // read through its index
  const size_t at = ShotWithStatus(t, " Msg.# 1  of 3  Type: Mail/mbox  File: C:\\MAIL\\INBOX.MBX");
  ASSERT_LT(at + 4, t.con.shots.size());
  const Shot& list = t.ShotAt(at + 1);
  EXPECT_EQ(list.Trimmed(2), "  3 Mail/mbox items in File: C:\\MAIL\\INBOX.MBX");
  EXPECT_NE(list.Row(6).find("a simple multipart"), std::string::npos);
  const Shot& item3 = t.ShotAt(at + 4);
  EXPECT_EQ(item3.Trimmed(4), "Subject: a simple multipart");
  EXPECT_EQ(item3.Row(25).substr(0, 33), " Msg.# 3  of 3  Type: Mail/mbox  ");
  // The marks of the first visit are kept, the last old item's too.
  const std::string index = t.base.dir.Read("MAIL/INBOX.M_X");
  ASSERT_EQ(index.size(), 82u + 3 * 164);
  EXPECT_EQ(MarkOf(index, 1), "-*-");
  EXPECT_EQ(MarkOf(index, 2), "-d-");
  EXPECT_EQ(SubjectOf(index, 3), "a simple multipart");
}

TEST(GrownFolder, NewsFolderWhoseLastArticleHadNoEndLine) {
  const std::string article = "From: writer@example.org\nNewsgroups: comp.mail.misc\n"
                              "Subject: Article number ";
  Grown g;
  g.first = article + "1\nDate: 1 Jan 2024\n\nFirst body.\n.\n" + article +
            "2\nDate: 2 Jan 2024\n\nSecond body.\n.\n" + article +
            "3\nDate: 3 Jan 2024\n\nThird body, its first half\n";
  g.appended = "and its second half.\n.\n";
  g.Run("<Enter>", " y<F6><Down><Enter><F6><Down><Enter><Esc><Esc><Esc>");
  EXPECT_NE(g.index.find(" News/Mail in File C:\\MAIL\\INBOX.MBX"), std::string::npos);
  EXPECT_EQ(g.index.size(), 82u + 2 * 164);
  const ScreenApp& t = g.again;
  const size_t at = ShotWithStatus(t, " Msg.# 1  of 3  Type: News/Mail  File: C:\\MAIL\\INBOX.MBX");
  ASSERT_LT(at + 5, t.con.shots.size());
  const Shot& list = t.ShotAt(at + 1);
  EXPECT_NE(list.Row(6).find("Article number 3"), std::string::npos);
  // Item 2 ends at its "." line; item 3 is the whole article.
  const Shot& item2 = t.ShotAt(at + 3);
  EXPECT_EQ(item2.Row(25).substr(0, 15), " Msg.# 2  of 3 ");
  EXPECT_EQ(RowWith(item2, "Third body"), 0);
  const Shot& item3 = t.ShotAt(at + 6);
  EXPECT_EQ(item3.Row(25).substr(0, 15), " Msg.# 3  of 3 ");
  EXPECT_EQ(item3.Trimmed(4), "Subject: Article number 3");
  EXPECT_EQ(item3.Trimmed(6), "Third body, its first half");
  EXPECT_EQ(item3.Trimmed(7), "and its second half.");
}

}  // namespace
}  // namespace kv::test
