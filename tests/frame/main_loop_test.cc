// The source-selection loop driven through the scripted console.
#include <gtest/gtest.h>

#include <tuple>

#include "frame/main_loop.h"
#include "common/prompts.h"
#include "support/test_app.h"

namespace kv {
namespace {

// Start-up and the loop until the program ends or the keys run out (false).
bool RunLoop(test::TestApp& t) {
  // Run gives true when the lambda finishes or the program ends, and false when a key is wanted
  // and none is left. Most tests count on the false case: their keys stop at the screen they want
  // to look at, and the console still holds it afterwards.
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

// Rows count from 1. Only trailing blanks go, so expected texts keep the blank in column 1.
std::string Row(const test::TestApp& t, int r) { return t.con.RowTextTrimmed(r); }

// Text of the status row starting at a column (1-based), trailing blanks removed.
std::string StatusFrom(const test::TestApp& t, int col) {
  // The status row is looked up through ScreenRows and not as row 25, because start-up may lower
  // the height to that of the terminal. Column 42, for example, drops the first 41 characters.
  return TrimRight(t.con.RowText(t.app.s.ScreenRows).substr(size_t(col - 1)));
}

// Each TEST_F gets its own fixture and so a fresh `t`. Tests that loop over cases build a further
// TestApp per case, since typed keys, screen, tones and settings would otherwise carry over from
// one case to the next.
class MainLoopTest : public ::testing::Test {
 protected:
  // Runs start-up and the loop until ProgramEnd; `at_end` sees the screen as it was
  // when the last key was read.
  void RunToEnd() {
    // A fatal assertion in a helper leaves only the helper, so a caller's later checks still run
    // after a failure here. `ended` is checked as well because Run also gives true when the lambda
    // simply returns.
    ASSERT_TRUE(RunLoop(t)) << t.last_screen;
    ASSERT_TRUE(t.ended);
  }
  test::TestApp t;
};

TEST_F(MainLoopTest, EscAtTheSourcePromptEnds) {
  t.con.Type("<Esc>");
  RunToEnd();
}

TEST_F(MainLoopTest, StartsWithTitleBarAndSourcePrompt) {
  // No key is typed, so the run stops at the first question and the opening screen can be
  // inspected.
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(Row(t, 1), " KOVALIN v4.94  -  mail, news and text reader");
  EXPECT_EQ(t.con.RowText(2), std::string(80, ' '));
  EXPECT_EQ(t.con.At(2, 1).bg, 0);  // the bar is in the prompt colours
  EXPECT_EQ(t.con.At(3, 1).bg, 7);
  // The text takes 15 columns and is padded with 21 blanks to 36; the key hints start in column
  // 37.
  EXPECT_EQ(t.con.RowText(25).substr(0, 36), std::string(" Source: C:\\*.*") + std::string(21, ' '));
  EXPECT_EQ(StatusFrom(t, 37), "[ENTER] - Other: any key - Exit:[ESC]");
  EXPECT_EQ(t.con.At(24, 1).bg, 0);  // key row in the prompt colours
}

TEST_F(MainLoopTest, NewTargetAnswers) {
  t.dir.MakeDir("MAIL");
  // The leading "n" in `keys` is not part of the name: it is the "other key" at the source prompt
  // that opens the input for a new target. The rest is the answer typed there.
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
    // The keys run out while the refusal is still in the status row, so the message is what the
    // checks below read.
    ASSERT_FALSE(RunLoop(tt));
    EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(1)), c.status);
    EXPECT_EQ(int(tt.con.Tones().size()), c.beeps);
    // The refusal tone is (800, 2); the question for the series kind uses (400, 2) instead.
    EXPECT_EQ(tt.con.Tones()[0], std::make_pair(800, 2));
  }
}

TEST_F(MainLoopTest, DriveLetterAndDriveColonRestartTheLoopAtTheirRoot) {
  // A bare letter is raised to upper case and given its colon, while a typed "d:" keeps its case.
  // Neither opens the browser: the loop comes round to the source prompt with the new root as its
  // pattern.
  for (auto [answer, shown] : {std::pair{"d", "D:"}, {"D", "D:"}, {"d:", "d:"}}) {
    SCOPED_TRACE(answer);
    test::TestApp tt;
    tt.con.Type(std::string("n") + answer + "<Enter>");
    ASSERT_FALSE(RunLoop(tt));
    EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(0, 36)), std::string(" Source: ") + shown + "\\*.*");
  }
}

