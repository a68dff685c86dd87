// A folder beyond 99,999,999 bytes and 9999 items: indexed to its end, reopened from
// its index, flushed from the index list and updated after new mail, with the entries
// past the old limits in their letter-led form; and a flush killed between the
// folder's and the index's rename is caught at the next opening, as for a small one.
// The folder is sparse: one item holds a 100 MB hole, so it costs little disk.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/app.h"
#include "frame/main_loop.h"
#include "reading/entry_format.h"
#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

constexpr int kBefore = 10040;  // small items before the big one
constexpr int kAfter = 3;       // small items after it
constexpr int64_t kHole = 100000000;

// Items 1..kBefore, then item kBefore + 1 whose body is a hole of kHole bytes, then
// kAfter more: kBefore + 1 + kAfter items, the last ones past both old limits.
int64_t MakeBigFolder(const RewriteApp& t, const std::string& rel) {
  const std::string host = t.Host(rel);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::string head;
  for (int n = 1; n <= kBefore; ++n) head += MailItem(n, "\r\n");
  head += "From: Big <big@example.org>\r\nTo: Reader <r@x.org>\r\nSubject: Big one\r\n\r\n";
  {
    std::ofstream out(host, std::ios::binary);
    out << head;
  }
  std::filesystem::resize_file(host, head.size() + size_t(kHole));
  std::ofstream out(host, std::ios::binary | std::ios::app);
  out << "\r\n.\r\n";
  for (int n = kBefore + 2; n <= kBefore + 1 + kAfter; ++n) out << MailItem(n, "\r\n");
  out.close();
  return int64_t(std::filesystem::file_size(host));
}

int64_t FileSize(const RewriteApp& t, const std::string& rel) {
  return int64_t(std::filesystem::file_size(t.Host(rel)));
}

// Where each item of an index begins, read as the program reads the start field.
std::vector<int64_t> Starts(const std::string& index) {
  std::vector<int64_t> starts;
  for (int n = 1; n <= EntryCount(index); ++n) starts.push_back(EntryStartValue(Entry(index, n)));
  return starts;
}

// The bytes of a folder at an item start: the item's first line.
std::string LineAt(const RewriteApp& t, const std::string& rel, int64_t start) {
  std::ifstream in(t.Host(rel), std::ios::binary);
  in.seekg(start - 1);
  std::string line;
  std::getline(in, line);
  return line;
}

const Shot* ListShot(const RewriteApp& t, const std::string& row2) {
  const Shot* found = nullptr;
  for (const Shot& s : t.con.shots)
    if (s.Trimmed(2).find(row2) == 0) found = &s;
  return found;
}

