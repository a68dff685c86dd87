// Rewrites that fail part way: a file size limit that stops the writes (as a full disk
// does), a directory that may not be written, and a process killed at points spread
// over the whole rewrite. The old folder, its index and the target stay byte for byte
// as they were, or the complete new result is in place.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

// Runs f in a child process; the child's status row comes back through a pipe.
std::string InChild(const std::function<std::string()>& f, int& status) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);  // as the program does: a write past the limit fails
    std::string out;
    try {
      out = f();
    } catch (...) {
      out = "exception";
    }
    (void)!write(fds[1], out.data(), out.size());
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t r; (r = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(r));
  close(fds[0]);
  waitpid(pid, &status, 0);
  return got;
}

struct Files {
  std::string folder, index, target, target_index;
  static Files Of(const RewriteApp& t) {
    return {t.Read("MAIL/BOX.TXT"), t.Read("MAIL/BOX.T_X"), t.Read("OUT.TXT"), t.Read("OUT.T_X")};
  }
  bool operator==(const Files&) const = default;
};

int WorkFilesLeft(const RewriteApp& t, const std::string& rel) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(t.Host(rel)))
    if (e.path().filename().string().rfind("Kvl2", 0) == 0) ++n;
  return n;
}

// Items of `body` lines of about 70 characters each.
std::string BigFolder(int first, int items, int body, const std::string& eol = "\r\n") {
  std::string t;
  for (int n = first; n < first + items; ++n) {
    std::string item = MailItem(n, eol, false, 0);
    for (int l = 0; l < body; ++l)
      item += "Line " + std::to_string(l) + " of a message that is long enough to matter." + eol;
    t += item + "." + eol;
  }
  return t;
}

struct LimitCase {
  const char* name;
  int action;
  int source_items, source_body;
  int target_items, target_body;  // 0 items: no target
  long extra;                     // bytes a file may have: this, plus the target's size
  bool after_target;              // ... when set
  const char* what;               // the file the message names
};

class SizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SizeLimit, FailsPartWayAndChangesNothing) {
  const LimitCase& c = GetParam();
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", BigFolder(1, c.source_items, c.source_body));
  if (c.target_items) {
    t.Write("OUT.TXT", BigFolder(100, c.target_items, c.target_body));
    ASSERT_TRUE(t.Open("C:\\OUT.TXT"));
  }
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  for (int i = 1; i <= c.source_items; ++i) t.Mark(i, i % 3 == 0 ? 1 : 2);
  t.app.s.IndexPresent = 1;
  StoreMarks(t.app);  // the marks are on disk before; the rewrite itself must change nothing
  const Files before = Files::Of(t);
  const long limit = c.extra + (c.after_target ? long(before.target.size()) : 0);
  int status = 0;
  const std::string row = InChild(
      [&] {
        rlimit r{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        t.Rewrite(c.action, c.target_items ? "C:\\OUT.TXT" : "", "<Enter>");
        return t.Status();
      },
      status);
  EXPECT_EQ(row.find(std::string(" Rewrite failed (") + c.what + ": disk full)"), 0u) << row;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(Files::Of(t) == before);
  EXPECT_EQ(WorkFilesLeft(t, "MAIL"), 0);
  EXPECT_EQ(WorkFilesLeft(t, "."), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrite, SizeLimit,
    ::testing::Values(LimitCase{"WorkFile", 5, 60, 40, 0, 0, 60000, false, "work file"},
                      LimitCase{"Target", 8, 30, 40, 40, 40, 20000, true, "target"},
                      LimitCase{"TargetIndex", 8, 6, 0, 5, 0, 902 + 200, false, "target index"},
                      LimitCase{"JoinTarget", 4, 30, 40, 40, 40, 20000, true, "target"}),
    [](const auto& info) { return std::string(info.param.name); });

// The status row the child saw, to check the message as well.
TEST(RewriteFaults, DiskFullSaysWhatFailed) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", BigFolder(1, 40, 40));
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
  int status = 0;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit r{40000, 40000};
    setrlimit(RLIMIT_FSIZE, &r);
    t.Rewrite(3, "", "<Enter>");
    std::string row = t.Status() + "|" + std::to_string(t.app.s.PendingAction) + "|" +
                      std::to_string(t.Tones().size());
    (void)!write(fds[1], row.data(), row.size());
    _exit(0);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  waitpid(pid, &status, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, size_t(n)),
            " Rewrite failed (work file: disk full) - nothing changed [any key]|0|1");
}

// A directory we may not write to: as root, only an unprivileged child feels it.
void AsUserWhoMayNotWrite(const RewriteApp& t, const std::string& dir) {
  if (geteuid() == 0) {
    for (auto& e : std::filesystem::recursive_directory_iterator(t.base.dir.path()))
      (void)!chown(e.path().c_str(), 65534, 65534);
    (void)!chown(t.base.dir.path().c_str(), 65534, 65534);
  }
  chmod(t.Host(dir).c_str(), 0555);
}

