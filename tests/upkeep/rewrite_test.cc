// Flush, join and extract as the user starts them, and what they leave on disk: the
// folder without the deleted items, the target with the moved ones, indexes that the
// next visit takes as they are, and nothing changed at all when the rewrite is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "upkeep/rewrite_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

const std::pair<int, int> kErrorBeep{800, 2};

struct FlushCase {
  const char* name;
  const char* eol;
  std::vector<int> marks;  // mark of items 1..4
  int action;              // 3 or 5
  std::vector<int> kept;   // items left
};

class Flush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(Flush, KeepsTheOtherItemsWithTheirMarks) {
  const FlushCase& c = GetParam();
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4}, c.eol));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  for (int i = 1; i <= 4; ++i) t.Mark(i, c.marks[size_t(i - 1)]);
  ASSERT_TRUE(t.Rewrite(c.action)) << t.last_screen;

  // The text of the items kept, byte for byte, in the folder's own line end.
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder(c.kept, c.eol));
  const std::string index = t.Read("MAIL/BOX.T_X");
  ASSERT_EQ(EntryCount(index), int(c.kept.size()));
  for (size_t k = 0; k < c.kept.size(); ++k) {
    const int n = int(k) + 1;
    EXPECT_EQ(NumberOf(index, n), n);
    EXPECT_EQ(MarkOf(index, n), MarkText(c.marks[size_t(c.kept[k] - 1)]));
    EXPECT_NE(Entry(index, n).find("Item " + std::to_string(c.kept[k]) + " "), std::string::npos);
  }
  EXPECT_EQ(index.substr(0, 80).find(" News/Mail in File C:\\MAIL\\BOX.TXT"),
            std::to_string(t.Read("MAIL/BOX.TXT").size() + 1).size() + 2);
  EXPECT_EQ(t.app.s.SourceFile, "C:\\MAIL\\BOX.TXT");
  EXPECT_EQ(t.app.s.PendingAction, c.action);
  EXPECT_TRUE(t.Tones().empty());
  ExpectReopensAsScanned("MAIL/BOX.TXT", "MAIL/BOX.T_X", Mode::MailNews, t);
  // No work file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(t.Host("MAIL"))) (void)e, ++files;
  EXPECT_EQ(files, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrite, Flush,
    ::testing::Values(FlushCase{"NothingMarked", "\r\n", {0, 0, 0, 0}, 3, {1, 2, 3, 4}},
                      FlushCase{"NothingMarkedLf", "\n", {0, 0, 0, 0}, 5, {1, 2, 3, 4}},
                      FlushCase{"MarksSurvive", "\r\n", {2, 1, 3, 1}, 5, {1, 3}},
                      FlushCase{"LfStaysLf", "\n", {1, 3, 0, 2}, 3, {2, 3, 4}},
                      FlushCase{"LastDeleted", "\r\n", {0, 0, 0, 1}, 5, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rewrite, FlushOfEveryItemDeletesFolderAndIndex) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\r\n"));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  for (int i = 1; i <= 3; ++i) t.Mark(i, 1);
  ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
  EXPECT_FALSE(t.Exists("MAIL/BOX.TXT"));
  EXPECT_FALSE(t.Exists("MAIL/BOX.T_X"));
  EXPECT_EQ(t.app.s.SourceFile, "");
  EXPECT_EQ(t.app.s.BrowseSpec, "C:\\MAIL\\*.*");
  EXPECT_EQ(t.app.s.PendingAction, 0);
}

// A folder with more items than the table holds: the part not read stays as it is, and
// the next visit offers to index it.
TEST(Rewrite, UnreadRestOfALargeFolderStays) {
  RewriteApp t;
  t.app.s.MaxItems = 3;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4, 5}, "\r\n"));
  t.con.Type("<Enter>");  // the limit message
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  ASSERT_EQ(t.app.s.ItemCount, 3);
  t.Mark(2, 1);
  ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder({1, 3, 4, 5}, "\r\n"));
  const std::string index = t.Read("MAIL/BOX.T_X");
  EXPECT_EQ(EntryCount(index), 2);
  EXPECT_EQ(HeaderSize(index), (long long)MailFolder({1, 3}, "\r\n").size());
  RewriteApp again;
  again.app.s.MaxItems = 10;
  again.Write("MAIL/BOX.TXT", t.Read("MAIL/BOX.TXT"));
  again.Write("MAIL/BOX.T_X", index);
  again.con.Type("<Enter>y");  // changed: update
  ASSERT_TRUE(again.Open("C:\\MAIL\\BOX.TXT"));
  EXPECT_EQ(again.app.s.ItemCount, 4);
  EXPECT_EQ(again.app.items.start[3], (long long)MailFolder({1, 3}, "\r\n").size() + 1);
}