TEST(LargeFolder, IndexedWholeReopenedFlushedAndUpdated) {
  RewriteApp t;
  t.app.s.MaxItems = kMostItems;
  const int items = kBefore + 1 + kAfter;
  const int64_t size = MakeBigFolder(t, "MAIL/BOX.TXT");
  ASSERT_GT(size, 99999999);

  // Opened as a user does, the list jumped to the last item (a five-digit number typed),
  // an item before the big one and the last one marked, then flushed and reloaded.
  const std::string last = std::to_string(items);
  t.con.Type("x" "C:\\MAIL\\BOX.TXT" "<Enter>"
             "<Enter>"                                  // the format question
             "<F6><Down><Del>" + last + "<Enter><Del>"  // item 2 and the last item
             "<C-F5>y"                                  // flush and reload
             "<F6><C-F7>Item " + std::to_string(items - 1) + "<Enter><Enter>"  // Find in Folder
             "<Wait><Esc><F6>" + last + "<Enter>"             // the list again, at its end
             "<Esc><Esc><Esc><Esc>");
  ASSERT_TRUE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  })) << t.last_screen;

  // Before the flush the list showed every item, with its own number.
  const Shot* before = ListShot(t, "  " + last + " Mail/News items in File: C:\\MAIL\\BOX.TXT");
  ASSERT_NE(before, nullptr) << t.last_screen;
  const Shot* after =
      ListShot(t, "  " + std::to_string(items - 2) + " Mail/News items in File: C:\\MAIL\\BOX.TXT");
  ASSERT_NE(after, nullptr) << t.last_screen;
  // The reloaded list at its end: the items after the big one, renumbered.
  EXPECT_EQ(after->Row(4).substr(0, 5), std::to_string(items - 2)) << after->Trimmed(4);
  EXPECT_NE(after->Row(4).find("Item " + std::to_string(items - 1)), std::string::npos)
      << after->Trimmed(4);

  // Find in Folder went through the big item to the one after it, and the list showed it.
  bool found = false;
  for (const Shot& s : t.con.shots)
    found = found || (s.Row(4).substr(0, 5) == std::to_string(items - 2) &&
                      s.Row(4).find("Item " + std::to_string(items - 1)) != std::string::npos &&
                      s.Trimmed(25).find("Goto") != std::string::npos);
  EXPECT_TRUE(found);

  // On disk: the flushed folder and an index of all its items, starts past eight digits
  // in the letter-led form, each at the first line of its item.
  const std::string index = t.Read("MAIL/BOX.T_X");
  ASSERT_EQ(EntryCount(index), items - 2);
  const int64_t item2 = int64_t(MailItem(2, "\r\n").size());
  EXPECT_EQ(FileSize(t, "MAIL/BOX.TXT"), size - item2 - int64_t(MailItem(items, "\r\n").size()));
  EXPECT_EQ(HeaderSize(index), FileSize(t, "MAIL/BOX.TXT") + 1);
  EXPECT_EQ(Entry(index, 9999).substr(80, 4), "9999");
  EXPECT_EQ(Entry(index, 10000).substr(80, 4), "A000");
  EXPECT_EQ(Entry(index, items - 2).substr(0, 1), "A");
  const std::vector<int64_t> starts = Starts(index);
  EXPECT_EQ(LineAt(t, "MAIL/BOX.TXT", starts[1]), "From: Sender 3 <s3@example.org>\r");
  EXPECT_EQ(LineAt(t, "MAIL/BOX.TXT", starts.back()),
            "From: Sender " + std::to_string(items - 1) + " <s" + std::to_string(items - 1) +
                "@example.org>\r");

  // Reopened: taken from the index without a scan, the same starts as a fresh scan.
  RewriteApp again;
  std::filesystem::create_directories(again.Host("MAIL"));
  std::filesystem::rename(t.Host("MAIL/BOX.TXT"), again.Host("MAIL/BOX.TXT"));
  again.Write("MAIL/BOX.T_X", index);
  again.app.s.MaxItems = kMostItems;
  ASSERT_TRUE(again.Open("C:\\MAIL\\BOX.TXT")) << again.last_screen;
  EXPECT_EQ(again.Read("MAIL/BOX.T_X"), index);
  ASSERT_EQ(again.app.s.ItemCount, items - 2);
  std::filesystem::rename(again.Host("MAIL/BOX.T_X"), again.Host("MAIL/OLD.T_X"));
  ASSERT_TRUE(again.Open("C:\\MAIL\\BOX.TXT")) << again.last_screen;
  std::string scanned = again.Read("MAIL/BOX.T_X");
  EXPECT_EQ(Starts(scanned), starts);
  for (int n = 1; n <= items - 2; n += 997) {
    std::string a = Entry(index, n), b = Entry(scanned, n);
    EXPECT_EQ(a.substr(80, 4), b.substr(80, 4)) << n;  // the numbers
    EXPECT_EQ(a.substr(90), b.substr(90)) << n;        // the subjects
  }

  // New mail: the update indexes only what came, numbering on from the last item.
  {
    std::ofstream out(again.Host("MAIL/BOX.TXT"), std::ios::binary | std::ios::app);
    out << MailItem(90001, "\r\n") << MailItem(90002, "\r\n");
  }
  again.con.Type(" y");  // "changed": any key, then UPDATE
  ASSERT_TRUE(again.Open("C:\\MAIL\\BOX.TXT")) << again.last_screen;
  const std::string updated = again.Read("MAIL/BOX.T_X");
  ASSERT_EQ(EntryCount(updated), items);
  EXPECT_EQ(updated.substr(82, 164 * size_t(items - 3)), scanned.substr(82, 164 * size_t(items - 3)));
  EXPECT_EQ(Entry(updated, items).substr(80, 4), EntryNumberText(items));
  EXPECT_NE(Entry(updated, items).find("Item 90002"), std::string::npos);
  EXPECT_EQ(LineAt(again, "MAIL/BOX.TXT", Starts(updated).back()),
            "From: Sender 90002 <s90002@example.org>\r");
  EXPECT_EQ(HeaderSize(updated), FileSize(again, "MAIL/BOX.TXT"));
}