TEST_F(MainLoopTest, UnmappedDriveInAPathGivesTheDiskMessage) {
  t.con.Type("nQ:\\MAIL\\<Enter>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(StatusFrom(t, 2), "Disk not available ! (Floppy door open ?)    [any key to continue]");
}

TEST_F(MainLoopTest, TypedFileAsksTheFormatAndEscGoesBack) {
  t.dir.Write("MAIL/INBOX.TXT", "From: a\r\n");
  // The first ENTER closes the typed name, and ESC then answers the format question.
  t.con.Type("nC:\\MAIL\\INBOX.TXT<Enter><Esc>");
  ASSERT_FALSE(RunLoop(t));
  // After ESC at the format question the loop offers the file's directory.
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 36)), " Source: C:\\MAIL\\*.*");
  // ESC at the format question drops the chosen file. If the name stayed, the next prompt would
  // offer the file again and not its directory.
  EXPECT_EQ(t.app.s.SourceFile, "");
}

TEST_F(MainLoopTest, FormatQuestionText) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  t.con.Type("nINBOX.TXT<Enter>");
  ASSERT_FALSE(RunLoop(t));
  // The mode name fills 18 columns, so the key hints stay in place whichever mode is offered.
  EXPECT_EQ(StatusFrom(t, 2),
            "Format: Mail/News (Folder)  Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
  EXPECT_EQ(Row(t, 24), " C:\\INBOX.TXT");  // a typed name is taken from the current directory
}

// An mbox is offered as Mail/mbox unless a mode was chosen; the user still decides.
TEST_F(MainLoopTest, FormatQuestionOffersWhatTheSourceLooksLike) {
  const std::string mbox = "From a@example.org Mon Jan  1 10:00:00 2024\nFrom: a\n";
  // Read MBOX.TXT as offered, leave it and the browser, then open INBOX.TXT.
  const std::string after_mbox = "nMBOX.TXT<Enter><Enter><Esc><Esc>n";
  // The offer rests on the start of the file: a "From " line further down, or one without a sender
  // and date, does not count. A mode given by /m or /n wins over the guess, and a guess made for
  // one file must not stick to the next. `after` holds keys pressed at the format question: with
  // an mbox offered, SPACE and three x go from mbox over series and text to Mail/News, and ENTER
  // must not bring the guess back.
  struct Case {
    const char* what;
    std::string inbox, command_line, before, after;
    const char* offered;
  } cases[] = {
      {"mbox", mbox, "", "", "", "Mail/mbox (Unix)  "},
      {"mbox with /m", mbox, "/m", "", "", "Mail-fuzzy,-Digest"},
      {"mbox with /n", mbox, "/n", "", "", "Mail/News (Folder)"},
      {"header line", "From: a\r\n", "", "", "", "Mail/News (Folder)"},
      {"mbox toggled back", mbox, "", "", "<Space>xxx<Enter>", "Mail/News (Folder)"},
      {"news after an mbox", "From: a\r\n", "", after_mbox, "", "Mail/News (Folder)"},
      {"mbox after an mbox", mbox, "", after_mbox, "", "Mail/mbox (Unix)  "},
      {"body From line only", "From: a\n\nFrom a@example.org Mon Jan  1 10:00:00 2024\n", "", "",
       "", "Mail/News (Folder)"},
      {"From line of no postmark", "From here on\nFrom: a\n", "", "", "", "Mail/News (Folder)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestApp tt;
    // MBOX.TXT is written for every case, though only the cases with `after_mbox` open it.
    tt.dir.Write("MBOX.TXT", mbox);
    tt.dir.Write("INBOX.TXT", c.inbox);
    tt.app.command_line = c.command_line;
    tt.con.Type(c.before + "nINBOX.TXT<Enter>" + c.after);
    ASSERT_FALSE(RunLoop(tt));
    EXPECT_EQ(StatusFrom(tt, 2), std::string("Format: ") + c.offered +
                                     "  Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
  }
}

TEST_F(MainLoopTest, EscInTheToggleMovesTheModeOnAndReturnsToTheSourcePrompt) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // SPACE enters the toggle at MailNews; x moves to MailFuzzy; ESC moves on again.
  t.con.Type("nINBOX.TXT<Enter><Space>x<Esc>");
  ASSERT_FALSE(RunLoop(t));
  // ESC counts as an "other key" for the mode before it leaves the toggle: MailNews, then
  // MailFuzzy by x, then MailMbox by ESC.
  EXPECT_EQ(t.app.s.ReadingMode, Mode::MailMbox);
  // Unlike ESC at the format question, ESC in the toggle keeps the source file, so the prompt
  // offers the file itself. A given source has more room than a pattern, which moves the hints
  // from column 37 to 42.
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 41)), " Source: C:\\INBOX.TXT");
  EXPECT_EQ(StatusFrom(t, 42), "[ENTER] - Other: any key - Exit:[ESC]");
}