TEST(Rewrite, FuzzyItemsGetTheirDotLine) {
  RewriteApp t;
  // Item 2 has a "." among its last three lines already.
  std::string item2 = MailItem(2, "\r\n", false) + ".\r\n" + "\r\n";
  t.Write("MAIL/BOX.TXT", "preamble line\r\n\r\n" + MailItem(1, "\r\n", false) + "\r\n" + item2 +
                              MailItem(3, "\r\n", false));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT", Mode::MailFuzzy));
  ASSERT_EQ(t.app.s.ItemCount, 3);
  ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), "preamble line\r\n\r\n" + MailItem(1, "\r\n", false) +
                                        "\r\n.\r\n" + item2 + MailItem(3, "\r\n", false) + ".\r\n");
  // Read either way, it has the same items.
  ExpectReopensAsScanned("MAIL/BOX.TXT", "MAIL/BOX.T_X", Mode::MailFuzzy, t, Mode::MailFuzzy, true);
  ExpectReopensAsScanned("MAIL/BOX.TXT", "MAIL/BOX.T_X", Mode::MailFuzzy, t, Mode::MailNews, true);
}

// Only a "." among the item's last three lines spares it another one.
TEST(Rewrite, FuzzyDotLineAmongTheLastThree) {
  const struct {
    const char* ending;  // after item 1's body
    bool dot_added;
  } cases[] = {{".\r\n\r\n\r\n", false}, {".\r\n\r\n", false}, {".\r\n\r\n\r\n\r\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    RewriteApp t;
    const std::string item1 = MailItem(1, "\r\n", false) + c.ending;
    const std::string item2 = MailItem(2, "\r\n", false) + ".\r\n";
    t.Write("MAIL/BOX.TXT", item1 + item2);
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT", Mode::MailFuzzy));
    ASSERT_EQ(t.app.s.ItemCount, 2);
    ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
    EXPECT_EQ(t.Read("MAIL/BOX.TXT"), item1 + (c.dot_added ? ".\r\n" : "") + item2);
  }
}

TEST(Rewrite, ExtractWithNothingBookmarkedStillCreatesTargetIndex) {
  RewriteApp t;
  const std::string folder = MailFolder({1, 2}, "\r\n");
  t.Write("MAIL/BOX.TXT", folder);
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  ASSERT_TRUE(t.Rewrite(8, "C:\\OUT.TXT")) << t.last_screen;
  EXPECT_EQ(t.Read("OUT.TXT"), "");
  EXPECT_EQ(t.Read("OUT.T_X"), Padded("* 1 News/Mail in File C:\\OUT.TXT", 80) + "\r\n");
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), folder);
  EXPECT_EQ(t.app.s.PendingAction, 8);
}

TEST(Rewrite, ExtractMovesTheBookmarkedItems) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4, 5}, "\n"));
  t.Write("OUT.TXT", MailFolder({7, 8}, "\r\n"));
  ASSERT_TRUE(t.Open("C:\\OUT.TXT"));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  t.Mark(2, 2);
  t.Mark(3, 1);
  t.Mark(4, 2);
  ASSERT_TRUE(t.Rewrite(8, "C:\\OUT.TXT")) << t.last_screen;
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder({1, 5}, "\n"));
  // The target keeps its own CR LF line ends.
  EXPECT_EQ(t.Read("OUT.TXT"), MailFolder({7, 8, 2, 4}, "\r\n"));
  const std::string out = t.Read("OUT.T_X");
  ASSERT_EQ(EntryCount(out), 4);
  EXPECT_EQ(NumberOf(out, 3), 3);
  EXPECT_EQ(MarkOf(out, 3), "-*-");
  ExpectReopensAsScanned("MAIL/BOX.TXT", "MAIL/BOX.T_X", Mode::MailNews, t);
  // Positions and sizes are those of the bytes written in the target's line end.
  ExpectReopensAsScanned("OUT.TXT", "OUT.T_X", Mode::MailNews, t);
}

