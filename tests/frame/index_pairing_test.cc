// A folder always meets its own index: two folders whose names differ only in case,
// and long-named folders whose aliases must not move when another file arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/main_loop.h"
#include "platform/dos_fs.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

// A Mail/News folder of `n` items with the subjects "<tag> 1" .. "<tag> n".
std::string Folder(const std::string& tag, int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text += "From: Sender <s@example.org>\r\nSubject: " + tag + " " + std::to_string(i) +
            "\r\n\r\nBody.\r\n.\r\n";
  }
  return text;
}

// Opens a source from the "Source: " prompt and leaves it again: the viewer, the
// browser it returns to, and the prompt that offers to go on. `format` answers the
// format question, which only comes up when the folder has no index yet.
std::string Visit(const std::string& dos_name, bool format) {
  return "x" + dos_name + "<Enter>" + (format ? "<Enter>" : "") + "<Esc><Esc>x";
}

struct Seen {
  int format_questions = 0;
  std::vector<std::string> items;  // per viewer screen: "<subject> | Msg.# 1  of N"
};

Seen Screens(const ScreenApp& t) {
  Seen seen;
  for (const Shot& shot : t.con.shots) {
    const std::string status = shot.Row(25);
    if (status.rfind(" Format: ", 0) == 0) ++seen.format_questions;
    if (status.rfind(" Msg.#", 0) != 0) continue;
    std::string subject;
    for (int r = 1; r < 25 && subject.empty(); ++r)
      if (shot.Row(r).rfind("Subject: ", 0) == 0) subject = shot.Trimmed(r);
    seen.items.push_back(subject + " | " + status.substr(0, 15));
  }
  return seen;
}

bool RunProgram(ScreenApp& t, const std::string& keys) {
  t.con.shots.clear();
  t.ended = false;
  t.con.Type(keys + "<Esc>");  // the last visit's "x" left the loop at the source prompt
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

TEST(IndexPairing, FoldersWhoseNamesDifferOnlyInCaseKeepTheirOwnIndex) {
  ScreenApp t;
  t.base.dir.Write("MAIL/inbox.txt", Folder("lower", 3));
  t.base.dir.Write("MAIL/INBOX.TXT", Folder("upper", 2));
  ASSERT_TRUE(RunProgram(t, Visit("C:\\MAIL\\inbox.txt", true) + Visit("C:\\MAIL\\INBOX.TXT", true) +
                         Visit("C:\\MAIL\\inbox.txt", false) +
                         Visit("C:\\MAIL\\INBOX.TXT", false)))
      << t.last_screen;
  EXPECT_TRUE(t.ended);
  const Seen seen = Screens(t);
  EXPECT_EQ(seen.format_questions, 2);
  EXPECT_EQ(seen.items, (std::vector<std::string>{
                            "Subject: lower 1 |  Msg.# 1  of 3 ",
                            "Subject: upper 1 |  Msg.# 1  of 2 ",
                            "Subject: lower 1 |  Msg.# 1  of 3 ",
                            "Subject: upper 1 |  Msg.# 1  of 2 ",
                        }));
  EXPECT_EQ(t.base.dir.Read("MAIL/inbox.t_X").size(), 82u + 164 * 3);
  EXPECT_EQ(t.base.dir.Read("MAIL/INBOX.T_X").size(), 82u + 164 * 2);
}

TEST(IndexPairing, ALongNamedFolderKeepsItsIndexWhenAnotherFileArrives) {
  ScreenApp t;
  t.base.dir.Write("MAIL/my letters.mbox", Folder("letters", 3));
  t.base.dir.Write("MAIL/my notes.mbox", Folder("notes", 2));
  const std::string letters = "C:\\MAIL\\" + AliasFor("my letters.mbox");
  ASSERT_TRUE(RunProgram(t, Visit(letters, true))) << t.last_screen;
  const std::string index = "MAIL/" + AliasFor("my letters.mbox").substr(0, 8) + ".M_X";
  ASSERT_TRUE(t.base.dir.Exists(index));

  // A third long name that sorts first: numbered aliases would all move up by one.
  t.base.dir.Write("MAIL/my archive.mbox", Folder("archive", 4));
  ASSERT_NE(AliasFor("my archive.mbox"), AliasFor("my letters.mbox"));
  ASSERT_TRUE(RunProgram(t, Visit(letters, false) +
                             Visit("C:\\MAIL\\" + AliasFor("my archive.mbox"), true) +
                             Visit("C:\\MAIL\\" + AliasFor("my notes.mbox"), true) +
                             Visit(letters, false)))
      << t.last_screen;
  const Seen seen = Screens(t);
  EXPECT_EQ(seen.format_questions, 2);
  EXPECT_EQ(seen.items, (std::vector<std::string>{
                            "Subject: letters 1 |  Msg.# 1  of 3 ",
                            "Subject: archive 1 |  Msg.# 1  of 4 ",
                            "Subject: notes 1 |  Msg.# 1  of 2 ",
                            "Subject: letters 1 |  Msg.# 1  of 3 ",
                        }));
}

// An index of one folder, written in upper case as names were made before, with
// the mark of item 2 set.
std::string UpperCaseIndexOf(ScreenApp& t, const std::string& folder) {
  ScreenApp scan;
  scan.base.dir.Write("MAIL/BOX.TXT", t.base.dir.Read(folder));
  EXPECT_TRUE(RunProgram(scan, Visit("C:\\MAIL\\BOX.TXT", true))) << scan.last_screen;
  std::string index = scan.base.dir.Read("MAIL/BOX.T_X");
  index.replace(82 + 164 + 9, 3, "-*-");
  return index;
}

TEST(IndexPairing, AnUpperCaseIndexIsTakenOverOnlyWhenNoOtherFolderOwnsIt) {
  ScreenApp t;
  t.base.dir.Write("MAIL/inbox.txt", Folder("lower", 3));
  const std::string old_index = UpperCaseIndexOf(t, "MAIL/inbox.txt");
  t.base.dir.Write("MAIL/INBOX.T_X", old_index);
  ASSERT_TRUE(RunProgram(t, Visit("C:\\MAIL\\inbox.txt", false))) << t.last_screen;
  EXPECT_FALSE(t.base.dir.Exists("MAIL/INBOX.T_X"));
  EXPECT_EQ(t.base.dir.Read("MAIL/inbox.t_X"), old_index);  // the mark kept

  // With INBOX.TXT beside it, the upper-case index is INBOX.TXT's.
  ScreenApp u;
  u.base.dir.Write("MAIL/inbox.txt", Folder("lower", 3));
  u.base.dir.Write("MAIL/INBOX.TXT", Folder("upper", 2));
  u.base.dir.Write("MAIL/INBOX.T_X", old_index);
  ASSERT_TRUE(RunProgram(u, Visit("C:\\MAIL\\inbox.txt", true))) << u.last_screen;
  EXPECT_EQ(u.base.dir.Read("MAIL/INBOX.T_X"), old_index);
  EXPECT_EQ(u.base.dir.Read("MAIL/inbox.t_X").size(), 82u + 164 * 3);
}

}  // namespace
}  // namespace kv::test
