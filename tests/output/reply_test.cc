// Reply files as the outside mail and news programs get them, byte for byte, from
// folders read by the scanner and the item loader; the reply-mode and name questions;
// the file-name, subject and address rules; and the re-flow of quoted lines.
#include "output/reply.h"

#include <gtest/gtest.h>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/unicode.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/reading.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

using V = std::vector<std::string>;
// The tests compare lists of these pairs with Tones(), so the number and order of the beeps count
// as well as their kind.
const std::pair<int, int> kErrorBeep{800, 2}, kAttentionBeep{400, 2};

// The ending follows each line, the last one included, so an empty entry becomes a bare line
// ending: Crlf({"a", ""}) gives "a\r\n\r\n". An empty list gives an empty string.
std::string Lines(const V& lines, const char* end) {
  std::string out;
  for (const auto& l : lines) out += l + end;
  return out;
}
std::string Crlf(const V& lines) { return Lines(lines, "\r\n"); }
std::string Lf(const V& lines) { return Lines(lines, "\n"); }

// Keys that put the viewer's cursor on screen row n, counted from 1: home first, so the result
// does not depend on where the cursor was, then n - 1 steps down. ToRow(3) is
// "<C-Home><End><End>".
std::string ToRow(int n) {
  std::string k = "<C-Home>";
  for (int i = 1; i < n; ++i) k += "<End>";
  return k;
}

// A folder on drive C: scanned and indexed, one item loaded, the viewer on it.
struct Reply : ScreenApp {
  // Must run before Load(), which needs the index made here. It returns void because ASSERT_TRUE
  // can only be used in a function without a result.
  void Folder(const std::string& text, Mode mode = Mode::MailNews) {
    base.dir.Write("BOX.TXT", text);
    app.s.SourceFile = "C:\\BOX.TXT";
    app.s.ReadingMode = mode;
    app.s.CurrentPath = "C:\\";
    ASSERT_TRUE(Run([&] {
      FindIndex(app);
      IndexCheck(app);
    }));
  }
  // Items count from 1. True means that LoadItem returned without waiting for a key that was not
  // typed.
  bool Load(int k) {
    app.s.CurrentItem = k;
    return Run([&] { LoadItem(app); });
  }
  // The keys in the viewer; true when it then waits for the next key.
  bool Press(const std::string& keys) {
    con.Type(keys);
    // Run() is false when the keys run out while the code still waits for one. Here that is the
    // wanted end, so the result is negated: a viewer that closes makes Press() fail. Shots pile up
    // over several calls, so "<C-F5><Enter>" takes shots 0 to 2 and the next call begins at shot
    // 3.
    return !Run([&] { ViewItem(app); });
  }
  // F4 with reply mode on, after ENTER at its question.
  bool Append(const std::string& keys = "") {
    con.Type(keys);
    // Not negated as in Press(): the command is called without the viewer around it and has to
    // return once its questions are answered.
    return Run([&] { AppendQuotedLines(app); });
  }
  // The row of the first screen line starting with text (0: none).
  int RowOf(const std::string& text) const {
    // Looks at the screen as last shown, so a Press() must come first; Press("") is enough to draw
    // it.
    const Shot& s = LastShot();
    // Stops at row 24 because row 25 is the status line, which could otherwise match.
    for (int r = 1; r <= 24; ++r)
      if (s.Row(r).compare(0, text.size(), text) == 0) return r;
    return 0;
  }
  std::string File(const std::string& name) const { return base.dir.Read(name); }
};