TEST(Rewrite, JoinNumbersAfterTheTargetsItems) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\r\n"));
  const std::string target = MailFolder({11, 12, 13, 14, 15}, "\r\n");
  t.Write("OUT.TXT", target);
  ASSERT_TRUE(t.Open("C:\\OUT.TXT"));
  ASSERT_EQ(EntryCount(t.Read("OUT.T_X")), 5);
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  t.Mark(2, 1);
  ASSERT_TRUE(t.Rewrite(4, "C:\\OUT.TXT")) << t.last_screen;
  EXPECT_FALSE(t.Exists("MAIL/BOX.TXT"));
  EXPECT_FALSE(t.Exists("MAIL/BOX.T_X"));
  EXPECT_EQ(t.Read("OUT.TXT"), target + MailFolder({1, 3}, "\r\n"));
  const std::string out = t.Read("OUT.T_X");
  ASSERT_EQ(EntryCount(out), 7);
  EXPECT_EQ(NumberOf(out, 6), 6);
  EXPECT_EQ(NumberOf(out, 7), 7);
  EXPECT_EQ(t.app.s.SourceFile, "");
  EXPECT_EQ(t.app.s.IndexFileName, "");
  EXPECT_EQ(t.app.s.BrowseSpec, "C:\\MAIL\\*.*");
  ExpectReopensAsScanned("OUT.TXT", "OUT.T_X", Mode::MailNews, t);
}

// A file series of three members in C:\SER, read as the main loop reads one.
void OpenSeries(RewriteApp& t) {
  for (int k = 1; k <= 3; ++k) t.Write("SER/PART" + std::to_string(k) + ".TXT", MailItem(k, "\r\n", false));
  Shared& s = t.app.s;
  s.SeriesActive = 1;
  s.SeriesKind = 3;
  s.SeriesPath = "C:\\SER\\";
  s.CurrentPath = "C:\\SER\\";
  s.SourceFile = "C:\\SER\\PART1.TXT";
  t.app.series.names = {"", "PART1   .TXT", "PART2   .TXT", "PART3   .TXT"};
  t.app.series.count = 3;
  s.ReadingMode = Mode::FileSeries;
  ASSERT_TRUE(t.Run([&] { IndexCheck(t.app); }));
  ASSERT_EQ(s.ItemCount, 3);
}

std::string Today() {
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char b[40];
  std::snprintf(b, sizeof b, "M_%02d%02d%02d", lt.tm_mday, lt.tm_mon + 1, lt.tm_year % 100);
  return b;
}

TEST(Rewrite, SeriesBecomesTheNextFreeDatedMailFile) {
  RewriteApp t;
  t.Write("SER/" + Today() + ".0", "someone else's file");
  OpenSeries(t);
  t.Mark(2, 1);
  ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
  EXPECT_EQ(t.Read("SER/" + Today() + ".0"), "someone else's file");
  const std::string result = "SER/" + Today() + ".1";
  EXPECT_EQ(t.Read(result), MailItem(1, "\r\n", false) + ".\r\n" + MailItem(3, "\r\n", false) + ".\r\n");
  EXPECT_TRUE(t.Exists("SER/PART2.TXT"));  // members stay
  EXPECT_EQ(t.app.s.SourceFile, "C:\\SER\\" + Today() + ".1");
  EXPECT_EQ(t.app.s.IndexFileName, "C:\\SER\\" + Today() + ".1_X");
  EXPECT_EQ(t.app.s.ReadingMode, Mode::MailNews);
  EXPECT_EQ(t.app.s.SeriesActive, 0);
  ExpectReopensAsScanned(result, result + "_X", Mode::MailNews, t);
}

TEST(Rewrite, SeriesWithAllDatedNamesTakenUsesANewMailsNameNeverAnOldFile) {
  RewriteApp t;
  for (int d = 0; d <= 9; ++d) t.Write("SER/" + Today() + "." + std::to_string(d), "x");
  t.Write("SER/NEWMAILS.$$$", "keep me");
  OpenSeries(t);
  ASSERT_TRUE(t.Rewrite(3, "", "<Enter>")) << t.last_screen;
  EXPECT_EQ(t.con.shots.at(0).Trimmed(25),
            " Names <M_ddmmyy.N_X> not free: files are named NEWMAIL1.$$$, NEWMAIL1.$_X !!");
  EXPECT_EQ(t.Read("SER/NEWMAILS.$$$"), "keep me");
  EXPECT_EQ(EntryCount(t.Read("SER/NEWMAIL1.$_X")), 3);
}

