// Maildir folders through the whole program, checked against Python's mailbox.Maildir
// reading the same directory: order, bytes, flags after marking, the flush, what files
// the Maildir holds after a session, and messages that come between two visits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/main_loop.h"
#include "reading/maildir.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

// The messages in delivery order: Python's email test message, where Python puts it,
// its flags, and the delivery time its name begins with (0: a name without one, whose
// file time 1700000000 makes it the oldest).
struct Planned {
  const char* file;
  const char* sub;
  const char* flags;  // "-": a cur/ name without the ":2," part
  long time;
  const char* subject;
};
const Planned kPlan[] = {
    {"msg_21.txt", "new", "", 0, "Test"},
    {"msg_02.txt", "cur", "S", 1700000100, "Ppp digest, Vol 1 #2 - 5 msgs"},
    {"msg_04.txt", "new", "", 1700000200, "a simple multipart"},
    {"msg_05.txt", "cur", "-", 1700000300, "bar"},
    {"msg_07.txt", "cur", "FS", 1700000400, "Here is your dingus fish"},
    {"msg_08.txt", "new", "", 1700000400, "Lyrics"},  // the same second: by microseconds
    {"msg_15.txt", "cur", "RS", 1700000600, "XX"},
    {"msg_01.txt", "new", "", 1700000700, "This is a test message"},
};
constexpr int kCount = int(sizeof kPlan / sizeof kPlan[0]);

// Python's side: the plan made with mailbox.Maildir (in a shuffled order, so the
// directory order is not the delivery order), and a reading printed one message a line.
const char* const kPython = R"PY(
import glob, mailbox, os, re, sys
data = sorted(glob.glob('/usr/lib/python3*/test/test_email/data'))[-1]
plan = [l.split('|') for l in open('plan.txt').read().splitlines()]

def order(md):
    def key(k):
        head = k.split('.')[0]
        usec = re.match(r'\d+\.M(\d+)', k)
        return (int(head) if head.isdigit() else int(md.get_message(k).get_date()),
                int(usec.group(1)) if usec else 0, k)
    return sorted(md.keys(), key=key)

if sys.argv[1] == 'make':
    os.makedirs('Mail', exist_ok=True)
    mailbox.Maildir('Mail/COPY', create=True)
    md = mailbox.Maildir('Mail/INBOX', create=True)
    for i in [i for i in [3, 0, 6, 1, 7, 4, 2, 5] if i < len(plan)]:
        f, sub, flags, t = plan[i]
        m = mailbox.MaildirMessage(open(os.path.join(data, f), 'rb').read())
        m.set_subdir(sub)
        if flags not in ('', '-'):
            m.set_flags(flags)
        key = md.add(m)
        path = os.path.join('Mail/INBOX', md._lookup(key))
        # Microseconds 10^i: their text order is not their order.
        name = (t + '.M%dP1Q%d.test' % (10 ** i, i)) if t != '0' else 'early%d.test' % i
        if sub == 'cur' and flags != '-':
            name += ':2,' + flags
        os.rename(path, os.path.join('Mail/INBOX', sub, name))
        if t == '0':
            os.utime(os.path.join('Mail/INBOX', sub, name), (1700000000, 1700000000))
elif sys.argv[1] == 'mbox':
    box = mailbox.mbox('Mail/box.mbox')
    box.add(open(os.path.join(data, 'msg_24.txt'), 'rb').read())
    box.flush()
elif sys.argv[1] == 'readmbox':
    md, box = mailbox.Maildir('Mail/INBOX'), mailbox.mbox('Mail/box.mbox')
    keys = list(box.keys())
    print(len(keys))
    for i, k in enumerate(order(md)):
        same = box.get_bytes(keys[i + 1]).rstrip(b'\n') == md.get_bytes(k).rstrip(b'\n')
        print('%s|%s' % (box[keys[i + 1]]['subject'], 'same' if same else 'differs'))
elif sys.argv[1] == 'add':
    md = mailbox.Maildir('Mail/INBOX')
    md.add(open(os.path.join(data, 'msg_24.txt'), 'rb').read())
else:
    md = mailbox.Maildir(sys.argv[2])
    for k in order(md):
        m = md.get_message(k)
        print('%s|%s|%s|%s' % (k, m.get_subdir(), m.get_flags(), m['subject']))
)PY";