TEST(RewriteFaults, ReadOnlyDirectory) {
  // A join fails last, at the folder's deletion: the target's index has its header
  // written by then, and gets its old one back.
  for (const auto& [action, target_indexed] : {std::pair{5, false}, std::pair{4, false},
                                               std::pair{8, false}, std::pair{4, true}}) {
    SCOPED_TRACE(std::to_string(action) + (target_indexed ? " indexed target" : ""));
    RewriteApp t;
    t.Write("MAIL/BOX.TXT", BigFolder(1, 5, 3));
    t.Write("OUT.TXT", BigFolder(50, 3, 3));
    ASSERT_TRUE(t.Open("C:\\OUT.TXT"));
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
    t.Mark(2, 1);
    t.Mark(3, 2);
    StoreMarks(t.app);
    if (!target_indexed) std::filesystem::remove(t.Host("OUT.T_X"));  // a new one goes again
    const Files before = Files::Of(t);
    AsUserWhoMayNotWrite(t, "MAIL");
    int status = 0;
    const std::string row = InChild(
        [&] {
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
          t.Rewrite(action, "C:\\OUT.TXT", "<Enter>");
          return t.Status();
        },
        status);
    chmod(t.Host("MAIL").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(row, " Rewrite failed (" + std::string(action == 4 ? "folder" : "work file") +
                       ": access denied) - nothing changed [any key]");
    EXPECT_TRUE(Files::Of(t) == before);
    EXPECT_EQ(WorkFilesLeft(t, "MAIL"), 0);
    EXPECT_EQ(t.Exists("OUT.T_X"), target_indexed);
  }
}

// Kills a child at the n-th change it makes on disk.
int kill_countdown = 0;
void KillAtCountdown() {
  if (--kill_countdown == 0) raise(SIGKILL);
}
int changes_seen = 0;
void CountChange() { ++changes_seen; }

struct KillRun {
  int action;
  const char* target;
};

class Killed : public ::testing::TestWithParam<KillRun> {};

TEST_P(Killed, LeavesTheOldFilesOrTheWholeNewResult) {
  const KillRun& k = GetParam();
  auto set_up = [&](RewriteApp& t) {
    t.app.s.MaxItems = 9999;
    t.Write("MAIL/BOX.TXT", BigFolder(1, 400, 80));
    if (k.target) {
      t.Write("OUT.TXT", BigFolder(1000, 20, 20));
      ASSERT_TRUE(t.Open("C:\\OUT.TXT"));
    }
    ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT"));
    for (int i = 1; i <= 400; ++i) t.Mark(i, i % 4 == 0 ? 1 : i % 4 == 1 ? 2 : 0);
  };
  // The complete result, and the number of changes it takes.
  RewriteApp whole;
  set_up(whole);
  const Files before = Files::Of(whole);
  changes_seen = 0;
  SetDiskChangeHook(CountChange);
  ASSERT_TRUE(whole.Rewrite(k.action, k.target ? "C:\\OUT.TXT" : ""));
  SetDiskChangeHook(nullptr);
  const Files after = Files::Of(whole);
  ASSERT_NE(after.folder, before.folder);

  auto masked = [](std::string index) {  // the marks the flush list is stored with
    for (size_t at = 91; at + 3 <= index.size(); at += 164) index.replace(at, 3, "---");
    return index;
  };
  ASSERT_GE(changes_seen, 20);
  // Points spread over the whole rewrite, and each of the last changes, where the
  // folder's text and index are replaced.
  std::vector<int> kill_points;
  const int spread = std::min(changes_seen, 30);
  for (int p = 0; p < spread; ++p) kill_points.push_back(1 + (changes_seen - 1) * p / (spread - 1));
  for (int n = std::max(1, changes_seen - 15); n <= changes_seen; ++n) kill_points.push_back(n);
  for (const int n : kill_points) {
    SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes_seen));
    RewriteApp t;
    set_up(t);
    int status = 0;
    InChild(
        [&] {
          kill_countdown = n;
          SetDiskChangeHook(KillAtCountdown);
          t.Rewrite(k.action, k.target ? "C:\\OUT.TXT" : "");
          return std::string();
        },
        status);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The next opening finishes or forgets what the dead run left.
    t.app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
    t.con.Type("<Enter>");
    ASSERT_TRUE(t.Run([&] { RecoverSource(t.app); }));
    EXPECT_EQ(WorkFilesLeft(t, "MAIL"), 0);
    EXPECT_FALSE(t.Exists("MAIL/BOX.TXT.lock"));
    const Files now = Files::Of(t);
    // The folder is whole: the old one or the new one, never a part.
    const bool old_folder = now.folder == before.folder;
    const bool new_folder = now.folder == after.folder && (k.action != 4 || !t.Exists("MAIL/BOX.TXT"));
    EXPECT_TRUE(old_folder || new_folder || (k.action == 4 && !t.Exists("MAIL/BOX.TXT")));
    const bool old_index = masked(now.index) == masked(before.index);
    const bool new_index = now.index == after.index;
    EXPECT_TRUE(old_index || new_index || !t.Exists("MAIL/BOX.T_X"));
    // A folder that is kept is never paired with the other index.
    if (k.action != 4) {
      EXPECT_TRUE((old_folder && old_index) || (new_folder && new_index));
    }
    if (old_folder != old_index && t.Exists("MAIL/BOX.TXT") && t.Exists("MAIL/BOX.T_X")) {
      // Between the two renames: the pair does not fit and the next visit says so.
      RewriteApp visit;
      visit.Write("MAIL/BOX.TXT", now.folder);
      visit.Write("MAIL/BOX.T_X", now.index);
      EXPECT_FALSE(visit.Open("C:\\MAIL\\BOX.TXT"));
      EXPECT_NE(visit.last_screen.find(" changed ! (Corrupt?)"), std::string::npos);
    }
    if (k.target) {
      // The target only grows by what the rewrite appends, and is complete before the
      // folder is replaced.
      EXPECT_EQ(now.target.compare(0, before.target.size(), before.target), 0);
      EXPECT_EQ(after.target.compare(0, now.target.size(), now.target), 0);
      if (!old_folder || !t.Exists("MAIL/BOX.TXT")) {
        EXPECT_EQ(now.target, after.target);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rewrite, Killed,
                         ::testing::Values(KillRun{5, nullptr}, KillRun{8, "OUT"}, KillRun{4, "OUT"}),
                         [](const auto& info) {
                           return "Action" + std::to_string(info.param.action);
                         });

}  // namespace
}  // namespace kv::test
