// Text files, HTML pages and file series read end to end: from the main loop through
// the reading, the viewer, the index list and back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/item_loop.h"
#include "browser/browser.h"
#include "frame/main_loop.h"
#include "common/prompts.h"
#include "reading/reading.h"
#include "support/test_app.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The status row begins with the given text.
#define EXPECT_PREFIX(row, prefix) EXPECT_EQ((row).substr(0, std::string(prefix).size()), std::string(prefix))

// Trailing blanks are gone from the result, so expected lines have to be trimmed as well.
std::string Row(const test::TestApp& t, int r) { return t.con.RowTextTrimmed(r); }
std::string Status(const test::TestApp& t) { return Row(t, t.app.s.ScreenRows); }

// Lines of a text file as the viewer shows them in cut mode (CR LF ends, cut to 80).
std::vector<std::string> FileLines(const std::string& bytes) {
  // Each line is cut before it is trimmed, to match what Row gives for a screen row. A last line
  // without CR LF still counts: e becomes the size, and start = e + 2 ends the loop. A closing CR
  // LF adds no empty line: for "ab\r\n", e is 2 and start becomes 4, the size. Empty input gives
  // an empty list.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t e = bytes.find("\r\n", start);
    if (e == std::string::npos) e = bytes.size();
    lines.push_back(TrimRight(bytes.substr(start, std::min<size_t>(e - start, 80))));
    start = e + 2;
  }
  return lines;
}

// Runs the main loop on a source named as on the command line until the keys run out.
bool RunMainLoop(test::TestApp& t, const std::string& source, const std::string& keys) {
  // False means that the loop wanted another key when the script was used up, which is how most
  // tests here mean to stop: the screen then shows what a user would see at that point. To look at
  // a later state, a test replays the longer key sequence from the start in a new TestApp.
  t.app.s.SourceFile = source;
  t.app.s.CmdLineSource = 1;
  t.con.Type(keys);
  return t.Run([&] { MainLoop(t.app); });
}

// ---------------------------------------------------------------- HTML pages

class HtmlPage : public ::testing::Test {
 protected:
  // The page depends on the system the tests run on, so the tests compare the screen with the file
  // they find afterwards and not with fixed wording. The helper folder lets the program find its
  // converter; a second TestApp needs it added again.
  void SetUp() override {
    // A real page from the system's documentation, else one of our own.
    std::string page;
    for (const char* p : {"/usr/share/doc/base-passwd/users-and-groups.html"}) {
      // With an error code, exists reports trouble through its result instead of throwing.
      std::error_code ec;
      if (fs::exists(p, ec)) {
        std::ifstream in(p, std::ios::binary);
        page.assign(std::istreambuf_iterator<char>(in), {});
      }
    }
    if (page.empty()) {
      page = "<html><head><title>Own page</title></head><body>\n";
      // 80 paragraphs give a text longer than one screen, which the paging test needs.
      for (int i = 0; i < 80; ++i) page += "<p>Paragraph " + std::to_string(i) + " of the page.</p>\n";
      page += "</body></html>\n";
    }
    t.dir.Write("WEB/USERS.HTM", page);
    t.app.cmd.AddHelperDir(KOVALIN_BINARY_DIR);
    t.app.s.ReadingMode = Mode::TextHtml;
  }
  test::TestApp t;
};