struct MaildirApp : ScreenApp {
  explicit MaildirApp(int messages = kCount) {
    base.fs.SetEnv("XDG_CACHE_HOME", base.dir.path() + "/cache");
    std::string plan;
    for (const Planned& p : std::vector<Planned>(kPlan, kPlan + messages))
      plan += std::string(p.file) + "|" + p.sub + "|" + p.flags + "|" + std::to_string(p.time) + "\n";
    base.dir.Write("plan.txt", plan);
    base.dir.Write("oracle.py", kPython);
    Python("make");
  }
  std::string Python(const std::string& args) {
    const std::string cmd = "cd '" + base.dir.path() + "' && python3 oracle.py " + args +
                            " > oracle.out 2> oracle.err";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << base.dir.Read("oracle.err");
    return base.dir.Read("oracle.out");
  }
  // Python's reading of a Maildir: key, subdir, flags and subject per message, in order.
  std::vector<std::vector<std::string>> Reading(const std::string& maildir = "Mail/INBOX") {
    std::vector<std::vector<std::string>> rows;
    const std::string out = Python("read " + maildir);
    for (size_t at = 0; at < out.size();) {
      size_t eol = out.find('\n', at);
      std::string line = out.substr(at, eol - at);
      at = eol == std::string::npos ? out.size() : eol + 1;
      std::vector<std::string> f;
      for (size_t a = 0;;) {
        size_t b = line.find('|', a);
        f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
      }
      rows.push_back(f);
    }
    return rows;
  }
  // One run of the program: the Maildir typed at the "Source: " prompt, then `keys`;
  // it ends at the browser's exit question.
  bool Visit(const std::string& keys) {
    // Each visit is a new run of the program: nothing but the disk carries over.
    const int max_items = app.s.MaxItems;
    app.s = Shared();
    app.s.MaxItems = max_items;
    app.view = ViewerState();
    app.maildir = MaildirState();
    con.shots.clear();
    con.Type("xC:\\Mail\\INBOX<Enter>" + keys + "<Esc><Esc>");
    ended = false;
    return Run([&] {
      StartUp(app);
      MainLoop(app);
    }) && ended;
  }
  // Every file under the Maildir: "sub/name" and its bytes.
  std::vector<std::pair<std::string, std::string>> Files() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* sub : {"cur", "new", "tmp"}) {
      std::vector<DosFs::HostName> names;
      base.fs.ListHostNames(std::string("C:\\Mail\\INBOX\\") + sub, names);
      for (const auto& n : names)
        out.emplace_back(std::string(sub) + "/" + n.name,
                         base.dir.Read("Mail/INBOX/" + std::string(sub) + "/" + n.name));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The index list's rows of the last shot that shows it, by subject.
  const Shot* ListShot() const {
    for (size_t k = con.shots.size(); k-- > 0;)
      if (con.shots[k].Row(3).find("Subject:") != std::string::npos) return &con.shots[k];
    return nullptr;
  }
};

bool HavePython() {
  return std::system("python3 -c 'import mailbox' >/dev/null 2>&1") == 0 &&
         std::system("ls /usr/lib/python3*/test/test_email/data/msg_21.txt >/dev/null 2>&1") == 0;
}

#define NEED_PYTHON()                                                                  \
  if (!HavePython()) GTEST_SKIP() << "python3 or Python's email test data is missing"

TEST(MaildirNames, TheNamingConventionTable) {
  struct Case {
    const char* name;
    const char* uniq;
    const char* flags;
    const char* with_fs;  // WithFlags(name, "SF")
    long long time;
    long long micros;
  };
  const Case cases[] = {
      {"1700000100.M1P2Q3.host:2,S", "1700000100.M1P2Q3.host", "S", "1700000100.M1P2Q3.host:2,FS", 1700000100, 1},
      {"1700000100.M98765P2Q3.host", "1700000100.M98765P2Q3.host", "", "1700000100.M98765P2Q3.host:2,FS", 1700000100, 98765},
      {"1700000100.x:2,", "1700000100.x", "", "1700000100.x:2,FS", 1700000100, 0},
      {"abc.def:1,xyz", "abc.def", "", "abc.def:2,FS", 0, 0},
      {"12345", "12345", "", "12345:2,FS", 0, 0},
      {"9.x:2,TRF", "9.x", "TRF", "9.x:2,FS", 9, 0},
      {"abc.M55P1.h", "abc.M55P1.h", "", "abc.M55P1.h:2,FS", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UniquePart(c.name), c.uniq) << c.name;
    EXPECT_EQ(FlagsOf(c.name), c.flags) << c.name;
    EXPECT_EQ(WithFlags(c.name, "SFS"), c.with_fs) << c.name;
    EXPECT_EQ(NameTime(c.name), c.time) << c.name;
    EXPECT_EQ(NameMicros(c.name), c.micros) << c.name;
  }
}

