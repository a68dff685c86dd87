#include "platform/dos_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "support/test_app.h"

namespace kv {
namespace {

using test::TempDir;

// ---------------------------------------------------------------------------------
// Names

TEST(WildcardMatch, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "INBOX.TXT", true},
      {"*.*", "README", true},
      {"*.*", "a", true},
      {"*.TXT", "inbox.txt", true},
      {"*.txt", "INBOX.TX", false},
      {"*.", "README", true},
      {"*.", "INBOX.TXT", false},
      {"X.*", "X", true},
      {"X.*", "x.abc", true},
      {"X.*", "XY.abc", false},
      {"*", "README", true},          // no dot in the pattern: no extension
      {"*", "INBOX.TXT", false},
      {"ABC*", "ABCDEF", true},
      {"ABC*", "ABC", true},
      {"ABC*", "ABC.TXT", false},
      {"ABC*.*", "ABC.TXT", true},
      {"ABC*.*", "AB.TXT", false},
      {"A?C.TXT", "ABC.TXT", true},
      {"A?C.TXT", "AC.TXT", false},   // "?" inside a part needs a character
      {"AB?.TXT", "AB.TXT", true},    // ... but matches none at its end
      {"AB??????.T??", "AB.T", true},
      {"M_??????.*", "M_010203.1", true},
      {"M_??????.*", "M_0102.1", true},
      {"INBOX.TXT", "INBOX.TXT", true},
      {"INBOX.TXT", "INBOX.TXU", false},
      {"*.T_X", "INBOX.T_X", true},
      {"A*B.TXT", "AXYZ.TXT", true},  // after "*" the rest of the part is ignored
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.TXT", "..", false},
      {"", "A", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(IsValid83, Table) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"INBOX.TXT", true},   {"inbox.txt", true},  {"A", true},         {"ABCDEFGH.ABC", true},
      {"ABCDEFGHI", false},  {"A.ABCD", false},    {"A.B.C", false},    {"A B.TXT", false},
      {".profile", false},   {"A.", false},        {"", false},         {"ARCHIV~1.MBO", true},
      {"M_010203.1", true},  {"KVL-TEMP.$$$", true}, {"A+B", false},    {"A[1]", false},
      {"\xc3\xa4.txt", false}, {"A;B", false},     {"{x}!#.%&'", true}, {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValid83(c.name), c.valid) << c.name;
}

TEST(MakeAliases, NumberedInSortedOrderOfLongNames) {
  auto a = MakeAliases({"archive.mbox", "INBOX.TXT", "archive-old.mbox", "My Letter.text",
                        "archive.mboxes"});
  EXPECT_EQ(a["INBOX.TXT"], "INBOX.TXT");
  // Sorted: "archive-old.mbox" < "archive.mbox" < "archive.mboxes"; the blank is dropped.
  EXPECT_EQ(a["archive-old.mbox"], "ARCHIV~1.MBO");
  EXPECT_EQ(a["archive.mbox"], "ARCHIV~2.MBO");
  EXPECT_EQ(a["archive.mboxes"], "ARCHIV~3.MBO");
  EXPECT_EQ(a["My Letter.text"], "MYLETT~1.TEX");
  // The same names in another order give the same aliases.
  auto b = MakeAliases({"archive.mboxes", "My Letter.text", "archive.mbox", "INBOX.TXT",
                        "archive-old.mbox"});
  EXPECT_EQ(a, b);
}

TEST(MakeAliases, ShortAndOddNames) {
  auto a = MakeAliases({"ab c.txt", "x+y", "a.b.c", "lower case name", "ARCHIV~1.MBO",
                        "archive.mbox", "\xc3\xa4rger.txt"});
  EXPECT_EQ(a["ab c.txt"], "ABC~1.TXT");
  EXPECT_EQ(a["x+y"], "X_Y~1");
  EXPECT_EQ(a["a.b.c"], "AB~1.C");
  EXPECT_EQ(a["lower case name"], "LOWERC~1");
  // A real file already has the first alias: the next number is taken.
  EXPECT_EQ(a["ARCHIV~1.MBO"], "ARCHIV~1.MBO");
  EXPECT_EQ(a["archive.mbox"], "ARCHIV~2.MBO");
  EXPECT_EQ(a["\xc3\xa4rger.txt"], "__RGER~1.TXT");
}

TEST(MakeAliases, TenAndMoreShortenTheRoot) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("longname" + std::string(1, char('a' + i)) + ".txt");
  auto a = MakeAliases(names);
  EXPECT_EQ(a["longnamea.txt"], "LONGNA~1.TXT");
  EXPECT_EQ(a["longnamei.txt"], "LONGNA~9.TXT");
  EXPECT_EQ(a["longnamej.txt"], "LONGN~10.TXT");
  EXPECT_EQ(a["longnamel.txt"], "LONGN~12.TXT");
}