// Real-looking mail: a CR LF folder with "." lines, two items.
const std::string kMailFolder =
    Crlf({"Return-Path: <anna@example.org>",
          "Received: from mx.example.org by mail.example.net with ESMTP id 4711",
          "Message-ID: <20020806101200.4711@example.org>",
          "Date: Tue, 6 Aug 2002 10:12:00 +0200", "From: Anna Berg <anna@example.org>",
          "To: Bob Smith <bob@example.net>", "Subject: Meeting notes",
          "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii", "",
          "Hello Bob,", "",
          "here are the notes from Monday. We agreed to move the release by one week, "
          "so that the translations can be checked once more.",
          "", "Regards,", "Anna", "."}) +
    Crlf({"From: carol@example.org", "To: bob@example.net", "Date: Wed, 7 Aug 2002", "",
          "No subject here.", "."});

TEST(ReplyFile, MailItemByteForByte) {
  Reply t;
  t.app.s.WrapLines = 1;
  t.Folder(kMailFolder);
  ASSERT_TRUE(t.Load(1));
  ASSERT_EQ(t.app.loaded.CondensedLines, 4);
  ASSERT_TRUE(t.Press("<C-F5><Enter>"));
  EXPECT_EQ(t.ShotAt(1).Trimmed(25),
            " Reply-Filename is set to: Mail.$()       -  Toggle:[SPACE]  -  Ok:[ENTER]");
  // The empty third entry is the blank line that closes the header; quoted text is appended after
  // it.
  EXPECT_EQ(t.File("Mail.$1"), Crlf({"anna@example.org", "Re: Meeting notes", ""}));
  EXPECT_EQ(t.app.view.output_file, "C:\\Mail.$1");
  EXPECT_TRUE(t.app.view.reply_mode);
  // Creating a reply sets the item's mark to 3. The tests where no file is made expect it to stay
  // 0.
  EXPECT_EQ(t.app.items.mark[1], 3);
  EXPECT_EQ(t.Tones(), (std::vector<std::pair<int, int>>{kAttentionBeep}));
  // The whole item, confirmed, from its subject line on; re-flowed to 70.
  ASSERT_TRUE(t.Append("y"));
  // Shots 0 to 2 belong to the Press() above, so the first question of Append() is shot 3.
  EXPECT_EQ(t.ShotAt(3).Trimmed(25), " Copy WHOLE item to C:\\Mail.$1 ??? Confirm:[y]");
  // The three header lines stay and the quotes follow them. The long line breaks after "one ",
  // which ends at character 69; "week," would reach 74 and pass the limit of 70. The blank at the
  // break is kept, and the closing "." line is quoted like the others.
  EXPECT_EQ(t.File("Mail.$1"),
            Crlf({"anna@example.org", "Re: Meeting notes", "",
                  "> Subject: Meeting notes", "> ", "> Hello Bob,", "> ",
                  "> here are the notes from Monday. We agreed to move the release by one ",
                  "> week, so that the translations can be checked once more.", "> ",
                  "> Regards,", "> Anna", "> ."}));
}

TEST(ReplyFile, BracketsOptionAndReplyTo) {
  std::string with_reply_to = kMailFolder;
  // find() stops at the first "Subject:", so only item 1 gets the extra header. It stands after
  // From:, which shows that Reply-To: wins by its name and not by coming first.
  with_reply_to.insert(with_reply_to.find("Subject:"), "Reply-To: list@example.org\r\n");
  struct Case {
    // A reference is enough, since both folders outlive the loop.
    const std::string& folder;
    int brackets;
    const char* address;
  };
  for (const Case& c : {Case{kMailFolder, 1, "<anna@example.org>"},
                        Case{with_reply_to, 0, "list@example.org"},
                        Case{with_reply_to, 1, "<list@example.org>"}}) {
    // A new drive for each case, so the file is Mail.$1 every time and no question about an
    // earlier reply comes up.
    Reply t;
    t.app.s.BracketsKept = c.brackets;
    t.Folder(c.folder);
    ASSERT_TRUE(t.Load(1));
    ASSERT_TRUE(t.Press("<C-F5><Enter>"));
    EXPECT_EQ(t.File("Mail.$1"), Crlf({c.address, "Re: Meeting notes", ""}));
  }
}