TEST(MaildirSource, ListsEveryMessageInDeliveryOrderAsPythonReadsThem) {
  NEED_PYTHON();
  MaildirApp t;
  const auto want = t.Reading();
  ASSERT_EQ(int(want.size()), kCount);
  ASSERT_TRUE(t.Visit("<F6><Esc><Esc>")) << t.last_screen;
  const Shot* list = t.ListShot();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->Row(2).find(" " + std::to_string(kCount) + " "), std::string::npos) << list->Row(2);
  for (int k = 0; k < kCount; ++k) {
    // Python's order and subjects are the plan's; the list shows them in that order.
    EXPECT_EQ(want[size_t(k)][3], kPlan[k].subject);
    EXPECT_NE(list->Row(4 + k).find(std::string(kPlan[k].subject).substr(0, 20)), std::string::npos)
        << k << ": " << list->Row(4 + k);
  }
  struct stat st {};
  ASSERT_EQ(stat((t.base.dir.path() + "/cache/kovalin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST(MaildirSource, AJoinIntoAnotherMaildirDeliversEveryMessageByteForByte) {
  NEED_PYTHON();
  MaildirApp t;
  const auto before = t.Files();
  // The list's join key, the target typed as a new name, then ENTER.
  ASSERT_TRUE(t.Visit("<F6><F6>y<Space>C:\\Mail\\COPY<Enter><Enter>")) << t.last_screen;
  const auto source = t.Reading("Mail/INBOX");
  const auto copy = t.Reading("Mail/COPY");
  ASSERT_EQ(copy.size(), source.size());
  // Delivered in item order: the counter in the new names keeps that order.
  std::vector<std::string> copied;
  for (const char* sub : {"new", "cur", "tmp"}) {
    std::vector<DosFs::HostName> names;
    t.base.fs.ListHostNames(std::string("C:\\Mail\\COPY\\") + sub, names);
    if (std::string(sub) != "new") {
      EXPECT_TRUE(names.empty()) << sub;
    }
    for (const auto& n : names) copied.push_back(n.name);
  }
  auto counter = [](const std::string& n) { return std::atoi(n.c_str() + n.find('Q') + 1); };
  std::sort(copied.begin(), copied.end(),
            [&](const std::string& a, const std::string& b) { return counter(a) < counter(b); });
  ASSERT_EQ(int(copied.size()), kCount);
  for (int k = 0; k < kCount; ++k) {
    // The bytes Python reads for message k of the source are those of the k-th copy.
    const std::string& key = source[size_t(k)][0];
    std::string src;
    for (const auto& [name, bytes] : before)
      if (name.find(key) != std::string::npos) src = bytes;
    EXPECT_EQ(t.base.dir.Read("Mail/COPY/new/" + copied[size_t(k)]), src) << k;
    EXPECT_EQ(source[size_t(k)][3], kPlan[k].subject);
  }
  // A join copies: the source keeps its messages (item 1 was shown: it is seen now).
  EXPECT_EQ(t.Files().size(), before.size());
}

TEST(MaildirTarget, AMailFolderJoinedIntoAMaildirBecomesOneNewFilePerItem) {
  NEED_PYTHON();
  MaildirApp t;
  const std::string items[] = {
      "From: a@x.org\r\nSubject: first of three\r\n\r\nthe body of the first item\r\n",
      "From: b@x.org\r\nSubject: second of three\r\n\r\nthe body of the second item\r\n",
      "From: c@x.org\r\nSubject: third of three\r\n\r\nthe body of the third item\r\n"};
  t.base.dir.Write("Mail/BOX.TXT", items[0] + ".\r\n" + items[1] + ".\r\n" + items[2] + ".\r\n");
  t.con.Type("xC:\\Mail\\BOX.TXT<Enter><Enter><F6><F6>y<Space>C:\\Mail\\COPY<Enter><Enter><Esc><Esc>");
  t.ended = false;
  ASSERT_TRUE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }) && t.ended) << t.last_screen;
  const auto copy = t.Reading("Mail/COPY");
  ASSERT_EQ(copy.size(), 3u);
  std::vector<DosFs::HostName> names;
  t.base.fs.ListHostNames("C:\\Mail\\COPY\\new", names);
  ASSERT_EQ(names.size(), 3u);
  auto counter = [](const std::string& n) { return std::atoi(n.c_str() + n.find('Q') + 1); };
  std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return counter(a.name) < counter(b.name); });
  // Each message as the item was, without the folder's end line.
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(t.base.dir.Read("Mail/COPY/new/" + names[k].name), items[k]) << k;
  std::vector<DosFs::HostName> tmp;
  t.base.fs.ListHostNames("C:\\Mail\\COPY\\tmp", tmp);
  EXPECT_TRUE(tmp.empty());
  EXPECT_FALSE(t.base.dir.Exists("Mail/BOX.TXT"));  // joined: the items moved
}