TEST_F(HtmlPage, ConvertedAndPaged) {
  // The second <Enter> has the page converted; "a" in its place reads the page as it is.
  ASSERT_FALSE(RunMainLoop(t, "C:\\WEB\\USERS.HTM", "<Enter><Enter>"));
  ASSERT_TRUE(t.dir.Exists("WEB/KVL-TEMP.$$$"));
  std::vector<std::string> text = FileLines(t.dir.Read("WEB/KVL-TEMP.$$$"));
  // Also keeps the index below in range, as the 24 rows use text[0] to text[23].
  ASSERT_GT(text.size(), 30u);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(t, r), text[size_t(r - 1)]) << r;
  EXPECT_PREFIX(Status(t), " Msg.# 1  of 1  Type: Html/ASCII  File: C:\\WEB\\KVL-TEMP.$$$");
  EXPECT_TRUE(t.app.s.HtmlPending);

  test::TestApp t2;
  t2.dir.Write("WEB/USERS.HTM", t.dir.Read("WEB/USERS.HTM"));
  t2.app.cmd.AddHelperDir(KOVALIN_BINARY_DIR);
  t2.app.s.ReadingMode = Mode::TextHtml;
  ASSERT_FALSE(RunMainLoop(t2, "C:\\WEB\\USERS.HTM", "<Enter><Enter><PgDn>"));
  // <PgDn> moves on by 24 lines, so row 1 shows text[24]. The second screen may be only partly
  // filled, hence the bound on the text size.
  for (int r = 1; r <= 24 && size_t(r + 23) < text.size(); ++r)
    EXPECT_EQ(Row(t2, r), text[size_t(r + 23)]) << r;
}

TEST_F(HtmlPage, LeavingOffersDeleteAndRenameWithTheNameChecks) {
  // Leaving a converted page stops at this offer, because the text made from it is still on the
  // drive.
  ASSERT_FALSE(RunMainLoop(t, "C:\\WEB\\USERS.HTM", "<Enter><Enter><Esc>"));
  EXPECT_EQ(Status(t), " [F6]: DELETE C:\\WEB\\KVL-TEMP.$$$ -  [F7]: RENAME Html-stripped text file");

  test::TestApp t2;
  t2.dir.Write("WEB/USERS.HTM", t.dir.Read("WEB/USERS.HTM"));
  t2.app.cmd.AddHelperDir(KOVALIN_BINARY_DIR);
  t2.app.s.ReadingMode = Mode::TextHtml;
  ASSERT_FALSE(RunMainLoop(t2, "C:\\WEB\\USERS.HTM", "<Enter><Enter><Esc><F7>"));
  EXPECT_EQ(Status(t2), " Rename text-version of ..\\USERS.HTM as (filename.ext only!):");
}

