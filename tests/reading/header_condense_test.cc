// Finding the header lines of an item and the condensed slots built from them.
#include "reading/header_condense.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

using V = std::vector<std::string>;

// Plays the line source that FindHeaderLines and SlotTexts call with a line number. Numbers start
// at 1 and are not checked, so the 0 that marks a missing line in HeaderLines must not be passed
// in.
struct Item {
  V lines;  // display lines 1..n
  std::string operator()(int i) const { return lines[size_t(i - 1)]; }
  int count() const { return int(lines.size()); }
};

TEST(FindHeaderLines, LastOccurrenceWinsAndFirstEmptyLineAfterTwoEndsIt) {
  Item item{{"", "From: a", "", "Subject: one", "  subject:\ttwo  ", "To: b", "", "body", ""}};
  HeaderLines h = FindHeaderLines(item.count(), true, item);
  EXPECT_EQ(h.sender, 2);
  EXPECT_EQ(h.subject, 5);
  EXPECT_EQ(h.addressee, 6);
  EXPECT_EQ(h.end, 7);
}

TEST(FindHeaderLines, NoEndMeansNoHeader) {
  Item item{{"From: a", "Subject: b", "no empty line follows"}};
  EXPECT_EQ(FindHeaderLines(item.count(), true, item).end, 0);
}

TEST(FindHeaderLines, NewsgroupsOnlyWhenAsked) {
  Item item{{"Newsgroups: a.b", "From: x", ""}};
  EXPECT_EQ(FindHeaderLines(item.count(), true, item).end, 3);
  HeaderLines h = FindHeaderLines(item.count(), false, item);
  EXPECT_EQ(h.end, 0);  // only one header line counted
  EXPECT_EQ(h.newsgroups, 0);
}

TEST(SlotTexts, MailHeader) {
  Item item{{"Date: Mon, 5 Aug 2002", "From:   alice", "To: bob", "Subject:   Hi there", ""}};
  HeaderLines h = FindHeaderLines(item.count(), true, item);
  EXPECT_EQ(SlotTexts(h, item), (V{"Date:       Mon, 5 Aug 2002", "From:       alice",
                                   "To:         bob", "Subject: Hi there"}));
}

// A missing date or subject gets a placeholder, a missing sender gets no slot. SlotLines lists
// just the lines that exist, so its positions differ from those of the slots: three against five.
TEST(SlotTexts, NewsgroupsReplyAndMissingLines) {
  Item item{{"Newsgroups: comp.x", "To: bob", "Reply-To:   r@x", "Path: foo", ""}};
  HeaderLines h = FindHeaderLines(item.count(), true, item);
  EXPECT_EQ(SlotTexts(h, item), (V{"(no Date:)", "Newsgroups: comp.x", "To:         bob",
                                   "Reply-To:   r@x", "(no Subject:)"}));
  EXPECT_EQ(SlotLines(h), (std::vector<int>{1, 2, 3}));
}

TEST(SlotTexts, CutToEightyCharacters) {
  Item item{{"From: " + std::string(100, 'f'), "Subject: " + std::string(100, 's'), ""}};
  HeaderLines h = FindHeaderLines(item.count(), true, item);
  V slots = SlotTexts(h, item);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[1], "From:       " + std::string(68, 'f'));
  EXPECT_EQ(slots[2], "Subject: " + std::string(71, 's'));
}

// The result follows slot order, not line order. Newsgroups goes in second and, when a sender is
// present, the addressee drops out, so the count stays at five.
TEST(SlotLines, OrderWithAndWithoutNewsgroups) {
  HeaderLines h;
  h.date = 4;
  h.sender = 2;
  h.addressee = 3;
  h.subject = 1;
  h.reply = 5;
  EXPECT_EQ(SlotLines(h), (std::vector<int>{4, 2, 3, 5, 1}));
  h.newsgroups = 6;
  EXPECT_EQ(SlotLines(h), (std::vector<int>{4, 6, 2, 5, 1}));
}

}  // namespace
}  // namespace kv