// Without an output path the file goes to the current directory, named in full.
TEST(ReplyFile, NoSubjectGivesItsPlaceholder) {
  Reply t;
  t.Folder(kMailFolder);
  t.base.dir.MakeDir("HOME");
  // Differs on purpose from the CurrentPath that Folder() sets to "C:\\": the reply has to land in
  // HOME, so it is the drive's current directory that counts.
  ASSERT_EQ(t.base.fs.SetCurrent("C:\\HOME"), 0);
  ASSERT_TRUE(t.Load(2));
  ASSERT_TRUE(t.Press("<C-F5><Enter>"));
  EXPECT_EQ(t.app.view.output_file, "C:\\HOME\\Mail.$1");
  // Item 2 has no Subject: header. The placeholder still gets "Re: " in front and the blank line
  // after it.
  EXPECT_EQ(t.File("HOME/Mail.$1"),
            Crlf({"carol@example.org",
                  "Re: (SUBJECT here or line all empty; NEXT LINE MUST BE EMPTY too !)", ""}));
}

// A news item whose Newsgroups: line is longer than the display: the reply takes it whole.
TEST(ReplyFile, NewsItemByteForByte) {
  const std::string groups =
      "Newsgroups: comp.lang.c++.moderated,comp.std.c++,comp.lang.c++,de.comp.lang.iso-c++";
  // Guards the test itself: a line that fits in 80 columns would not show whether the reply took
  // it from the source or from the cut display line.
  ASSERT_GT(groups.size(), 80u);
  Reply t;
  t.app.s.EmailAddress = "reader@example.net";
  t.app.s.OutputPath = "C:\\OUT\\";
  t.base.dir.MakeDir("OUT");
  t.Folder(Crlf({"Path: news.example.org!not-for-mail", "From: Carl <carl@example.com>", groups,
                 "Subject: Re: Style question", "Date: Thu, 8 Aug 2002 09:00:00 GMT",
                 "Message-ID: <ab12@news.example.org>", "", "Use references.", "."}) +
           Crlf({"From: x@y", "Newsgroups: a.b", "Subject: two", "", "text", "."}));
  ASSERT_TRUE(t.Load(1));
  ASSERT_TRUE(t.Press("<C-F5><Enter>"));
  // Unlike a mail reply, the file starts with "post" and a From: line built from EmailAddress, and
  // the subject keeps its header name. The subject already begins with "Re:", so no second one is
  // added.
  EXPECT_EQ(t.File("OUT/USENET.$1"),
            Crlf({"post", "From: reader@example.net", groups, "Subject: Re: Style question", ""}));
  EXPECT_EQ(t.app.view.output_file, "C:\\OUT\\USENET.$1");
  // A second news reply, after the question, takes the next free number.
  ASSERT_TRUE(t.Press("<C-F5>y<Enter>"));
  // The first Press() took shots 0 to 2 and shot 3 is the viewer again, so the question is shot 4.
  // A long name is shown as "..." and its last 12 characters, here "UT\\USENET.$1".
  EXPECT_EQ(t.ShotAt(4).Trimmed(25),
            " Already created: ...UT\\USENET.$1 - create another new Mail ? Confirm: [y]");
  EXPECT_TRUE(t.base.dir.Exists("OUT/USENET.$2"));
}