// Everything a refused rewrite must leave as it was.
struct Snapshot {
  std::vector<std::pair<std::string, std::string>> files;
  static Snapshot Of(const RewriteApp& t) {
    Snapshot s;
    for (auto& e : std::filesystem::recursive_directory_iterator(t.base.dir.path()))
      if (e.is_regular_file())
        s.files.emplace_back(e.path().string(), t.base.dir.Read(std::filesystem::relative(e.path(), t.base.dir.path())));
    std::sort(s.files.begin(), s.files.end());
    return s;
  }
  bool operator==(const Snapshot&) const = default;
};

TEST(Rewrite, NameCollisionChangesNothing) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2}, "\r\n"));
  t.Write("OUT.TXT", "old buffer\r\n");
  t.Write("OUT.T_X", "not an index at all\r\n");
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  t.Mark(1, 2);
  const Snapshot before = Snapshot::Of(t);
  ASSERT_TRUE(t.Rewrite(8, "C:\\OUT.TXT", "<Enter>")) << t.last_screen;
  EXPECT_EQ(t.Status(),
            " NAME collision: NON-index file with target's INDEX filname: rename that one !");
  EXPECT_EQ(t.Tones().front(), kErrorBeep);
  // The viewer reloads the folder next: only its marks are stored, as on leaving it.
  Snapshot after = Snapshot::Of(t);
  for (auto& [name, bytes] : after.files)
    if (name == t.Host("MAIL/BOX.T_X")) {
      EXPECT_EQ(MarkOf(bytes, 1), "-*-");
      bytes.replace(91, 3, "-.-");
    }
  EXPECT_TRUE(after == before);
  EXPECT_EQ(t.app.s.PendingAction, 8);
}

// Joins into the folder itself under other names: refused before anything is written.
TEST(Rewrite, JoinIntoTheFolderItselfIsRefused) {
  for (const char* how : {"case", "link", "index"}) {
    SCOPED_TRACE(how);
    RewriteApp t;
    t.Write("MAIL/box.txt", MailFolder({1, 2, 3}, "\n"));
    ASSERT_TRUE(t.Open("C:\\MAIL\\box.txt"));
    std::string target = "C:\\MAIL\\BOX.TXT";  // found without regard to case
    if (std::string(how) == "link") {
      ASSERT_EQ(link(t.Host("MAIL/box.txt").c_str(), t.Host("OTHER.TXT").c_str()), 0);
      target = "C:\\OTHER.TXT";
    } else if (std::string(how) == "index") {
      target = "C:\\MAIL\\box.t_X";
    }
    const Snapshot before = Snapshot::Of(t);
    ASSERT_TRUE(t.Rewrite(4, target, "<Enter>")) << t.last_screen;
    EXPECT_EQ(t.Status(), " Target is this folder or its index file: nothing written [any key]");
    EXPECT_TRUE(Snapshot::Of(t) == before);
    EXPECT_EQ(t.app.s.PendingAction, 0);
    EXPECT_EQ(t.app.s.SourceFile, "C:\\MAIL\\box.txt");
  }
}

TEST(Rewrite, JoinIntoAnUnindexedBufferFileIndexesItsItemsFirst) {
  RewriteApp t;
  const std::string buffer = MailFolder({21, 22, 23}, "\r\n");
  t.Write("BUF.TXT", buffer);
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2}, "\r\n"));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  ASSERT_TRUE(t.Rewrite(4, "C:\\BUF.TXT")) << t.last_screen;
  EXPECT_EQ(t.Read("BUF.TXT"), buffer + MailFolder({1, 2}, "\r\n"));
  const std::string index = t.Read("BUF.T_X");
  ASSERT_EQ(EntryCount(index), 5);
  EXPECT_NE(Entry(index, 1).find("Item 21"), std::string::npos);
  EXPECT_NE(Entry(index, 4).find("Item 1 "), std::string::npos);
  ExpectReopensAsScanned("BUF.TXT", "BUF.T_X", Mode::MailNews, t);
}