TEST(MaildirSource, AJoinIntoAnMboxWritesEachMessageAfterAPostmark) {
  NEED_PYTHON();
  MaildirApp t;
  t.Python("mbox");
  ASSERT_TRUE(t.Visit("<F6><F6>y<Space>C:\\Mail\\box.mbox<Enter><Enter>")) << t.last_screen;
  // Python's mbox reading: the message it held, then every message of the Maildir in
  // order, with the bytes the Maildir's file holds.
  const std::string out = t.Python("readmbox");
  std::string want = std::to_string(kCount + 1) + "\n";
  for (const Planned& p : kPlan) want += std::string(p.subject) + "|same\n";
  EXPECT_EQ(out, want);
}

TEST(MaildirSource, MarksBecomeFlagsAndAFlushDeletesOnlyTheTrashed) {
  NEED_PYTHON();
  MaildirApp t;
  const auto before = t.Files();
  // Item 1 is shown at once; in the list item 2 gets the delete mark, item 3 the
  // bookmark; item 4 is shown and replied to.
  ASSERT_TRUE(t.Visit("<F6><Down><Del><Down><Ins><Down><Enter><C-F5><Enter><Esc>")) << t.last_screen;
  auto after = t.Reading();
  ASSERT_EQ(int(after.size()), kCount);
  const char* const want_flags[kCount] = {"S", "ST", "F", "RS", "FS", "", "RS", ""};
  const char* const want_sub[kCount] = {"cur", "cur", "cur", "cur", "cur", "new", "cur", "new"};
  for (int k = 0; k < kCount; ++k) {
    EXPECT_EQ(after[size_t(k)][2], want_flags[k]) << k;
    EXPECT_EQ(after[size_t(k)][1], want_sub[k]) << k;
  }
  // Only renamed messages: no file in cur/, new/ or tmp/ that was not a message.
  const auto renamed = t.Files();
  ASSERT_EQ(renamed.size(), before.size());
  for (size_t i = 0; i < renamed.size(); ++i) {
    EXPECT_EQ(renamed[i].first.rfind("tmp/", 0), std::string::npos) << renamed[i].first;
    bool known = false;
    for (const auto& b : before)
      known = known || (UniquePart(b.first.substr(4)) == UniquePart(renamed[i].first.substr(4)) &&
                        b.second == renamed[i].second);
    EXPECT_TRUE(known) << renamed[i].first;
  }
  // The reply went where replies go: the current folder, not into the Maildir.
  std::vector<DosFs::HostName> top;
  t.base.fs.ListHostNames("C:\\", top);
  bool reply = false;
  for (const auto& n : top) reply = reply || n.name.rfind("Mail.$", 0) == 0;
  EXPECT_TRUE(reply);

  // The flush: the trashed message goes, every other file stays as it is, but for
  // message 6, bookmarked just before.
  MaildirApp& u = t;
  ASSERT_TRUE(u.Visit("<F6><Down><Down><Down><Down><Down><Ins><F5>y")) << u.last_screen;
  const auto flushed = u.Files();
  std::vector<std::pair<std::string, std::string>> expect;
  for (const auto& r : renamed) {
    if (r.first.find(after[1][0]) != std::string::npos) continue;
    if (r.first.find(after[5][0]) != std::string::npos)
      expect.emplace_back("cur/" + after[5][0] + ":2,F", r.second);
    else
      expect.push_back(r);
  }
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(flushed, expect);
  const auto read = u.Reading();
  ASSERT_EQ(int(read.size()), kCount - 1);
  for (const auto& r : read) EXPECT_NE(r[0], after[1][0]);
  EXPECT_FALSE(u.base.dir.Exists("Mail/INBOX/M_010127.0"));
}

