// Mail of today in the viewer: quoted-printable, base64 and encoded header words shown
// as the text they stand for (the expected texts are what Python's email package
// decodes from the same messages), Ctrl+F9 between that and the source, and the
// commands that work on the lines shown.
#include <gtest/gtest.h>

#include "common/app.h"
#include "common/prompts.h"
#include "output/reply.h"
#include "platform/unicode.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/reading.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Made with Python: quopri.encodestring and base64.b64encode of the UTF-8 texts.
const std::string kQpMail = Crlf({
    "From: =?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <j@example.org>",
    "To: me@example.org",
    "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==?=",
    "Date: Mon, 1 Jan 2024 10:00:00 +0100",
    "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=utf-8",
    "Content-Transfer-Encoding: quoted-printable",
    "",
    "Gr=C3=BC=C3=9Fe aus M=C3=BCnchen =E2=80=93 Termin am Montag, bitte best=C3=",
    "=A4tigen Sie den Termin bis Freitag, danke.",
    ".",
});
const std::string kBase64Mail = Crlf({
    "From: tanaka@example.jp",
    "To: me@example.org",
    "Subject: test",
    "Date: Tue, 2 Jan 2024 10:00:00 +0900",
    "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=utf-8",
    "Content-Transfer-Encoding: base64",
    "",
    "5pel5pys6Kqe44Gu44OG44K544OICnp3ZWl0ZSBaZWlsZQo=",
    ".",
});
const std::string kPlainMail = Crlf({
    "From: a@example.org",
    "To: me@example.org",
    "Subject: plain",
    "Date: Wed, 3 Jan 2024 10:00:00 +0000",
    "MIME-Version: 1.0",
    "",
    "Nothing to decode here.",
    ".",
});

// Made with Python's email package (set_content, charset utf-8, quoted-printable).
const std::string kCyrillicQpMail = Crlf({
    "From: Ivan <ivan@example.ru>",
    "To: me@example.org",
    "Subject: =?utf-8?b?0J7RgtGH0ZHRgg==?=",
    "Date: Thu, 04 Jan 2024 09:00:00 +0300",
    "Content-Type: text/plain; charset=\"utf-8\"",
    "Content-Transfer-Encoding: quoted-printable",
    "MIME-Version: 1.0",
    "",
    "=D0=97=D0=B4=D1=80=D0=B0=D0=B2=D1=81=D1=82=D0=B2=D1=83=D0=B9=D1=82=D0=B5, =D0=",
    "=BA=D0=BE=D0=BB=D0=BB=D0=B5=D0=B3=D0=B8! =D0=9E=D1=82=D1=87=D1=91=D1=82 =D0=",
    "=B7=D0=B0 =D0=BF=D1=80=D0=BE=D1=88=D0=BB=D1=83=D1=8E =D0=BD=D0=B5=D0=B4=D0=B5=",
    "=D0=BB=D1=8E =D0=B3=D0=BE=D1=82=D0=BE=D0=B2: =D0=BC=D1=8B =D0=BF=D1=80=D0=BE=",
    "=D0=B2=D0=B5=D1=80=D0=B8=D0=BB=D0=B8 =D0=B2=D1=81=D0=B5 =D0=BF=D0=B5=D1=80=D0=",
    "=B5=D0=B2=D0=BE=D0=B4=D1=8B, =D0=B8=D1=81=D0=BF=D1=80=D0=B0=D0=B2=D0=B8=D0=BB=",
    "=D0=B8 =D0=BE=D1=88=D0=B8=D0=B1=D0=BA=D0=B8 =D0=B2 =D0=BF=D0=B8=D1=81=D1=8C=",
    "=D0=BC=D0=B0=D1=85 =D0=B8 =D0=BE=D0=B1=D0=BD=D0=BE=D0=B2=D0=B8=D0=BB=D0=B8 =",
    "=D1=81=D0=BF=D0=B8=D1=81=D0=BE=D0=BA =D0=B0=D0=B4=D1=80=D0=B5=D1=81=D0=BE=D0=",
    "=B2 =D0=B4=D0=BB=D1=8F =D1=80=D0=B0=D1=81=D1=81=D1=8B=D0=BB=D0=BA=D0=B8. =D0=",
    "=A1=D0=BB=D0=B5=D0=B4=D1=83=D1=8E=D1=89=D0=B0=D1=8F =D0=B2=D1=81=D1=82=D1=80=",
    "=D0=B5=D1=87=D0=B0 =D0=B1=D1=83=D0=B4=D0=B5=D1=82 =D0=B2 =D0=BF=D0=BE=D0=BD=",
    "=D0=B5=D0=B4=D0=B5=D0=BB=D1=8C=D0=BD=D0=B8=D0=BA.",
    ".",
});
// What Python's email package decodes from its body (get_content).
const char* kCyrillicBody =
    "\xd0\x97\xd0\xb4\xd1\x80\xd0\xb0\xd0\xb2\xd1\x81\xd1\x82\xd0\xb2\xd1\x83\xd0\xb9\xd1\x82\xd0\xb5, "
    "\xd0\xba\xd0\xbe\xd0\xbb\xd0\xbb\xd0\xb5\xd0\xb3\xd0\xb8! "
    "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xd0\xb7\xd0\xb0 "
    "\xd0\xbf\xd1\x80\xd0\xbe\xd1\x88\xd0\xbb\xd1\x83\xd1\x8e "
    "\xd0\xbd\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd1\x8e "
    "\xd0\xb3\xd0\xbe\xd1\x82\xd0\xbe\xd0\xb2: \xd0\xbc\xd1\x8b "
    "\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80\xd0\xb8\xd0\xbb\xd0\xb8 "
    "\xd0\xb2\xd1\x81\xd0\xb5 "
    "\xd0\xbf\xd0\xb5\xd1\x80\xd0\xb5\xd0\xb2\xd0\xbe\xd0\xb4\xd1\x8b, "
    "\xd0\xb8\xd1\x81\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xb8\xd0\xbb\xd0\xb8 "
    "\xd0\xbe\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb8 \xd0\xb2 "
    "\xd0\xbf\xd0\xb8\xd1\x81\xd1\x8c\xd0\xbc\xd0\xb0\xd1\x85 \xd0\xb8 "
    "\xd0\xbe\xd0\xb1\xd0\xbd\xd0\xbe\xd0\xb2\xd0\xb8\xd0\xbb\xd0\xb8 "
    "\xd1\x81\xd0\xbf\xd0\xb8\xd1\x81\xd0\xbe\xd0\xba "
    "\xd0\xb0\xd0\xb4\xd1\x80\xd0\xb5\xd1\x81\xd0\xbe\xd0\xb2 "
    "\xd0\xb4\xd0\xbb\xd1\x8f "
    "\xd1\x80\xd0\xb0\xd1\x81\xd1\x81\xd1\x8b\xd0\xbb\xd0\xba\xd0\xb8. "
    "\xd0\xa1\xd0\xbb\xd0\xb5\xd0\xb4\xd1\x83\xd1\x8e\xd1\x89\xd0\xb0\xd1\x8f "
    "\xd0\xb2\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd1\x87\xd0\xb0 "
    "\xd0\xb1\xd1\x83\xd0\xb4\xd0\xb5\xd1\x82 \xd0\xb2 "
    "\xd0\xbf\xd0\xbe\xd0\xbd\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd1\x8c\xd0\xbd\xd0\xb8\xd0\xba.";