// An LF-only mbox of real mail; the sender's line is marked (F1) as the address.
TEST(ReplyFile, LfOnlyMboxMessageByteForByte) {
  Reply t;
  const V message = {"Return-Path: <bbb@zzz.org>",
                     "Delivered-To: bbb@zzz.org",
                     "Received: by mail.zzz.org (Postfix, from userid 889)",
                     "\tid 27CEAD38CC; Fri,  4 May 2001 14:05:44 -0400 (EDT)",
                     "MIME-Version: 1.0",
                     "Content-Type: text/plain; charset=us-ascii",
                     "Content-Transfer-Encoding: 7bit",
                     "Message-ID: <15090.61304.110929.45684@aaa.zzz.org>",
                     "From: bbb@ddd.com (John X. Doe)",
                     "To: bbb@zzz.org",
                     "Subject: This is a test message",
                     "Date: Fri, 4 May 2001 14:05:44 -0400",
                     "",
                     "",
                     "Hi,",
                     "",
                     "Do you like this message?",
                     "",
                     "-Me",
                     ""};
  // There are no "." lines here; the items are told apart by their "From " lines, which is why the
  // folder is read as MailFuzzy.
  std::string mbox = "From bbb@zzz.org  Fri May  4 14:05:44 2001\n" + Lf(message) +
                     "From ccc@zzz.org  Sat May  5 10:00:00 2001\n" +
                     Lf({"From: ccc@zzz.org", "To: bbb@zzz.org", "Subject: second",
                         "Date: Sat, 5 May 2001 10:00:00 -0400", "", "Two.", ""});
  t.Folder(mbox, Mode::MailFuzzy);
  // Not set by the test: it is found while the folder is indexed.
  ASSERT_EQ(t.app.s.LfOnly, 1);
  ASSERT_EQ(t.app.s.ItemCount, 2);
  ASSERT_TRUE(t.Load(1));
  // No keys, only a drawn screen for RowOf() to search.
  ASSERT_TRUE(t.Press(""));
  const int from = t.RowOf("From:");
  const int hi = t.RowOf("Hi,"), me = t.RowOf("-Me");
  ASSERT_GT(from, 0);
  ASSERT_GT(hi, from);
  ASSERT_GT(me, hi);
  // F1 has two uses here. The first marks the sender's line and is used up by the reply; the
  // second starts the block to quote. The block end is set on the row below "-Me", yet "-Me" is
  // the last line quoted.
  ASSERT_TRUE(t.Press(ToRow(from) + "<F1><C-F5><Enter>" + ToRow(hi) + "<F1>" + ToRow(me + 1) + "<F2>"));
  // The name in parentheses is dropped, and the address comes from the marked line, not from
  // Return-Path:.
  EXPECT_EQ(t.File("Mail.$1"), Crlf({"bbb@ddd.com", "Re: This is a test message", ""}));
  ASSERT_TRUE(t.Append());
  EXPECT_EQ(t.File("Mail.$1"),
            Crlf({"bbb@ddd.com", "Re: This is a test message", "", "> Hi,", "> ",
                  "> Do you like this message?", "> ", "> -Me"}));
  // Appending uses up the block, while the item keeps its reply mark.
  EXPECT_EQ(t.app.view.block_start, 0);
  EXPECT_EQ(t.app.items.mark[1], 3);
}

// A marked line whose address the display width cut: the placeholder, with the error
// beep; a marked condensed sender line is taken whole from the source.
TEST(ReplyFile, MarkedLineAddressCutOrWhole) {
  const std::string from = "From: Professor Doctor Johanna Maria Katharina von Example "
                           "<johanna.example@university.example.org>";
  ASSERT_GT(from.size(), 80u);
  // The address starts at column 63 and, with the padding from resize(), runs to column 100, so a
  // display line of 80 columns ends in the middle of it.
  std::string body = "Write to " + std::string(52, '-') + " me@example.organisation";
  body.resize(100, 'x');
  Reply t;
  t.Folder(Crlf({"Date: Fri, 9 Aug 2002", from, "To: b@y", "Subject: s", "", body, "."}) +
           Crlf({"From: c@d", "To: e@f", "Subject: t", "", "u", "."}));
  ASSERT_TRUE(t.Load(1));
  // Row 2 is the From: line, as the condensed header follows the order of the source. Its address
  // runs from column 60 to 99, so the displayed part alone would not do.
  ASSERT_TRUE(t.Press(ToRow(2) + "<F1><C-F5><Enter>"));
  EXPECT_EQ(t.File("Mail.$1"),
            Crlf({"johanna.example@university.example.org", "Re: s", ""}));
  // Otherwise the beep of the first reply would be in the list checked below.
  t.con.ClearTones();
  // Row 6 is the body line, after four header lines and a blank one. The "y" answers the question
  // about another reply, asked because reply mode is now on.
  ASSERT_TRUE(t.Press(ToRow(6) + "<F1><C-F5>y<Enter>"));
  EXPECT_EQ(t.File("Mail.$2"), Crlf({"(NO ADDRESS found - insert any here !)", "Re: s", ""}));
  EXPECT_EQ(t.Tones(), (std::vector<std::pair<int, int>>{kErrorBeep, kAttentionBeep}));
  EXPECT_EQ(t.app.view.block_start, 0);
}