TEST_F(MainLoopTest, TogglePromptsInTheirCycle) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // Entry n is the prompt after n presses of x. The sixth repeats the first to show that the cycle
  // closes after five modes, so the loop bound below has to match the length of this list.
  const char* prompts[] = {
      "Source file: Mail/News format - [ENTER] to read, other key to toggle mode",
      "Source file: poor-format MAIL - [ENTER] to read, other key to toggle mode",
      "Source file: Unix mailbox (mbox) - [ENTER] to read, other key to toggle mode",
      "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode",
      "Source file: Html or ASCII/Text - [ENTER] to read, other key to toggle mode",
      "Source file: Mail/News format - [ENTER] to read, other key to toggle mode",
  };
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    test::TestApp tt;
    tt.dir.Write("INBOX.TXT", "From: a\r\n");
    tt.con.Type("nINBOX.TXT<Enter><Space>" + std::string(size_t(n), 'x'));
    ASSERT_FALSE(RunLoop(tt));
    EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(1)), prompts[n]);
  }
}

TEST_F(MainLoopTest, EnterOnAModeReturnsToTheFormatQuestionWithIt) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // ENTER in the toggle does not start reading; it only settles the mode, and the format question
  // is asked once more with it.
  t.con.Type("nINBOX.TXT<Enter><Space>x<Enter>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(StatusFrom(t, 2),
            "Format: Mail-fuzzy,-Digest  Ok:[any key]   Toggle:[SPace]   Select new: [ESC]");
}

TEST_F(MainLoopTest, SeriesKindQuestion) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // To the series prompt, ENTER: the kind question with the attention beep; an
  // unknown key clears the series and shows the toggle prompt again.
  t.con.Type("nINBOX.TXT<Enter><Space>xxx<Enter>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(StatusFrom(t, 2),
            "File SERIES / use: - SAME ROOT name: [R] - SAME EXTension: [E] - ALL: [*]");
  ASSERT_FALSE(t.con.Tones().empty());
  EXPECT_EQ(t.con.Tones().back(), std::make_pair(400, 2));

  // The first run stopped while waiting for the kind, so the answer "q" is tried from the
  // beginning in a second app.
  test::TestApp tt;
  tt.dir.Write("INBOX.TXT", "From: a\r\n");
  tt.con.Type("nINBOX.TXT<Enter><Space>xxx<Enter>q");
  ASSERT_FALSE(RunLoop(tt));
  EXPECT_EQ(tt.app.s.SeriesActive, 0);
  EXPECT_EQ(TrimRight(tt.con.RowText(25).substr(1)),
            "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode");
}