// Made with Python's email package: set_content in KOI8-R, 8bit.
const std::string kKoi8Mail =
    "From: olga@example.ru\r\nTo: me@example.org\r\nSubject: hi\r\n"
    "Date: Fri, 05 Jan 2024 09:00:00 +0300\r\nContent-Type: text/plain; charset=\"koi8-r\"\r\n"
    "Content-Transfer-Encoding: 8bit\r\nMIME-Version: 1.0\r\n\r\n"
    "\xe4\xcf\xc2\xd2\xd9\xca \xc4\xc5\xce\xd8!\r\n\xf0\xd2\xc9\xd7\xc5\xd4 \xc9\xda \xed\xcf\xd3\xcb\xd7\xd9.\r\n.\r\n";

const char* kGruss = "Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen \xe2\x80\x93 Termin";

struct Decoded : ScreenApp {
  explicit Decoded(const std::string& folder = kQpMail + kBase64Mail + kPlainMail, int items = 3) {
    base.dir.Write("BOX.TXT", folder);
    app.s.SourceFile = "C:\\BOX.TXT";
    app.s.ReadingMode = Mode::MailNews;
    app.s.CurrentPath = "C:\\";
    EXPECT_TRUE(Run([&] {
      FindIndex(app);
      IndexCheck(app);
    }));
    EXPECT_EQ(app.s.ItemCount, items);
  }
  // Item k loaded and shown; then the keys. The rows of the last screen as UTF-8.
  std::vector<std::string> View(int k, const std::string& keys = "") {
    app.s.CurrentItem = k;
    EXPECT_TRUE(Run([&] { EXPECT_EQ(LoadItem(app), LoadResult::Ok); }));
    con.Type(keys);
    Run([&] { ViewItem(app); });
    return LastShot().utf8;
  }
  // Lines from..to of the item shown quoted into a new reply file: what it then holds.
  std::string QuoteLines(int from, int to) {
    base.dir.Write("OUT.TXT", "");
    app.view.output_file = "C:\\OUT.TXT";
    app.view.reply_mode = true;
    app.view.block_start = from;
    app.view.block_end = to;
    app.view.block_marked = true;
    EXPECT_TRUE(Run([&] { AppendQuotedLines(app); }));
    return base.dir.Read("OUT.TXT");
  }
};

