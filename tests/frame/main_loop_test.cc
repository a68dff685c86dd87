// The source-selection loop driven through the scripted console.
#include <gtest/gtest.h>

#include <tuple>

#include "frame/main_loop.h"
#include "frame/prompts.h"
#include "support/test_app.h"

namespace kv {
namespace {

std::string Row(const test::TestApp& t, int r) { return t.con.RowTextTrimmed(r); }

// Text of the status row starting at a column (1-based), trailing blanks removed.
std::string StatusFrom(const test::TestApp& t, int col) {
  return TrimRight(t.con.RowText(t.app.s.ScreenRows).substr(size_t(col - 1)));
}

class MainLoopTest : public ::testing::Test {
 protected:
  // Runs start-up and the loop until ProgramEnd; `at_end` sees the screen as it was
  // when the last key was read.
  void RunToEnd() {
    ASSERT_TRUE(t.Run([&] {
      StartUp(t.app);
      MainLoop(t.app);
    })) << t.last_screen;
    ASSERT_TRUE(t.ended);
  }
  test::TestApp t;
};

TEST_F(MainLoopTest, EscAtTheSourcePromptEnds) {
  t.con.Type("<Esc>");
  RunToEnd();
}

TEST_F(MainLoopTest, StartsWithTitleBarAndSourcePrompt) {
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(Row(t, 1), " KOVALIN v4.94  -  mail, news and text reader");
  EXPECT_EQ(t.con.RowText(2), std::string(80, ' '));
  EXPECT_EQ(t.con.At(2, 1).bg, 0);  // the bar is in the prompt colours
  EXPECT_EQ(t.con.At(3, 1).bg, 7);
  EXPECT_EQ(t.con.RowText(25).substr(0, 36), std::string(" Source: C:\\*.*") + std::string(21, ' '));
  EXPECT_EQ(StatusFrom(t, 37), "[ENTER] - Other: any key - Exit:[ESC]");
  EXPECT_EQ(t.con.At(24, 1).bg, 0);  // key row in the prompt colours
}

TEST_F(MainLoopTest, NewTargetAnswers) {
  t.dir.MakeDir("MAIL");
  struct Case {
    const char* keys;
    const char* status;  // status row from column 2 when the last key was read
    int beeps;
  };
  const Case cases[] = {
      // a missing directory named with a backslash
      {"n" "C:\\NOPE\\<Enter>", "C:\\NOPE\\ - no Path with that name !", 1},
      // a missing file or directory
      {"n" "nothing.txt<Enter>", "nothing.txt - no File or Path with that name !", 1},
      // characters DOS forbids are just a name that does not exist
      {"n" "a|b<>.txt<Enter>", "a|b<>.txt - no File or Path with that name !", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    test::TestApp tt;
    tt.dir.MakeDir("MAIL");
    tt.con.Type(c.keys);
    ASSERT_FALSE(tt.Run([&] {
      StartUp(tt.app);
      MainLoop(tt.app);
    }));
    EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(1)), c.status);
    EXPECT_EQ(int(tt.con.Tones().size()), c.beeps);
    EXPECT_EQ(tt.con.Tones()[0], std::make_pair(800, 2));
  }
}

TEST_F(MainLoopTest, DriveLetterAndDriveColonRestartTheLoopAtTheirRoot) {
  for (auto [answer, shown] : {std::pair{"d", "D:"}, {"D", "D:"}, {"d:", "d:"}}) {
    SCOPED_TRACE(answer);
    test::TestApp tt;
    tt.con.Type(std::string("n") + answer + "<Enter>");
    ASSERT_FALSE(tt.Run([&] {
      StartUp(tt.app);
      MainLoop(tt.app);
    }));
    EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(0, 36)), std::string(" Source: ") + shown + "\\*.*");
  }
}

TEST_F(MainLoopTest, UnmappedDriveInAPathGivesTheDiskMessage) {
  t.con.Type("nQ:\\MAIL\\<Enter>");
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(StatusFrom(t, 2), "Disk not available ! (Floppy door open ?)    [any key to continue]");
}

TEST_F(MainLoopTest, TypedFileAsksTheFormatAndEscGoesBack) {
  t.dir.Write("MAIL/INBOX.TXT", "From: a\r\n");
  t.con.Type("nC:\\MAIL\\INBOX.TXT<Enter><Esc>");
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  // After ESC at the format question the loop offers the file's directory.
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 36)), " Source: C:\\MAIL\\*.*");
  EXPECT_EQ(t.app.s.SourceFile, "");
}

TEST_F(MainLoopTest, FormatQuestionText) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  t.con.Type("nINBOX.TXT<Enter>");
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(StatusFrom(t, 2),
            "Format: Mail/News (Folder)  Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
  EXPECT_EQ(Row(t, 24), " INBOX.TXT");
}

TEST_F(MainLoopTest, EscInTheToggleMovesTheModeOnAndReturnsToTheSourcePrompt) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // SPACE enters the toggle at MailNews; x moves to MailFuzzy; ESC moves on again.
  t.con.Type("nINBOX.TXT<Enter><Space>x<Esc>");
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(t.app.s.ReadingMode, Mode::FileSeries);
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 41)), " Source: INBOX.TXT");
  EXPECT_EQ(StatusFrom(t, 42), "[ENTER] - Other: any key - Exit:[ESC]");
}

TEST_F(MainLoopTest, TogglePromptsInTheirCycle) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  const char* prompts[] = {
      "Source file: Mail/News format - [ENTER] to read, other key to toggle mode",
      "Source file: poor-format MAIL - [ENTER] to read, other key to toggle mode",
      "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode",
      "Source file: Html or ASCII/Text - [ENTER] to read, other key to toggle mode",
      "Source file: Mail/News format - [ENTER] to read, other key to toggle mode",
  };
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    test::TestApp tt;
    tt.dir.Write("INBOX.TXT", "From: a\r\n");
    tt.con.Type("nINBOX.TXT<Enter><Space>" + std::string(size_t(n), 'x'));
    ASSERT_FALSE(tt.Run([&] {
      StartUp(tt.app);
      MainLoop(tt.app);
    }));
    EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(1)), prompts[n]);
  }
}