TEST_F(MainLoopTest, FileSeriesInForceSkipsTheFormatQuestion) {
  t.dir.Write("INBOX.TXT", "From: a\r\n");
  // With the series mode already set, the typed name leads straight to the toggle prompt, standing
  // at the series entry.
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

TEST_F(MainLoopTest, LongPathTypedInTheDirUpDialogIsRead) {
  // The name has 41 characters. It must come through whole, which the comparison with row 24
  // checks.
  t.dir.Write("MAIL/ARCHIVES/Y2001/FOLDERS/PYTHON.MBX",
              "From: a\r\nSubject: typed\r\n\r\nHello there.\r\n.\r\n");
  // The browser of C:\, the directory line, DIR up, another path: a file whose name
  // is longer than the room the prompt leaves on the row.
  const std::string path = "C:\\MAIL\\ARCHIVES\\Y2001\\FOLDERS\\PYTHON.MBX";
  // In the dialog, "x" is the key that asks for another path; the path itself follows it.
  t.con.Type("<Enter><Up><Enter>x" + path + "<Enter>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(StatusFrom(t, 2).substr(0, 8), "Format: ") << t.last_screen;
  EXPECT_EQ(TrimRight(t.con.RowText(24)), " " + path) << t.last_screen;
}

TEST_F(MainLoopTest, CommandLineDirectoryIsBrowsed) {
  t.dir.MakeDir("MAIL");
  t.app.command_line = "C:\\MAIL";
  // The first ESC leaves the browser and the second answers the exit question.
  t.con.Type("<Esc><Esc>");
  RunToEnd();
  // The path was given without a final backslash; the loop stores it with one.
  EXPECT_EQ(t.app.s.CurrentPath, "C:\\MAIL\\");
}

TEST_F(MainLoopTest, ReadingMessage) {
  t.app.s.SourceFile = "C:\\MAIL\\INBOX";
  // Called directly, as the message waits for no key. The name has the first 58 columns and the
  // waiting text starts in column 59.
  ReadingMessage(t.app);
  std::string row = t.con.RowText(25);
  EXPECT_EQ(TrimRight(row.substr(0, 58)), " Reading: C:\\MAIL\\INBOX");
  EXPECT_EQ(TrimRight(row.substr(58)), " ... please wait ...");
  // An active series replaces the file name in the message, even though SourceFile is still set.
  // Kind 1 shows the root with any extension, kind 3 the path with *.*.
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
  // The configured pair is 14 on 1. With /i both values trade places, and the bar in row 2
  // follows, since its foreground is the text background in either case.
  for (auto [line, fg, bg] : {std::tuple{"", 14, 1}, std::tuple{"/i", 1, 14}}) {
    SCOPED_TRACE(line);
    test::TestApp t;
    // The file has to exist before the run, because start-up is what reads it.
    t.dir.Write("KVL-CONF.KVL", "Foreground colour = 14\r\nBackground colour = 1\r\n");
    t.app.command_line = line;
    ASSERT_FALSE(RunLoop(t));
    EXPECT_EQ(t.con.At(1, 2).fg, fg);
    EXPECT_EQ(t.con.At(1, 2).bg, bg);
    EXPECT_EQ(t.con.At(2, 1).fg, bg);  // the bar in the prompt colours
  }
}

TEST(StartUpTest, InverseVideoWithoutConfiguredColours) {
  test::TestApp t;
  t.app.command_line = "/i";
  ASSERT_FALSE(RunLoop(t));
  // Without /i the text area has background 7 and the bar 0, as StartsWithTitleBarAndSourcePrompt
  // shows; /i turns the text background to 0.
  EXPECT_EQ(t.app.s.TextFg, 7);
  EXPECT_EQ(t.app.s.TextBg, 0);
}

TEST(StartUpTest, ASmallerTerminalSetsTheScreenHeight) {
  // The terminal has 24 rows while the settings ask for 25 and 24. Start-up lowers ScreenRows to
  // 24 and TextRows to one less, 23, and the source prompt moves up to row 24 with them.
  test::TestApp t(24);
  t.app.s.ScreenRows = 25;
  t.app.s.TextRows = 24;
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(t.app.s.ScreenRows, 24);
  EXPECT_EQ(t.app.s.TextRows, 23);
  EXPECT_EQ(TrimRight(t.con.RowText(24).substr(0, 36)), " Source: C:\\*.*");
}

TEST(StartUpTest, AHeightTheTerminalCannotShowEndsTheProgram) {
  test::TestApp t;
  t.app.command_line = "/v-30";
  t.con.Type("x");
  // MainLoop is left out, so the end of the program must come from start-up itself.
  ASSERT_TRUE(t.Run([&] { StartUp(t.app); }));
  EXPECT_TRUE(t.ended);
  ASSERT_FALSE(t.con.Tones().empty());
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(800, 2));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Runs start-up and the loop until the keys run out; false when the program ended.
TEST(NewTargetTest, RelativeTargetsAreTakenFromTheCurrentDirectory) {
  // Directories end up in `current_path` with an empty `source`; a file sets both. Slashes become
  // backslashes, "." and ".." are resolved, and the case stays as typed: from C:\HOME,
  // "..\TOP.TXT" gives C:\TOP.TXT.
  struct Case {
    const char* keys;
    const char* current_path;  // where the loop went
    const char* source;
  };
  const Case cases[] = {
      {"nmail<Enter>", "C:\\HOME\\mail\\", ""},
      {"nmail\\<Enter>", "C:\\HOME\\mail\\", ""},
      {"nmail/inbox.txt<Enter>", "C:\\HOME\\mail\\", "C:\\HOME\\mail\\inbox.txt"},
      {"n.\\mail\\..\\mail\\inbox.txt<Enter>", "C:\\HOME\\mail\\", "C:\\HOME\\mail\\inbox.txt"},
      {"n..\\TOP.TXT<Enter>", "C:\\", "C:\\TOP.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    test::TestApp t;
    t.dir.Write("HOME/mail/inbox.txt", "From: a\r\n");
    t.dir.Write("mail/other.txt", "From: b\r\n");  // the same name under the root
    t.dir.Write("TOP.TXT", "From: c\r\n");
    // Writing the files above has created HOME, which now becomes the directory that relative
    // names start from.
    ASSERT_EQ(t.fs.SetCurrent("C:\\HOME"), 0);
    t.con.Type(c.keys);
    ASSERT_FALSE(RunLoop(t));
    EXPECT_EQ(t.app.s.CurrentPath, c.current_path);
    EXPECT_EQ(t.app.s.SourceFile, c.source);
  }
}


TEST(OpenSourceTest, ASourceThatCannotBeReadIsBrowsed) {
  // A name that leads to nothing is treated as a directory and gets "\*.*" behind it, whereas an
  // empty file exists and therefore falls back to the folder that holds it.
  struct Case {
    const char* source;
    const char* shown;  // the "Source: " prompt that follows, no error on screen
  };
  const Case cases[] = {
      {"C:\\MAIL", " Source: C:\\MAIL\\*.*"},             // a directory
      {"C:\\MAIL\\", " Source: C:\\MAIL\\*.*"},
      {"C:\\MAIL\\EMPTY.TXT", " Source: C:\\MAIL\\*.*"},  // no byte: its own folder
      {"C:\\MAIL\\GONE", " Source: C:\\MAIL\\GONE\\*.*"},  // nothing by that name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    test::TestApp t;
    t.dir.Write("MAIL/EMPTY.TXT", "");
    // The source is set by hand and start-up is skipped, so the loop meets it as a name already
    // chosen.
    t.app.s.SourceFile = c.source;
    ASSERT_FALSE(t.Run([&] { MainLoop(t.app); }));
    EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 36)), c.shown);
    EXPECT_TRUE(t.con.Tones().empty());
    // The unreadable source must be forgotten; otherwise the prompt would go on offering it.
    EXPECT_EQ(t.app.s.SourceFile, "");
  }
}

