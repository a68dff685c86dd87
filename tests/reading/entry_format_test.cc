// Index-entry fields: each rule on its own, then whole entries.
#include "reading/entry_format.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Partial K is dropped and K sizes keep a "+" even when exact, as 146 * 1024 shows. M counts 1000
// K: 104857600 / 1024 = 102400 K gives "102M", where 1048576 bytes per M would give 100.
TEST(SizeText, Table) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0"},
      {99999, "99999"},
      {100000, "97+K"},
      {146 * 1024, "146+K"},
      {999 * 1024 + 1023, "999+K"},
      {1000 * 1024, "1M"},
      {1048576, "1M"},
      {2000000, "1.9M"},
      {15 * 104858, "1.5M"},
      {20480000, "20M"},
      {104857600, "102M"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(SizeText, NeverLongerThanFive) {
  // 1023 K must already switch to M, since "1023+K" would take six characters and push the subject
  // out of its column. The int64_t casts keep the larger shifts from overflowing int.
  for (int64_t b : {int64_t(1023) * 1024, int64_t(99) << 20, int64_t(999) << 20, int64_t(5) << 30,
                    int64_t(1) << 40, int64_t(1) << 60})
    EXPECT_LE(SizeText(b).size(), 5u) << b << " " << SizeText(b);
}

TEST(LineCountText, Table) {
  EXPECT_EQ(LineCountText(0), "0");
  EXPECT_EQ(LineCountText(99999), "99999");
  // Thousands are decimal here, unlike in SizeText: dividing by 1024 would give 120.
  EXPECT_EQ(LineCountText(123456), "123k");
  EXPECT_EQ(LineCountText(12345678), "12M");
  EXPECT_LE(LineCountText(int64_t(1) << 50).size(), 5u);
}

// The field is 11 characters from the first digit, trimmed and then right-aligned. In the last row
// the cut takes "1 Jan" and six blanks, so the year is lost; without a digit the field is all
// blank.
TEST(DateText, Table) {
  struct Case {
    const char* line;
    const char* field;
  } cases[] = {
      {"Date: Mon, 5 Aug 2002 10:12:00", " 5 Aug 2002"},
      {"Date: Tuesday", "           "},
      {"", "           "},
      {"date:   12.03.99   ", "   12.03.99"},
      {"Date: 2002-08-05T10:12", "2002-08-05T"},
      {"Date: x 1 Jan        1999", "      1 Jan"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateText(c.line), c.field) << c.line;
}

TEST(SenderText, FromSixthCharacterWithoutLeadingBlanks) {
  EXPECT_EQ(SenderText("From:    Alice <a@b.c>"), "Alice <a@b.c>");
  EXPECT_EQ(SenderText("from:x"), "x");
  // Cut to 27 characters, the width of the sender column.
  EXPECT_EQ(SenderText("From: 123456789012345678901234567890"), "123456789012345678901234567");
}

TEST(AddresseeText, NewsgroupsWhenNoAddressee) {
  EXPECT_EQ(AddresseeText("To: bob@x.org   ", ""), "bob@x.org");
  EXPECT_EQ(AddresseeText("", "Newsgroups:   comp.lang.c"), "Newsgr.:comp.lang.c");
  // An addressee line with nothing but blanks counts as missing.
  EXPECT_EQ(AddresseeText("To:    ", "Newsgroups: a.b"), "Newsgr.:a.b");
  EXPECT_EQ(AddresseeText("", ""), "");
  // The prefix counts towards the 27 columns: 8 for "Newsgr.:" leave 19 for the groups.
  EXPECT_EQ(AddresseeText("", "Newsgroups: de.comp.lang.misc,de.alt.test"),
            "Newsgr.:de.comp.lang.misc,d");
}

TEST(SubjectText, FromNinthCharacter) {
  EXPECT_EQ(SubjectText("Subject:   Hello"), "Hello");
  // The text would start just past the end of the line, which must give an empty subject.
  EXPECT_EQ(SubjectText("Subject:"), "");
}

TEST(ClassifyHeader, KeywordsAtTheStartOnly) {
  EXPECT_EQ(ClassifyHeader("FROM: a"), HeaderKind::Sender);
  EXPECT_EQ(ClassifyHeader(" From: a"), HeaderKind::None);
  // The addressee keyword includes the blank after the colon, while "Subject:" and "date:" match
  // without one.
  EXPECT_EQ(ClassifyHeader("To:x"), HeaderKind::None);
  EXPECT_EQ(ClassifyHeader("TO: x"), HeaderKind::Addressee);
  EXPECT_EQ(ClassifyHeader("Newsgroups: x"), HeaderKind::Newsgroups);
  EXPECT_EQ(ClassifyHeader("Reply-To: x"), HeaderKind::ReplyTo);
  EXPECT_EQ(ClassifyHeader("reply-anything"), HeaderKind::ReplyTo);
  EXPECT_EQ(ClassifyHeader("Subject:x"), HeaderKind::Subject);
  EXPECT_EQ(ClassifyHeader("date:"), HeaderKind::Date);
}

TEST(FormatEntry, WholeLines) {
  HeaderFields h;
  h.sender = "From: alice@example.org";
  h.addressee = "To: bob@example.org";
  h.subject = "Subject: Hello";
  h.date = "Date: Mon, 5 Aug 2002 10:12:00";
  std::string l1, l2;
  FormatEntry(111, 2, "110", h, l1, l2);
  //         start    mark   date         sender                        addressee
  EXPECT_EQ(l1, "00000111 -.-  5 Aug 2002 alice@example.org           bob@example.org            ");
  //         nr   size  subject
  EXPECT_EQ(l2, "0002   110 Hello                                                                ");
  // Other code finds entries by position: two 80-column lines with their CR LF make 164 bytes, so
  // a wrong width here would shift every later entry.
  ASSERT_EQ(l1.size(), 80u);
  ASSERT_EQ(l2.size(), 80u);
}

TEST(FormatEntry, EmptyFieldsAndLineEndsInside) {
  HeaderFields h;
  h.subject = "Subject: a\rb\nc";
  std::string l1, l2;
  FormatEntry(1, 9999, "0", h, l1, l2);
  EXPECT_EQ(l1, "00000001 -.-                                                                    ");
  EXPECT_EQ(l2, "9999     0 a b c                                                                ");
}

// The start and number fields: decimal up to the old limits, then the letter-led base-36
// form, which must read back to the same start and keep its width.
TEST(EntryFields, StartAndNumberForms) {
  // The letter forms continue where eight digits end: A0000000 is 100000000, and 100000036 adds
  // 36, written "10" in base 36. Starts beyond ZZZZZZZZ become asterisks.
  const struct {
    int64_t start;
    const char* text;
  } starts[] = {{1, "00000001"},
                {99999999, "99999999"},
                {100000000, "A0000000"},
                {100000035, "A000000Z"},
                {100000036, "A0000010"},
                {4294967296, "A1XDKPHC"},
                {kMaxEntryStart, "ZZZZZZZZ"},
                {kMaxEntryStart + 1, "********"}};
  for (const auto& c : starts) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(EntryStartText(c.start), c.text);
    if (c.start <= kMaxEntryStart) {
      EXPECT_EQ(EntryStartValue(c.text), c.start);
    }
  }
  EXPECT_EQ(EntryStartValue("A000000z"), -1);  // base 36 is upper case only
  // Starts count from 1, so a result below 1 marks an overflowed field as unusable.
  EXPECT_LT(EntryStartValue("********"), 1);
  // Four places leave 26 leading letters times 36^3 = 46656 values above 9999, so ZZZZ is 1223055
  // and the next number overflows.
  const struct {
    int64_t number;
    const char* text;
  } numbers[] = {{1, "0001"}, {9999, "9999"}, {10000, "A000"}, {10036, "A010"},
                 {10000 + 26 * 46656 - 1, "ZZZZ"}, {10000 + 26 * 46656, "****"},
                 {2147483646, "****"}};
  for (const auto& c : numbers) EXPECT_EQ(EntryNumberText(c.number), c.text) << c.number;
}

TEST(LeadingNumber, Table) {
  EXPECT_EQ(LeadingNumber("12345 News"), 12345);
  EXPECT_EQ(LeadingNumber("  77"), 77);
  EXPECT_EQ(LeadingNumber("x12"), 0);
  // A half rounds away from zero; rounding to even would give 12.
  EXPECT_EQ(LeadingNumber("12.5"), 13);
  EXPECT_EQ(LeadingNumber("-3"), -3);
  // Oversized input is capped at 2^53, the limit up to which a double holds every integer exactly.
  EXPECT_EQ(LeadingNumber("99999999999999999999999999"), int64_t(1) << 53);
}

}  // namespace
}  // namespace kv
