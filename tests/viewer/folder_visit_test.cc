// A folder read from start to end as a user does it: the source prompt, the format
// question, items with their condensed headers, the index list with marks, and a
// second visit that finds the marks in the index file.
#include <gtest/gtest.h>

#include "common/app.h"
#include "frame/main_loop.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

std::string FolderText() {
  std::string text;
  for (int n = 1; n <= 4; ++n) {
    const std::string i = std::to_string(n);
    text += "From: Sender " + i + " <s" + i + "@example.org>\r\n";
    text += "Message-ID: <" + i + "@example.org>\r\n";
    text += "To: Reader <r@example.org>\r\n";
    text += "Date: Mon, " + i + " Jan 2024 10:00:00\r\n";
    text += "Subject: Item number " + i + "\r\n";
    text += "\r\n";
    text += "Body of item " + i + ".\r\n";
    text += ".\r\n";
  }
  return text;
}

// Mark field of entry n: bytes 92..94 (1-based) + 164 x (n - 1).
std::string MarkField(const std::string& index, int n) {
  return index.substr(91 + 164 * size_t(n - 1), 3);
}

// One run of the program on the scripted console, from start-up to the end.
bool Visit(ScreenApp& t, const std::string& keys) {
  t.con.Type(keys);
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

const std::string kOpenFolder = "x" "C:\\MAIL\\BOX.TXT" "<Enter>";

TEST(FolderVisit, ReadMarkLeaveAndComeBack) {
  ScreenApp first;
  first.base.dir.Write("MAIL/BOX.TXT", FolderText());
  ASSERT_TRUE(Visit(first, kOpenFolder + "<Enter>"          // any key at "Format: "
                               "<Right><Left>"                // item 2 and back to item 1
                               "<F6><Down><Del><Down><Ins>"  // 2 marked =d=, 3 bookmarked
                               "<Enter>"                      // item 3
                               "<Esc><Esc><Esc>"));           // leave, leave the browser, end
  EXPECT_TRUE(first.ended);
  const auto& shots = first.con.shots;
  // The key that asked for a new target, then the format question for the folder.
  size_t at = 0;
  while (at < shots.size() && shots[at].Trimmed(first.app.s.ScreenRows).find(" Format: ") != 0) ++at;
  ASSERT_LT(at, shots.size());
  // Item 1 with its condensed header.
  const Shot& item1 = shots.at(at + 1);
  EXPECT_EQ(item1.Trimmed(1), "Date:       Mon, 1 Jan 2024 10:00:00");
  EXPECT_EQ(item1.Trimmed(2), "From:       Sender 1 <s1@example.org>");
  EXPECT_EQ(item1.Trimmed(3), "To:         Reader <r@example.org>");
  EXPECT_EQ(item1.Trimmed(4), "Subject: Item number 1");
  EXPECT_EQ(item1.Trimmed(5), "");
  EXPECT_EQ(item1.Trimmed(6), "Body of item 1.");
  EXPECT_EQ(item1.Row(25).substr(0, 15), " Msg.# 1  of 4 ");
  EXPECT_EQ(shots.at(at + 2).Trimmed(4), "Subject: Item number 2");
  EXPECT_EQ(shots.at(at + 3).Trimmed(4), "Subject: Item number 1");
  // The index list from item 1, then the marks on items 2 and 3.
  const Shot& list = shots.at(at + 4);
  EXPECT_EQ(list.Trimmed(2), "  4 Mail/News items in File: C:\\MAIL\\BOX.TXT");
  EXPECT_EQ(list.Row(4).substr(0, 5), "0001 ");
  EXPECT_EQ(list.Row(7).substr(0, 5), "0004 ");
  const Shot& marked = shots.at(at + 8);
  EXPECT_EQ(marked.Row(5).substr(74), "  =d= ");
  EXPECT_EQ(marked.Row(6).substr(74), "  *** ");
  // ENTER on item 3 shows it.
  EXPECT_EQ(shots.at(at + 9).Trimmed(4), "Subject: Item number 3");
  EXPECT_EQ(shots.at(at + 9).Row(25).substr(0, 15), " Msg.# 3  of 4 ");

  // Leaving stored the marks in the index file.
  const std::string index = first.base.dir.Read("MAIL/BOX.T_X");
  ASSERT_EQ(index.size(), 82u + 164u * 4);
  EXPECT_EQ(MarkField(index, 1), "-.-");
  EXPECT_EQ(MarkField(index, 2), "-d-");
  EXPECT_EQ(MarkField(index, 3), "-*-");
  EXPECT_EQ(MarkField(index, 4), "-.-");

  // The next visit reads the index at once (no format question) and shows the marks.
  ScreenApp second;
  second.base.dir.Write("MAIL/BOX.TXT", FolderText());
  second.base.dir.Write("MAIL/BOX.T_X", index);
  ASSERT_TRUE(Visit(second, kOpenFolder + "<F6><Esc><Esc><Esc><Esc>"));
  const Shot* again = nullptr;
  for (const Shot& s : second.con.shots) {
    EXPECT_NE(s.Trimmed(25).find(" Format: "), 0u);
    if (!again && s.Trimmed(2).find("Mail/News items in File: ") != std::string::npos) again = &s;
  }
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Row(4).substr(74), "   168");  // 168 bytes, no mark
  EXPECT_EQ(again->Row(5).substr(74), "  =d= ");
  EXPECT_EQ(again->Row(6).substr(74), "  *** ");
}

}  // namespace
}  // namespace kv::test