TEST(MaildirSource, AMessageDeliveredMeanwhileIsAddedWithoutReadingTheOthersAgain) {
  NEED_PYTHON();
  MaildirApp t;
  ASSERT_TRUE(t.Visit("<F6><Esc><Esc>")) << t.last_screen;
  t.Python("add");
  // Message 3's file gets another subject under the same name: a rescan would show it.
  const auto files = t.Files();
  const auto read = t.Reading();
  for (const auto& [name, bytes] : files) {
    if (name.find(read[2][0]) == std::string::npos) continue;
    std::string changed = bytes;
    changed.replace(changed.find("a simple multipart"), 18, "CHANGED SUBJECT XX");
    t.base.dir.Write("Mail/INBOX/" + name, changed);
  }
  t.con.shots.clear();
  ASSERT_TRUE(t.Visit("<F6><Esc><Esc>")) << t.last_screen;
  const Shot* list = t.ListShot();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->Row(2).find(" " + std::to_string(kCount + 1) + " "), std::string::npos) << list->Row(2);
  EXPECT_NE(list->Row(4 + 2).find("a simple multipart"), std::string::npos) << list->Row(6);
  EXPECT_NE(list->Row(4 + kCount).find("A subject"), std::string::npos) << list->Row(4 + kCount);
}

TEST(MaildirSource, AFileReadAloneInsideTheMaildirGetsNoIndexThere) {
  NEED_PYTHON();
  MaildirApp t;
  const std::string two =
      "From: a@x.org\nSubject: one\n\nthe body of the first item\n.\n"
      "From: b@x.org\nSubject: two\n\nthe body of the second item\n.\n";
  t.base.dir.Write("Mail/INBOX/new/1700000900.M1P1Q9.test", two);
  const auto before = t.Files();
  t.con.Type("xC:\\Mail\\INBOX\\new\\1700000900.M1P1Q9.test<Enter><Enter><Right><Esc><Esc><Esc>");
  t.ended = false;
  ASSERT_TRUE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }) && t.ended) << t.last_screen;
  bool second = false;
  for (const Shot& s : t.con.shots) second = second || s.Row(25).find("# 2  of 2") != std::string::npos;
  std::string rows;
  for (const Shot& s : t.con.shots) rows += s.Row(25) + "\n";
  EXPECT_TRUE(second) << rows;
  std::vector<std::string> names, names_before;
  for (const auto& f : t.Files()) names.push_back(f.first);
  for (const auto& f : before) names_before.push_back(f.first);
  EXPECT_EQ(names, names_before);
}

TEST(MaildirSource, UnreadableFilesAndTooManyMessagesAreReadAsFarAsTheyGo) {
  NEED_PYTHON();
  struct Case {
    bool unreadable;
    bool odd_names;  // names this program cannot give as one file: a pattern, folders
    int max_items;
    const char* notice;
    int listed;
  };
  const Case cases[] = {
      {true, false, 1024, "1 message file(s) cannot be read: left out", kCount - 1},
      {false, true, 1024, "2 message file(s) cannot be read: left out", kCount},
      {false, false, 5, "More than 5 messages: newest not read - raise 'large' in KVL-CONF.KVL [key]", 5},
  };
  for (const Case& c : cases) {
    MaildirApp t;
    if (c.unreadable) {
      // Tests run as root: the file layer then honours the bits as for a user.
      t.base.fs.HonourPermissionBits(true);
      const auto read = t.Reading();
      for (const auto& [name, bytes] : t.Files())
        if (name.find(read[4][0]) != std::string::npos)
          chmod((t.base.dir.path() + "/Mail/INBOX/" + name).c_str(), 0);
    }
    if (c.odd_names) {
      t.base.dir.Write("Mail/INBOX/cur/17.x*:2,S", "Subject: star\n\nx\n");
      t.base.dir.Write("Mail/INBOX/new/17.y\\..\\..\\plan.txt", "Subject: out\n\nx\n");
    }
    const auto files = t.Files();
    t.app.s.MaxItems = c.max_items;
    // The notice waits for a key before the first item is shown.
    ASSERT_TRUE(t.Visit("<Enter><F6><Esc><Esc>")) << c.notice << t.last_screen;
    bool seen = false;
    for (const Shot& s : t.con.shots) seen = seen || s.Row(25).find(c.notice) != std::string::npos;
    std::string rows;
    for (const Shot& s : t.con.shots) rows += s.Row(25) + "\n";
    EXPECT_TRUE(seen) << c.notice << "\n" << rows;
    const Shot* list = t.ListShot();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->Row(2).find(" " + std::to_string(c.listed) + " "), std::string::npos) << list->Row(2);
    EXPECT_EQ(list->Trimmed(4 + c.listed).find("00"), std::string::npos) << list->Row(4 + c.listed);
    if (c.odd_names) {
      EXPECT_EQ(t.base.dir.Read("Mail/INBOX/cur/17.x*:2,S"), "Subject: star\n\nx\n");
      EXPECT_EQ(t.Files().size(), files.size());
    }
  }
}

}  // namespace
}  // namespace kv::test