TEST(DecodedView, QuotedPrintableMailWithEncodedHeader) {
  Decoded t;
  const auto rows = t.View(1);
  EXPECT_EQ(rows[1], "Date:       Mon, 1 Jan 2024 10:00:00 +0100");
  EXPECT_EQ(rows[2], "From:       J\xc3\xbcrgen M\xc3\xbcller <j@example.org>");
  EXPECT_EQ(rows[3], "To:         me@example.org");
  EXPECT_EQ(rows[4], std::string("Subject: ") + kGruss);
  EXPECT_EQ(rows[5], "");
  // 89 characters: cut at 80 screen columns, not at 80 bytes.
  EXPECT_EQ(rows[6], std::string(kGruss) + " am Montag, bitte best\xc3\xa4tigen Sie den Termin bis Freita");
  EXPECT_EQ(rows[7], "g, danke.");
  EXPECT_EQ(TrimRight(rows[25]),
            " Msg.# 1  of 3  Type: News/Mail  File: C:\\BOX.TXT [decoded]          SPACE:Keys");
  EXPECT_TRUE(ShowsDecodedView(t.app));
}

TEST(DecodedView, ViewTagKeepsTheEndOfALongSourceName) {
  const std::string dir = "C:\\" + std::string(30, 'D') + "\\";
  Decoded t;
  t.base.dir.Write(std::string(30, 'D') + "/BOX.TXT", kQpMail);
  t.app.s.SourceFile = dir + "BOX.TXT";
  t.app.s.ItemCount = 1;
  t.app.items.start[1] = 1;
  const auto rows = t.View(1);
  // The name's end, one blank and the tag, before SPACE:Keys at column 70.
  EXPECT_EQ(rows[25].substr(0, 39), " Msg.# 1  of 1  Type: News/Mail  File: ");
  EXPECT_EQ(TrimRight(rows[25].substr(39)), "DDDDDDDDDDD\\BOX.TXT [decoded] SPACE:Keys");
}

TEST(DecodedView, WideCharactersOfABase64Body) {
  Decoded t;
  const auto rows = t.View(2);
  EXPECT_EQ(rows[6], "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");
  EXPECT_EQ(rows[7], "zweite Zeile");
  // Seven wide characters take fourteen columns.
  EXPECT_EQ(TextColumns(rows[6]), 14);
}

TEST(DecodedView, SwitchKeyShowsTheSourceAndBack) {
  Decoded t;
  t.View(1, "<C-F9>");  // the viewer goes back to the loader for the other view
  auto rows = t.View(1);
  EXPECT_FALSE(ShowsDecodedView(t.app));
  EXPECT_EQ(rows[4], "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4g4oCTIFRlcm1pbg==?=");
  EXPECT_EQ(rows[6], "Gr=C3=BC=C3=9Fe aus M=C3=BCnchen =E2=80=93 Termin am Montag, bitte best=C3=");
  EXPECT_NE(rows[25].find("[source]"), std::string::npos) << rows[25];
  // The next item has its own view again; the first comes back decoded after the key.
  rows = t.View(2);
  EXPECT_TRUE(ShowsDecodedView(t.app));
  t.View(1, "<C-F9>");
  rows = t.View(1);
  EXPECT_TRUE(ShowsDecodedView(t.app));
  EXPECT_EQ(rows[4], std::string("Subject: ") + kGruss);
}

TEST(DecodedView, SettingOffShowsTheSourceFirst) {
  Decoded t;
  t.app.s.DecodedView = 0;
  auto rows = t.View(1);
  EXPECT_FALSE(ShowsDecodedView(t.app));
  EXPECT_EQ(rows[6].substr(0, 15), "Gr=C3=BC=C3=9Fe");
  t.View(1, "<C-F9>");
  rows = t.View(1);
  EXPECT_TRUE(ShowsDecodedView(t.app));
  EXPECT_EQ(rows[6].substr(0, 10), "Gr\xc3\xbc\xc3\x9f" "e au");
}

// A MIME mail that decoding does not change has one view: no mark on the status line,
// the key does nothing, the screen is the one it always was.
TEST(DecodedView, MailThatDecodesToItselfHasOneView) {
  Decoded t;
  auto rows = t.View(3, "<C-F9>");
  EXPECT_FALSE(ShowsDecodedView(t.app));
  EXPECT_EQ(rows[6], "Nothing to decode here.");
  EXPECT_EQ(rows[25].find("[source]"), std::string::npos);
  EXPECT_EQ(rows[25].find("[decoded]"), std::string::npos);
}