TEST(ReplyFile, TooManyRepliesNamesTheTemplate) {
  Reply t;
  // 99 is the highest number that fits "Mail.$()": the extension holds three characters and "$"
  // takes one. With all of them in use the search must give up.
  for (int i = 1; i <= 99; ++i) t.base.dir.Write("Mail.$" + std::to_string(i), "old");
  t.Folder(kMailFolder);
  ASSERT_TRUE(t.Load(1));
  ASSERT_TRUE(t.Press("<C-F5><Enter><Space>"));
  EXPECT_EQ(t.ShotAt(2).Trimmed(25), " !!! Too many replies with Mail.$() !!! [press any key]");
  EXPECT_EQ(t.Tones(), (std::vector<std::pair<int, int>>{kErrorBeep}));
  EXPECT_FALSE(t.app.view.reply_mode);
  // A failed search leaves nothing behind: the counter is back at 1, the item is unmarked, and the
  // old files are untouched.
  EXPECT_EQ(t.app.view.reply_counter, 1);
  EXPECT_EQ(t.app.items.mark[1], 0);
  EXPECT_FALSE(t.base.dir.Exists("Mail.$100"));
  EXPECT_EQ(t.File("Mail.$1"), "old");
}

TEST(ReplyFile, ChooserTogglesTemplatesAndEscCreatesNothing) {
  Reply t;
  t.app.s.ReplyFileNames[1] = "REPLY";
  t.app.s.ReplyFileLast = 1;
  t.Folder(kMailFolder);
  ASSERT_TRUE(t.Load(1));
  // Any value but 1 will do; it shows that the chooser starts the numbering again.
  t.app.view.reply_counter = 5;
  // Shot 1 is the question, "x" only brings it up again as shot 2, the blank moves to the second
  // template in shot 3, and ESC returns to the viewer in shot 4.
  ASSERT_TRUE(t.Press("<C-F5>x<Space><Esc>"));
  EXPECT_EQ(t.ShotAt(3).Trimmed(25),
            " Reply-Filename is set to: REPLY          -  Toggle:[SPACE]  -  Ok:[ENTER]");
  EXPECT_EQ(t.app.view.reply_counter, 1);
  EXPECT_FALSE(t.app.view.reply_mode);
  EXPECT_EQ(t.app.items.mark[1], 0);
  EXPECT_EQ(t.ShotAt(4).Row(25).substr(0, 15), " Msg.# 1  of 2 ");
  // A template without "." and "(" names the files after "MAIL.$()".
  ASSERT_TRUE(t.Press("<C-F5><Enter>"));
  // ESC created nothing but the chosen template stayed, so ENTER alone now takes "REPLY".
  EXPECT_TRUE(t.base.dir.Exists("MAIL.$1"));
  EXPECT_EQ(t.app.view.output_file, "C:\\MAIL.$1");
}

