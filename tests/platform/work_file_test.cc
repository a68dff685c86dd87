// Work files, locks, cutting back and file identities of the file layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos_fs.h"
#include "support/test_app.h"

namespace kv {
namespace {

using test::TempDir;

// Host, Mode and Count look at the temporary directory directly, without DosFs, so the tests
// compare its results with what is really on disk.
struct WorkFs : ::testing::Test {
  TempDir dir;
  DosFs fs{{{'C', dir.path()}}, 'C', ""};
  std::string Host(const std::string& rel) const { return dir.path() + "/" + rel; }
  mode_t Mode(const std::string& rel) const {
    // The struct starts zeroed, so a file that stat cannot find gives mode 0 and fails the
    // comparison with 0640.
    struct stat st {};
    stat(Host(rel).c_str(), &st);
    return st.st_mode & 07777;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

TEST_F(WorkFs, WorkFilesAreNewAndTakeTheModelsMode) {
  dir.Write("BOX.TXT", "old");
  ASSERT_EQ(chmod(Host("BOX.TXT").c_str(), 0640), 0);
  WorkFile a, b;
  ASSERT_EQ(fs.CreateWork("C:\\BOX.TXT", "Kvl2temp.$$$", "C:\\BOX.TXT", a), 0);
  ASSERT_EQ(fs.CreateWork("C:\\BOX.TXT", "Kvl2temp.$$$", "C:\\BOX.TXT", b), 0);
  EXPECT_NE(a.Name(), b.Name());  // two at once never share a file
  EXPECT_EQ(a.Name().rfind("Kvl2temp.$$$", 0), 0u);
  EXPECT_EQ(Mode(a.Name()), 0640u);
  ASSERT_EQ(a.file.Append("new text"), 0);
  ASSERT_EQ(fs.PutInPlace(a, "C:\\BOX.TXT", true), 0);
  EXPECT_EQ(dir.Read("BOX.TXT"), "new text");
  EXPECT_EQ(Mode("BOX.TXT"), 0640u);
  fs.DropWork(b);
  // Zero covers both ways of finishing a work file: a became BOX.TXT and b was dropped, and
  // neither left its temporary name behind.
  EXPECT_EQ(Count("Kvl2temp"), 0);
}

TEST_F(WorkFs, WithoutReplaceAnExistingFileIsNeverTouched) {
  dir.Write("M_010124.0", "someone's");
  WorkFile w;
  ASSERT_EQ(fs.CreateWork("C:\\M_010124.0", "Kvl2temp.$$$", "", w), 0);
  ASSERT_EQ(w.file.Append("mail"), 0);
  EXPECT_EQ(fs.PutInPlace(w, "C:\\M_010124.0", false), err::kFileExists);
  EXPECT_EQ(dir.Read("M_010124.0"), "someone's");
  // The refusal leaves the work file intact, so the same one can be put under the next free name.
  ASSERT_EQ(fs.PutInPlace(w, "C:\\M_010124.1", false), 0);
  EXPECT_EQ(dir.Read("M_010124.1"), "mail");
}

TEST_F(WorkFs, ALinkedFileIsReplacedBesideItsRealName) {
  dir.Write("REAL/BOX.TXT", "old");
  ASSERT_EQ(symlink(Host("REAL/BOX.TXT").c_str(), Host("BOX.TXT").c_str()), 0);
  WorkFile w;
  ASSERT_EQ(fs.CreateWork("C:\\BOX.TXT", "Kvl2temp.$$$", "C:\\BOX.TXT", w), 0);
  // The work file must appear in REAL, where the link points, not beside the link. Putting it in
  // place then replaces the target and leaves the link a link.
  EXPECT_TRUE(std::filesystem::exists(Host("REAL/" + w.Name())));
  ASSERT_EQ(w.file.Append("new"), 0);
  ASSERT_EQ(fs.PutInPlace(w, "C:\\BOX.TXT", true), 0);
  EXPECT_TRUE(fs.IsLink("C:\\BOX.TXT"));
  EXPECT_EQ(dir.Read("REAL/BOX.TXT"), "new");
}

TEST_F(WorkFs, LocksExcludeEachOtherAcrossHandles) {
  dir.Write("BOX.TXT", "mail");
  DosFile first, second, reader;
  ASSERT_EQ(fs.Open("C:\\BOX.TXT", OpenMode::ReadWrite, first), 0);
  ASSERT_EQ(first.Lock(true), 0);
  // Closing another handle of the same file keeps the lock.
  ASSERT_EQ(fs.Open("C:\\BOX.TXT", OpenMode::Read, reader), 0);
  reader.Close();
  ASSERT_EQ(fs.Open("C:\\BOX.TXT", OpenMode::ReadWrite, second), 0);
  // Both handles belong to one process, so the lock has to go with the open handle: plain POSIX
  // record locks would not conflict here, and closing reader would have released them.
  EXPECT_EQ(second.Lock(true), err::kAccessDenied);
  EXPECT_EQ(second.Lock(false), err::kAccessDenied);
  first.Close();
  EXPECT_EQ(second.Lock(true), 0);
}

TEST_F(WorkFs, TruncateDropsWhatWasNotWrittenYet) {
  dir.Write("OUT.TXT", "kept");
  DosFile f;
  ASSERT_EQ(fs.Open("C:\\OUT.TXT", OpenMode::Append, f), 0);
  ASSERT_EQ(f.Append(" appended"), 0);
  ASSERT_EQ(f.Sync(), 0);
  // These bytes come after the Sync and may still be in memory. Truncate has to forget them, or
  // Close would write them behind the four bytes kept.
  ASSERT_EQ(f.Append(" held back"), 0);
  ASSERT_EQ(f.Truncate(4), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(dir.Read("OUT.TXT"), "kept");
}

TEST_F(WorkFs, AppendFromCopiesARange) {
  dir.Write("SRC", "0123456789");
  dir.Write("DST", "ab");
  DosFile in, out;
  ASSERT_EQ(fs.Open("C:\\SRC", OpenMode::Read, in), 0);
  ASSERT_EQ(fs.Open("C:\\DST", OpenMode::Append, out), 0);
  ASSERT_EQ(out.Append("c"), 0);  // held bytes go first
  int64_t copied = 0;
  // The start is one-based: 3 is the digit 2, so five bytes give 23456. The later call asks for
  // ten from 9, gets 89 and still returns 0.
  ASSERT_EQ(out.AppendFrom(in, 3, 5, copied), 0);
  EXPECT_EQ(copied, 5);
  ASSERT_EQ(out.AppendFrom(in, 9, 10, copied), 0);
  EXPECT_EQ(copied, 2);  // the file ends before
  out.Close();
  EXPECT_EQ(dir.Read("DST"), "abc2345689");
}

TEST_F(WorkFs, IdentityKnowsOtherNamesOfAFile) {
  dir.Write("box.txt", "x");
  ASSERT_EQ(link(Host("box.txt").c_str(), Host("OTHER").c_str()), 0);
  dir.Write("ELSE", "x");
  FileId a, b, c, d;
  ASSERT_EQ(fs.Identity("C:\\box.txt", a), 0);
  ASSERT_EQ(fs.Identity("C:\\BOX.TXT", b), 0);
  ASSERT_EQ(fs.Identity("C:\\OTHER", c), 0);
  ASSERT_EQ(fs.Identity("C:\\ELSE", d), 0);
  // Case differences and hard links lead to one identity, while ELSE has the same content but is
  // another file.
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == c);
  EXPECT_FALSE(a == d);
  EXPECT_EQ(fs.Identity("C:\\NONE", d), err::kFileNotFound);
}

}  // namespace
}  // namespace kv
