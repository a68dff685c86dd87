// Flush, join and extract with Unix mailboxes: kept messages byte for byte, and items
// moved between an mbox and a News/Mail folder made into messages of their new folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/prompts.h"
#include "reading/mbox.h"
#include "support/python_mbox.h"
#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

// Message n of an mbox: its postmark, a header, a body with a quoted ">From " line, an
// empty line after it (none with `last_open`: the file's end without a line end).
std::string MboxMessage(int n, const std::string& eol, bool last_open = false) {
  const std::string i = std::to_string(n);
  std::string m = "From s" + i + "@example.org Mon Jan  " + i + " 10:00:00 2024" + eol +
                  "From: Sender " + i + " <s" + i + "@example.org>" + eol + "Subject: Message " + i +
                  eol + "Date: Mon, " + i + " Jan 2024 10:00:00 +0000" + eol + eol + "Body of " + i +
                  eol + ">From the start it was quoted." + eol + "last line";
  return last_open ? m : m + eol + eol;
}

std::string Mbox(const std::vector<int>& ns, const std::string& eol, bool last_open = false) {
  std::string out;
  for (size_t k = 0; k < ns.size(); ++k) out += MboxMessage(ns[k], eol, last_open && k + 1 == ns.size());
  return out;
}

// Flush of an mbox, read as Mail/mbox or (on a file that begins with a postmark) as
// Mail/fuzzy: no "." line, every kept message as it was, the last one given a line end
// when it had none; the index is what a fresh scan writes.
TEST(MboxFlush, KeptMessagesStayByteForByte) {
  struct Case {
    const char* what;
    Mode mode;
    std::string eol;
    bool last_open;
    int deleted;
    std::string expected;
  } cases[] = {
      {"LF", Mode::MailMbox, "\n", false, 2, Mbox({1, 3}, "\n")},
      {"CR LF", Mode::MailMbox, "\r\n", false, 2, Mbox({1, 3}, "\r\n")},
      {"LF, no final line end", Mode::MailMbox, "\n", true, 1, Mbox({2, 3}, "\n", true) + "\n"},
      {"CR LF, no final line end", Mode::MailMbox, "\r\n", true, 3, Mbox({1, 2}, "\r\n")},
      {"fuzzy", Mode::MailFuzzy, "\n", false, 2, Mbox({1, 3}, "\n")},
      {"fuzzy, no final line end", Mode::MailFuzzy, "\n", true, 1, Mbox({2, 3}, "\n", true) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RewriteApp t;
    t.Write("MAIL/INBOX", Mbox({1, 2, 3}, c.eol, c.last_open));
    ASSERT_TRUE(t.Open("C:\\MAIL\\INBOX", c.mode)) << t.last_screen;
    ASSERT_EQ(t.app.s.ItemCount, 3);
    t.Mark(c.deleted, 1);
    t.Mark(c.deleted == 1 ? 2 : 1, 2);  // a bookmark survives
    ASSERT_TRUE(t.Rewrite(5)) << t.last_screen;
    EXPECT_EQ(t.Read("MAIL/INBOX"), c.expected);
    ExpectReopensAsScanned("MAIL/INBOX", "MAIL/INBOX.IDX", c.mode, t);
  }
}

// Two news articles (one with a "From " body line, one without Date:) joined into
// mboxes: with an index, without one, one whose last message ends without its empty
// line; CR LF into LF. Python reads the target's old messages and the two new ones,
// with their headers and bodies.
TEST(MboxJoin, NewsArticlesBecomeMessagesOfTheMbox) {
  const std::string article1 = "From: Writer One <one@example.org>\r\nNewsgroups: comp.mail\r\n"
                               "Subject: First article\r\nDate: Tue, 2 Jan 2024 08:30:00 +0100\r\n\r\n"
                               "From the desk of the writer.\r\nSecond line.\r\n.\r\n";
  const std::string article2 = "From: two@example.org\r\nNewsgroups: comp.mail\r\n"
                               "Subject: Second article\r\n\r\nNo date here.\r\n.\r\n";
  struct Case {
    const char* what;
    bool indexed, last_open;
  } cases[] = {{"indexed target", true, false},
               {"target without index", false, false},
               {"last message without its empty line", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RewriteApp t;
    const std::string old = Mbox({7, 8}, "\n", c.last_open);
    t.Write("MBOX", old);
    if (c.indexed) {
      ASSERT_TRUE(t.Open("C:\\MBOX", Mode::MailMbox)) << t.last_screen;
    }
    t.Write("NEWS.TXT", article1 + article2);
    ASSERT_TRUE(t.Open("C:\\NEWS.TXT")) << t.last_screen;
    ASSERT_EQ(t.app.s.ItemCount, 2);
    ASSERT_TRUE(t.Rewrite(4, "C:\\MBOX")) << t.last_screen;
    const std::string joined = t.Read("MBOX");
    EXPECT_EQ(joined.substr(0, old.size()), old);
    EXPECT_EQ(joined.find('\r'), std::string::npos);
    EXPECT_EQ(joined.find("\n.\n"), std::string::npos);
    EXPECT_NE(joined.find("\nFrom one@example.org Tue Jan  2 08:30:00 2024\nFrom: Writer One"),
              std::string::npos);
    EXPECT_NE(joined.find("\n\n>From the desk of the writer.\n"), std::string::npos);
    const std::vector<PyMessage> py = ReadWithPython(t.base.dir, "MBOX");
    ASSERT_EQ(py.size(), 4u) << joined;
    EXPECT_EQ(py[2].subject, "First article");
    EXPECT_EQ(py[3].subject, "Second article");
    EXPECT_EQ(py[3].sender, "two@example.org");
    EXPECT_EQ(py[2].bytes.substr(py[2].bytes.find('\n') + 1),
              "From: Writer One <one@example.org>\nNewsgroups: comp.mail\nSubject: First article\n"
              "Date: Tue, 2 Jan 2024 08:30:00 +0100\n\n>From the desk of the writer.\nSecond line.\n");
    ASSERT_TRUE(IsPostmarkLine(py[3].bytes.substr(0, py[3].bytes.find('\n'))));
    EXPECT_EQ(py[3].bytes.substr(py[3].bytes.find('\n') + 1),
              "From: two@example.org\nNewsgroups: comp.mail\nSubject: Second article\n\nNo date here.\n");
    const std::string index = t.Read("MBOX.IDX");
    ASSERT_EQ(EntryCount(index), 4);
    EXPECT_NE(index.find(" Mail/mbox in File "), std::string::npos);
    ExpectReopensAsScanned("MBOX", "MBOX.IDX", Mode::MailMbox, t);
  }
}

// Two mbox messages joined into a news folder (indexed, and new): each gets its "."
// line, in the folder's line end; the News/Mail scan finds the old items and the two.
TEST(MboxJoin, MboxMessagesBecomeArticlesOfANewsFolder) {
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "news folder" : "new file");
    RewriteApp t;
    const std::string news = existing ? MailFolder({1, 2}, "\r\n") : "";
    if (existing) {
      t.Write("NEWS.TXT", news);
      ASSERT_TRUE(t.Open("C:\\NEWS.TXT"));
    }
    t.Write("INBOX", Mbox({4, 5}, "\n"));
    ASSERT_TRUE(t.Open("C:\\INBOX", Mode::MailMbox)) << t.last_screen;
    t.Mark(2, 2);
    ASSERT_TRUE(t.Rewrite(existing ? 4 : 8, "C:\\NEWS.TXT")) << t.last_screen;
    if (existing) {
      EXPECT_EQ(t.Read("NEWS.TXT"),
                news + CrLf(MboxMessage(4, "\n")) + ".\r\n" + CrLf(MboxMessage(5, "\n")) + ".\r\n");
      ExpectReopensAsScanned("NEWS.TXT", "NEWS.T_X", Mode::MailNews, t);
    } else {
      // Extracted into a new file, which takes the source's kind; the rest stays.
      EXPECT_EQ(t.Read("NEWS.TXT"), MboxMessage(5, "\n"));
      EXPECT_EQ(t.Read("INBOX"), MboxMessage(4, "\n"));
      EXPECT_EQ(ReadWithPython(t.base.dir, "NEWS.TXT").size(), 1u);
    }
  }
}