TEST(DecodedView, FindAndQuotingUseTheLinesShown) {
  Decoded t;
  t.app.s.WrapLines = 1;
  // Find in Item for a word that is only quoted-printable in the folder.
  t.View(1, "<F7>best\xc3\xa4tigen<Enter><Enter>");
  EXPECT_EQ(t.app.view.top + t.app.view.cursor_row, 6);
  // Reply quoting of the marked body lines gives readable text.
  const std::string out = t.QuoteLines(6, 7);
  EXPECT_EQ(out.find("=C3"), std::string::npos) << out;
  EXPECT_EQ(out.rfind(std::string("> ") + kGruss, 0), 0u) << out;
  EXPECT_NE(out.find("Freitag, danke."), std::string::npos) << out;
}

// Quoted lines of Cyrillic text fill the reply line length in screen columns, as ASCII
// lines do: each is at most that wide, and the next word would not have fitted.
TEST(DecodedView, QuotedUtf8LinesFillTheLineLengthInColumns) {
  Decoded t(kCyrillicQpMail, 1);
  t.app.s.WrapLines = 1;
  t.app.s.ReplyLineLength = 50;
  const auto rows = t.View(1);
  ASSERT_TRUE(ShowsDecodedView(t.app));
  ASSERT_EQ(rows[8], "\xd0\xa1\xd0\xbb\xd0\xb5\xd0\xb4\xd1\x83\xd1\x8e\xd1\x89\xd0\xb0\xd1\x8f "
                     "\xd0\xb2\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd1\x87\xd0\xb0 \xd0\xb1\xd1\x83\xd0\xb4\xd0\xb5\xd1\x82 "
                     "\xd0\xb2 \xd0\xbf\xd0\xbe\xd0\xbd\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd1\x8c\xd0\xbd\xd0\xb8\xd0\xba.");
  std::vector<std::string> quoted;
  const std::string out = t.QuoteLines(6, 8);
  for (size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
    quoted.push_back(out.substr(at, end - at));
  ASSERT_GE(quoted.size(), 3u) << out;
  std::string words;
  for (size_t i = 0; i < quoted.size(); ++i) {
    ASSERT_EQ(quoted[i].rfind("> ", 0), 0u) << quoted[i];
    const std::string text = quoted[i].substr(2);
    words += text;
    EXPECT_LE(TextColumns(text), 50) << text;
    if (i + 1 < quoted.size()) {
      const std::string next = quoted[i + 1].substr(2);
      const std::string first_word = next.substr(0, next.find(' ') + 1);
      EXPECT_GE(TextColumns(text) + TextColumns(first_word), 50) << text << " | " << first_word;
    }
  }
  EXPECT_EQ(words, kCyrillicBody);
}

// Find in Item with a search string typed on a UTF-8 terminal: Cyrillic and wide
// characters are shown on the input row and found in the lines of the decoded view.
TEST(DecodedView, FindInItemTypedInCyrillicAndJapanese) {
  const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
  const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
  struct {
    int item;
    std::string typed;
    int at;            // the line found,
    std::string line;  // which holds what Python's email decodes there
  } cases[] = {
      {1, privet, 7, privet + " \xd0\xb8\xd0\xb7 \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd1\x8b."},
      {2, nihongo, 6, nihongo + "\xe3\x81\xae\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
  };
  for (const auto& c : cases) {
    Decoded t(kKoi8Mail + kBase64Mail, 2);
    t.app.view.cursor_row = 2;  // the search starts below the cursor's line
    const auto rows = t.View(c.item, "<F7><u:" + c.typed + "><Enter><Enter>");
    ASSERT_TRUE(ShowsDecodedView(t.app));
    // The input row as typed, the cursor after it in screen columns; then the string
    // shown for confirmation.
    const size_t n = t.con.shots.size();
    ASSERT_GE(n, 3u);
    const Shot& typing = t.ShotAt(n - 3);
    EXPECT_EQ(typing.utf8[25], " Enter search string: " + c.typed) << c.typed;
    EXPECT_EQ(typing.cursor_col, 23 + TextColumns(c.typed)) << c.typed;
    EXPECT_EQ(t.ShotAt(n - 2).utf8[25].substr(0, 21 + c.typed.size()),
              " String (in ITEM): \"" + c.typed + "\"") << c.typed;
    EXPECT_EQ(t.app.view.top + t.app.view.cursor_row, c.at) << c.typed;
    EXPECT_EQ(rows[size_t(c.at - t.app.view.top)], c.line) << c.typed;
    EXPECT_EQ(t.Tones().back(), (std::pair<int, int>{400, 2})) << c.typed;
  }
}

}  // namespace
}  // namespace kv::test