// A flush killed after the new folder took the old one's place and before its index
// did: the next opening must not take the old index for the new folder.
struct KillCase {
  const char* what;
  bool big;
  int max_items;     // the user's limit ("large"), or kMostItems
  const char* keys;  // for the next opening
};

class KilledBetweenRenames : public ::testing::TestWithParam<KillCase> {};

std::string g_folder_host;
int64_t g_folder_size = 0;
void KillOnceTheFolderIsReplaced() {
  struct stat st {};
  if (stat(g_folder_host.c_str(), &st) == 0 && int64_t(st.st_size) != g_folder_size)
    raise(SIGKILL);
}

TEST_P(KilledBetweenRenames, IsCaughtAtTheNextOpening) {
  const KillCase& k = GetParam();
  RewriteApp t;
  t.app.s.MaxItems = k.max_items;
  t.con.Type(k.max_items < kMostItems ? " " : "");  // "More than ... items"
  int64_t size = 0;
  if (k.big) {
    size = MakeBigFolder(t, "MAIL/BOX.TXT");
  } else {
    t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4, 5}, "\r\n"));
    size = FileSize(t, "MAIL/BOX.TXT");
  }
  ASSERT_TRUE(t.Open("C:\\MAIL\\BOX.TXT")) << t.last_screen;
  const std::string old_index = t.Read("MAIL/BOX.T_X");
  t.Mark(3, 1);

  g_folder_host = t.Host("MAIL/BOX.TXT");
  g_folder_size = size;
  const pid_t pid = fork();
  if (pid == 0) {
    SetDiskChangeHook(KillOnceTheFolderIsReplaced);
    t.Rewrite(3);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // The new folder is in place, the old index beside it.
  ASSERT_EQ(FileSize(t, "MAIL/BOX.TXT"), size - int64_t(MailItem(3, "\r\n").size()));
  ASSERT_EQ(t.Read("MAIL/BOX.T_X"), old_index);

  RewriteApp next;
  next.app.s.MaxItems = k.max_items;
  std::filesystem::create_directories(next.Host("MAIL"));
  std::filesystem::rename(t.Host("MAIL/BOX.TXT"), next.Host("MAIL/BOX.TXT"));
  next.Write("MAIL/BOX.T_X", old_index);
  next.con.Type(k.keys);
  ASSERT_TRUE(next.Open("C:\\MAIL\\BOX.TXT")) << next.last_screen;
  bool asked = false;
  for (const Shot& s : next.con.shots)
    asked = asked || s.Trimmed(25).find("changed ! (Corrupt?)") != std::string::npos;
  EXPECT_TRUE(asked) << "the old index was taken for the new folder";
  // Re-indexed: item 3 is the old item 4.
  ASSERT_GE(next.app.s.ItemCount, 3);
  EXPECT_EQ(LineAt(next, "MAIL/BOX.TXT", next.app.items.start[3]),
            "From: Sender 4 <s4@example.org>\r");
}

INSTANTIATE_TEST_SUITE_P(Flush, KilledBetweenRenames,
                         ::testing::Values(KillCase{"small", false, kMostItems, " *"},
                                           KillCase{"big", true, kMostItems, " *"},
                                           // "changed", re-index, then the limit again
                                           KillCase{"big_at_a_set_limit", true, 500, " * "}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kv::test