TEST(ReplyFile, NothingToReplyTo) {
  Reply t;
  t.app.s.HeaderShown = 1;  // no condensed header
  t.Folder(kMailFolder);
  ASSERT_TRUE(t.Load(1));
  t.app.view.reply_mode = false;
  // The "x" answers the message. The viewer is back in the very next shot, so the file name was
  // never asked for.
  ASSERT_TRUE(t.Press("<C-F5>x"));
  EXPECT_EQ(t.ShotAt(1).Trimmed(25),
            " No Reply-Header read or any address marked: No mailfile created  [any key]");
  EXPECT_EQ(t.ShotAt(2).Row(25).substr(0, 15), " Msg.# 1  of 2 ");
  EXPECT_FALSE(t.base.dir.Exists("Mail.$1"));
}

TEST(ReplyMode, ToggleAndTheQuestionBeforeAnotherReply) {
  Reply t;
  t.Folder(kMailFolder);
  ASSERT_TRUE(t.Load(1));
  t.app.view.output_file = "C:\\SOME\\LONGER\\PATH\\Mail.$7";
  // Each toggle takes two shots, its message and the viewer again, so the three fill shots 1 to 6.
  // Reply mode ends up on, and that makes <C-F5> ask first, in shot 7.
  ASSERT_TRUE(t.Press("<C-F4>x<C-F4>x<C-F4>x<C-F5>n"));
  EXPECT_EQ(t.ShotAt(1).Trimmed(25),
            " Formatting REPLY LINES toggled ON !   -- press any key to continue");
  EXPECT_EQ(t.ShotAt(3).Trimmed(25),
            " Formatting REPLY LINES toggled OFF !  -- press any key to continue");
  EXPECT_EQ(t.ShotAt(7).Trimmed(25),
            " Already created: ...PATH\\Mail.$7 - create another new Mail ? Confirm: [y]");
  EXPECT_TRUE(t.app.view.reply_mode);
  EXPECT_EQ(t.ShotAt(8).Row(25).substr(0, 15), " Msg.# 1  of 2 ");
  // One beep for each toggle; the question adds none.
  EXPECT_EQ(t.Tones().size(), 3u);
}

TEST(AppendQuoted, OneMarkedLineOrAskedWholeItem) {
  Reply t;
  t.Folder(kMailFolder);
  ASSERT_TRUE(t.Load(1));
  t.base.dir.Write("OUT.TXT", "");
  t.app.view.output_file = "C:\\OUT.TXT";
  t.app.view.reply_mode = true;
  // Only a block start: that one line.
  t.app.view.block_start = 6;
  t.app.view.block_marked = true;
  ASSERT_TRUE(t.Append());
  EXPECT_EQ(t.File("OUT.TXT"), Crlf({"> Hello Bob,"}));
  EXPECT_FALSE(t.app.view.block_marked);
  // No block: the whole item is asked for; "n" writes nothing.
  ASSERT_TRUE(t.Append("n"));
  EXPECT_EQ(t.File("OUT.TXT"), Crlf({"> Hello Bob,"}));
  // The one beep belongs to the question about the whole item; appending the marked line made no
  // sound.
  EXPECT_EQ(t.Tones(), (std::vector<std::pair<int, int>>{kErrorBeep}));
}

TEST(ReplyFileName, Templates) {
  struct Case {
    const char* tmpl;
    int counter;
    const char* name;
    int limit;
  };
  // The limit is the largest number that fits the 8.3 name at the "(": "ABCDEF" leaves two places
  // of eight, so 99; "A.ab" leaves one of three, so 9; a full part leaves none, so 0. It is capped
  // at three digits: "ANS(" has five places free but gets 999. A template without "(" is replaced
  // by "MAIL-().OUT" if it has a ".", else by "MAIL.$()".
  for (const Case& c : {Case{"Mail.$()", 1, "Mail.$1", 99}, Case{"Mail.$()", 99, "Mail.$99", 99},
                        Case{" MAIL-().OUT ", 12, "MAIL-12.OUT", 999},
                        Case{"REPLY", 1, "MAIL.$1", 99}, Case{"NOTE.TXT", 3, "MAIL-3.OUT", 999},
                        Case{"ANS(", 4, "ANS4", 999}, Case{"ABCDEF(.X", 1, "ABCDEF1.X", 99},
                        Case{"ABCDEFG(.X", 1, "ABCDEFG1.X", 9},
                        Case{"ABCDEFGH(.X", 1, "ABCDEFGH1.X", 0}, Case{"A.(", 7, "A.7", 999},
                        Case{"A.ab(", 1, "A.ab1", 9}, Case{"A.abc(", 1, "A.abc1", 0}}) {
    // A value the function does not give in these cases, so a limit left unset is noticed.
    int limit = -1;
    EXPECT_EQ(ReplyFileName(c.tmpl, c.counter, limit), c.name) << c.tmpl;
    EXPECT_EQ(limit, c.limit) << c.tmpl;
  }
}

