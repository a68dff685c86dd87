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
    std::vector<std::string> rows;
    for (int r = 1; r <= Rows(); ++r) rows.push_back(RowTextTrimmed(r));
    screens.push_back(rows);
    return ScriptConsole::WaitKey();
  }
  std::vector<std::vector<std::string>> screens;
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
    for (const auto& rows : con.screens) {
      if (rows.back().rfind(" Msg.# 1  of 1", 0) == 0) return rows;
    }
    ADD_FAILURE() << "the viewer was not shown";
    return {};
  }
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
  auto rows = ViewerScreen(Crlf({"liststart", "charset = UTF8-437.KVL", "startlist = 1",
                                 "load"}),
                           kUtf8Body);
  EXPECT_TRUE(Shows(rows, "Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9"));
  EXPECT_TRUE(Shows(rows, "soft="));
  EXPECT_TRUE(Shows(rows, "="));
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
