// Mail delivered while a folder is flushed, by a delivery program in another process
// that takes one of the locks Linux delivery agents use (or none): started at moments
// spread from the copy to after the commit, it opens the folder, waits for its lock
// and appends. Afterwards the message is in the folder exactly once, every kept item
// too, and the index the next visit ends with lists what a fresh scan lists.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

enum class Lock { None, NameLock, Fcntl, Flock, NameLockFcntl };

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The delivery program: a child that appends `message` to `folder` under `lock`.
pid_t Deliver(const std::string& folder, const std::string& message, Lock lock) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Not the parent's open files: their locks would be this process's own as well.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  const std::string dot = folder + ".lock";
  if (lock == Lock::NameLock || lock == Lock::NameLockFcntl) {
    for (int tries = 0;; ++tries) {
      int fd = open(dot.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        close(fd);
        break;
      }
      if (tries > 10000) _exit(2);
      usleep(500);
    }
  }
  int fd = open(folder.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) _exit(3);
  if (lock == Lock::Fcntl || lock == Lock::NameLockFcntl) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLKW, &fl) != 0) _exit(4);
  }
  if (lock == Lock::Flock && flock(fd, LOCK_EX) != 0) _exit(5);
  if (write(fd, message.data(), message.size()) != ssize_t(message.size())) _exit(6);
  fsync(fd);
  close(fd);
  if (lock == Lock::NameLock || lock == Lock::NameLockFcntl) unlink(dot.c_str());
  _exit(0);
}

int change_count = 0;
int deliver_at = 0;
pid_t deliverer = -1;
std::string deliver_folder, deliver_message;
Lock deliver_lock = Lock::None;
void DeliverAtChange() {
  if (++change_count == deliver_at) deliverer = Deliver(deliver_folder, deliver_message, deliver_lock);
}

struct Flushed {
  RewriteApp t;
  void Make() {
    t.app.s.MaxItems = 200;
    t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "\r\n"));
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
    for (int i : {2, 5, 9}) t.Mark(i, 1);
    t.Mark(4, 2);
  }
  // The whole flush, counting the changes it makes on disk.
  int CountedFlush() {
    Make();
    change_count = 0;
    SetDiskChangeHook([] { ++change_count; });
    const bool done = t.Rewrite(5);
    SetDiskChangeHook(nullptr);
    EXPECT_TRUE(done);
    return change_count;
  }
};

// The folder as the next visit leaves it: updated when it grew, then equal to a scan.
void ExpectIndexAsFreshScan(RewriteApp& from) {
  RewriteApp again;
  again.Write("MAIL/BOX.TXT", from.Read("MAIL/BOX.TXT"));
  if (from.Exists("MAIL/BOX.T_X")) again.Write("MAIL/BOX.T_X", from.Read("MAIL/BOX.T_X"));
  again.con.Type("xy");  // the "changed" notice and its update, where the folder grew
  again.Open("C:\\MAIL\\BOX.TXT");
  RewriteApp fresh;
  fresh.Write("MAIL/BOX.TXT", from.Read("MAIL/BOX.TXT"));
  ASSERT_TRUE(fresh.Open("C:\\MAIL\\BOX.TXT"));
  const std::string index = again.Read("MAIL/BOX.T_X"), scanned = fresh.Read("MAIL/BOX.T_X");
  ASSERT_EQ(EntryCount(index), EntryCount(scanned));
  for (int n = 1; n <= EntryCount(index); ++n) {
    std::string a = Entry(index, n);
    a.replace(9, 3, "-.-");
    EXPECT_EQ(a, Entry(scanned, n)) << "entry " << n;
  }
}

std::string LockName(Lock lock) {
  static const char* const kNames[] = {"NoLock", "NameLock", "Fcntl", "Flock", "NameLockFcntl"};
  return kNames[int(lock)];
}

class DeliveryRace : public ::testing::TestWithParam<Lock> {};

