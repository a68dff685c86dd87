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

const char* kGruss = "Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen \xe2\x80\x93 Termin";

struct Decoded : ScreenApp {
  Decoded() {
    base.dir.Write("BOX.TXT", kQpMail + kBase64Mail + kPlainMail);
    app.s.SourceFile = "C:\\BOX.TXT";
    app.s.ReadingMode = Mode::MailNews;
    app.s.CurrentPath = "C:\\";
    EXPECT_TRUE(Run([&] {
      FindIndex(app);
      IndexCheck(app);
    }));
    EXPECT_EQ(app.s.ItemCount, 3);
  }
  // Item k loaded and shown; then the keys. The rows of the last screen as UTF-8.
  std::vector<std::string> View(int k, const std::string& keys = "") {
    app.s.CurrentItem = k;
    EXPECT_TRUE(Run([&] { EXPECT_EQ(LoadItem(app), LoadResult::Ok); }));
    con.Type(keys);
    Run([&] { ViewItem(app); });
    return LastShot().utf8;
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
  EXPECT_EQ(rows[25].substr(0, 34), " Msg.# 1  of 3  Type: News/Mail  F");
  EXPECT_NE(rows[25].find("[decoded]"), std::string::npos) << rows[25];
  EXPECT_TRUE(ShowsDecodedView(t.app));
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
  t.base.dir.Write("OUT.TXT", "");
  t.app.view.output_file = "C:\\OUT.TXT";
  t.app.view.reply_mode = true;
  t.app.view.block_start = 6;
  t.app.view.block_end = 7;
  t.app.view.block_marked = true;
  ASSERT_TRUE(t.Run([&] { AppendQuotedLines(t.app); }));
  const std::string out = t.base.dir.Read("OUT.TXT");
  EXPECT_EQ(out.find("=C3"), std::string::npos) << out;
  EXPECT_EQ(out.rfind(std::string("> ") + kGruss, 0), 0u) << out;
  EXPECT_NE(out.find("Freitag, danke."), std::string::npos) << out;
}

}  // namespace
}  // namespace kv::test
