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

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>
#include <fstream>

#include "support/python_mbox.h"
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
int delivered_status = 0;  // of a deliverer waited for at its change
std::string deliver_folder, deliver_message;
Lock deliver_lock = Lock::None;
void DeliverAtChange() {
  if (++change_count != deliver_at) return;
  deliverer = Deliver(deliver_folder, deliver_message, deliver_lock);
  // A program that takes no lock waits for nothing: its message is appended at this
  // very change, so every run tests the same moment.
  if (deliver_lock == Lock::None) {
    int status = 0;
    waitpid(deliverer, &status, 0);
    delivered_status = status;
    deliverer = 0;
  }
}

// The items a flush deletes: the folder is rewritten in place from the first on.
struct Gone {
  const char* name;
  std::vector<int> items;
};
const Gone kNearTheStart{"NearTheStart", {2, 5, 9}};
const Gone kGones[] = {kNearTheStart, {"TailOnly", {9, 11}}, {"FirstItem", {1, 5}}};

const std::vector<int> kTwelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A kind of folder: its files, its text of some items, a message a delivery program
// appends to it, and the line that tells item n.
struct Kind {
  const char* name;
  Mode mode;
  const char* folder;
  const char* index;
  std::string (*text)(const std::vector<int>& items);
  std::string (*message)(const std::string& subject);
  std::string (*subject_line)(int item);
};
const Kind kNews{"News", Mode::MailNews, "MAIL/BOX.TXT", "MAIL/BOX.T_X",
                 [](const std::vector<int>& items) { return MailFolder(items, "\r\n"); },
                 [](const std::string& subject) {
                   return "From: Agent <a@x.org>\r\nSubject: " + subject + "\r\n\r\nNew mail.\r\n.\r\n";
                 },
                 [](int i) { return "Subject: Item " + std::to_string(i) + "\r\n"; }};
const Kind kMbox{"Mbox", Mode::MailMbox, "MAIL/INBOX", "MAIL/INBOX.IDX",
                 [](const std::vector<int>& items) { return Mbox(items, "\n"); },
                 [](const std::string& subject) {
                   return "From agent@x.org Fri Jan  5 09:00:00 2024\nFrom: Agent <a@x.org>\nSubject: " +
                          subject + "\nDate: Fri, 5 Jan 2024 09:00:00 +0000\n\nNew mail.\n\n";
                 },
                 [](int i) { return "Subject: Message " + std::to_string(i) + "\n"; }};