TEST_F(HtmlPage, RenameRefusesBadNamesThenKeepsTheText) {
  // "TOOLONGNAME" has 11 characters before the dot, more than the 8 of an 8.3 name. The refusal
  // does not remove the converted text, which is read just below for comparison with the second
  // run.
  ASSERT_FALSE(RunMainLoop(t, "C:\\WEB\\USERS.HTM", "<Enter><Enter><Esc><F7>TOOLONGNAME.TXT<Enter>"));
  EXPECT_EQ(Status(t), " Given Filename: TOOLONGNAME.TXT not valid !   Press [ESC] again !");
  std::string converted = t.dir.Read("WEB/KVL-TEMP.$$$");

  test::TestApp t2;
  t2.dir.Write("WEB/USERS.HTM", t.dir.Read("WEB/USERS.HTM"));
  t2.app.cmd.AddHelperDir(KOVALIN_BINARY_DIR);
  t2.app.s.ReadingMode = Mode::TextHtml;
  // ESC again, then a good name: the text is kept under it and the browser follows.
  RunMainLoop(t2, "C:\\WEB\\USERS.HTM",
              "<Enter><Enter><Esc><F7>TOOLONGNAME.TXT<Enter><Esc><F7>USERS.TXT<Enter>");
  // The text moves to the new name, so the temporary name must be gone; the page itself stays.
  EXPECT_TRUE(t2.dir.Exists("WEB/USERS.TXT"));
  EXPECT_FALSE(t2.dir.Exists("WEB/KVL-TEMP.$$$"));
  // Link addresses name each run's own folder, so only the opening lines compare.
  std::vector<std::string> kept = FileLines(t2.dir.Read("WEB/USERS.TXT"));
  std::vector<std::string> first = FileLines(converted);
  // Keeps the loop below inside the list.
  ASSERT_GE(kept.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(kept[i], first[i]) << i;
  EXPECT_TRUE(t2.dir.Exists("WEB/USERS.HTM"));
  // Once the text has a name of its own, nothing is left to decide about it.
  EXPECT_FALSE(t2.app.s.HtmlPending);
}

// A page in a folder we may not write to is converted into the temporary folder; that
// text goes when the page is left, also when it was kept.
TEST_F(HtmlPage, TextInTheTemporaryFolderGoesAfterUse) {
  // A run as root could write to a folder of mode 0555, so the mode bits alone would not bring
  // about the case tested here.
  t.fs.HonourPermissionBits(true);
  t.dir.MakeDir("TMP");
  // TMPDIR points into the test's own drive folder, so that the Exists checks below can see what
  // is left there.
  t.fs.SetEnv("TMPDIR", t.dir.path() + "/TMP");
  chmod((t.dir.path() + "/WEB").c_str(), 0555);
  // "x" is neither <F6> nor <F7>, so the text is neither deleted nor renamed at the offer; it must
  // be gone afterwards all the same.
  RunMainLoop(t, "C:\\WEB\\USERS.HTM", "<Enter><Enter><Esc>x");
  // Gives back write permission, without which files in WEB could not be removed by an ordinary
  // user.
  chmod((t.dir.path() + "/WEB").c_str(), 0755);
  EXPECT_FALSE(t.dir.Exists("TMP/KVL-TEMP.$$$"));
  EXPECT_FALSE(t.dir.Exists("WEB/KVL-TEMP.$$$"));
}

TEST_F(HtmlPage, DeleteRemovesTheText) {
  // <F6> alone does not delete; "y" confirms it. The page it was made from has to survive.
  RunMainLoop(t, "C:\\WEB\\USERS.HTM", "<Enter><Enter><Esc><F6>y");
  EXPECT_FALSE(t.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_TRUE(t.dir.Exists("WEB/USERS.HTM"));
}

TEST_F(HtmlPage, ReadAsIsOffersNothingOnLeaving) {
  // Read before the run, as the expected screen is the page's own source with its tags.
  std::vector<std::string> raw = FileLines(t.dir.Read("WEB/USERS.HTM"));
  ASSERT_FALSE(RunMainLoop(t, "C:\\WEB\\USERS.HTM", "<Enter>a"));
  EXPECT_EQ(Row(t, 1), raw[0].substr(0, std::min<size_t>(raw[0].size(), 80)));
  EXPECT_PREFIX(Status(t), " Msg.# 1  of 1  Type: Html/ASCII  File: C:\\WEB\\USERS.HTM");
  EXPECT_FALSE(t.dir.Exists("WEB/KVL-TEMP.$$$"));

  test::TestApp t2;
  t2.dir.Write("WEB/USERS.HTM", t.dir.Read("WEB/USERS.HTM"));
  // No helper folder is added here, since "a" asks for no conversion.
  t2.app.s.ReadingMode = Mode::TextHtml;
  ASSERT_FALSE(RunMainLoop(t2, "C:\\WEB\\USERS.HTM", "<Enter>a<Esc>"));
  EXPECT_EQ(Status(t2).find("[F6]: DELETE"), std::string::npos) << Status(t2);
}

TEST_F(HtmlPage, WithoutConverterThePageIsReadAsText) {
  test::TestApp u;  // no helper folder, PATH an empty folder
  u.dir.Write("WEB/USERS.HTM", t.dir.Read("WEB/USERS.HTM"));
  u.dir.MakeDir("empty");
  u.fs.SetEnv("PATH", u.dir.path() + "/empty");
  // The program may find a converter outside PATH too, in which case the situation tested here
  // does not arise.
  if (!u.app.cmd.FindProgram("HTMSTRIP").empty()) GTEST_SKIP() << "an installed htmstrip is found";
  u.app.s.ReadingMode = Mode::TextHtml;
  std::vector<std::string> raw = FileLines(u.dir.Read("WEB/USERS.HTM"));
  ASSERT_FALSE(RunMainLoop(u, "C:\\WEB\\USERS.HTM", "<Enter><Enter><Space>"));
  EXPECT_EQ(Row(u, 1), raw[0].substr(0, std::min<size_t>(raw[0].size(), 80)));
  // The file named in the status row is the page itself and not KVL-TEMP.$$$, so there is no text
  // to offer for deletion and HtmlPending stays off.
  EXPECT_PREFIX(Status(u), " Msg.# 1  of 1  Type: Html/ASCII  File: C:\\WEB\\USERS.HTM");
  EXPECT_FALSE(u.app.s.HtmlPending);
}

// ---------------------------------------------------------------- text files

TEST(TextFile, ShownUnchangedAsOneItem) {
  test::TestApp t;
  // Holds what would matter in a mail folder: header lines, one that a mail would hide, and a "."
  // line that would end an item. As a text file it must appear line by line with nothing hidden or
  // split.
  const std::string text =
      "From: someone@example.com\r\nDate: Mon, 5 Aug 2002 10:12:00\r\nSubject: not a mail\r\n"
      "X-Other: hidden in a mail\r\n\r\nBody line.\r\n.\r\nAfter a dot line.\r\n";
  t.dir.Write("NOTE.TXT", text);
  t.app.s.ReadingMode = Mode::TextHtml;
  // One <Enter> is enough, because a .TXT file in this mode brings no question about conversion.
  ASSERT_FALSE(RunMainLoop(t, "C:\\NOTE.TXT", "<Enter>"));
  std::vector<std::string> lines = FileLines(text);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Row(t, int(i + 1)), lines[i]) << i;
  EXPECT_PREFIX(Status(t), " Msg.# 1  of 1  Type: Html/ASCII  File: C:\\NOTE.TXT");
  EXPECT_FALSE(t.dir.Exists("NOTE.T_X"));  // no index for a text file
  EXPECT_EQ(t.app.s.ItemCount, 1);
}

TEST(TextFile, TooLargeForMemoryIsReadLineByPositionFromTheStart) {
  test::TestApp t;
  std::string text;
  // 22 bytes and the digits of the number per line come to 528,894 bytes, well above the budget
  // set below.
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + " of a long file\r\n";
  t.dir.Write("LONG.TXT", text);
  t.app.memory_budget = 200000;  // far less than the 20000 lines need
  t.app.s.ReadingMode = Mode::TextHtml;
  // No long-item prompt: the first key already pages; Ctrl+PgDn shows the last page.
  ASSERT_FALSE(RunMainLoop(t, "C:\\LONG.TXT", "<Enter><PgDn>"));
  EXPECT_EQ(Row(t, 1), "line 25 of a long file");
  EXPECT_TRUE(t.app.loaded.LongItem);
  EXPECT_FALSE(t.app.loaded.LongItemNotice);

  test::TestApp t2;
  t2.dir.Write("LONG.TXT", text);
  t2.app.memory_budget = 200000;
  t2.app.s.ReadingMode = Mode::TextHtml;
  ASSERT_FALSE(RunMainLoop(t2, "C:\\LONG.TXT", "<Enter><C-PgDn>"));
  EXPECT_EQ(Row(t2, 24), "line 20000 of a long file");
  EXPECT_EQ(Row(t2, 1), "line 19977 of a long file");
}

// ---------------------------------------------------------------- file series

class Series : public ::testing::Test {
 protected:
  // Three members share the name A, two share the extension TXT, and C.DOC shares neither with
  // A.TXT. Each kind of series started from A.TXT therefore has a different count: 3, 2 or 5.
  void SetUp() override {
    Member("S/A.TXT", "alpha");
    Member("S/A.1", "beta");
    Member("S/A.2", "gamma");
    Member("S/B.TXT", "delta");
    Member("S/C.DOC", "epsilon");
    t.app.s.ReadingMode = Mode::FileSeries;
  }
  // The subject word goes into the sender, the subject line and the text, so the screen tells
  // which member is shown. The map key drops "S/" from the name, since the series list holds names
  // without a folder.
  void Member(const std::string& name, const std::string& subject) {
    t.dir.Write(name, "From: " + subject + "@example.com\r\nTo: reader@example.com\r\nSubject: " +
                          subject + " member\r\n\r\nText of " + subject + ".\r\nSecond line.\r\n");
    subjects[name.substr(2)] = subject;
  }
  // Subject of series member k (the name as collected, blanks removed).
  std::string SubjectOf(int k) const {
    std::string n = t.app.series.names[size_t(k)];
    n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
    auto it = subjects.find(n);
    return it == subjects.end() ? "?" + n : it->second;
  }
  // Keys from the start: the series prompt, ENTER, the kind key.
  bool Start(const std::string& kind, const std::string& more) {
    return RunMainLoop(t, "C:\\S\\A.TXT", "<Enter>" + kind + more);
  }
  test::TestApp t;
  std::map<std::string, std::string> subjects;
};

TEST_F(Series, EachKindCollectsItsMembers) {
  struct Case {
    const char* key;
    int count;
    const char* pattern;
    std::vector<std::string> members;
  };
  const Case cases[] = {{"r", 3, "A.*", {"A.TXT", "A.1", "A.2"}},
                        {"e", 2, "*.TXT", {"A.TXT", "B.TXT"}},
                        {"*", 5, "*.*", {"A.TXT", "A.1", "A.2", "B.TXT", "C.DOC"}}};
  for (const auto& c : cases) {
    // A new app for each kind, with the same five files copied over, so no series list or index is
    // left from the case before.
    test::TestApp u;
    for (const auto& [name, subject] : subjects)
      u.dir.Write("S/" + name, t.dir.Read("S/" + name));
    u.app.s.ReadingMode = Mode::FileSeries;
    ASSERT_FALSE(RunMainLoop(u, "C:\\S\\A.TXT", std::string("<Enter>") + c.key)) << c.key;
    EXPECT_EQ(u.app.series.count, c.count) << c.key;
    EXPECT_PREFIX(Status(u), " File# 1  of " + std::to_string(c.count) + "  Type: File-Series") << c.key;
    std::vector<std::string> got;
    for (int k = 1; k <= u.app.series.count; ++k) {
      std::string n = u.app.series.names[size_t(k)];
      n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
      got.push_back(n);
    }
    // This test is about which members are collected and not their order, so both lists are
    // sorted.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.members;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.key;
    // The series' own index file: a header, then one entry per member from "00000001".
    std::string index = u.dir.Read("S/.kovalin-series");
    // A header line of 82 bytes and 164 for each entry: a series of 3 gives 82 + 492 = 574.
    ASSERT_EQ(index.size(), 82u + 164u * size_t(c.count)) << c.key;
    std::string header = "**** Mail files in Dir C:\\S\\ - all: " + std::string(c.pattern);
    EXPECT_EQ(index.substr(0, 82), header + std::string(80 - header.size(), ' ') + "\r\n") << c.key;
    // 13 characters cover the 8-digit start and the five after it. The start is 1 throughout
    // because each member is a separate file.
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(index.substr(82 + 164 * size_t(k), 13), "00000001 -.- ");
  }
}

TEST_F(Series, RightAndLeftMoveBetweenMembers) {
  ASSERT_FALSE(Start("r", ""));
  const int n = t.app.series.count;
  ASSERT_EQ(n, 3);
  // Member 1 is shown with its condensed header: its subject is on screen.
  auto screen_has = [&](const test::TestApp& x, const std::string& text) {
    for (int r = 1; r <= 24; ++r)
      if (Row(x, r).find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(screen_has(t, "Text of " + SubjectOf(1) + "."));

  struct Step {
    const char* keys;
    int item;
  };
  // The third and the last step push past an end of the series: the reading stays on member 3 or
  // member 1 and does not wrap round.
  const Step steps[] = {{"<Right>", 2}, {"<Right><Right>", 3}, {"<Right><Right><Right>", 3},
                        {"<Right><Left>", 1}, {"<Left>", 1}};
  for (const auto& st : steps) {
    test::TestApp u;
    for (const auto& [name, subject] : subjects) u.dir.Write("S/" + name, t.dir.Read("S/" + name));
    u.app.s.ReadingMode = Mode::FileSeries;
    ASSERT_FALSE(RunMainLoop(u, "C:\\S\\A.TXT", std::string("<Enter>r") + st.keys)) << st.keys;
    EXPECT_PREFIX(Status(u), " File# " + std::to_string(st.item) + "  of 3  Type: File-Series")
        << st.keys;
    // SubjectOf goes by the list of t, so the run in u has to collect the members in the same
    // order.
    EXPECT_TRUE(screen_has(u, "Text of " + SubjectOf(st.item) + ".")) << st.keys;
    // The other members' texts must be off the screen, which shows that the text was replaced
    // along with the number in the status row.
    for (int other = 1; other <= 3; ++other)
      if (other != st.item) {
        EXPECT_FALSE(screen_has(u, "Text of " + SubjectOf(other) + ".")) << st.keys;
      }
  }
}

TEST_F(Series, IndexListShowsOneLinePerMember) {
  ASSERT_FALSE(Start("*", "<F6>"));
  ASSERT_EQ(t.app.series.count, 5);
  // Each member's subject on a row of its own, in the order of the series list.
  std::vector<int> rows;
  for (int k = 1; k <= 5; ++k) {
    int found = 0, at = 0;
    for (int r = 1; r <= 24; ++r)
      if (Row(t, r).find(SubjectOf(k) + " member") != std::string::npos) {
        ++found;
        at = r;
      }
    EXPECT_EQ(found, 1) << SubjectOf(k);
    rows.push_back(at);
  }
  // Neighbouring rows in list order mean one line per member, with nothing between.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[i - 1] + 1);
}

TEST_F(Series, AMemberGoneAfterTheListWasMadeIsAnEmptyItem) {
  // Collect the series as the main loop does, then lose member 2 before the reading.
  Shared& s = t.app.s;
  // Kind 1 is the series of files with the same name, as the count of 3 below bears out.
  // StartFileSeries takes the file from BrowseSpec; SourceFile is set from BrowseSpec after that,
  // before the members are collected.
  s.SeriesActive = 1;
  s.SeriesKind = 1;
  s.BrowseSpec = "C:\\S\\A.TXT";
  ASSERT_TRUE(t.Run([&] { StartFileSeries(t.app); }));
  s.SourceFile = s.BrowseSpec;
  ASSERT_TRUE(t.Run([&] { CollectSeries(t.app); }));
  ASSERT_EQ(t.app.series.count, 3);
  // Member 2 is taken from the list and not by a fixed name, so the test does not depend on the
  // order of collection. The blanks have to go before the name fits the file on the drive.
  std::string gone = t.app.series.names[2];
  gone.erase(std::remove(gone.begin(), gone.end(), ' '), gone.end());
  fs::remove(t.dir.path() + "/S/" + gone);
  std::string first = t.app.series.names[1];
  first.erase(std::remove(first.begin(), first.end(), ' '), first.end());
  // The reading starts at the first listed member, so that one <Right> leads to the missing one.
  s.SourceFile = s.SeriesPath + first;

  t.con.Type("<Right>");
  ASSERT_FALSE(t.Run([&] { ReadSource(t.app); }));
  EXPECT_PREFIX(Status(t), " File# 2  of 3  Type: File-Series");
  // The missing member is an empty screen, with no text left over from member 1.
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(t, r), "") << r;
  // Its entry is there, with a size of 0 lines, and the reading goes on past it.
  std::string index = t.dir.Read("S/.kovalin-series");
  // Three entries, although one of the files is gone.
  ASSERT_EQ(index.size(), 82u + 164u * 3u);

  test::TestApp u;
  for (const auto& [name, subject] : subjects)
    if (name != gone) u.dir.Write("S/" + name, t.dir.Read("S/" + name));
  // Takes over the state and the series list, which still names the missing member; collecting
  // afresh in u would leave it out. The fields below are set again because the reading in t has
  // already worked on s.
  u.app.s = s;
  u.app.series = t.app.series;
  u.app.s.SourceFile = s.SeriesPath + first;
  u.app.s.SeriesActive = 1;
  u.app.s.SeriesKind = 1;
  // The first <Right> reaches the empty member, and the second must get past it to member 3.
  u.con.Type("<Right><Right>");
  ASSERT_FALSE(u.Run([&] { ReadSource(u.app); }));
  EXPECT_PREFIX(Status(u), " File# 3  of 3  Type: File-Series");
}

}  // namespace
}  // namespace kv