TEST(Rewrite, IndexThatDoesNotFitTheFolderIsRefused) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\r\n"));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  // An item start in the middle of a line, as an index of another folder would have.
  t.app.items.start[2] += 3;
  std::string index = t.Read("MAIL/BOX.T_X");
  index.replace(82 + 164, 8, Zeros(t.app.items.start[2], 8));
  t.Write("MAIL/BOX.T_X", index);
  t.Mark(1, 1);
  ASSERT_TRUE(t.Rewrite(3, "", "<Enter>")) << t.last_screen;
  EXPECT_EQ(t.Status(), " Index does not fit the folder - nothing changed: delete the index to re-index");
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder({1, 2, 3}, "\r\n"));
  EXPECT_EQ(t.app.s.PendingAction, 0);
}

// Through the index list, as the user does it: mail arrives while the folder is open.
TEST(Rewrite, MailArrivedSinceOpeningStopsTheFlush) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\n"));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  const std::string grown = MailFolder({1, 2, 3, 4}, "\n");
  t.Write("MAIL/BOX.TXT", grown);
  const std::string index = t.Read("MAIL/BOX.T_X");
  t.con.Type("<Del><F5>y<Enter>");
  ASSERT_TRUE(t.Run([&] { ShowIndexList(t.app); })) << t.last_screen;
  EXPECT_EQ(t.Status(), " Folder changed on disk (new mail?): nothing changed, read it again [any key]");
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), grown);
  EXPECT_EQ(t.Read("MAIL/BOX.T_X").substr(0, 82), index.substr(0, 82));
  EXPECT_EQ(t.app.s.PendingAction, 5);  // the viewer reads it again
}

// A delivery program holds the folder's lock: the flush waits for another time.
TEST(Rewrite, LockedFolderIsLeftAlone) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\n"));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  DosFile delivery;
  ASSERT_EQ(t.base.fs.Open("C:\\MAIL\\BOX.TXT", OpenMode::ReadWrite, delivery), 0);
  ASSERT_EQ(delivery.Lock(true), 0);
  t.Mark(1, 1);
  const Snapshot before = Snapshot::Of(t);
  ASSERT_TRUE(t.Rewrite(3, "", "<Enter>")) << t.last_screen;
  EXPECT_EQ(t.Status(), " Folder locked by another program (mail delivery?) - try again [any key]");
  EXPECT_TRUE(Snapshot::Of(t) == before);
  EXPECT_EQ(t.app.s.PendingAction, 0);
  EXPECT_FALSE(t.Exists("MAIL/BOX.TXT.lock"));
}

// The lock file of delivery programs: a fresh one stops the flush, a stale one (left by a
// program that ended) is taken over, and ours goes when the flush is done.
TEST(Rewrite, LockFileOfDelivery) {
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale);
    RewriteApp t;
    t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\n"));
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
    t.Write("MAIL/BOX.TXT.lock", "");
    if (stale) {
      const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
      std::filesystem::last_write_time(t.Host("MAIL/BOX.TXT.lock"), old);
    }
    t.Mark(1, 1);
    ASSERT_TRUE(t.Rewrite(3, "", "<Enter>")) << t.last_screen;
    EXPECT_EQ(t.Read("MAIL/BOX.TXT"), stale ? MailFolder({2, 3}, "\n") : MailFolder({1, 2, 3}, "\n"));
    EXPECT_EQ(t.Exists("MAIL/BOX.TXT.lock"), !stale);
  }
}

