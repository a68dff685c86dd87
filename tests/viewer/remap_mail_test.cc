// A mail read through the whole program with a shipped list named in the
// configuration: the viewer shows its accented letters as code page 437 glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config.h"
#include "common/keys.h"
#include "frame/main_loop.h"
#include "support/test_app.h"

namespace kv {
namespace {

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Keeps the screen rows (trailing blanks removed) at each key wait.
class SnapshotConsole : public ScriptConsole {
 public:
  using ScriptConsole::ScriptConsole;
  std::string WaitKey() override {
    std::vector<std::string> rows, utf8;
    for (int r = 1; r <= Rows(); ++r) rows.push_back(RowTextTrimmed(r));
    for (int r = 1; r <= Rows(); ++r) utf8.push_back(RowUtf8Trimmed(r));
    screens.push_back(rows);
    utf8_screens.push_back(utf8);
    return ScriptConsole::WaitKey();
  }
  std::vector<std::vector<std::string>> screens, utf8_screens;
};

class MailThroughTheProgram : public ::testing::Test {
 protected:
  MailThroughTheProgram() : con(25), cmd(t.fs, con), app(con, t.fs, cmd) {
    SetUpKeyTables(app);
    // The lists the build put beside the program, reached as the helpers' folder.
    t.fs.MapDrive('L', KOVALIN_BINARY_DIR);
    cmd.AddHelperDir(KOVALIN_BINARY_DIR);
  }
  // Reads the configuration, then the folder from the main loop; returns the
  // viewer's screen of its first item. The keys: any key at the format question,
  // ESC out of the viewer, the browser and the program.
  std::vector<std::string> ViewerScreen(const std::string& config, const std::string& body) {
    t.dir.Write("mail/inbox.txt",
                Crlf({"From: Anna <anna@example.org>", "To: me@example.org", "Subject: hello",
                      "Date: Mon, 5 Feb 2001 10:00:00 +0100", ""}) +
                    body + Crlf({"", "Ende.", "."}));
    t.dir.Write("kvl-conf.kvl", config);
    ReadConfiguration(app);
    app.s.SourceFile = "C:\\MAIL\\INBOX.TXT";
    app.s.CmdLineSource = 1;
    con.Type("x<Esc><Esc><Esc>");
    EXPECT_TRUE(t.Run([&] { MainLoop(app); }));
    EXPECT_TRUE(t.ended);
    for (size_t i = 0; i < con.screens.size(); ++i) {
      if (con.screens[i].back().rfind(" Msg.# 1  of 1", 0) == 0)
        return utf8_rows ? con.utf8_screens[i] : con.screens[i];
    }
    ADD_FAILURE() << "the viewer was not shown";
    return {};
  }
  bool utf8_rows = false;  // ViewerScreen gives the rows as UTF-8
  static bool Shows(const std::vector<std::string>& rows, const std::string& text) {
    return std::find(rows.begin(), rows.end(), text) != rows.end();
  }
  test::TestApp t;
  SnapshotConsole con;
  CommandRunner cmd;
  App app;
};

const std::string kUtf8Body =
    Crlf({"Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9", "\xce\xb1 = \xc2\xbd=", "\xe2\x80\xa2 \xc2\xa7 5",
          "soft=", "="});

TEST_F(MailThroughTheProgram, Utf8ShownAsCodePage437) {
  auto rows = ViewerScreen(Crlf({"remapping = 2", "liststart", "charset = UTF8-437.KVL",
                                 "charset = LAT1-437.KVL", "startlist = 1", "load"}),
                           kUtf8Body);
  EXPECT_EQ(app.s.CharListName, "UTF8-437.KVL");
  EXPECT_TRUE(Shows(rows, "Gr\x81\xe1" "e, caf\x82"));
  EXPECT_TRUE(Shows(rows, "\xe0 = \xab"));
  EXPECT_TRUE(Shows(rows, "\x07 \x15 5"));  // bullet and section sign
  EXPECT_TRUE(Shows(rows, "soft"));
  EXPECT_FALSE(Shows(rows, "="));          // a line of only "=" is dropped
  EXPECT_TRUE(Shows(rows, "Ende."));
}

TEST_F(MailThroughTheProgram, WithoutRemappingTheBytesStay) {
  // The source view on a terminal that does not show UTF-8.
  con.SetUtf8Terminal(false);
  auto rows = ViewerScreen(Crlf({"decoded view = 0", "liststart", "charset = UTF8-437.KVL",
                                 "startlist = 1", "load"}),
                           kUtf8Body);
  EXPECT_TRUE(Shows(rows, "Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9"));
  EXPECT_TRUE(Shows(rows, "soft="));
  EXPECT_TRUE(Shows(rows, "="));
}

// Without a char-list, UTF-8 text shows as itself on a UTF-8 terminal: in the decoded
// view, and in the source view of mail without MIME.
TEST_F(MailThroughTheProgram, Utf8ShownAsItselfWithoutCharList) {
  for (const char* config : {"", "decoded view = 0\r\n"}) {
    SCOPED_TRACE(config);
    utf8_rows = true;
    auto rows = ViewerScreen(config, kUtf8Body);
    EXPECT_TRUE(Shows(rows, "Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9"));
    EXPECT_TRUE(Shows(rows, "\xce\xb1 = \xc2\xbd="));
    EXPECT_TRUE(Shows(rows, "soft="));
    con.screens.clear();
    con.utf8_screens.clear();
  }
}

TEST_F(MailThroughTheProgram, Latin1ShownAsCodePage437) {
  auto rows = ViewerScreen(Crlf({"remapping = 2", "liststart", "charset = UTF8-437.KVL",
                                 "charset = LAT1-437.KVL", "startlist = 2", "load"}),
                           Crlf({"Gr\xfc\xdf" "e, caf\xe9 \xa1s\xed!"}));
  EXPECT_EQ(app.s.CharListName, "LAT1-437.KVL");
  EXPECT_TRUE(Shows(rows, "Gr\x81\xe1" "e, caf\x82 \xads\xa1!"));
}

}  // namespace
}  // namespace kv