TEST(ReplyRules, SubjectAndAddress) {
  EXPECT_EQ(ReplySubject("Subject: Meeting"), "Re: Meeting");
  EXPECT_EQ(ReplySubject("  Subject:   Re: Meeting  "), "Re: Meeting");
  // An existing "Re:" is found in either case and kept as typed. The colon is part of the test, so
  // "Rex" below still gets its prefix.
  EXPECT_EQ(ReplySubject("subject: RE:x"), "RE:x");
  EXPECT_EQ(ReplySubject("Subject: Rex"), "Re: Rex");
  // Empty, not "Re: ", so a caller can tell that there is no subject and put a placeholder there.
  EXPECT_EQ(ReplySubject("Subject:   "), "");
  EXPECT_EQ(ReplySubject(""), "");
  EXPECT_EQ(AddressIn("From: Anna Berg <anna@x.org>", false), "anna@x.org");
  EXPECT_EQ(AddressIn("From: Anna Berg <anna@x.org>", true), "<anna@x.org>");
  EXPECT_EQ(AddressIn("From: anna@x.org (Anna)", true), "<anna@x.org>");
  EXPECT_EQ(AddressIn("From:   anna@x.org", false), "anna@x.org");
  // Without an "@" there is no address, and the result is empty.
  EXPECT_EQ(AddressIn("From: Anna Berg", false), "");
}

V Quote(const V& lines, int width, bool columns = false) {
  V out;
  ReplyQuoter q(width, [&](const std::string& l) {
    out.push_back(l);
    return true;
  }, columns);
  for (const auto& l : lines) q.Add(l);
  q.Finish();
  return out;
}

// The words of quoted lines, in order.
std::string Words(const V& quoted) {
  std::string all;
  // Drops the "> " in front. A line shorter than two characters would make substr() throw.
  for (const auto& l : quoted) all += " " + l.substr(2);
  std::string out;
  // A wrapped line may keep the blank at its break, and another is added when joining, so runs of
  // blanks shrink to one before the comparison.
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] != ' ' || (!out.empty() && out.back() != ' ')) out += all[i];
  return TrimRight(out);
}

TEST(ReplyQuoter, ReflowsLongLinesWithoutSplittingWords) {
  std::string line;
  // The loop ends at 151 characters with a blank last; cutting to 150 removes just that blank and
  // leaves "word22" whole.
  for (int i = 0; line.size() < 150; ++i) line += "word" + std::to_string(i) + " ";
  line.resize(150);
  ASSERT_NE(line.back(), ' ');
  const V q = Quote({line}, 70);
  ASSERT_GE(q.size(), 2u);
  ASSERT_LE(q.size(), 3u);
  for (const auto& l : q) {
    // 70 for the text and two for "> ".
    EXPECT_LE(l.size(), 72u) << l;
    EXPECT_EQ(l.substr(0, 2), "> ");
  }
  EXPECT_EQ(Words(q), line);
}