TEST(OpenSourceTest, TypedEmptyFileOffersItsFolder) {
  test::TestApp t;
  t.dir.Write("MAIL/EMPTY.TXT", "");
  // The same fallback for a name typed at the prompt, here a relative one taken from C:\.
  t.con.Type("nMAIL\\EMPTY.TXT<Enter>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(TrimRight(t.con.RowText(25).substr(0, 36)), " Source: C:\\MAIL\\*.*");
}


TEST(NewTargetTest, EmptyAnswerOrAnExistingDirectoryIsBrowsed) {
  // Blanks around the answer are dropped, so a blank answer equals an empty one. Slashes turn into
  // backslashes and a missing final one is added, but the drive letter keeps its case: "  c:/mail/
  // " becomes c:\mail\.
  struct Case {
    const char* keys;
    const char* current_path;
  };
  const Case cases[] = {
      {"n<Enter>", "C:\\"},                // the pattern shown stays
      {"n   <Enter>", "C:\\"},
      {"nC:\\MAIL<Enter>", "C:\\MAIL\\"},  // a directory without the backslash
      {"n  c:/mail/  <Enter>", "c:\\mail\\"},
      {"n\\<Enter>", "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    test::TestApp t;
    t.dir.MakeDir("MAIL");
    t.con.Type(c.keys);
    ASSERT_FALSE(RunLoop(t));
    EXPECT_EQ(t.app.s.CurrentPath, c.current_path);
    EXPECT_EQ(t.app.s.SourceFile, "");
    EXPECT_TRUE(t.con.Tones().empty());
    // The browser is showing the directory.
    EXPECT_EQ(TrimRight(t.con.RowText(3)), std::string(" Directory: ") + c.current_path);
  }
}

TEST(SourcePromptTest, LongPatternsShowThreeDotsAndTheirFirst23Characters) {
  // 26 characters fit behind "Source: " before column 37.
  const std::string fits = "C:\\ABCDEFGH\\IJKLMNOP\\Q\\*.*";  // 26
  // One character too many: the first 23 are kept behind three dots, 26 in all. That leaves
  // "...C:\ABCDEFGH\IJKLMNOP\QR", with "\*.*" cut off.
  const std::string longer = "C:\\ABCDEFGH\\IJKLMNOP\\QR\\*.*";  // 27
  ASSERT_EQ(fits.size(), 26u);
  for (const auto& [pattern, shown] :
       {std::pair{fits, fits}, std::pair{longer, "..." + longer.substr(0, 23)}}) {
    SCOPED_TRACE(pattern);
    test::TestApp t;
    // No source file is set, so the prompt falls back on this pattern.
    t.app.s.BrowseSpec = pattern;
    ASSERT_FALSE(t.Run([&] { MainLoop(t.app); }));
    std::string row = t.con.RowText(25);
    EXPECT_EQ(TrimRight(row.substr(0, 36)), " Source: " + shown);
    EXPECT_EQ(TrimRight(row.substr(36)), "[ENTER] - Other: any key - Exit:[ESC]");
  }
}

TEST(SourcePromptTest, AGivenSourceIsOfferedWith31Characters) {
  const std::string fits = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTUV.XYZ";  // 31
  // At 32 characters the name is cut to the same 23 as a pattern, although 31 would fit uncut. The
  // other two sources name a drive and a directory, and are completed to a pattern.
  const std::string longer = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTUVW.XYZ";  // 32
  ASSERT_EQ(fits.size(), 31u);
  for (const auto& [source, shown] :
       {std::pair{fits, fits}, std::pair{longer, "..." + longer.substr(0, 23)},
        std::pair{std::string("D:"), std::string("D:\\*.*")},
        std::pair{std::string("C:\\MAIL\\"), std::string("C:\\MAIL\\*.*")}}) {
    SCOPED_TRACE(source);
    test::TestApp t;
    t.app.s.SourceFile = source;
    // The source file must win over this pattern.
    t.app.s.BrowseSpec = "C:\\X\\*.*";  // a series or a pattern named before
    ASSERT_FALSE(t.Run([&] { MainLoop(t.app); }));
    std::string row = t.con.RowText(25);
    EXPECT_EQ(TrimRight(row.substr(0, 41)), " Source: " + shown);
    EXPECT_EQ(TrimRight(row.substr(41)), "[ENTER] - Other: any key - Exit:[ESC]");
  }
}

TEST(SourcePromptTest, AnyOtherKeyAtAGivenSourceBrowsesTheCurrentPath) {
  test::TestApp t;
  t.dir.MakeDir("NEWS");
  // The source names MAIL and the current path NEWS, so the directory shown tells which one was
  // used. With a source given, "x" goes straight to the browser; without one it would open the
  // name input.
  t.app.s.SourceFile = "C:\\MAIL\\*.TXT";
  t.app.s.BrowseSpec = "C:\\MAIL\\*.TXT";
  t.app.s.CurrentPath = "C:\\NEWS\\";
  t.con.Type("x");
  ASSERT_FALSE(t.Run([&] { MainLoop(t.app); }));
  EXPECT_EQ(t.app.s.SourceFile, "");
  EXPECT_EQ(TrimRight(t.con.RowText(3)), " Directory: C:\\NEWS\\");
}

TEST(SeriesKindTest, KeysGiveTheKindOrGoBackToTheTogglePrompt) {
  // ESC is no more than an unknown key at this question: it clears the series and does not end the
  // program.
  struct Case {
    const char* key;
    int kind;
    int active;
  };
  const Case cases[] = {
      {"r", 1, 1}, {"R", 1, 1}, {"e", 2, 1}, {"E", 2, 1}, {"*", 3, 1}, {"<Esc>", 0, 0}, {"q", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    test::TestApp t;
    t.dir.Write("INBOX.TXT", "From: a\r\n\r\none\r\n");
    t.dir.Write("INBOX.OLD", "From: b\r\n\r\ntwo\r\n");
    // The three x stop the toggle at the series prompt, and ENTER brings up the question that the
    // key under test answers.
    t.con.Type(std::string("nINBOX.TXT<Enter><Space>xxx<Enter>") + c.key);
    ASSERT_FALSE(RunLoop(t));
    EXPECT_EQ(t.app.s.SeriesKind, c.kind);
    EXPECT_EQ(t.app.s.SeriesActive, c.active);
    if (c.active) {
      // Path, root and extension are all taken from C:\INBOX.TXT whichever kind was chosen, so
      // each kind finds the part it needs.
      EXPECT_EQ(t.app.s.SeriesPath, "C:\\");
      EXPECT_EQ(t.app.s.SeriesRoot, "INBOX");
      EXPECT_EQ(t.app.s.SeriesExt, "TXT");
      EXPECT_EQ(t.app.s.ReadingMode, Mode::FileSeries);
    } else {
      EXPECT_EQ(TrimRight(t.con.RowText(25).substr(1)),
                "Source: (Mail-)File series - [ENTER] to read, other key to toggle mode");
    }
  }
}

TEST(ErrorHandlerTest, QuietSetsTheFlagAndTheDiskHandlerShowsItsMessage) {
  test::TestApp t;
  // The result tells whether there was an error at all; the kind goes into ErrorFlag, and nothing
  // waits for a key.
  EXPECT_FALSE(QuietHandler(t.app, 0));
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
  EXPECT_TRUE(QuietHandler(t.app, 14));
  EXPECT_EQ(t.app.s.ErrorFlag, 1);
  EXPECT_TRUE(QuietHandler(t.app, 14, true));
  // The third argument gives error 14 a flag value of its own, 2. Error 53 with the same argument
  // still gives 1, which also shows that a later call overwrites the flag.
  EXPECT_EQ(t.app.s.ErrorFlag, 2);
  EXPECT_TRUE(QuietHandler(t.app, 53, true));
  EXPECT_EQ(t.app.s.ErrorFlag, 1);

  for (const auto& c : {std::pair{71, "Disk not available ! (Floppy door open ?) "},
                        std::pair{76, "Inaccessible Target Disk/File/Diretory ! "},
                        std::pair{70, "Inaccessible Target Disk/File/Diretory ! "}}) {
    // Named copies: clang 14 cannot capture structured bindings in the lambdas below.
    const int err = c.first;
    const char* const text = c.second;
    SCOPED_TRACE(err);
    test::TestApp d;
    EXPECT_FALSE(DiskMessageHandler(d.app, 0));
    EXPECT_EQ(d.app.s.DiskErrorFlag, 0);
    // Without a key the handler stays in its wait, so the message can be read before it is wiped.
    ASSERT_FALSE(d.Run([&] { DiskMessageHandler(d.app, err); }));  // waits for a key
    EXPECT_EQ(TrimRight(d.con.RowText(25)), TrimRight(" " + std::string(text) + "   [any key to continue] "));
    d.con.Type("x");
    // The handler is called afresh on the same app, now with a key to take. Run reports only that
    // the lambda finished, so the handler's own result is checked inside it.
    ASSERT_TRUE(d.Run([&] { EXPECT_TRUE(DiskMessageHandler(d.app, err)); }));
    EXPECT_EQ(d.app.s.DiskErrorFlag, 1);
    // After the key the handler blanks the whole status row, and the key is used up, so it cannot
    // reach the next prompt.
    EXPECT_EQ(d.con.RowText(25), std::string(80, ' '));
    EXPECT_EQ(d.con.KeysLeft(), 0u);
  }
}

}  // namespace
}  // namespace kv
