/*
 * Checks the layer that shows host folders as DOS drives: matching and aliasing of names, turning
 * DOS paths into host paths and back, searches, open files, and operations on whole files. The
 * fixture maps C: to a fresh temporary folder. A test builds a host tree there, acts on it through
 * DosFs with DOS names, and then looks at the host side again to see what really happened. Success
 * is 0; a failure is mostly a code from err, but -1 from CopyFile. The host file system must tell
 * upper from lower case, since some tests keep two spellings of one name side by side.
 */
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
  // A valid name has a root of one to eight characters and, after a dot, an extension of one to
  // three. "A." fails for its empty extension and ".profile" for its empty root. Lower case is
  // allowed, so "inbox.txt" needs no alias.
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"INBOX.TXT", true},   {"inbox.txt", true},  {"A", true},         {"ABCDEFGH.ABC", true},
      {"ABCDEFGHI", false},  {"A.ABCD", false},    {"A.B.C", false},    {"A B.TXT", false},
      {".profile", false},   {"A.", false},        {"", false},         {"AR~L0A73.MBO", true},
      {"M_010203.1", true},  {"KVL-TEMP.$$$", true}, {"A+B", false},    {"A[1]", false},
      {"\xc3\xa4.txt", false}, {"A;B", false},     {"{x}!#.%&'", true}, {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValid83(c.name), c.valid) << c.name;
}