TEST(ReplyQuoter, Cases) {
  const std::string word90(90, 'w');
  // A word longer than the line is cut at R.
  EXPECT_EQ(Quote({word90}, 70), (V{"> " + word90.substr(0, 70), "> " + word90.substr(70)}));
  // Short lines stay as they are; an empty line flushes the pending text first.
  const std::string long_line = std::string(60, 'a') + " " + std::string(20, 'b');
  // The long line has 81 characters and breaks after its blank, leaving the 20 b's pending. The
  // empty line must not join them, so they go out first and then a bare "> ".
  EXPECT_EQ(Quote({"short", long_line, "", "next"}, 70),
            (V{"> short", "> " + std::string(60, 'a') + " ", "> " + std::string(20, 'b'), "> ",
               "> next"}));
  // The pending text joins the next line with one blank.
  EXPECT_EQ(Quote({long_line, "tail"}, 70),
            (V{"> " + std::string(60, 'a') + " ", "> " + std::string(20, 'b') + " tail"}));
  // The last word that does not fit beside the pending text goes on alone, whole.
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += "abcde ";
  // The eleven words with their blanks fill 66 characters and "within" would make 72, over the 70
  // allowed.
  EXPECT_EQ(Quote({eleven + "within"}, 70), (V{"> " + eleven, "> within"}));
  // Blank-only lines count as empty.
  EXPECT_EQ(Quote({"   "}, 70), (V{"> "}));
}

// UTF-8 lines of the decoded view are measured in screen columns: Cyrillic text breaks
// where the same text in Latin letters does, wide characters count two, a combining
// mark none, and a word longer than the line is cut between characters.
TEST(ReplyQuoter, Utf8LinesMeasuredInColumns) {
  const std::string cyr =
      "\xd0\x97\xd0\xb4\xd1\x80\xd0\xb0\xd0\xb2\xd1\x81\xd1\x82\xd0\xb2\xd1\x83\xd0\xb9 ";  // 10 letters
  const std::string lat = "Zdravstvuj ";
  std::string c, l;
  for (int i = 0; i < 12; ++i) c += cyr, l += lat;
  const V latin = Quote({l}, 40, true);
  ASSERT_EQ(latin, Quote({l}, 40));  // ASCII is the same either way
  const V cyrillic = Quote({c}, 40, true);
  ASSERT_EQ(cyrillic.size(), latin.size());
  for (size_t i = 0; i < latin.size(); ++i)
    EXPECT_EQ(TextColumns(cyrillic[i]), int(latin[i].size())) << i << ": " << cyrillic[i];
  // Measured in bytes the same text would come out in lines half as wide.
  EXPECT_GT(Quote({c}, 40).size(), latin.size());

  struct Case {
    const char* name;
    std::string line;
    int width;
    V want;
  };
  const std::string kanji = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // 3 wide characters
  const std::string e_acute = "e\xcc\x81";                                 // e + combining acute
  const Case cases[] = {
      {"wide word cut between characters", kanji + kanji, 5,
       {"> \xe6\x97\xa5\xe6\x9c\xac", "> \xe8\xaa\x9e\xe6\x97\xa5", "> \xe6\x9c\xac\xe8\xaa\x9e"}},
      {"a wide character wider than the line still goes out", kanji, 1,
       {"> \xe6\x97\xa5", "> \xe6\x9c\xac", "> \xe8\xaa\x9e"}},
      {"combining marks take no column", e_acute + e_acute + e_acute + e_acute, 4,
       {"> " + e_acute + e_acute + e_acute + e_acute}},
      {"a cut keeps the mark with its letter", e_acute + e_acute + e_acute, 2,
       {"> " + e_acute + e_acute, "> " + e_acute}},
      {"wide words fill by columns", kanji + " " + kanji + " " + kanji, 15,
       {"> " + kanji + " " + kanji + " ", "> " + kanji}},
  };
  for (const Case& t : cases) EXPECT_EQ(Quote({t.line}, t.width, true), t.want) << t.name;
}

}  // namespace
}  // namespace kv::test
