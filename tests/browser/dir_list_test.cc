// Entry lines, listing, sort order and file-series collection.
#include "browser/dir_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "browser/browser.h"
#include "browser_fixture.h"

namespace kv {
namespace {

using test::LocalNoon;
using test::MakeFile;
using test::TestApp;

// ---------------------------------------------------------------------------------
// Entry lines

TEST(EntryLine, ExamplesByteForByte) {
  // An entry line has fixed columns: name and dot extension in 12, the size right-aligned up to
  // column 19, a blank, then yymmdd. A file's name is padded to 8 before the dot, but a directory
  // name stays in one piece, so ARCHIVE.OLD has no gap. Up to 999999 the size is plain bytes;
  // 1000000 becomes 1000000 / 1024 = 976k, with the fraction cut off.
  struct Case {
    const char* name;
    bool dir;
    uint64_t size;
    int y, m, d;
    const char* line;
  } cases[] = {
      {"README.TXT", false, 1234, 1998, 3, 15, "README  .TXT   1234 980315"},
      {"LETTER", false, 2000000, 1998, 3, 15, "LETTER        1953k 980315"},
      {"MAIL", true, 0, 1998, 3, 15, "MAIL          [DIR]       "},
      {"..", true, 0, 1998, 3, 15, "..            [DIR]       "},
      {".", true, 0, 1998, 3, 15, ".             [DIR]       "},
      {"ARCHIVE.OLD", true, 0, 1998, 3, 15, "ARCHIVE.OLD   [DIR]       "},
      {"A.B", false, 999999, 1999, 12, 31, "A       .B   999999 991231"},
      {"A.B", false, 1000000, 2001, 1, 2, "A       .B     976k 010102"},
      {"A.B", false, 0, 2001, 1, 2, "A       .B        0 010102"},
      {"ABCDEFGH.XYZ", false, 1048576, 2010, 10, 9, "ABCDEFGH.XYZ  1024k 101009"},
      {"ARCHIV~1.MBO", false, 12, 2024, 6, 30, "ARCHIV~1.MBO     12 240630"},
      {"readme.txt", false, 5, 2024, 6, 30, "readme  .txt      5 240630"},
      {"mail", true, 0, 2024, 6, 30, "mail          [DIR]       "},
  };
  for (const auto& c : cases) {
    std::string line = EntryLine(c.name, c.dir, c.size, LocalNoon(c.y, c.m, c.d));
    EXPECT_EQ(line, c.line) << c.name;
    // The date columns of a directory are blank rather than missing, so lines of both kinds have
    // the same width.
    EXPECT_EQ(line.size(), kEntryWidth);
  }
}

// The number may have at most six digits before its unit. When the k value needs a seventh, the
// next unit is taken: 1023999999 / 1024 gives 999999k, while one byte more gives 1000000k and so
// becomes 976M. Every division by 1024 truncates, so 1048575M shows as 1023G, not 1024G.
TEST(EntryLine, SizesBeyondTheKiloForm) {
  struct Case {
    uint64_t size;
    const char* field;
  } cases[] = {
      {999999, "999999"},
      {1000000, "976k"},
      {1023999999, "999999k"},        // the last size the k form holds in 7 columns
      {1024000000, "976M"},
      {1073741824, "1024M"},
      {999999ull << 20, "999999M"},
      {1000000ull << 20, "976G"},      // 1000000M would need 8 columns
      {1048575ull << 20, "1023G"},
      {1ull << 40, "1024G"},
      {1ull << 50, "1024T"},
      {~0ull, "16383P"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeField(c.size), c.field) << c.size;
  }
  // The size keeps the layout: right-aligned, ending in column 19.
  EXPECT_EQ(EntryLine("BIG.IMG", false, 1073741824, LocalNoon(2023, 5, 4)),
            "BIG     .IMG  1024M 230504");
}

TEST(EntryLine, UnreadableDateShowsQuestionMarks) {
  // A time that no calendar of the host can show.
  int64_t impossible = int64_t(1) << 62;
  // 2^62 seconds is roughly 146 billion years, far more than the int year of a struct tm can hold,
  // so the conversion cannot succeed. The field still fills its six columns, which keeps the line
  // at its normal width.
  EXPECT_EQ(DateField(impossible), "??????");
  EXPECT_EQ(EntryLine("X.TXT", false, 7, impossible), "X       .TXT      7 ??????");
}

// EntryName turns a line back into a name that can follow a path. The two marker lines go through
// the same way: the deleted marker gives its dashes and the empty line gives an empty string, so a
// caller must expect results that name no file.
TEST(EntryName, NameFieldWithoutBlanks) {
  EXPECT_EQ(EntryName("README  .TXT   1234 980315"), "README.TXT");
  EXPECT_EQ(EntryName("LETTER        1953k 980315"), "LETTER");
  EXPECT_EQ(EntryName("..            [DIR]       "), "..");
  EXPECT_EQ(EntryName(kDeletedEntry), "--------.---");
  EXPECT_EQ(EntryName(kEmptyEntry), "");
}

// ---------------------------------------------------------------------------------
// Listing a directory

struct Listing : ::testing::Test {
  TestApp t;
  // A reference into t, so t has to be declared before it: members are initialized in order of
  // declaration.
  App& app = t.app;
  // Runs BuildList on the given spec and copies only the first dir.count elements, because count,
  // not the size of the container, says how many entries are valid.
  std::vector<std::string> List(const std::string& spec) {
    app.s.BrowseSpec = spec;
    BuildList(app);
    return std::vector<std::string>(app.dir.entries.begin(), app.dir.entries.begin() + app.dir.count);
  }
};

TEST_F(Listing, RootHasNoDotEntriesAndDirectoriesComeFirst) {
  MakeFile(t.dir, "README.TXT", 1234, 1998, 3, 15);
  MakeFile(t.dir, "LETTER", 2000000, 1998, 3, 15);
  t.dir.MakeDir("MAIL");
  t.dir.MakeDir("ARCHIVE.OLD");
  EXPECT_EQ(List("C:\\*.*"), (std::vector<std::string>{
                                 "ARCHIVE.OLD   [DIR]       ",
                                 "MAIL          [DIR]       ",
                                 "LETTER        1953k 980315",
                                 "README  .TXT   1234 980315",
                             }));
  EXPECT_EQ(app.s.CurrentPath, "C:\\");
  EXPECT_EQ(app.s.SplitDrive, "C:");
  EXPECT_EQ(app.s.BrowseSpec, "C:\\*.*");
  // The sum of the two file sizes, 2000000 + 1234; the directories add nothing.
  EXPECT_EQ(app.dir.bytes_used, 2001234);
}

TEST_F(Listing, SubdirectoryListsDotEntriesFirst) {
  MakeFile(t.dir, "MAIL/B.TXT", 1, 2000, 1, 1);
  MakeFile(t.dir, "MAIL/A.TXT", 2, 2000, 1, 1);
  t.dir.MakeDir("MAIL/0SUB");
  // The name part of the pattern is ignored: the whole directory is listed.
  EXPECT_EQ(List("  C:\\MAIL\\B.TXT  "), (std::vector<std::string>{
                                              ".             [DIR]       ",
                                              "..            [DIR]       ",
                                              "0SUB          [DIR]       ",
                                              "A       .TXT      2 000101",
                                              "B       .TXT      1 000101",
                                          }));
  // BuildList has stripped the blanks around the spec and dropped B.TXT, leaving the directory
  // with its closing backslash.
  EXPECT_EQ(app.s.CurrentPath, "C:\\MAIL\\");
}

// The root has no dot entries, so an empty one would leave nothing for the cursor to stand on. The
// list then holds one placeholder line and dir.count is 1, not 0.
TEST_F(Listing, EmptyDirectoryGivesOneEmptyLine) {
  EXPECT_EQ(List("C:\\*.*"), std::vector<std::string>{kEmptyEntry});
  EXPECT_EQ(app.dir.bytes_used, 0);
  EXPECT_EQ(t.con.RowTextTrimmed(25), "");  // no message for an empty directory
}

TEST_F(Listing, HiddenHostFilesAreNotListed) {
  MakeFile(t.dir, ".profile", 10);
  MakeFile(t.dir, "A.TXT", 10, 2002, 2, 2);
  EXPECT_EQ(List("C:\\*.*"), std::vector<std::string>{"A       .TXT     10 020202"});
  // Counts A.TXT alone; with the hidden file the sum would be 20.
  EXPECT_EQ(app.dir.bytes_used, 10);
}

TEST_F(Listing, LongHostNamesAreListedAsAliasesThatOpen) {
  MakeFile(t.dir, "archive-old.mbox", 3, 2005, 5, 5);
  // Writing the contents changes the file's time, so the date must be set after this step or the
  // listed line would show today.
  t.dir.Write("archive-old.mbox", "abc");
  test::SetDate(t.dir.path() + "/archive-old.mbox", 2005, 5, 5);
  // The alias has to fill all 12 name columns for this line to match: 12 + 7 for the size + 1 + 6
  // for the date = 26.
  EXPECT_EQ(List("C:\\*.*"), std::vector<std::string>{AliasFor("archive-old.mbox") + "      3 050505"});
  DosFile f;
  ASSERT_EQ(app.fs.Open("C:\\" + EntryName(app.dir.entries[0]), OpenMode::Read, f), 0);
  char buf[4] = {};
  size_t got = 0;
  // File positions start at 1: reading 3 bytes from position 1 returns the whole "abc".
  ASSERT_EQ(f.ReadAt(1, buf, 3, got), 0);
  EXPECT_EQ(std::string(buf, got), "abc");
}

// The names differ only in a number near their end, which shortening to 8.3 easily loses. Each
// listed alias must be unique and must also lead back to an existing file.
TEST_F(Listing, ManySimilarLongNamesGetDistinctAliases) {
  for (int i = 0; i < 150; ++i) t.dir.Write("Long mail folder " + std::to_string(i) + ".mbox", std::to_string(i));
  auto list = List("C:\\*.*");
  ASSERT_EQ(list.size(), 150u);
  std::set<std::string> names;
  for (const auto& line : list) {
    std::string name = EntryName(line);
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_TRUE(app.fs.FileExists("C:\\" + name)) << name;
  }
  // AliasFor gets the name alone and knows nothing of its neighbours. If the listing had to alter
  // an alias to keep two files apart, the one computed here would be absent from the set.
  for (int i : {0, 10, 100, 149}) {
    std::string n = "Long mail folder " + std::to_string(i) + ".mbox";
    EXPECT_EQ(names.count(AliasFor(n)), 1u) << n;  // no clash among these
  }
}

// ENTER on a named pipe or a device in the list must not leave the program waiting
// for a writer or reading an endless device: such entries do not open as sources.
TEST_F(Listing, PipesAndDevicesDoNotOpenAsSources) {
  const std::string pipe = t.dir.path() + "/PIPE";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Our own end keeps the pipe open, so a faulty open returns at once instead of blocking.
  int own = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(own, 0);
  ASSERT_EQ(symlink("/dev/zero", (t.dir.path() + "/ZERO").c_str()), 0);
  t.dir.Write("A.TXT", "a\r\n");
  auto list = List("C:\\*.*");
  // Both special entries still appear in the list; they are refused only when opened. ZERO is a
  // link, so the check has to look at the device it points to.
  ASSERT_EQ(list.size(), 3u);
  for (const char* name : {"PIPE", "ZERO"}) {
    DosFile f;
    EXPECT_EQ(app.fs.Open(std::string("C:\\") + name, OpenMode::Read, f), err::kAccessDenied) << name;
  }
  DosFile f;
  EXPECT_EQ(app.fs.Open("C:\\PIPE", OpenMode::Append, f), err::kAccessDenied);
  // An ordinary file opens with the same call, which shows that the refusals above come from the
  // kind of file and not from the path.
  EXPECT_EQ(app.fs.Open("C:\\A.TXT", OpenMode::Read, f), 0);
  // Copying the pipe (F4 on its entry) fails at once. Should it read instead, our end
  // closes soon, so the copy sees the end of the pipe and the check fails, not hangs.
  std::thread closer([own] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(own);
  });
  // This must stay an EXPECT: an ASSERT would return before the join, and destroying a thread that
  // is still joinable ends the whole program.
  EXPECT_EQ(app.fs.CopyFile("C:\\PIPE", "C:\\COPY.TXT"), -1);
  closer.join();
  EXPECT_FALSE(t.dir.Exists("COPY.TXT"));
}

TEST_F(Listing, MissingDirectoryShowsMessageThenEmptyList) {
  // The key has to be queued before the listing starts, since the message reads it while BuildList
  // is still running.
  t.con.Type("x");
  EXPECT_TRUE(t.Run([&] { EXPECT_EQ(List("C:\\NOPE\\*.*"), std::vector<std::string>{kEmptyEntry}); }));
  EXPECT_EQ(t.con.KeysLeft(), 0u);  // the message waited for its key
  EXPECT_EQ(t.con.RowTextTrimmed(25), "");  // and cleared the row after it
}

TEST_F(Listing, DiskErrorMessagesWaitForAKey) {
  // The first spec names a drive that is not mapped, the second a missing directory on a drive
  // that is; each has its own message.
  struct Case {
    const char* spec;
    const char* message;
  } cases[] = {
      {"Q:\\*.*", " Disk not available ! (Floppy door open ?) [Press any key]"},
      {"C:\\NOPE\\*.*", " Inaccessible Target Disk/File/Diretory ! [Press any key]"},
  };
  for (const auto& c : cases) {
    std::string seen;
    // The key is read from a console that records the row at that moment.
    struct Recording : ScriptConsole {
      // A local class cannot use the local variables of the function around it, so it gets the
      // address of the string. The pointer must be set before BuildList, because WaitKey writes
      // through it.
      std::string* seen;
      std::string WaitKey() override {
        *seen = RowTextTrimmed(Rows());
        return "x";
      }
    } con;
    con.seen = &seen;
    App a(con, t.fs, t.cmd);
    SetUpKeyTables(a);
    a.s.BrowseSpec = c.spec;
    BuildList(a);
    EXPECT_EQ(seen, c.message) << c.spec;
    // After either failure the list is in the same state as for an empty root, so later code needs
    // no separate case for it.
    EXPECT_EQ(a.dir.count, 1);
    EXPECT_EQ(a.dir.entries[0], kEmptyEntry);
  }
}

TEST_F(Listing, MaxDirEntriesCutsWithoutMessage) {
  for (int i = 0; i < 600; ++i) {
    char name[16];
    // The zero padding makes name order equal number order, so the entries at both ends of the cut
    // list can be predicted.
    snprintf(name, sizeof name, "F%04d.TXT", i);
    MakeFile(t.dir, name, 1);
  }
  ASSERT_EQ(app.s.MaxDirEntries, 512);
  auto list = List("C:\\*.*");  // no key is scripted: a message would throw
  ASSERT_EQ(list.size(), 512u);
  // The cut has to keep the first names in sorted order, F0000 to F0511, whatever order the host
  // returns the files in.
  EXPECT_EQ(EntryName(list.front()), "F0000.TXT");
  EXPECT_EQ(EntryName(list.back()), "F0511.TXT");
  // One byte for each of the 512 kept files; the 88 that were cut are not counted.
  EXPECT_EQ(app.dir.bytes_used, 512);
  app.s.MaxDirEntries = 10;
  EXPECT_EQ(List("C:\\*.*").size(), 10u);
}

// ---------------------------------------------------------------------------------
// Sort

std::vector<std::string> Sorted(std::vector<std::string> lines, const std::string& key) {
  // Lines go straight into a new App with no files behind them, so SortEntries has to work from
  // the text of the lines alone. The count must be set along with the entries.
  kv::test::TestApp t;
  t.app.dir.entries = lines;
  t.app.dir.count = int(lines.size());
  t.app.s.SortKey = key;
  SortEntries(t.app);
  return std::vector<std::string>(t.app.dir.entries.begin(),
                                  t.app.dir.entries.begin() + t.app.dir.count);
}

TEST(SortEntries, ByNameExtensionAndDate) {
  const std::vector<std::string> lines = {
      "ABC     .TXT     10 990105",
      "MAIL          [DIR]       ",
      "AB      .TXT     10 010101",
      "ABC              10 980101",
      "..            [DIR]       ",
      "B       .DOC     10 990601",
      "ARCHIVE.OLD   [DIR]       ",
      "Z       .A       10 ??????",
      ".             [DIR]       ",
  };
  // Directories come before files and stay in name order under every key tested here; only the
  // files below them are rearranged.
  const std::vector<std::string> dirs = {
      ".             [DIR]       ",
      "..            [DIR]       ",
      "ARCHIVE.OLD   [DIR]       ",
      "MAIL          [DIR]       ",
  };
  auto with_dirs = [&](std::vector<std::string> files) {
    std::vector<std::string> all = dirs;
    all.insert(all.end(), files.begin(), files.end());
    return all;
  };
  // By name, then extension: AB precedes ABC, and ABC without an extension precedes ABC.TXT.
  EXPECT_EQ(Sorted(lines, "r"), with_dirs({
                                    "AB      .TXT     10 010101",
                                    "ABC              10 980101",
                                    "ABC     .TXT     10 990105",
                                    "B       .DOC     10 990601",
                                    "Z       .A       10 ??????",
                                }));
  // An empty sort key means the name order.
  EXPECT_EQ(Sorted(lines, ""), Sorted(lines, "r"));
  // By extension first, with none before .A, .DOC and .TXT. Equal extensions fall back to the
  // name, so AB.TXT precedes ABC.TXT.
  EXPECT_EQ(Sorted(lines, "e"), with_dirs({
                                    "ABC              10 980101",
                                    "Z       .A       10 ??????",
                                    "B       .DOC     10 990601",
                                    "AB      .TXT     10 010101",
                                    "ABC     .TXT     10 990105",
                                }));
  // Newest first; 2001 is newer than 1999; an unreadable date comes after every date.
  EXPECT_EQ(Sorted(lines, "d"), with_dirs({
                                    "AB      .TXT     10 010101",
                                    "B       .DOC     10 990601",
                                    "ABC     .TXT     10 990105",
                                    "ABC              10 980101",
                                    "Z       .A       10 ??????",
                                }));
}

// Host files can be older than any DOS date: a file stamped at the epoch (1970,
// or 1969-12-31 west of Greenwich) is old, not dated in the 2070s.
TEST(SortEntries, DateOrderOfHostFilesOlderThan1980) {
  // The lines hold only two year digits, so the sort must choose the century: 24 and 00 count as
  // 2024 and 2000, while 69 to 99 belong to the 1900s. Comparing the digits as text would put
  // 991231 first.
  EXPECT_EQ(Sorted({"EPOCH   .TXT      1 700101", "WEST    .TXT      1 691231",
                    "Y2K     .TXT      1 000101", "OLD     .TXT      1 991231",
                    "SEVENTY .TXT      1 790615", "NEW     .TXT      1 240630"},
                   "d"),
            (std::vector<std::string>{"NEW     .TXT      1 240630", "Y2K     .TXT      1 000101",
                                      "OLD     .TXT      1 991231", "SEVENTY .TXT      1 790615",
                                      "EPOCH   .TXT      1 700101", "WEST    .TXT      1 691231"}));
}

TEST(SortEntries, SameDateByNameAndMarkersAmongFiles) {
  // The marker has no date, so in date order it goes behind the dated files. The two equal dates
  // fall back to the name.
  EXPECT_EQ(Sorted({"B       .TXT      1 200101", kDeletedEntry, "A       .TXT      1 200101"}, "d"),
            (std::vector<std::string>{"A       .TXT      1 200101", "B       .TXT      1 200101",
                                      kDeletedEntry}));
  // In name order the marker sorts by its own text, and a dash comes before the letters.
  EXPECT_EQ(Sorted({"B       .TXT      1 200101", kDeletedEntry}, "r"),
            (std::vector<std::string>{kDeletedEntry, "B       .TXT      1 200101"}));
}

TEST(SortEntries, CaseOfHostNamesDoesNotSplitTheOrder) {
  // Plain byte order would give A, C, a, b. Since A already stands before a in the input, this
  // order holds for a stable sort as well as for a tie-break that puts capitals first.
  EXPECT_EQ(Sorted({"b       .txt      1 200101", "C       .TXT      1 200101",
                    "A       .TXT      1 200101", "a       .txt      1 200101"},
                   "r"),
            (std::vector<std::string>{"A       .TXT      1 200101", "a       .txt      1 200101",
                                      "b       .txt      1 200101", "C       .TXT      1 200101"}));
}

TEST(SortEntries, TwoLinesOneLineAndTheEmptyLine) {
  EXPECT_EQ(Sorted({"B       .TXT      1 200101", "A       .TXT      1 200101"}, "r"),
            (std::vector<std::string>{"A       .TXT      1 200101", "B       .TXT      1 200101"}));
  EXPECT_EQ(Sorted({"B       .TXT      1 200101"}, "d"),
            (std::vector<std::string>{"B       .TXT      1 200101"}));
  EXPECT_EQ(Sorted({kEmptyEntry}, "r"), (std::vector<std::string>{kEmptyEntry}));
}

TEST(SortEntries, ManyLinesEndInOrder) {
  std::vector<std::string> lines;
  unsigned x = 12345;
  for (int i = 0; i < 700; ++i) {  // pseudo-random names
    // Unsigned arithmetic wraps by definition, so a fixed start value gives the same names on
    // every run.
    x = x * 1103515245u + 12345u;
    char name[16];
    // The low bits of such a generator repeat after few steps, hence the shift by 8. The remainder
    // keeps at most seven digits, so N plus the number fills exactly the 8 name columns.
    snprintf(name, sizeof name, "N%07u", (x >> 8) % 10000000u);
    std::string line = NameField(name, false);
    line += "      1 200101";
    lines.push_back(line);
  }
  // All names have the same length and form, so plain text order equals name order and std::sort
  // can supply the expected result. Duplicates are removed to leave only one correct order.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::vector<std::string> shuffled = lines;
  std::reverse(shuffled.begin(), shuffled.end());
  // Reversing and then rotating gives two descending runs, so the input is neither sorted nor
  // simply backwards. The rotation needs at least 123 lines to be left.
  std::rotate(shuffled.begin(), shuffled.begin() + 123, shuffled.end());
  EXPECT_EQ(Sorted(shuffled, "r"), lines);
}

// ---------------------------------------------------------------------------------
// File series

struct Series : Listing {
  // StartFileSeries as the main loop calls it.
  void Start(const std::string& spec, int kind) {
    // Set before the call because StartFileSeries leaves it at 1 on success and clears it when no
    // file matches.
    app.s.SeriesActive = 1;
    app.s.SeriesKind = kind;
    app.s.BrowseSpec = spec;
    StartFileSeries(app);
  }
  // Members are numbered from 1: names[0] is an empty slot, so the valid range is names[1] to
  // names[count].
  std::vector<std::string> Names() {
    return std::vector<std::string>(app.series.names.begin() + 1,
                                    app.series.names.begin() + 1 + app.series.count);
  }
};

TEST_F(Series, KindsKeepTheirMembers) {
  for (const char* n : {"ABC.TXT", "ABCDEF.DOC", "AB.TXT", "XABC.TXT", "README", "Z.TXT"})
    MakeFile(t.dir, std::string("S/") + n, 1);
  t.dir.MakeDir("S/ABCDIR");
  t.dir.MakeDir("S/D.TXT");
  struct Case {
    const char* spec;
    int kind;
    std::vector<std::string> names;
  } cases[] = {
      {"C:\\S\\ABC.TXT", 1, {"ABC     .TXT", "ABCDEF  .DOC"}},
      {"C:\\S\\abc.001", 1, {"ABC     .TXT", "ABCDEF  .DOC"}},
      {"C:\\S\\ABC.TXT", 2, {"AB      .TXT", "ABC     .TXT", "XABC    .TXT", "Z       .TXT"}},
      {"C:\\S\\README", 2, {"README      "}},
      {"C:\\S\\ABC.TXT", 3,
       {"AB      .TXT", "ABC     .TXT", "ABCDEF  .DOC", "README      ", "XABC    .TXT",
        "Z       .TXT"}},
  };
  for (const auto& c : cases) {
    Start(c.spec, c.kind);
    EXPECT_EQ(Names(), c.names) << c.spec << " kind " << c.kind;
    EXPECT_EQ(app.s.SeriesActive, 1);
    EXPECT_EQ(app.s.SeriesPath, "C:\\S\\");
    // Browsing starts at the first member in sorted order, not at the file in the spec: ABC.TXT
    // with kind 2 starts at AB.TXT. The spec need not exist either, as abc.001 shows.
    EXPECT_EQ(app.s.BrowseSpec, "C:\\S\\" + EntryName(c.names[0]));
    EXPECT_EQ(app.series.names[0], "");
  }
  EXPECT_EQ(app.s.SeriesRoot, "ABC");
  EXPECT_EQ(app.s.SeriesExt, "TXT");
}

TEST_F(Series, LowerCaseHostNamesMatchWithoutRegardToCase) {
  for (const char* n : {"abc.txt", "abcdef.doc", "ab.txt", "Abc.Log"}) MakeFile(t.dir, n, 1);
  Start("C:\\ABC.TXT", 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Abc     .Log", "abc     .txt", "abcdef  .doc"}));
  Start("C:\\x.TXT", 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ab      .txt", "abc     .txt"}));
  // The path takes the host's spelling of the first member, not the capitals of the spec.
  EXPECT_EQ(app.s.BrowseSpec, "C:\\ab.txt");
}

TEST_F(Series, NoMemberClearsTheSeries) {
  MakeFile(t.dir, "M/OTHER.TXT", 1);
  Start("C:\\M\\ABC.TXT", 1);
  EXPECT_EQ(app.series.count, 0);
  EXPECT_EQ(app.s.SeriesActive, 0);
  // With no member left, the spec falls back to the whole directory, so the browser can list it
  // instead of opening a file that is not there.
  EXPECT_EQ(app.s.BrowseSpec, "C:\\M\\*.*");
}

TEST_F(Series, CollectionIsCutAtMaxDirEntries) {
  for (int i = 0; i < 20; ++i) MakeFile(t.dir, "M_" + std::to_string(100 + i) + ".1", 1);
  app.s.MaxDirEntries = 5;
  Start("C:\\M_.1", 1);
  EXPECT_EQ(app.series.count, 5);
  // The members are M_100 to M_119; a limit of 5 keeps the first five in name order, ending at
  // M_104.
  EXPECT_EQ(Names().back(), "M_104   .1  ");
}

TEST_F(Series, BuildListCollectsInSeriesModeButNotForTheListWindow) {
  MakeFile(t.dir, "ABC.TXT", 1, 2001, 1, 1);
  MakeFile(t.dir, "XYZ.TXT", 1, 2001, 1, 1);
  app.s.SeriesActive = 1;
  app.s.SeriesKind = 1;
  app.s.SeriesPath = "C:\\";
  // These fields are filled by hand, without StartFileSeries, because BuildList collects from them
  // directly. The lower-case root must still match ABC.TXT.
  app.s.SeriesRoot = "abc";
  app.s.SeriesExt = "TXT";
  app.s.BrowseSpec = "C:\\ABC.TXT";
  BuildList(app);
  EXPECT_EQ(Names(), std::vector<std::string>{"ABC     .TXT"});
  // List-only listings (the list window) leave the series list alone.
  app.s.CmdLineSource = 1;
  app.s.BrowseSpec = "C:\\*.*";
  BuildList(app);
  // The directory list holds both files: the series narrows app.series only, never app.dir.
  EXPECT_EQ(app.dir.count, 2);
  EXPECT_EQ(Names(), std::vector<std::string>{"ABC     .TXT"});
}

}  // namespace
}  // namespace kv
