// A flush as the user does it, from the program's start: open a folder, mark an item in
// the index list, flush and reload, and find the folder read again without the item.
#include <gtest/gtest.h>

#include "common/app.h"
#include "frame/main_loop.h"
#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

TEST(RewriteVisit, FlushAndReloadShowsTheFolderWithoutTheItem) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4}, "\n"));
  t.con.Type("x" "C:\\MAIL\\BOX.TXT" "<Enter>"  // the source prompt
             "<Enter>"                          // any key at "Format: "
             "<F6><Down><Del><C-F5>y"           // item 2 marked, flush and reload
             "<F6><Esc><Esc><Esc><Esc>");       // the list again, then leave
  ASSERT_TRUE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  })) << t.last_screen;
  EXPECT_EQ(t.Read("MAIL/BOX.TXT"), MailFolder({1, 3, 4}, "\n"));
  // The reload read the new index without asking anything, and lists three items.
  const Shot* list = nullptr;
  for (const Shot& s : t.con.shots)
    if (s.Trimmed(2).find("  3 Mail/News items in File: C:\\MAIL\\BOX.TXT") == 0) list = &s;
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->Row(5).find("Item 3"), std::string::npos);
  EXPECT_NE(list->Row(6).find("Item 4"), std::string::npos);
  EXPECT_EQ(list->Trimmed(7), "");
}

// What is made from a private folder stays private: its index, a reply file, an
// extract's target and the target's index.
TEST(RewriteVisit, FilesMadeFromAPrivateFolderArePrivate) {
  RewriteApp t;
  t.Write("MAIL/BOX.TXT", MailFolder({1, 2, 3, 4}, "\r\n"));
  ASSERT_EQ(chmod(t.Host("MAIL/BOX.TXT").c_str(), 0600), 0);
  const mode_t old_mask = umask(022);
  t.con.Type("x" "C:\\MAIL\\BOX.TXT" "<Enter>"           // the source prompt
             "<Enter>"                                   // any key at "Format: "
             "<C-F5><Enter>"                             // a reply file
             "<F6><Down><Ins><C-F6>y<Space>SAVED.TXT<Enter><Enter>"  // item 2 out
             "<F6><Esc><Esc><Esc><Esc>");
  const bool ran = t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
  umask(old_mask);
  ASSERT_TRUE(ran) << t.last_screen;
  ASSERT_NE(t.Read("MAIL/SAVED.TXT").find("Subject: Item 2"), std::string::npos);
  for (const char* made : {"MAIL/BOX.T_X", "Mail.$1", "MAIL/SAVED.TXT", "MAIL/SAVED.T_X"}) {
    SCOPED_TRACE(made);
    ASSERT_TRUE(t.Exists(made));
    EXPECT_EQ(ModeOf(t.Host(made)), 0600u);
  }
}

}  // namespace
}  // namespace kv::test