// ---------------------------------------------------------------------------------
// Resolution

struct FsFixture : ::testing::Test {
  TempDir dir;
  DosFs fs{{{'C', dir.path()}}, 'C', ""};
  std::string Host(const std::string& rel) const { return dir.path() + "/" + rel; }
};

TEST_F(FsFixture, ResolvesComponentByComponent) {
  dir.Write("Mail/In/inbox.txt", "x");
  struct Case {
    const char* dos;
    int rc;
    std::string host;
  } cases[] = {
      {"C:\\Mail\\In\\inbox.txt", 0, Host("Mail/In/inbox.txt")},
      {"C:\\MAIL\\IN\\INBOX.TXT", 0, Host("Mail/In/inbox.txt")},
      {"c:/mail/in/inbox.txt", 0, Host("Mail/In/inbox.txt")},
      {"\\mail\\in", 0, Host("Mail/In")},
      {"mail\\in\\new.txt", 0, Host("Mail/In/new.txt")},          // last part as written
      {"C:\\mail\\nothere\\new.txt", err::kPathNotFound, ""},
      {"C:\\mail\\in\\inbox.txt\\x", err::kPathNotFound, ""},      // a file is no folder
      {"D:\\x", err::kDriveNotReady, ""},
      {"C:\\..\\..", 0, dir.path()},
      {"C:\\mail\\..\\..\\..\\mail", 0, Host("Mail")},
      {"C:\\", 0, dir.path()},
      {"C:", 0, dir.path()},
      {"C:\\mail\\.\\in\\", 0, Host("Mail/In")},
  };
  for (const auto& c : cases) {
    std::string host;
    EXPECT_EQ(fs.Resolve(c.dos, host), c.rc) << c.dos;
    if (c.rc == 0) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
}

TEST_F(FsFixture, ExactNameWinsOverOtherCase) {
  dir.Write("a.txt", "lower");
  dir.Write("A.TXT", "upper");
  std::string host;
  ASSERT_EQ(fs.Resolve("C:\\A.TXT", host), 0);
  EXPECT_EQ(host, Host("A.TXT"));
  ASSERT_EQ(fs.Resolve("C:\\a.txt", host), 0);
  EXPECT_EQ(host, Host("a.txt"));
}

TEST_F(FsFixture, AliasesResolveBack) {
  dir.Write("Mail Archive/archive.mbox", "1");
  dir.Write("Mail Archive/archive-old.mbox", "2");
  std::string host;
  ASSERT_EQ(fs.Resolve("C:\\MAILAR~1\\ARCHIV~2.MBO", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/archive.mbox"));
  ASSERT_EQ(fs.Resolve("c:\\mailar~1\\archiv~1.mbo", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/archive-old.mbox"));
  EXPECT_EQ(fs.ToDos(Host("Mail Archive/archive.mbox")), "C:\\MAILAR~1\\ARCHIV~2.MBO");
}

TEST_F(FsFixture, CurrentDirectoryUsesDosNames) {
  dir.MakeDir("Mail Archive/In");
  EXPECT_EQ(fs.CurrentDir(), "");
  ASSERT_EQ(fs.SetCurrent("C:\\mail archive\\in"), 0);
  EXPECT_EQ(fs.CurrentDir(), "MAILAR~1\\In");
  EXPECT_EQ(fs.CurrentDrive(), 'C');
  std::string host;
  ASSERT_EQ(fs.Resolve("new.txt", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/In/new.txt"));
  ASSERT_EQ(fs.Resolve("..\\x", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/x"));
  EXPECT_EQ(fs.SetCurrent("C:\\nothere"), err::kPathNotFound);
  EXPECT_EQ(fs.CurrentDir(), "MAILAR~1\\In");
}

TEST_F(FsFixture, SecondDriveAndToDos) {
  TempDir other;
  other.MakeDir("Sub");
  fs.MapDrive('d', other.path());
  EXPECT_TRUE(fs.DriveMapped('D'));
  EXPECT_EQ(fs.ToDos(other.path() + "/Sub"), "D:\\Sub");
  EXPECT_EQ(fs.ToDos(other.path()), "D:\\");
  EXPECT_EQ(fs.ToDos(dir.path() + "/x/../y.txt"), "C:\\y.txt");
  EXPECT_EQ(fs.ToDos("/surely/not/mapped"), "");
  ASSERT_EQ(fs.SetCurrent("D:\\SUB"), 0);
  EXPECT_EQ(fs.CurrentDrive(), 'D');
  EXPECT_EQ(fs.CurrentDir(), "Sub");
}

TEST(DosFsEnv, DrivesAndCurrentDirectoryFromTheProcess) {
  TempDir d;
  d.MakeDir("home/Mail Box");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  const char* prev = getenv("KOVALIN_DRIVES");
  std::string saved = prev ? prev : "";
  setenv("KOVALIN_DRIVES", ("H=" + d.path() + ";bad;E:=" + d.path() + "/home").c_str(), 1);
  ASSERT_EQ(chdir((d.path() + "/home/Mail Box").c_str()), 0);
  DosFs fs;
  ASSERT_EQ(chdir(old), 0);
  if (prev) setenv("KOVALIN_DRIVES", saved.c_str(), 1); else unsetenv("KOVALIN_DRIVES");
  EXPECT_EQ(fs.DriveRoot('C'), "/");
  EXPECT_EQ(fs.DriveRoot('H'), d.path());
  EXPECT_EQ(fs.CurrentDrive(), 'E');  // the longest mapping that holds the folder
  EXPECT_EQ(fs.CurrentDir(), "MAILBO~1");
}

TEST_F(FsFixture, DriveWhoseFolderIsGoneIsNotReady) {
  fs.MapDrive('A', dir.path() + "/no-floppy");
  std::string host;
  EXPECT_EQ(fs.Resolve("A:\\X.TXT", host), err::kDriveNotReady);
  EXPECT_EQ(fs.TestDir("A:"), err::kDriveNotReady);
  FindEntry e;
  EXPECT_EQ(fs.FindFirst("A:\\*.*", 0, e), err::kDriveNotReady);
}

TEST_F(FsFixture, FileAndDirTests) {
  dir.Write("Mail/inbox.txt", "x");
  EXPECT_TRUE(fs.FileExists("C:\\MAIL\\INBOX.TXT"));
  EXPECT_FALSE(fs.FileExists("C:\\MAIL"));
  EXPECT_FALSE(fs.FileExists("C:\\MAIL\\NONE.TXT"));
  EXPECT_TRUE(fs.DirExists("C:\\MAIL"));
  EXPECT_TRUE(fs.DirExists("C:"));
  EXPECT_TRUE(fs.DirExists("C:\\"));
  EXPECT_FALSE(fs.DirExists("C:\\MAIL\\INBOX.TXT"));
  EXPECT_FALSE(fs.DirExists("Q:"));
  EXPECT_EQ(fs.TestFile("Q:\\X"), err::kDriveNotReady);
  EXPECT_EQ(fs.TestFile("C:\\NONE\\X"), err::kPathNotFound);
  EXPECT_EQ(fs.TestFile("C:\\MAIL\\NONE"), err::kFileNotFound);
  EXPECT_EQ(fs.TestDir("C:\\MAIL\\NONE"), err::kPathNotFound);
}

// ---------------------------------------------------------------------------------
// Find first / next

std::vector<std::string> Names(DosFs& fs, const std::string& pattern, uint8_t mask, int* rc = nullptr) {
  std::vector<std::string> out;
  FindEntry e;
  int r = fs.FindFirst(pattern, mask, e);
  if (rc) *rc = r;
  for (; r == 0; r = fs.FindNext(e)) out.push_back(e.name);
  return out;
}

TEST_F(FsFixture, FindListsDosNamesWithMasks) {
  dir.Write("Mail/inbox.txt", "12345");
  dir.Write("Mail/OUT.TXT", "");
  dir.Write("Mail/archive.mbox", "");
  dir.Write("Mail/.hidden", "");
  dir.Write("Mail/Sub/x", "");
  dir.Write("Mail/.git/x", "");
  dir.Write("top.txt", "");
  using V = std::vector<std::string>;
  // Host names in byte order: upper case first.
  EXPECT_EQ(Names(fs, "C:\\MAIL\\*.*", 0), (V{"OUT.TXT", "ARCHIV~1.MBO", "inbox.txt"}));
  EXPECT_EQ(Names(fs, "C:\\MAIL\\*.*", attr::kDirectory),
            (V{".", "..", "OUT.TXT", "Sub", "ARCHIV~1.MBO", "inbox.txt"}));
  EXPECT_EQ(Names(fs, "C:\\MAIL\\*.TXT", attr::kDirectory), (V{"OUT.TXT", "inbox.txt"}));
  EXPECT_EQ(Names(fs, "C:\\MAIL\\archive.mbox", 0), (V{"ARCHIV~1.MBO"}));  // long name typed
  EXPECT_EQ(Names(fs, "C:\\*.*", attr::kDirectory), (V{"Mail", "top.txt"}));  // root: no "."
  EXPECT_EQ(Names(fs, "C:\\MAIL\\", 0), (V{"OUT.TXT", "ARCHIV~1.MBO", "inbox.txt"}));
  ASSERT_EQ(fs.SetCurrent("C:\\MAIL"), 0);
  EXPECT_EQ(Names(fs, "*.txt", 0), (V{"OUT.TXT", "inbox.txt"}));
  int rc = 0;
  EXPECT_TRUE(Names(fs, "C:\\MAIL\\*.ZZZ", 0, &rc).empty());
  EXPECT_EQ(rc, err::kFileNotFound);
  Names(fs, "C:\\NONE\\*.*", 0, &rc);
  EXPECT_EQ(rc, err::kPathNotFound);
  Names(fs, "R:\\*.*", 0, &rc);
  EXPECT_EQ(rc, err::kDriveNotReady);
}

TEST_F(FsFixture, FindEntryFields) {
  dir.Write("big.dat", std::string(5000, 'x'));
  dir.MakeDir("SUB");
  struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("big.dat").c_str(), t, 0), 0);
  FindEntry e;
  ASSERT_EQ(fs.FindFirst("C:\\BIG.DAT", 0, e), 0);
  EXPECT_EQ(e.name, "big.dat");
  EXPECT_EQ(e.size, 5000u);
  EXPECT_EQ(e.mtime, 1000000000);
  EXPECT_EQ(e.attr & attr::kDirectory, 0);
  EXPECT_NE(fs.FindNext(e), 0);
  ASSERT_EQ(fs.FindFirst("C:\\SUB", attr::kDirectory, e), 0);
  EXPECT_EQ(e.attr & attr::kDirectory, attr::kDirectory);
  EXPECT_NE(fs.FindFirst("C:\\SUB", 0, e), 0);
}

// ---------------------------------------------------------------------------------
// Files

TEST_F(FsFixture, OpenModesAndPositions) {
  DosFile f;
  EXPECT_EQ(fs.Open("C:\\NEW.TXT", OpenMode::Read, f), err::kFileNotFound);
  EXPECT_EQ(fs.Open("C:\\NEW.TXT", OpenMode::ReadWrite, f), err::kFileNotFound);
  ASSERT_EQ(fs.Open("C:\\NEW.TXT", OpenMode::Write, f), 0);
  EXPECT_EQ(f.WriteLine("hello"), 0);
  EXPECT_EQ(f.Append("ab"), 0);
  EXPECT_EQ(f.Length(), 9);
  EXPECT_EQ(f.WriteAt(1, "J"), 0);
  char buf[16];
  size_t got = 0;
  EXPECT_EQ(f.ReadAt(2, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "ello\r\nab");
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(dir.Read("NEW.TXT"), "Jello\r\nab");

  ASSERT_EQ(fs.Open("C:\\new.txt", OpenMode::Append, f), 0);
  EXPECT_EQ(f.Length(), 9);
  EXPECT_EQ(f.Append("c"), 0);
  f.Close();
  EXPECT_EQ(dir.Read("NEW.TXT"), "Jello\r\nabc");

  ASSERT_EQ(fs.Open("C:\\new.txt", OpenMode::ReadWrite, f), 0);
  EXPECT_EQ(f.WriteAt(8, "X"), 0);  // byte 8 of "Jello\r\nabc" is "a"
  f.Close();
  EXPECT_EQ(dir.Read("NEW.TXT"), "Jello\r\nXbc");

  ASSERT_EQ(fs.Open("C:\\new.txt", OpenMode::Write, f), 0);
  EXPECT_EQ(f.Length(), 0);
  f.Close();
  ASSERT_EQ(fs.Open("C:\\new.txt", OpenMode::Read, f), 0);
  EXPECT_NE(f.WriteAt(1, "x"), 0);
  EXPECT_EQ(fs.Open("C:\\NODIR\\A.TXT", OpenMode::Write, f), err::kPathNotFound);
}

TEST_F(FsFixture, LargeAppendKeepsOrder) {
  DosFile f;
  ASSERT_EQ(fs.Open("C:\\A.TXT", OpenMode::Write, f), 0);
  std::string expect;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "line " + std::to_string(i);
    ASSERT_EQ(f.WriteLine(line), 0);
    expect += line + "\r\n";
    if (i == 10000) {
      ASSERT_EQ(f.Append(std::string(100000, 'z')), 0);
      expect += std::string(100000, 'z');
    }
  }
  EXPECT_EQ(f.Length(), int64_t(expect.size()));
  f.Close();
  EXPECT_EQ(dir.Read("A.TXT"), expect);
}

TEST_F(FsFixture, DeletePattern) {
  dir.Write("a.tmp", "");
  dir.Write("B.TMP", "");
  dir.Write("long name.tmp", "");
  dir.Write("keep.txt", "");
  dir.MakeDir("dir.tmp");
  EXPECT_EQ(fs.Delete("C:\\*.TMP"), 0);
  EXPECT_FALSE(dir.Exists("a.tmp"));
  EXPECT_FALSE(dir.Exists("B.TMP"));
  EXPECT_FALSE(dir.Exists("long name.tmp"));
  EXPECT_TRUE(dir.Exists("keep.txt"));
  EXPECT_TRUE(dir.Exists("dir.tmp"));
  EXPECT_EQ(fs.Delete("C:\\*.TMP"), err::kFileNotFound);
  EXPECT_EQ(fs.Delete("C:\\NONE.TXT"), err::kFileNotFound);
  EXPECT_EQ(fs.Delete("keep.txt"), 0);
  EXPECT_FALSE(dir.Exists("keep.txt"));
}

TEST_F(FsFixture, RenameNeverReplaces) {
  dir.Write("a.txt", "A");
  dir.Write("b.txt", "B");
  EXPECT_EQ(fs.Rename("C:\\A.TXT", "C:\\B.TXT"), err::kFileExists);
  EXPECT_EQ(dir.Read("a.txt"), "A");
  EXPECT_EQ(dir.Read("b.txt"), "B");
  EXPECT_EQ(fs.Rename("C:\\A.TXT", "C:\\C.TXT"), 0);
  EXPECT_FALSE(dir.Exists("a.txt"));
  EXPECT_EQ(dir.Read("C.TXT"), "A");
  EXPECT_EQ(fs.Rename("C:\\NONE.TXT", "C:\\D.TXT"), err::kFileNotFound);
  EXPECT_EQ(fs.Rename("C:\\b.txt", "C:\\B.TXT"), 0);  // only the case changes
  EXPECT_EQ(dir.Read("B.TXT"), "B");
  EXPECT_FALSE(dir.Exists("b.txt"));
}

TEST_F(FsFixture, RenameOntoAnotherNameOfTheSameFileIsRefused) {
  // Two names of one file (a hard link): the target exists, so nothing moves.
  dir.Write("MAIL/A.TXT", "A");
  dir.MakeDir("OLD");
  ASSERT_EQ(::link(Host("MAIL/A.TXT").c_str(), Host("OLD/B.TXT").c_str()), 0);
  ASSERT_EQ(::link(Host("MAIL/A.TXT").c_str(), Host("MAIL/C.TXT").c_str()), 0);
  EXPECT_EQ(fs.Rename("C:\\MAIL\\A.TXT", "C:\\OLD\\B.TXT"), err::kFileExists);
  EXPECT_EQ(fs.Rename("C:\\MAIL\\A.TXT", "C:\\MAIL\\C.TXT"), err::kFileExists);
  EXPECT_TRUE(dir.Exists("MAIL/A.TXT"));
  EXPECT_TRUE(dir.Exists("MAIL/C.TXT"));
  EXPECT_TRUE(dir.Exists("OLD/B.TXT"));
  EXPECT_FALSE(dir.Exists("MAIL/B.TXT"));
}

TEST_F(FsFixture, CopyKeepsTimeAndMode) {
  std::string data(10000, 'q');
  data += "end";
  dir.Write("src.txt", data);
  chmod(Host("src.txt").c_str(), 0640);
  struct timespec t[2] = {{1200000000, 0}, {1200000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("src.txt").c_str(), t, 0), 0);
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\DST.TXT"), 0);
  EXPECT_EQ(dir.Read("DST.TXT"), data);
  struct stat st;
  ASSERT_EQ(stat(Host("DST.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1200000000);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int64_t mt = 0;
  EXPECT_EQ(fs.FileTime("C:\\DST.TXT", mt), 0);
  EXPECT_EQ(mt, 1200000000);
  dir.Write("old.txt", "old contents");
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\OLD.TXT"), 0);
  EXPECT_EQ(dir.Read("old.txt"), data);
  std::vector<FindEntry> all;
  fs.SetCurrent("C:\\");
  dir.Write(".keep", "");
  EXPECT_EQ(fs.FindAll("C:\\*.*", 0, all), 0);
  EXPECT_EQ(all.size(), 3u);  // src, DST, old: no work copy left behind
  EXPECT_EQ(fs.CopyFile("C:\\NONE.TXT", "C:\\X.TXT"), -1);
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\NODIR\\X.TXT"), -1);
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\src.txt"), -1);  // onto itself
  EXPECT_EQ(dir.Read("src.txt"), data);
}

TEST_F(FsFixture, ReplaceFileSwapsInOneStep) {
  dir.Write("mail.txt", "old");
  chmod(Host("mail.txt").c_str(), 0600);
  dir.Write("work.$$$", "new contents");
  struct stat before;
  ASSERT_EQ(stat(Host("work.$$$").c_str(), &before), 0);
  EXPECT_EQ(fs.ReplaceFile("C:\\WORK.$$$", "C:\\MAIL.TXT"), 0);
  EXPECT_EQ(dir.Read("mail.txt"), "new contents");
  EXPECT_FALSE(dir.Exists("work.$$$"));
  struct stat after;
  ASSERT_EQ(stat(Host("mail.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // renamed, not copied
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_NE(fs.ReplaceFile("C:\\NONE.$$$", "C:\\MAIL.TXT"), 0);
  EXPECT_EQ(dir.Read("mail.txt"), "new contents");
}

TEST_F(FsFixture, MakeDirFileDateFreeSpace) {
  EXPECT_EQ(fs.MakeDir("C:\\NEWDIR"), 0);
  EXPECT_TRUE(fs.DirExists("C:\\newdir"));
  EXPECT_NE(fs.MakeDir("C:\\NEWDIR"), 0);
  EXPECT_EQ(fs.MakeDir("C:\\A\\B"), err::kPathNotFound);
  dir.Write("d.txt", "");
  struct tm lt {};
  lt.tm_year = 2003 - 1900;
  lt.tm_mon = 4;
  lt.tm_mday = 17;
  lt.tm_hour = 12;
  lt.tm_isdst = -1;
  time_t when = mktime(&lt);
  struct timespec t[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("d.txt").c_str(), t, 0), 0);
  int day = 0, month = 0, year = 0;
  fs.FileDate("C:\\D.TXT", day, month, year);
  EXPECT_EQ(day, 17);
  EXPECT_EQ(month, 5);
  EXPECT_EQ(year, 2003);
  fs.FileDate("C:\\NONE.TXT", day, month, year);
  EXPECT_EQ(month, -1);
  uint64_t free_bytes = 0;
  EXPECT_EQ(fs.FreeSpace('C', free_bytes), 0);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(fs.FreeSpace('Q', free_bytes), err::kDriveNotReady);
}

TEST_F(FsFixture, EnvOverridesAndHidesUserSettings) {
  EXPECT_EQ(fs.Env("PATH"), getenv("PATH") ? getenv("PATH") : "");
  fs.SetEnv("PATH", "/x");
  EXPECT_EQ(fs.Env("PATH"), "/x");
  setenv("KOVALIN_TEST_ONLY", "v", 1);
  EXPECT_EQ(fs.Env("KOVALIN_TEST_ONLY"), "");
  unsetenv("KOVALIN_TEST_ONLY");
}

}  // namespace
}  // namespace kv