TEST_F(MainLoopTest, EnterOnAModeReturnsToTheFormatQuestionWithIt) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  t.con.Type("nINBOX.TXT<Enter><Space>x<Enter>");
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(StatusFrom(t, 2),
            "Format: Mail-fuzzy,-Digest  Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
}

TEST_F(MainLoopTest, SeriesKindQuestion) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // To the series prompt, ENTER: the kind question with the attention beep; an
  // unknown key clears the series and shows the toggle prompt again.
  t.con.Type("nINBOX.TXT<Enter><Space>xx<Enter>");
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(StatusFrom(t, 2),
            "File SERIES / use: - SAME ROOT name: [R] - SAME EXTension: [E] - ALL: [*]");
  ASSERT_FALSE(t.con.Tones().empty());
  EXPECT_EQ(t.con.Tones().back(), std::make_pair(400, 2));

  test::TestApp tt;
  tt.dir.Write("INBOX.TXT", "From: a\r\n");
  tt.con.Type("nINBOX.TXT<Enter><Space>xx<Enter>q");
  ASSERT_FALSE(tt.Run([&] {
    StartUp(tt.app);
    MainLoop(tt.app);
  }));
  EXPECT_EQ(tt.app.s.SeriesActive, 0);
  EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(1)),
            "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode");
}

TEST_F(MainLoopTest, FileSeriesInForceSkipsTheFormatQuestion) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  t.app.s.ReadingMode = Mode::FileSeries;
  t.con.Type("nINBOX.TXT<Enter>");
  ASSERT_FALSE(t.Run([&] {
    t.app.con.Clear();
    // Start-up would read a configuration; the mode stands for one already read.
    MainLoop(t.app);
  }));
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(1)),
            "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode");
}

TEST_F(MainLoopTest, ExitPromptAfterTheBrowserWasLeft) {
  // ENTER keeps the shown pattern; the browser is left with ESC; ESC at the question ends.
  t.con.Type("<Enter><Esc><Esc>");
  RunToEnd();
  EXPECT_EQ(StatusFrom(t, 2), "[ESC] to exit Kovalin, any other key to continue");
}

TEST_F(MainLoopTest, CommandLineDirectoryIsBrowsed) {
  t.dir.MakeDir("MAIL");
  t.app.command_line = "C:\\MAIL";
  t.con.Type("<Esc><Esc>");
  RunToEnd();
  EXPECT_EQ(t.app.s.CurrentPath, "C:\\MAIL\\");
}

TEST_F(MainLoopTest, ReadingMessage) {
  t.app.s.SourceFile = "C:\\MAIL\\INBOX";
  ReadingMessage(t.app);
  std::string row = t.con.RowText(25);
  EXPECT_EQ(TrimRight(row.substr(0, 58)), " Reading: C:\\MAIL\\INBOX");
  EXPECT_EQ(TrimRight(row.substr(58)), " ... please wait ...");
  t.app.s.SeriesActive = 1;
  t.app.s.SeriesKind = 1;
  t.app.s.SeriesRoot = "MAIL";
  ReadingMessage(t.app);
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 58)), " Reading all MAIL.*...");
  t.app.s.SeriesKind = 3;
  t.app.s.SeriesPath = "C:\\M\\";
  ReadingMessage(t.app);
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 58)), " Reading all files C:\\M\\*.* ...");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(StartUpTest, ConfiguredColoursSurviveAndInverseVideoSwapsThem) {
  for (auto [line, fg, bg] : {std::tuple{"", 14, 1}, std::tuple{"/i", 1, 14}}) {
    SCOPED_TRACE(line);
    test::TestApp t;
    t.dir.Write("KVL-CONF.KVL", "Foreground colour = 14\r\nBackground colour = 1\r\n");
    t.app.command_line = line;
    ASSERT_FALSE(t.Run([&] {
      StartUp(t.app);
      MainLoop(t.app);
    }));
    EXPECT_EQ(t.con.At(1, 2).fg, fg);
    EXPECT_EQ(t.con.At(1, 2).bg, bg);
    EXPECT_EQ(t.con.At(2, 1).fg, bg);  // the bar in the prompt colours
  }
}

TEST(StartUpTest, InverseVideoWithoutConfiguredColours) {
  test::TestApp t;
  t.app.command_line = "/i";
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(t.app.s.TextFg, 7);
  EXPECT_EQ(t.app.s.TextBg, 0);
}

TEST(StartUpTest, ASmallerTerminalSetsTheScreenHeight) {
  test::TestApp t(24);
  t.app.s.ScreenRows = 25;
  t.app.s.TextRows = 24;
  ASSERT_FALSE(t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  }));
  EXPECT_EQ(t.app.s.ScreenRows, 24);
  EXPECT_EQ(t.app.s.TextRows, 23);
  EXPECT_EQ(TrimRight(t.con.RowText(24).substr(0, 36)), " Source: C:\\*.*");
}

TEST(StartUpTest, AHeightTheTerminalCannotShowEndsTheProgram) {
  test::TestApp t;
  t.app.command_line = "/v-30";
  t.con.Type("x");
  ASSERT_TRUE(t.Run([&] { StartUp(t.app); }));
  EXPECT_TRUE(t.ended);
  ASSERT_FALSE(t.con.Tones().empty());
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(800, 2));
}

}  // namespace
}  // namespace kv