// A whole mbox joined into a new file (it takes the mbox's kind) and into an mbox:
// the messages as they were, the preamble (text before the first postmark) with them.
TEST(MboxJoin, MboxIntoMbox) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "into an mbox" : "into a new file");
    RewriteApp t;
    const std::string old = existing ? Mbox({8, 9}, "\n") : "";
    if (existing) {
      t.Write("SAVED", old);
      ASSERT_TRUE(t.Open("C:\\SAVED", Mode::MailMbox)) << t.last_screen;
    }
    const std::string mbox = "This text is no message.\n\n" + Mbox({1, 2, 3}, "\n", true);
    t.Write("INBOX", mbox);
    ASSERT_TRUE(t.Open("C:\\INBOX", Mode::MailMbox)) << t.last_screen;
    ASSERT_EQ(t.app.s.ItemCount, 3);
    ASSERT_TRUE(t.Rewrite(4, "C:\\SAVED")) << t.last_screen;
    EXPECT_FALSE(t.Exists("INBOX"));
    EXPECT_EQ(t.Read("SAVED"), old + mbox + "\n");
    EXPECT_EQ(ReadWithPython(t.base.dir, "SAVED").size(), existing ? 5u : 3u);
    EXPECT_NE(t.Read("SAVED.IDX").find(" Mail/mbox in File C:\\SAVED"), std::string::npos);
    ExpectReopensAsScanned("SAVED", "SAVED.IDX", Mode::MailMbox, t);
  }
}

}  // namespace
}  // namespace kv::test