TEST_P(DeliveryRace, DeliveredMailIsKeptOnce) {
  // The changes a flush makes, to spread the moments over.
  Flushed whole;
  const int changes = whole.CountedFlush();
  ASSERT_GE(changes, 10);
  constexpr int kRuns = 24;
  int lost = 0;
  for (int run = 0; run < kRuns; ++run) {
    // The last run delivers after the commit.
    const int at = run == kRuns - 1 ? changes + 1 : 1 + (changes - 1) * run / (kRuns - 2);
    SCOPED_TRACE("delivered at change " + std::to_string(at) + " of " + std::to_string(changes));
    Flushed s;
    s.Make();
    const std::string marker = "Subject: Delivered " + std::to_string(run) + "\r\n";
    deliver_folder = s.t.Host("MAIL/BOX.TXT");
    deliver_message = "From: Agent <a@x.org>\r\n" + marker + "\r\nNew mail.\r\n.\r\n";
    deliver_lock = GetParam();
    change_count = 0;
    deliver_at = at;
    deliverer = -1;
    SetDiskChangeHook(DeliverAtChange);
    s.t.Rewrite(5, "", "<Enter>");  // a refusal ("changed on disk") takes a key
    SetDiskChangeHook(nullptr);
    if (deliverer < 0) deliverer = Deliver(deliver_folder, deliver_message, deliver_lock);
    int status = 0;
    ASSERT_EQ(waitpid(deliverer, &status, 0), deliverer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string folder = s.t.Read("MAIL/BOX.TXT");
    if (Count(folder, marker) != 1) ++lost;
    EXPECT_EQ(Count(folder, marker), 1u);
    for (int i = 1; i <= 12; ++i) {
      const size_t expected = (i == 2 || i == 5 || i == 9) ? 0 : 1;
      // Refused: the folder is as it was, with the deleted items.
      const size_t refused = Count(folder, "Subject: Item 2\r\n") == 1 ? 1 : expected;
      EXPECT_EQ(Count(folder, "Subject: Item " + std::to_string(i) + "\r\n"), refused) << i;
    }
    EXPECT_FALSE(s.t.Exists("MAIL/BOX.TXT.lock"));
    ExpectIndexAsFreshScan(s.t);
  }
  EXPECT_EQ(lost, 0);
}

INSTANTIATE_TEST_SUITE_P(Rewrite, DeliveryRace,
                         ::testing::Values(Lock::None, Lock::NameLock, Lock::Fcntl, Lock::Flock,
                                           Lock::NameLockFcntl),
                         [](const auto& info) { return LockName(info.param); });

// The folder keeps its inode: its hard links, owner and attributes stay with it.
TEST(Delivery, FlushKeepsTheFolderFile) {
  Flushed s;
  s.Make();
  const std::string host = s.t.Host("MAIL/BOX.TXT");
  std::filesystem::create_hard_link(host, s.t.Host("LINK.TXT"));
  struct stat before {}, after {};
  ASSERT_EQ(stat(host.c_str(), &before), 0);
  ASSERT_TRUE(s.t.Rewrite(5));
  ASSERT_EQ(stat(host.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(s.t.Read("LINK.TXT"), s.t.Read("MAIL/BOX.TXT"));
  EXPECT_EQ(Count(s.t.Read("MAIL/BOX.TXT"), "Subject: Item 5\r\n"), 0u);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A process id that is no longer alive.
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

struct Leftover {
  const char* name;
  bool our_lock_dead;    // the lock file: ours, of a dead run (else another program's, live)
  int dead_work_files;   // work files of a dead run
  bool live_work_file;   // one of a live run (this test's own process)
  const char* status;
};

class LeftOvers : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftOvers, DeadRunsFilesGoAtTheNextOpening) {
  const Leftover& c = GetParam();
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3}, "\r\n"));
  const std::string dead = std::to_string(DeadPid());
  const std::string live_lock = std::to_string(getppid()) + "\n";
  t.Write("MAIL/BOX.TXT.lock", c.our_lock_dead ? dead + " kovalin\n" : live_lock);
  const char* kinds[] = {"Kvl2temp.$$$.", "Kvl2indx.$$$."};
  for (int w = 0; w < c.dead_work_files; ++w) t.Write("MAIL/" + std::string(kinds[w % 2]) + dead, "x");
  const std::string mine = "MAIL/Kvl2temp.$$$." + std::to_string(getpid()) + ".1";
  if (c.live_work_file) t.Write(mine, "x");
  t.app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
  t.con.Type("<Enter>");
  ASSERT_TRUE(t.Run([&] { RecoverSource(t.app); }));
  EXPECT_EQ(t.Status(), c.status);
  EXPECT_EQ(t.Exists("MAIL/BOX.TXT.lock"), !c.our_lock_dead);
  if (!c.our_lock_dead) {
    EXPECT_EQ(t.Read("MAIL/BOX.TXT.lock"), live_lock);
  }
  EXPECT_EQ(t.Exists(mine), c.live_work_file);
  for (const char* k : kinds) EXPECT_FALSE(t.Exists("MAIL/" + std::string(k) + dead));
  if (c.our_lock_dead) return;
  // The live lock keeps a flush out.
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  t.Mark(1, 1);
  ASSERT_TRUE(t.Rewrite(3, "", "<Enter>"));
  EXPECT_EQ(t.Status(), " Folder locked by another program (mail delivery?) - try again [any key]");
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder({1, 2, 3}, "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Open, LeftOvers,
    ::testing::Values(
        Leftover{"LockAndWork", true, 2, false, " Removed lock file, 2 work files of an ended run [any key]"},
        Leftover{"LockOnly", true, 0, true, " Removed lock file of an ended run [any key]"},
        Leftover{"LiveLock", false, 1, true, " Removed 1 work file of an ended run [any key]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Killed while the text was being replaced, and mail delivered before the next
// opening: that opening completes the rewrite from its record, the mail after the new
// text.
int kill_at = 0;
void KillAtChange() {
  if (++change_count == kill_at) raise(SIGKILL);
}

TEST(LeftOvers, UnfinishedRewriteIsCompleted) {
  Flushed whole;
  const int changes = whole.CountedFlush();
  const std::string after = whole.t.Read("MAIL/BOX.TXT");
  const std::string mail = "From: Agent <a@x.org>\r\nSubject: Late\r\n\r\nNew.\r\n.\r\n";
  for (int n = std::max(1, changes - 12); n <= changes; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
    Flushed s;
    s.Make();
    const std::string before = s.t.Read("MAIL/BOX.TXT");
    pid_t pid = fork();
    if (pid == 0) {
      change_count = 0;
      kill_at = n;
      SetDiskChangeHook(KillAtChange);
      s.t.Rewrite(5);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const bool done = s.t.Read("MAIL/BOX.TXT") == after && !s.t.Exists("MAIL/BOX.TXT.lock");
    std::filesystem::remove(s.t.Host("MAIL/BOX.TXT.lock"));  // as delivery takes a stale one
    {
      std::ofstream out(s.t.Host("MAIL/BOX.TXT"), std::ios::binary | std::ios::app);
      out << mail;
    }
    s.t.app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
    s.t.con.Type("<Enter>");
    ASSERT_TRUE(s.t.Run([&] { RecoverSource(s.t.app); }));
    const std::string now = s.t.Read("MAIL/BOX.TXT");
    EXPECT_TRUE(now == before + mail || now == after + mail) << now;
    if (!done && now == after + mail) {
      EXPECT_EQ(s.t.Status(), " Unfinished rewrite completed of an ended run [any key]");
    }
    for (auto& e : std::filesystem::directory_iterator(s.t.Host("MAIL")))
      EXPECT_EQ(e.path().filename().string().rfind("Kvl2", 0), std::string::npos) << e.path();
    ExpectIndexAsFreshScan(s.t);
  }
}

}  // namespace
}  // namespace kv::test