// From the viewer: a refused flush keeps the reader in the folder on the same item;
// a folder that changed is read again.
TEST(Rewrite, AfterARefusalTheViewerGoesOn) {
  for (bool grown : {false, true}) {
    SCOPED_TRACE(grown);
    RewriteApp t;
    t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\r\n"));
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
    if (grown) {
      t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4}, "\r\n"));
    } else {
      std::string index = t.Read("MAIL/BOX.T_X");
      index.replace(82 + 164 * 2, 8, Zeros(t.app.items.start[3] - 1, 8));
      t.Write("MAIL/BOX.T_X", index);
      t.app.items.start[3] -= 1;
    }
    LoadLines(t.app, 3);
    t.con.Type(grown ? "<F6><Del><F5>y<Enter>" : "<F6><Del><F5>y<Enter><Esc>");
    ASSERT_TRUE(t.Run([&] { ViewItem(t.app); })) << t.last_screen;
    EXPECT_TRUE(t.app.loaded.stop);
    if (grown) {
      EXPECT_EQ(t.app.s.ReloadState, 1);  // read again
      EXPECT_EQ(t.app.s.SourceFile, "C:\\MAIL\\BOX.TXT");
    } else {
      // Back on the item, then ESC leaves; the folder is as it was.
      EXPECT_EQ(t.LastShot().Row(25).substr(0, 15), " Msg.# 1  of 3 ");
      EXPECT_EQ(t.LastShot().Trimmed(1), "line 1");
      EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder({1, 2, 3}, "\r\n"));
    }
  }
}

TEST(Rewrite, PermissionsAndSymbolicLinksStay) {
  RewriteApp t;
  t.Write("REAL/BOX.TXT", MailFolder({1, 2, 3}, "\r\n"));
  ASSERT_EQ(chmod(t.Host("REAL/BOX.TXT").c_str(), 0600), 0);
  t.base.dir.MakeDir("MAIL");
  ASSERT_EQ(symlink(t.Host("REAL/BOX.TXT").c_str(), t.Host("MAIL/BOX.TXT").c_str()), 0);
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  ASSERT_EQ(chmod(t.Host("MAIL/BOX.T_X").c_str(), 0640), 0);
  t.Mark(2, 1);
  ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
  struct stat st {};
  ASSERT_EQ(lstat(t.Host("MAIL/BOX.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(t.Read("REAL/BOX.TXT"), MailFolder({1, 3}, "\r\n"));
  EXPECT_EQ(ModeOf(t.Host("REAL/BOX.TXT")), 0600u);
  EXPECT_EQ(ModeOf(t.Host("MAIL/BOX.T_X")), 0640u);
  EXPECT_EQ(EntryCount(t.Read("MAIL/BOX.T_X")), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.Host("REAL")),
                          std::filesystem::directory_iterator()), 1);
}

// The check after the index list: only an empty source is deleted, a missing one loses
// only its index, one that cannot be read keeps both and says so.
TEST(Rewrite, SourceCheckAfterTheList) {
  struct Case {
    const char* name;
    void (*spoil)(RewriteApp&);
    bool source_left, index_left, disk_message;
  };
  const Case cases[] = {
      {"empty", [](RewriteApp& t) { t.Write("MAIL/BOX.TXT", ""); }, false, false, false},
      {"missing", [](RewriteApp& t) { std::filesystem::remove(t.Host("MAIL/BOX.TXT")); }, false, false, false},
      // Something that cannot be read as a file (as root, permissions would not stop us).
      {"unreadable",
       [](RewriteApp& t) {
         std::filesystem::remove(t.Host("MAIL/BOX.TXT"));
         ASSERT_EQ(mkfifo(t.Host("MAIL/BOX.TXT").c_str(), 0600), 0);
       },
       true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewriteApp t;
    t.Write("MAIL/BOX.TXT", MailFolder({1, 2}, "\r\n"));
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
    c.spoil(t);
    int e = 0;
    SourceState st = ProbeSource(t.app, t.app.s.SourceFile, e);
    EXPECT_EQ(st == SourceState::Unreadable, c.disk_message);
    // The viewer back from the index list (ESC there) finds it so.
    LoadLines(t.app, 3);
    t.con.Type(c.disk_message ? "<F6><Esc><Enter>" : "<F6><Esc>");
    ASSERT_TRUE(t.Run([&] { ViewItem(t.app); })) << t.last_screen;
    EXPECT_EQ(t.con.KeysLeft(), 0u);
    EXPECT_EQ(t.Exists("MAIL/BOX.TXT"), c.source_left);
    EXPECT_EQ(t.Exists("MAIL/BOX.T_X"), c.index_left);
    EXPECT_EQ(t.app.s.SourceFile, "");
    if (c.disk_message) {
      EXPECT_EQ(t.LastShot().Trimmed(25).find(" Inaccessible Target Disk/File/Diretory ! "), 0u);
    }
  }
}

}  // namespace
}  // namespace kv::test