// The values are fixed: an index file is named after its source's alias, so a
// change of the hash would part every long-named folder from its index.
TEST(AliasFor, TwoCharactersHashAndExtension) {
  // In AR~L0A73.MBO the AR and MBO come from the name and L0A73 is the hash. Two characters, the
  // "~" and five of hash fill the eight that a DOS root can have. A leading dot is dropped, so
  // ".hidden.txt" begins with HI.
  struct Case {
    const char* name;
    const char* alias;
  } cases[] = {
      {"archive.mbox", "AR~L0A73.MBO"},
      {"Archive.mbox", "AR~2DSFU.MBO"},  // the whole name counts, case too
      {"archive-old.mbox", "AR~UL92X.MBO"},
      {"Mail Archive", "MA~N6V35"},
      {"ab c.txt", "AB~C3YY6.TXT"},      // blanks dropped
      {"x+y", "X_~UC4EE"},               // characters DOS forbids become "_"
      {"a.b.c", "AB~HUQ6Z.C"},           // the extension follows the last dot
      {".hidden.txt", "HI~4G4TI.TXT"},
      {"My Letter.text", "MY~W7SR9.TEX"},
      // One stand-in per character, whatever its length in UTF-8.
      {"\xc3\xa9t\xc3\xa9.txt", "_T~TJ2MG.TXT"},
      {"\xc3\xa4rger.txt", "_R~HVZXR.TXT"},
      {"\xe2\x82\xacuro.txt", "_U~U31LS.TXT"},
      {"\xf0\x9f\x98\x80x.txt", "_X~O5EAY.TXT"},
      {"notes.t\xc3\xabxt", "NO~PULB6.T_X"},
      // Bytes that are no UTF-8 are one character each.
      {"\xff\xfe" "ab.txt", "__~P0LQP.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(AliasFor(c.name), c.alias) << c.name;
  // The second argument picks another variant: the letters stay and the hash changes. MakeAliases
  // falls back on this same value when the first alias is taken.
  EXPECT_EQ(AliasFor("archive.mbox", 1), "AR~7DAHU.MBO");
}

TEST(MakeAliases, AnAliasDoesNotDependOnTheOtherNames) {
  auto alone = MakeAliases({"archive.mbox"});
  // The other names share its beginning or sort around it, and must not change its alias. If they
  // did, a new file in a folder could rename an old one as DOS sees it.
  auto crowded = MakeAliases({"aaa archive.mbox", "archive.mbox", "INBOX.TXT", "arc.mbox",
                              "archive.mbox.old", "zz top.mbox"});
  EXPECT_EQ(alone["archive.mbox"], "AR~L0A73.MBO");
  EXPECT_EQ(crowded["archive.mbox"], "AR~L0A73.MBO");
  // A name that is valid already stands for itself.
  EXPECT_EQ(crowded["INBOX.TXT"], "INBOX.TXT");
  EXPECT_EQ(crowded["arc.mbox"], AliasFor("arc.mbox"));
}

TEST(MakeAliases, OnAClashTheLaterNameTakesTheNextVariant) {
  // Two long names with the same first alias, and a real file named like an alias.
  ASSERT_EQ(AliasFor("letters 15294.mbox"), AliasFor("letters 15343.mbox"));
  // Both orders of the list must give the same result, so a clash is settled by the names
  // themselves and not by which came first.
  for (auto names : {std::vector<std::string>{"letters 15343.mbox", "letters 15294.mbox"},
                     std::vector<std::string>{"letters 15294.mbox", "letters 15343.mbox"}}) {
    auto a = MakeAliases(names);
    EXPECT_EQ(a["letters 15294.mbox"], "LE~ZVW0P.MBO");
    EXPECT_EQ(a["letters 15343.mbox"], "LE~N171O.MBO");
  }
  // The real file is listed second and still keeps its name; the long name, whose first alias it
  // equals, moves on to variant 1.
  auto b = MakeAliases({"archive.mbox", "AR~L0A73.MBO"});
  EXPECT_EQ(b["AR~L0A73.MBO"], "AR~L0A73.MBO");
  EXPECT_EQ(b["archive.mbox"], "AR~7DAHU.MBO");
}

TEST(IsIndexName, RootAndAnIndexExtensionInUpperCase) {
  // The case of the final X decides between "inbox.t_X" and "inbox.t_x"; a small t before it does
  // no harm. The root must be a DOS name as well, which rules out "long name.T_X", and a fourth
  // character in the extension rules out "A.T_XX".
  for (const char* n : {"inbox.t_X", "NEWS.T_X", "inbox.IDX", "A.__X"}) EXPECT_TRUE(IsIndexName(n)) << n;
  for (const char* n : {"inbox.t_x", "inbox.idx", "inbox", "inbox.TXT", "long name.T_X", "A.T_XX"})
    EXPECT_FALSE(IsIndexName(n)) << n;
}

// ---------------------------------------------------------------------------------
// Resolution

struct FsFixture : ::testing::Test {
  TempDir dir;
  // dir must be declared before fs, whose drive table takes its path at construction.
  DosFs fs{{{'C', dir.path()}}, 'C', ""};
  std::string Host(const std::string& rel) const { return dir.path() + "/" + rel; }
};

TEST_F(FsFixture, ResolvesComponentByComponent) {
  dir.Write("Mail/In/inbox.txt", "x");
  // Folders on the way must exist, but the last part need not. Going up from the root stays at the
  // root: "C:\mail\..\..\..\mail" goes up once, stays there twice, and comes down again to Mail.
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
    // After a failure the content of host is not checked, so callers should not count on it.
    if (c.rc == 0) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
}

TEST_F(FsFixture, ExactNameWinsOverOtherCase) {
  dir.Write("a.txt", "lower");
  dir.Write("A.TXT", "upper");
  std::string host;
  // Without regard to case either file would fit either request; only trying the exact spelling
  // first tells them apart.
  ASSERT_EQ(fs.Resolve("C:\\A.TXT", host), 0);
  EXPECT_EQ(host, Host("A.TXT"));
  ASSERT_EQ(fs.Resolve("C:\\a.txt", host), 0);
  EXPECT_EQ(host, Host("a.txt"));
}

TEST_F(FsFixture, IndexNamesAreTakenOnlyAsSpelled) {
  dir.Write("MAIL/INBOX.T_X", "index of INBOX.TXT");
  std::string host;
  // Another case of an index name is another file, not yet there.
  ASSERT_EQ(fs.Resolve("C:\\mail\\inbox.t_X", host), 0);
  // The folder is still found without regard to case; only the index name itself keeps the
  // spelling given.
  EXPECT_EQ(host, Host("MAIL/inbox.t_X"));
  EXPECT_EQ(fs.TestFile("C:\\MAIL\\inbox.t_X"), err::kFileNotFound);
  EXPECT_EQ(fs.Delete("C:\\MAIL\\inbox.t_X"), err::kFileNotFound);
  FindEntry e;
  EXPECT_EQ(fs.FindFirst("C:\\MAIL\\inbox.t_X", 0, e), err::kFileNotFound);
  DosFile f;
  // Were this to resolve to INBOX.T_X, opening for Write would empty the index of another file.
  ASSERT_EQ(fs.Open("C:\\MAIL\\inbox.t_X", OpenMode::Write, f), 0);
  ASSERT_EQ(f.WriteLine("index of inbox.txt"), 0);
  f.Close();
  EXPECT_EQ(dir.Read("MAIL/INBOX.T_X"), "index of INBOX.TXT");
  EXPECT_EQ(dir.Read("MAIL/inbox.t_X"), "index of inbox.txt\r\n");
  EXPECT_EQ(fs.Delete("C:\\MAIL\\inbox.t_X"), 0);
  EXPECT_FALSE(dir.Exists("MAIL/inbox.t_X"));
  EXPECT_TRUE(dir.Exists("MAIL/INBOX.T_X"));
  // Other names still resolve without regard to case; a name deletes one file.
  dir.Write("MAIL/inbox.txt", "lower");
  dir.Write("MAIL/INBOX.TXT", "upper");
  // The exact spelling goes first. The same call a second time then finds the file that is left,
  // in the other case.
  EXPECT_EQ(fs.Delete("C:\\MAIL\\inbox.txt"), 0);
  EXPECT_TRUE(dir.Exists("MAIL/INBOX.TXT"));
  EXPECT_EQ(fs.Delete("C:\\MAIL\\inbox.txt"), 0);
  EXPECT_FALSE(dir.Exists("MAIL/INBOX.TXT"));
}

TEST_F(FsFixture, PermissionBitsHonouredAsForAUser) {
  dir.Write("open.txt", "x");
  dir.Write("secret.txt", "x");
  dir.Write("locked.txt", "x");
  dir.MakeDir("RO");
  // Mode 0200 can be written but not read, 0444 the reverse, and 0555 is a folder that can be
  // entered but takes no new files.
  chmod(Host("secret.txt").c_str(), 0200);
  chmod(Host("locked.txt").c_str(), 0444);
  chmod(Host("RO").c_str(), 0555);
  // The system lets root past permission bits, so in a run as root the refusals below depend on
  // this switch.
  fs.HonourPermissionBits(true);
  // Append on SECRET.TXT is refused although its write bit is set, so that mode needs the right to
  // read too.
  struct Case {
    const char* name;
    OpenMode mode;
    int rc;
  } cases[] = {
      {"C:\\OPEN.TXT", OpenMode::Read, 0},
      {"C:\\OPEN.TXT", OpenMode::ReadWrite, 0},
      {"C:\\SECRET.TXT", OpenMode::Read, err::kAccessDenied},
      {"C:\\SECRET.TXT", OpenMode::Append, err::kAccessDenied},
      {"C:\\LOCKED.TXT", OpenMode::Read, 0},
      {"C:\\LOCKED.TXT", OpenMode::Write, err::kAccessDenied},
      {"C:\\RO\\NEW.TXT", OpenMode::Write, err::kAccessDenied},
      {"C:\\NEW.TXT", OpenMode::Append, 0},
  };
  for (const auto& c : cases) {
    DosFile f;
    EXPECT_EQ(fs.Open(c.name, c.mode, f), c.rc) << c.name << " " << int(c.mode);
  }
  EXPECT_EQ(fs.TestFile("C:\\SECRET.TXT"), err::kAccessDenied);
  // A refused Write must leave nothing behind: no new file here, and no emptied one in the next
  // check.
  EXPECT_FALSE(dir.Exists("RO/NEW.TXT"));
  EXPECT_EQ(dir.Read("locked.txt"), "x");
  chmod(Host("RO").c_str(), 0755);
}

TEST_F(FsFixture, AliasesResolveBack) {
  // Only the long names are on the disk; the aliases used below exist nowhere but in DosFs.
  dir.Write("Mail Archive/archive.mbox", "1");
  dir.Write("Mail Archive/archive-old.mbox", "2");
  std::string host;
  ASSERT_EQ(fs.Resolve("C:\\MA~N6V35\\AR~L0A73.MBO", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/archive.mbox"));
  // Aliases match without regard to case, for the folder as well as for the file.
  ASSERT_EQ(fs.Resolve("c:\\ma~n6v35\\ar~ul92x.mbo", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/archive-old.mbox"));
  EXPECT_EQ(fs.ToDos(Host("Mail Archive/archive.mbox")), "C:\\MA~N6V35\\AR~L0A73.MBO");
  EXPECT_EQ(fs.ListedName("C:\\Mail Archive\\archive.mbox"), "AR~L0A73.MBO");
  EXPECT_EQ(fs.ListedName("C:\\MAIL ARCHIVE\\NEW.TXT"), "NEW.TXT");  // as written
}

TEST_F(FsFixture, CurrentDirectoryUsesDosNames) {
  dir.MakeDir("Mail Archive/In");
  EXPECT_EQ(fs.CurrentDir(), "");
  ASSERT_EQ(fs.SetCurrent("C:\\mail archive\\in"), 0);
  // The folder was given by its long name but comes back as listed: an alias for "Mail Archive",
  // and the host's own spelling "In" for a name that is valid already.
  EXPECT_EQ(fs.CurrentDir(), "MA~N6V35\\In");
  EXPECT_EQ(fs.CurrentDrive(), 'C');
  std::string host;
  ASSERT_EQ(fs.Resolve("new.txt", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/In/new.txt"));
  ASSERT_EQ(fs.Resolve("..\\x", host), 0);
  EXPECT_EQ(host, Host("Mail Archive/x"));
  EXPECT_EQ(fs.SetCurrent("C:\\nothere"), err::kPathNotFound);
  // A failed change leaves the current folder as it was.
  EXPECT_EQ(fs.CurrentDir(), "MA~N6V35\\In");
}

TEST_F(FsFixture, SecondDriveAndToDos) {
  TempDir other;
  other.MakeDir("Sub");
  // The letter is taken in either case: mapped as "d", asked for as "D".
  fs.MapDrive('d', other.path());
  EXPECT_TRUE(fs.DriveMapped('D'));
  EXPECT_EQ(fs.ToDos(other.path() + "/Sub"), "D:\\Sub");
  EXPECT_EQ(fs.ToDos(other.path()), "D:\\");
  // "x/.." is taken out of the path as text, since there is no folder x here.
  EXPECT_EQ(fs.ToDos(dir.path() + "/x/../y.txt"), "C:\\y.txt");
  // An empty string means that no mapped drive holds the path.
  EXPECT_EQ(fs.ToDos("/surely/not/mapped"), "");
  // One call changes the drive and the folder together.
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
  // The value is copied because a later setenv may make the pointer from getenv invalid.
  std::string saved = prev ? prev : "";
  // "bad" has no "=" and must be passed over without harm to its neighbours; "E:=" shows that a
  // colon after the letter is allowed.
  setenv("KOVALIN_DRIVES", ("H=" + d.path() + ";bad;E:=" + d.path() + "/home").c_str(), 1);
  ASSERT_EQ(chdir((d.path() + "/home/Mail Box").c_str()), 0);
  // This constructor takes its drives and current folder from the process, so both must be set up
  // before it. They are put back at once, and the checks below work on what it has kept.
  DosFs fs;
  ASSERT_EQ(chdir(old), 0);
  if (prev) setenv("KOVALIN_DRIVES", saved.c_str(), 1); else unsetenv("KOVALIN_DRIVES");
  // The list has no entry for C:, which then stands for the host's root.
  EXPECT_EQ(fs.DriveRoot('C'), "/");
  EXPECT_EQ(fs.DriveRoot('H'), d.path());
  EXPECT_EQ(fs.CurrentDrive(), 'E');  // the longest mapping that holds the folder
  EXPECT_EQ(fs.CurrentDir(), AliasFor("Mail Box"));
}

TEST_F(FsFixture, DriveWhoseFolderIsGoneIsNotReady) {
  // Mapping a missing folder is accepted; the error comes when the drive is used.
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
  // A folder is no file for FileExists, just as a file is no folder for DirExists below.
  EXPECT_FALSE(fs.FileExists("C:\\MAIL"));
  EXPECT_FALSE(fs.FileExists("C:\\MAIL\\NONE.TXT"));
  EXPECT_TRUE(fs.DirExists("C:\\MAIL"));
  EXPECT_TRUE(fs.DirExists("C:"));
  EXPECT_TRUE(fs.DirExists("C:\\"));
  EXPECT_FALSE(fs.DirExists("C:\\MAIL\\INBOX.TXT"));
  EXPECT_FALSE(fs.DirExists("Q:"));
  EXPECT_EQ(fs.TestFile("Q:\\X"), err::kDriveNotReady);
  // TestFile tells a missing folder from a missing file, while TestDir gives the path error for a
  // missing last part too.
  EXPECT_EQ(fs.TestFile("C:\\NONE\\X"), err::kPathNotFound);
  EXPECT_EQ(fs.TestFile("C:\\MAIL\\NONE"), err::kFileNotFound);
  EXPECT_EQ(fs.TestDir("C:\\MAIL\\NONE"), err::kPathNotFound);
}

// ---------------------------------------------------------------------------------
// Find first / next

std::vector<std::string> Names(DosFs& fs, const std::string& pattern, uint8_t mask, int* rc = nullptr) {
  // Runs a search to its end and gathers the names in the order found. rc receives the code of
  // FindFirst alone, so the code that ends a successful search is not seen; if FindFirst fails,
  // the list is empty.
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
  EXPECT_EQ(Names(fs, "C:\\MAIL\\*.*", 0), (V{"OUT.TXT", "AR~L0A73.MBO", "inbox.txt"}));
  // The directory bit adds folders to the files and does not select them alone. The host's dot
  // names, .hidden and .git, stay out with either mask.
  EXPECT_EQ(Names(fs, "C:\\MAIL\\*.*", attr::kDirectory),
            (V{".", "..", "OUT.TXT", "Sub", "AR~L0A73.MBO", "inbox.txt"}));
  EXPECT_EQ(Names(fs, "C:\\MAIL\\*.TXT", attr::kDirectory), (V{"OUT.TXT", "inbox.txt"}));
  EXPECT_EQ(Names(fs, "C:\\MAIL\\archive.mbox", 0), (V{"AR~L0A73.MBO"}));  // long name typed
  EXPECT_EQ(Names(fs, "C:\\*.*", attr::kDirectory), (V{"Mail", "top.txt"}));  // root: no "."
  // A path that ends in a backslash lists the folder as "*.*" would.
  EXPECT_EQ(Names(fs, "C:\\MAIL\\", 0), (V{"OUT.TXT", "AR~L0A73.MBO", "inbox.txt"}));
  ASSERT_EQ(fs.SetCurrent("C:\\MAIL"), 0);
  EXPECT_EQ(Names(fs, "*.txt", 0), (V{"OUT.TXT", "inbox.txt"}));
  int rc = 0;
  EXPECT_TRUE(Names(fs, "C:\\MAIL\\*.ZZZ", 0, &rc).empty());
  // A folder that exists but holds no match gives the file error; a folder that is missing gives
  // the path error below.
  EXPECT_EQ(rc, err::kFileNotFound);
  Names(fs, "C:\\NONE\\*.*", 0, &rc);
  EXPECT_EQ(rc, err::kPathNotFound);
  Names(fs, "R:\\*.*", 0, &rc);
  EXPECT_EQ(rc, err::kDriveNotReady);
}

TEST_F(FsFixture, FindEntryFields) {
  dir.Write("big.dat", std::string(5000, 'x'));
  dir.MakeDir("SUB");
  // The first value is the time of last access, the second that of last change, which is the one
  // FindEntry reports.
  struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("big.dat").c_str(), t, 0), 0);
  FindEntry e;
  ASSERT_EQ(fs.FindFirst("C:\\BIG.DAT", 0, e), 0);
  EXPECT_EQ(e.name, "big.dat");
  EXPECT_EQ(e.size, 5000u);
  EXPECT_EQ(e.mtime, 1000000000);
  EXPECT_EQ(e.attr & attr::kDirectory, 0);
  // A name without wildcards gives one entry, and then the search is over.
  EXPECT_NE(fs.FindNext(e), 0);
  ASSERT_EQ(fs.FindFirst("C:\\SUB", attr::kDirectory, e), 0);
  EXPECT_EQ(e.attr & attr::kDirectory, attr::kDirectory);
  // Without the directory bit a folder is not found even by its exact name.
  EXPECT_NE(fs.FindFirst("C:\\SUB", 0, e), 0);
}

// ---------------------------------------------------------------------------------
// Files

TEST_F(FsFixture, OpenModesAndPositions) {
  DosFile f;
  // Read and ReadWrite need a file that exists; Write creates it.
  EXPECT_EQ(fs.Open("C:\\NEW.TXT", OpenMode::Read, f), err::kFileNotFound);
  EXPECT_EQ(fs.Open("C:\\NEW.TXT", OpenMode::ReadWrite, f), err::kFileNotFound);
  ASSERT_EQ(fs.Open("C:\\NEW.TXT", OpenMode::Write, f), 0);
  EXPECT_EQ(f.WriteLine("hello"), 0);
  EXPECT_EQ(f.Append("ab"), 0);
  // "hello" with its CR and LF is 7 bytes, and "ab" makes 9.
  EXPECT_EQ(f.Length(), 9);
  // Positions count from 1, so this replaces the "h".
  EXPECT_EQ(f.WriteAt(1, "J"), 0);
  char buf[16];
  size_t got = 0;
  // From position 2 only 8 of the 9 bytes are left; getting fewer than the 16 asked for is still
  // success, and got tells how many arrived.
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
  // Write empties a file that exists, unlike Append and ReadWrite above.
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
    // A block far larger than the lines falls in the middle of them. If short writes were held
    // back while a large one went straight to the file, the order would break here.
    if (i == 10000) {
      ASSERT_EQ(f.Append(std::string(100000, 'z')), 0);
      expect += std::string(100000, 'z');
    }
  }
  // Length is asked before Close, so it must count everything written so far, whether or not it
  // has reached the disk.
  EXPECT_EQ(f.Length(), int64_t(expect.size()));
  f.Close();
  EXPECT_EQ(dir.Read("A.TXT"), expect);
}

TEST_F(FsFixture, DeletePattern) {
  dir.Write("a.tmp", "");
  dir.Write("B.TMP", "");
  dir.Write("long name.tmp", "");
  dir.Write("keep.txt", "");
  // The folder's name fits the pattern too, but Delete takes files only.
  dir.MakeDir("dir.tmp");
  EXPECT_EQ(fs.Delete("C:\\*.TMP"), 0);
  EXPECT_FALSE(dir.Exists("a.tmp"));
  EXPECT_FALSE(dir.Exists("B.TMP"));
  EXPECT_FALSE(dir.Exists("long name.tmp"));
  EXPECT_TRUE(dir.Exists("keep.txt"));
  EXPECT_TRUE(dir.Exists("dir.tmp"));
  // With just the folder left to match, nothing counts as found.
  EXPECT_EQ(fs.Delete("C:\\*.TMP"), err::kFileNotFound);
  EXPECT_EQ(fs.Delete("C:\\NONE.TXT"), err::kFileNotFound);
  EXPECT_EQ(fs.Delete("keep.txt"), 0);
  EXPECT_FALSE(dir.Exists("keep.txt"));
}

TEST_F(FsFixture, RenameNeverReplaces) {
  dir.Write("a.txt", "A");
  dir.Write("b.txt", "B");
  // The host's own rename would replace the target without a word, so an existing target has to be
  // noticed first.
  EXPECT_EQ(fs.Rename("C:\\A.TXT", "C:\\B.TXT"), err::kFileExists);
  EXPECT_EQ(dir.Read("a.txt"), "A");
  EXPECT_EQ(dir.Read("b.txt"), "B");
  EXPECT_EQ(fs.Rename("C:\\A.TXT", "C:\\C.TXT"), 0);
  EXPECT_FALSE(dir.Exists("a.txt"));
  EXPECT_EQ(dir.Read("C.TXT"), "A");
  EXPECT_EQ(fs.Rename("C:\\NONE.TXT", "C:\\D.TXT"), err::kFileNotFound);
  // Without regard to case the target is already there, but it is the source itself, and that must
  // not count as a clash.
  EXPECT_EQ(fs.Rename("C:\\b.txt", "C:\\B.TXT"), 0);  // only the case changes
  EXPECT_EQ(dir.Read("B.TXT"), "B");
  EXPECT_FALSE(dir.Exists("b.txt"));
}

TEST_F(FsFixture, RenameOntoAnotherNameOfTheSameFileIsRefused) {
  // Two names of one file (a hard link): the target exists, so nothing moves.
  dir.Write("MAIL/A.TXT", "A");
  dir.MakeDir("OLD");
  // Hard links share one inode, so comparing inodes alone would take the target for the source, as
  // in a mere change of case. The host's rename does nothing for two such names and still reports
  // success.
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
  // A time well in the past cannot be mistaken for the moment of the copy.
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
  // Unlike Rename, CopyFile replaces a target that exists.
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\OLD.TXT"), 0);
  EXPECT_EQ(dir.Read("old.txt"), data);
  std::vector<FindEntry> all;
  fs.SetCurrent("C:\\");
  dir.Write(".keep", "");
  EXPECT_EQ(fs.FindAll("C:\\*.*", 0, all), 0);
  EXPECT_EQ(all.size(), 3u);  // src, DST, old: no work copy left behind
  // Every failure here is -1, whether the source or the target's folder is missing.
  EXPECT_EQ(fs.CopyFile("C:\\NONE.TXT", "C:\\X.TXT"), -1);
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\NODIR\\X.TXT"), -1);
  EXPECT_EQ(fs.CopyFile("C:\\SRC.TXT", "C:\\src.txt"), -1);  // onto itself
  // Opening the target for writing would have emptied the source, so the content is checked as
  // well as the code.
  EXPECT_EQ(dir.Read("src.txt"), data);
}

TEST_F(FsFixture, ReplaceFileSwapsInOneStep) {
  dir.Write("mail.txt", "old");
  // The old file's mode must pass to the file that takes its place; otherwise private mail could
  // become readable to others after a rewrite.
  chmod(Host("mail.txt").c_str(), 0600);
  dir.Write("work.$$$", "new contents");
  struct stat before;
  // A rename carries the inode along, so the same number afterwards shows that no second copy was
  // written.
  ASSERT_EQ(stat(Host("work.$$$").c_str(), &before), 0);
  EXPECT_EQ(fs.ReplaceFile("C:\\WORK.$$$", "C:\\MAIL.TXT"), 0);
  EXPECT_EQ(dir.Read("mail.txt"), "new contents");
  EXPECT_FALSE(dir.Exists("work.$$$"));
  struct stat after;
  ASSERT_EQ(stat(Host("mail.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // renamed, not copied
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_NE(fs.ReplaceFile("C:\\NONE.$$$", "C:\\MAIL.TXT"), 0);
  // With no source to put in its place, the target stays whole.
  EXPECT_EQ(dir.Read("mail.txt"), "new contents");
}

TEST_F(FsFixture, MakeDirFileDateFreeSpace) {
  EXPECT_EQ(fs.MakeDir("C:\\NEWDIR"), 0);
  EXPECT_TRUE(fs.DirExists("C:\\newdir"));
  EXPECT_NE(fs.MakeDir("C:\\NEWDIR"), 0);
  // Only the last folder of a path is made, so a missing A is an error.
  EXPECT_EQ(fs.MakeDir("C:\\A\\B"), err::kPathNotFound);
  dir.Write("d.txt", "");
  struct tm lt {};
  lt.tm_year = 2003 - 1900;
  // tm_mon counts from 0, so 4 is May, which FileDate gives as 5; tm_year counts from 1900.
  lt.tm_mon = 4;
  lt.tm_mday = 17;
  // Noon keeps the date away from a change of day, and the -1 below lets mktime work out whether
  // summer time applies.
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
  // A month of -1 is the sign that the file's date could not be had.
  EXPECT_EQ(month, -1);
  uint64_t free_bytes = 0;
  EXPECT_EQ(fs.FreeSpace('C', free_bytes), 0);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(fs.FreeSpace('Q', free_bytes), err::kDriveNotReady);
}

TEST_F(FsFixture, EnvOverridesAndHidesUserSettings) {
  // Until SetEnv gives it a value, PATH comes from the process.
  EXPECT_EQ(fs.Env("PATH"), getenv("PATH") ? getenv("PATH") : "");
  fs.SetEnv("PATH", "/x");
  EXPECT_EQ(fs.Env("PATH"), "/x");
  setenv("KOVALIN_TEST_ONLY", "v", 1);
  // A DosFs built with its own drive table hides this setting of the process, so the result does
  // not depend on who runs the tests.
  EXPECT_EQ(fs.Env("KOVALIN_TEST_ONLY"), "");
  unsetenv("KOVALIN_TEST_ONLY");
  // The user's configuration folder is not a test's.
  setenv("XDG_CONFIG_HOME", "/somewhere", 1);
  EXPECT_EQ(fs.Env("XDG_CONFIG_HOME"), "");
  unsetenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  const std::string was = home ? home : "";
  setenv("HOME", "/home/user", 1);
  EXPECT_EQ(fs.Env("HOME"), "");
  // HOME is put back as it was, and removed if it was not there, since an empty variable is not
  // the same as none.
  if (home) {
    setenv("HOME", was.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  // A value set on the object itself is seen, even for a name that is hidden when it comes from
  // the process.
  fs.SetEnv("HOME", "/home/test");
  EXPECT_EQ(fs.Env("HOME"), "/home/test");
}

}  // namespace
}  // namespace kv