std::string Dos(const std::string& rel) {
  std::string dos = "C:\\" + rel;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

struct Flushed {
  RewriteApp t;
  std::vector<int> gone = kNearTheStart.items;
  const Kind* kind = &kNews;
  void Make() {
    t.app.s.MaxItems = 200;
    t.Write(kind->folder, kind->text(kTwelve));
    ASSERT_TRUE(t.Open(Dos(kind->folder), kind->mode)) << t.last_screen;
    ASSERT_EQ(t.app.s.ItemCount, 12);
    for (int i : gone) t.Mark(i, 1);
    t.Mark(4, 2);
  }
  bool Goes(int item) const { return std::find(gone.begin(), gone.end(), item) != gone.end(); }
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
void ExpectIndexAsFreshScan(RewriteApp& from, const Kind& kind = kNews) {
  RewriteApp again;
  again.Write(kind.folder, from.Read(kind.folder));
  if (from.Exists(kind.index)) again.Write(kind.index, from.Read(kind.index));
  again.con.Type("xy");  // the "changed" notice and its update, where the folder grew
  again.Open(Dos(kind.folder), kind.mode);
  RewriteApp fresh;
  fresh.Write(kind.folder, from.Read(kind.folder));
  ASSERT_TRUE(fresh.Open(Dos(kind.folder), kind.mode));
  const std::string index = again.Read(kind.index), scanned = fresh.Read(kind.index);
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

class DeliveryRace : public ::testing::TestWithParam<std::tuple<Lock, Gone, Kind>> {};

TEST_P(DeliveryRace, DeliveredMailIsKeptOnce) {
  const auto& [lock, gone, kind] = GetParam();
  // The changes a flush makes, to spread the moments over.
  Flushed whole;
  whole.gone = gone.items;
  whole.kind = &kind;
  const int changes = whole.CountedFlush();
  ASSERT_GE(changes, 10);
  constexpr int kRuns = 24;
  int lost = 0;
  // Each mbox as the flush left it, for Python to read after the runs.
  TempDir oracle;
  struct OracleRun {
    std::vector<int> kept;
    std::string subject, message;
  };
  std::vector<OracleRun> oracle_runs;
  for (int run = 0; run < kRuns; ++run) {
    // The last run delivers after the commit.
    const int at = run == kRuns - 1 ? changes + 1 : 1 + (changes - 1) * run / (kRuns - 2);
    SCOPED_TRACE("delivered at change " + std::to_string(at) + " of " + std::to_string(changes));
    Flushed s;
    s.gone = gone.items;
    s.kind = &kind;
    s.Make();
    const std::string subject = "Delivered " + std::to_string(run);
    const std::string marker = "Subject: " + subject + (kind.mode == Mode::MailMbox ? "\n" : "\r\n");
    deliver_folder = s.t.Host(kind.folder);
    deliver_message = kind.message(subject);
    deliver_lock = lock;
    change_count = 0;
    deliver_at = at;
    deliverer = -1;
    SetDiskChangeHook(DeliverAtChange);
    s.t.Rewrite(5, "", "<Enter>");  // a refusal ("changed on disk") takes a key
    SetDiskChangeHook(nullptr);
    if (deliverer < 0) deliverer = Deliver(deliver_folder, deliver_message, deliver_lock);
    int status = delivered_status;
    if (deliverer > 0) {
      ASSERT_EQ(waitpid(deliverer, &status, 0), deliverer);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string folder = s.t.Read(kind.folder);
    if (Count(folder, marker) != 1) ++lost;
    EXPECT_EQ(Count(folder, marker), 1u);
    // Refused: the folder is as it was, with the deleted items.
    const bool refused = Count(folder, kind.subject_line(gone.items.front())) == 1;
    std::vector<int> kept;
    for (int i : kTwelve)
      if (refused || !s.Goes(i)) kept.push_back(i);
    for (int i : kTwelve)
      EXPECT_EQ(Count(folder, kind.subject_line(i)), refused || !s.Goes(i) ? 1u : 0u) << i;
    // The kept items as they were, the delivered message after them.
    EXPECT_EQ(folder, kind.text(kept) + deliver_message);
    EXPECT_FALSE(s.t.Exists(std::string(kind.folder) + ".lock"));
    ExpectIndexAsFreshScan(s.t, kind);
    if (kind.mode == Mode::MailMbox) {
      oracle.Write("run" + std::to_string(run), folder);
      oracle_runs.push_back({kept, subject, deliver_message});
    }
  }
  EXPECT_EQ(lost, 0);
  if (kind.mode != Mode::MailMbox) return;
  // Python reads each message whole, the delivered one last; the empty line before the
  // next postmark is no part of a message.
  std::vector<std::string> names;
  for (size_t run = 0; run < oracle_runs.size(); ++run) names.push_back("run" + std::to_string(run));
  const std::vector<std::vector<PyMessage>> each = ReadEachWithPython(oracle, names);
  ASSERT_EQ(each.size(), names.size());
  for (size_t run = 0; run < each.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::vector<PyMessage>& read = each[run];
    const OracleRun& o = oracle_runs[run];
    ASSERT_EQ(read.size(), o.kept.size() + 1);
    for (size_t k = 0; k < o.kept.size(); ++k) {
      EXPECT_EQ(read[k].subject, "Message " + std::to_string(o.kept[k]));
      EXPECT_EQ(read[k].bytes + "\n", MboxMessage(o.kept[k], "\n")) << o.kept[k];
    }
    EXPECT_EQ(read.back().subject, o.subject);
    EXPECT_EQ(read.back().bytes + "\n", o.message);
  }
}

std::string RaceName(const ::testing::TestParamInfo<std::tuple<Lock, Gone, Kind>>& info) {
  return std::string(std::get<2>(info.param).name) + "_" + LockName(std::get<0>(info.param)) + "_" +
         std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Rewrite, DeliveryRace,
                         ::testing::Combine(::testing::Values(Lock::NameLock, Lock::Fcntl, Lock::Flock,
                                                              Lock::NameLockFcntl),
                                            ::testing::ValuesIn(kGones), ::testing::Values(kNews, kMbox)),
                         RaceName);
// A program that takes no lock, appending at each change the flush makes.
INSTANTIATE_TEST_SUITE_P(RewriteNoLock, DeliveryRace,
                         ::testing::Combine(::testing::Values(Lock::None), ::testing::ValuesIn(kGones),
                                            ::testing::Values(kNews, kMbox)),
                         RaceName);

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
  for (const Gone& gone : kGones) {
    SCOPED_TRACE(gone.name);
    Flushed whole;
    whole.gone = gone.items;
    const int changes = whole.CountedFlush();
    const std::string after = whole.t.Read("MAIL/BOX.TXT");
    const std::string mail = "From: Agent <a@x.org>\r\nSubject: Late\r\n\r\nNew.\r\n.\r\n";
    for (int n = std::max(1, changes - 12); n <= changes; ++n) {
      SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
      Flushed s;
      s.gone = gone.items;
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
}

}  // namespace
}  // namespace kv::test
