// Unix mailboxes in Mail/mbox mode: the postmark rule, the scan, and the whole program
// on real mail, checked against Python's mailbox.mbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "frame/main_loop.h"
#include "reading/mbox.h"
#include "support/python_mbox.h"
#include "upkeep/rewrite_fixture.h"

namespace kv::test {
namespace {

TEST(Postmark, FormAndParts) {
  struct Case {
    const char* line;
    bool postmark;
    const char* sender;
    const char* date;
  } cases[] = {
      {"From a@example.org Mon Jan  1 10:00:00 2024", true, "a@example.org", "1 Jan 2024 10:00:00"},
      {"From MAILER-DAEMON Fri Apr 06 16:46:09 2001", true, "MAILER-DAEMON", "6 Apr 2001 16:46:09"},
      {"From x@y  Fri Nov 26 21:40:36 2004", true, "x@y", "26 Nov 2004 21:40:36"},
      {"From x@y Sat Jan  3 01:05 2004", true, "x@y", "3 Jan 2004 01:05:00"},
      {"From x@y Sat Jan  3 01:05:34 EST 2004", true, "x@y", "3 Jan 2004 01:05:34"},
      {"From x@y Sat Jan  3 01:05:34 2004 +0100", true, "x@y", "3 Jan 2004 01:05:34"},
      {"From x@y Sat Jan  3 01:05:34 2004\r", true, "x@y", "3 Jan 2004 01:05:34"},
      {"From \"a b\"@y Sat Jan  3 01:05:34 2004", true, "\"a b\"@y", "3 Jan 2004 01:05:34"},
      {"From  Sat Jan  3 01:05:34 2004", true, "", "3 Jan 2004 01:05:34"},
      {"From here on we meet on Mondays.", false, "", ""},
      {"From x@y yesterday", false, "", ""},
      {"From x@y Sat Jan  3 2004", false, "", ""},
      {"From x@y Sat Jan 33 01:05:34 2004", false, "", ""},
      {"From x@y Sat Foo  3 01:05:34 2004", false, "", ""},
      {"From x@y Sat Jan  3 01:05:34", false, "", ""},
      {"From: a@example.org", false, "", ""},
      {">From a@example.org Mon Jan  1 10:00:00 2024", false, "", ""},
      {"from a@example.org Mon Jan  1 10:00:00 2024", false, "", ""},
      {"From", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsPostmarkLine(c.line), c.postmark);
    Postmark p;
    if (ReadPostmark(c.line, p)) {
      EXPECT_EQ(p.sender, c.sender);
      EXPECT_EQ(p.date, c.date);
    }
  }
}

TEST(Postmark, MadeForAMessageWithoutOne) {
  const std::time_t now = 1704103200;  // a fixed clock for the messages without a date
  struct Case {
    const char* from;
    const char* date;
    const char* expected;
  } cases[] = {
      {"From: John Doe <jd@example.org>", "Date: Fri, 4 May 2001 14:05:44 -0400",
       "From jd@example.org Fri May  4 14:05:44 2001"},
      {"From: bbb@ddd.com (John X. Doe)", "Date: 29 Feb 2004 1:02 +0000",
       "From bbb@ddd.com Sun Feb 29 01:02:00 2004"},
      {"From: \"Mail Delivery\" <>", "Date: Mon, 1 Jan 24 10:00:00", "From MAILER-DAEMON Mon Jan  1 10:00:00 2024"},
      {"", "Date: Tuesday", nullptr},
      {"From: writer", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string made = MakePostmark(c.from, c.date, now);
    EXPECT_TRUE(IsPostmarkLine(made)) << made;
    if (c.expected) {
      EXPECT_EQ(made, c.expected);
    }
  }
  std::tm t{};
  localtime_r(&now, &t);
  char want[64];
  std::strftime(want, sizeof want, "%a %b %e %H:%M:%S %Y", &t);
  EXPECT_EQ(MakePostmark("", "Date: Tuesday", now), std::string("From MAILER-DAEMON ") + want);
  EXPECT_EQ(MakePostmark("From: writer", "", now), std::string("From writer ") + want);
}

// Items of small mboxes: where they begin, and the fields of their entries.
TEST(MboxScan, ItemsBeginAtPostmarksOnly) {
  const std::string p1 = "From a@x.org Mon Jan  1 10:00:00 2024\n";
  const std::string p2 = "From b@x.org Tue Jan  2 11:00:00 2024\n";
  const std::string h1 = "From: A <a@x.org>\nSubject: one\nDate: Mon, 1 Jan 2024 10:00:00\n\n";
  const std::string h2 = "From: B <b@x.org>\nSubject: two\n\n";
  struct Case {
    const char* what;
    std::string preamble;            // text before the first item
    std::vector<std::string> items;  // the bytes of each item
  } cases[] = {
      {"one message", "", {p1 + h1 + "body\n\n"}},
      {"a postmark after an empty line", "", {p1 + h1 + "a\n\n", p2 + h2 + "b\n\n"}},
      {"quoted, not a postmark, not after an empty line", "",
       {p1 + h1 + ">" + p2 + "\nFrom here on, all is body.\n\nline\n" + p2 + "end\n\n",
        p2 + h2 + "b"}},
      {"CR LF", "", {"From a@x.org Mon Jan  1 10:00:00 2024\r\nSubject: one\r\n\r\nbody\r\n\r\n",
                     "From b@x.org Tue Jan  2 11:00:00 2024\r\nSubject: two\r\n\r\nb\r\n"}},
      {"a preamble belongs to no item", "preamble\n\n", {p1 + h1 + "a\n\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& preamble = c.preamble;
    std::string text = preamble;
    for (const std::string& i : c.items) text += i;
    RewriteApp t;
    t.Write("M/BOX", text);
    ASSERT_TRUE(t.Open("C:\\M\\BOX", Mode::MailMbox)) << t.last_screen;
    ASSERT_EQ(t.app.s.ItemCount, int(c.items.size()));
    int64_t at = int64_t(preamble.size()) + 1;
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(t.app.items.start[i + 1], at) << "item " << i + 1;
      at += int64_t(c.items[i].size());
    }
  }
}

TEST(MboxScan, EntryFieldsFromTheHeaderOrThePostmark) {
  const std::string text =
      "From a@x.org Mon Jan  1 10:00:00 2024\nFrom: A <a@x.org>\nTo: r@x.org\n"
      "Subject: one\nDate: Fri, 5 Jan 2024 09:00:00 +0100\n\nSubject: body line\n\n"
      "From b@x.org Tue Jan  2 11:00:00 2024\nNewsgroups: comp.mail\nSubject: two\n\nb\n";
  RewriteApp t;
  t.Write("M/BOX", text);
  ASSERT_TRUE(t.Open("C:\\M\\BOX", Mode::MailMbox)) << t.last_screen;
  const std::string index = t.Read("M/BOX.IDX");
  ASSERT_EQ(EntryCount(index), 2);
  EXPECT_EQ(index.substr(0, 2 + std::to_string(text.size()).size() + 19),
            "* " + std::to_string(text.size()) + " Mail/mbox in File ");
  const std::string e1 = Entry(index, 1), e2 = Entry(index, 2);
  EXPECT_EQ(e1.substr(13, 11), " 5 Jan 2024");
  EXPECT_EQ(TrimRight(e1.substr(25, 27)), "A <a@x.org>");
  EXPECT_EQ(TrimRight(e1.substr(53, 27)), "r@x.org");
  EXPECT_EQ(TrimRight(e1.substr(80 + 11)), "one");
  const size_t size1 = text.find("From b@");
  EXPECT_EQ(Trim(e1.substr(85, 5)), std::to_string(size1));
  // No Date: and no From: lines: the postmark's.
  EXPECT_EQ(e2.substr(13, 11), " 2 Jan 2024");
  EXPECT_EQ(TrimRight(e2.substr(25, 27)), "b@x.org");
  EXPECT_EQ(TrimRight(e2.substr(53, 27)), "Newsgr.:comp.mail");
  EXPECT_EQ(Trim(e2.substr(85, 5)), std::to_string(text.size() - size1));
}

const std::string kFolder = "C:\\MAIL\\INBOX";

bool Visit(ScreenApp& t, const std::string& keys) {
  t.con.Type("x" + kFolder + "<Enter>" + keys);
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

size_t ShotWithStatus(const ScreenApp& t, const std::string& prefix) {
  for (size_t at = 0; at < t.con.shots.size(); ++at)
    if (t.con.shots[at].Row(t.app.s.ScreenRows).rfind(prefix, 0) == 0) return at;
  return t.con.shots.size();
}

// The fixture, made by Python; empty (and a failure) when it cannot be made.
std::string PythonFixture(const TempDir& dir) {
  EXPECT_TRUE(RunPython(dir, kFixtureProgram))
      << dir.Read("oracle.err") << " (python3 and libpython3.11-testsuite are needed)";
  return dir.Exists("fixture.mbox") ? dir.Read("fixture.mbox") : "";
}

// Real mail: the format question offers Mail/mbox, the items are the messages Python
// reads, byte for byte, and the index list shows each one's sender and subject.
TEST(MboxOnRealMail, ItemsAreThoseMailboxMboxReads) {
  TempDir work;
  const std::string mbox = PythonFixture(work);
  ASSERT_FALSE(mbox.empty());
  const std::vector<PyMessage> py = ReadWithPython(work, "fixture.mbox");
  ASSERT_EQ(py.size(), 8u);
  ScreenApp t;
  t.base.dir.Write("MAIL/INBOX", mbox);
  ASSERT_TRUE(Visit(t, "<Enter><F6><Esc><Esc><Esc><Esc>")) << t.last_screen;
  const size_t at = ShotWithStatus(t, " Format: ");
  ASSERT_LT(at + 2, t.con.shots.size());
  EXPECT_EQ(t.ShotAt(at).Trimmed(25),
            " Format: Mail/mbox (Unix)    Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
  const Shot& list = t.ShotAt(at + 2);
  EXPECT_EQ(list.Trimmed(2), "  8 Mail/mbox items in File: C:\\MAIL\\INBOX");
  const std::string index = t.base.dir.Read("MAIL/INBOX.IDX");
  ASSERT_EQ(EntryCount(index), 8);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const PyMessage& m = py[size_t(n - 1)];
    const size_t from = size_t(StartOf(index, n) - 1);
    const size_t to = n < 8 ? size_t(StartOf(index, n + 1) - 1) : mbox.size();
    // Python leaves out the empty line that separates a message from the next.
    EXPECT_EQ(mbox.substr(from, to - from), m.bytes + "\n");
    const std::string row = list.Row(3 + n);
    EXPECT_EQ(TrimRight(row.substr(18, 20)), TrimRight(m.sender.substr(0, 20)));
    EXPECT_EQ(TrimRight(row.substr(39, 34)), TrimRight(m.subject.substr(0, 34)));
  }
}

// A Python-written mbox, LF and CR LF: items 1 and 4 deleted in the index list and
// flushed; the rest stays byte for byte, and the index is the one a fresh scan writes.
TEST(MboxOnRealMail, FlushCutsExactlyTheDeletedMessages) {
  TempDir work;
  const std::string mbox = PythonFixture(work);
  ASSERT_FALSE(mbox.empty());
  // Python's own flush of the same deletion, and where its messages begin.
  ASSERT_TRUE(RunPython(work, R"(
import mailbox, shutil
shutil.copy('fixture.mbox', 'python.mbox')
mb = mailbox.mbox('python.mbox')
mb.lock()
keys = mb.keys()
print(' '.join(str(mb._toc[k][0]) for k in keys))
mb.remove(keys[0])
mb.remove(keys[3])
mb.flush()
mb.unlock()
)")) << work.Read("oracle.err");
  const std::string python_flushed = work.Read("python.mbox");
  std::vector<size_t> starts;
  {
    const std::string out = work.Read("oracle.out");
    size_t p = 0;
    while (p < out.size() && out[p] != '\n') {
      size_t q = out.find_first_of(" \n", p);
      starts.push_back(std::stoul(out.substr(p, q - p)));
      p = q + (out[q] == ' ');
      if (out[q] == '\n') break;
    }
  }
  ASSERT_EQ(starts.size(), 8u);
  for (int crlf = 0; crlf < 2; ++crlf) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    const std::string original = crlf ? CrLf(mbox) : mbox;
    ScreenApp t;
    t.base.dir.Write("MAIL/INBOX", original);
    ASSERT_TRUE(Visit(t, "<Enter><F6><Del><Down><Down><Down><Del><F5>y<Esc><Esc>")) << t.last_screen;
    const std::string flushed = t.base.dir.Read("MAIL/INBOX");
    if (!crlf) {
      EXPECT_EQ(flushed, python_flushed);
      continue;
    }
    // Python does not read CR LF as line ends: the original with exactly those
    // messages' bytes cut out (their places found in the LF copy).
    auto crlf_at = [&](size_t lf_pos) { return lf_pos + size_t(std::count(mbox.begin(), mbox.begin() + long(lf_pos), '\n')); };
    std::string expected = original.substr(crlf_at(starts[1]), crlf_at(starts[3]) - crlf_at(starts[1])) +
                           original.substr(crlf_at(starts[4]));
    EXPECT_EQ(flushed, expected);
    EXPECT_EQ(flushed.find("\n.\r\n"), std::string::npos);
    RewriteApp from;
    from.Write("MAIL/INBOX", flushed);
    from.Write("MAIL/INBOX.IDX", t.base.dir.Read("MAIL/INBOX.IDX"));
    ExpectReopensAsScanned("MAIL/INBOX", "MAIL/INBOX.IDX", Mode::MailMbox, from);
  }
}

// A configuration that names another type is a default: a file that begins with a
// postmark is still offered as Mail/mbox, others as configured.
TEST(MboxFormatQuestion, OfferedOverAConfiguredType) {
  struct Case {
    const char* type;
    const char* text;
    const char* offered;
  } cases[] = {
      {"news", "From a@x.org Mon Jan  1 10:00:00 2024\nSubject: s\n\nb\n", "Mail/mbox (Unix)    "},
      {"html", "From a@x.org Mon Jan  1 10:00:00 2024\nSubject: s\n\nb\n", "Mail/mbox (Unix)    "},
      {"html", "<html>From here on</html>\n", "Text HTML/ASCII     "},
      {"news", "From: a@x.org\nSubject: s\n\nb\n.\n", "Mail/News (Folder)  "},
      {"mbox", "From: a@x.org\nSubject: s\n\nb\n.\n", "Mail/mbox (Unix)    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.text);
    ScreenApp t;
    t.base.dir.Write("kvl-conf.kvl", std::string("Type of source = ") + c.type + "\r\n");
    t.base.dir.Write("MAIL/INBOX", c.text);
    ASSERT_FALSE(Visit(t, "")) << "the keys end at the format question";
    EXPECT_EQ(t.LastShot().Trimmed(25), std::string(" Format: ") + c.offered +
                                            "Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
  }
}

// F2 in the viewer's settings line goes from Mail/fuzzy to Mail/mbox for the next
// source, which the browser then names; the open folder keeps its own mode.
TEST(MboxFormatQuestion, ViewerF2ChoosesItForTheNextSource) {
  ScreenApp t;
  t.base.dir.Write("MAIL/INBOX", MailFolder({1, 2}, "\r\n"));
  ASSERT_TRUE(Visit(t, "<Enter><F8><F2><F2><Enter><Esc><Esc><Esc>")) << t.last_screen;
  size_t line = t.con.shots.size();
  for (size_t k = 0; k < t.con.shots.size() && line == t.con.shots.size(); ++k)
    if (t.ShotAt(k).Row(25).find("[F2]:File Type: Mail/mbox ") != std::string::npos) line = k;
  ASSERT_LT(line + 2, t.con.shots.size());
  EXPECT_EQ(t.ShotAt(line + 1).Row(25).substr(0, 30), " Msg.# 1  of 2  Type: News/Mai");
  EXPECT_NE(t.ShotAt(line + 2).Row(25).find("Unix mailbox (mbox)"), std::string::npos);
  EXPECT_EQ(t.app.s.ReadingMode, Mode::MailMbox);
}

}  // namespace
}  // namespace kv::test
