// Command-line words and switches, the screen-length failure, and the host
// arguments turned into the DOS command line.
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_app.h"

namespace kv {
namespace {

using test::TestApp;

// One row of the switch table: the command line to parse and a check run on the shared settings
// afterwards. The check is a function because each row looks at different fields.
struct SwitchCase {
  const char* line;
  std::function<void(const Shared&)> check;
};

// No state is held here: each row builds its own TestApp, so a switch set by one row can't leak
// into the next.
class CommandLineSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandLineSwitches, SetsSharedState) {
  TestApp t;
  // Set before parsing so that "/l" without a number has a length in force to keep.
  t.app.s.ReplyLineLength = 70;
  EXPECT_TRUE(ParseCommandLine(t.app, GetParam().line));
  GetParam().check(t.app.s);
  // Out-of-range widths and lengths are corrected silently and parsing still succeeds; only a bad
  // screen length or a second source beeps in these tests.
  EXPECT_TRUE(t.con.Tones().empty());
}

// The number rows follow two rules. /w keeps the value within 20 to 80 and rounds fractions: 100
// gives 80, 5 gives 20, 64.6 gives 65. /l keeps the same range but stores two less: 90 becomes 80
// and is stored as 78, 10 becomes 20 and is stored as 18, 72 is stored as 70. Switch letters match
// in either case.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSwitches,
    ::testing::Values(
        SwitchCase{"?", [](const Shared& s) { EXPECT_EQ(s.ShowHelp, 1); }},
        SwitchCase{"   ?  ", [](const Shared& s) { EXPECT_EQ(s.ShowHelp, 1); }},
        SwitchCase{"/?", [](const Shared& s) { EXPECT_EQ(s.ShowHelp, 1); }},
        SwitchCase{"in.txt ?",
                   [](const Shared& s) {
                     // Help does not end the parsing result: the source word on the same line is
                     // stored as well.
                     EXPECT_EQ(s.ShowHelp, 1);
                     EXPECT_EQ(s.SourceFile, "in.txt");
                   }},
        SwitchCase{"/v-0",
                   [](const Shared& s) {
                     // Zero counts as no number, so the result is the same 25 rows as for a bare
                     // "/v".
                     EXPECT_EQ(s.ScreenRows, 25);
                     EXPECT_EQ(s.TextRows, 24);
                   }},
        SwitchCase{"/v", [](const Shared& s) { EXPECT_EQ(s.ScreenRows, 25); }},
        SwitchCase{"/V-20",
                   [](const Shared& s) {
                     // TextRows must follow ScreenRows, one row fewer: 20 leaves 19.
                     EXPECT_EQ(s.ScreenRows, 20);
                     EXPECT_EQ(s.TextRows, 19);
                   }},
        // A number written with a blank after the letter is a separate word.
        SwitchCase{"/v 30",
                   [](const Shared& s) {
                     EXPECT_EQ(s.ScreenRows, 25);
                     EXPECT_EQ(s.SourceFile, "30");
                   }},
        SwitchCase{"/l-90", [](const Shared& s) { EXPECT_EQ(s.ReplyLineLength, 78); }},
        SwitchCase{"/l-10", [](const Shared& s) { EXPECT_EQ(s.ReplyLineLength, 18); }},
        SwitchCase{"/L-72", [](const Shared& s) { EXPECT_EQ(s.ReplyLineLength, 70); }},
        // Without a number the length in force stays as it is.
        SwitchCase{"/l", [](const Shared& s) { EXPECT_EQ(s.ReplyLineLength, 70); }},
        SwitchCase{"/w-100", [](const Shared& s) { EXPECT_EQ(s.DisplayWidth, 80); }},
        SwitchCase{"/w-5", [](const Shared& s) { EXPECT_EQ(s.DisplayWidth, 20); }},
        SwitchCase{"/w-72", [](const Shared& s) { EXPECT_EQ(s.DisplayWidth, 72); }},
        SwitchCase{"/w:64.6", [](const Shared& s) { EXPECT_EQ(s.DisplayWidth, 65); }},
        SwitchCase{"/w", [](const Shared& s) { EXPECT_EQ(s.DisplayWidth, 80); }},
        SwitchCase{"/f",
                   [](const Shared& s) {
                     // Without "=name" the mode is still switched on and the list gets a default
                     // file name.
                     EXPECT_EQ(s.FlushListMode, 1);
                     EXPECT_EQ(s.FlushListFile, "flushit.kvl");
                   }},
        SwitchCase{"/f=keep.lst",
                   [](const Shared& s) {
                     EXPECT_EQ(s.FlushListMode, 1);
                     EXPECT_EQ(s.FlushListFile, "keep.lst");
                   }},
        SwitchCase{"/F=Keep.Lst", [](const Shared& s) { EXPECT_EQ(s.FlushListFile, "Keep.Lst"); }},
        SwitchCase{"/sr-c:\\mail\\mail.001",
                   [](const Shared& s) {
                     // The path is cut into folder (with its final backslash), root and extension
                     // (without the dot). Kind 1 keeps the root and opens the extension: mail.001
                     // becomes mail.*.
                     EXPECT_EQ(s.SeriesActive, 1);
                     EXPECT_EQ(s.ReadingMode, Mode::FileSeries);
                     EXPECT_EQ(s.SeriesKind, 1);
                     EXPECT_EQ(s.SeriesPath, "c:\\mail\\");
                     EXPECT_EQ(s.SeriesRoot, "mail");
                     EXPECT_EQ(s.SeriesExt, "001");
                     EXPECT_EQ(s.SourceFile, "c:\\mail\\mail.*");
                   }},
        SwitchCase{"/SE-C:\\MAIL\\MAIL.001",
                   [](const Shared& s) {
                     // Kind 2 is the reverse of kind 1: the extension stays and the root becomes
                     // the wildcard, so MAIL.001 gives *.001.
                     EXPECT_EQ(s.SeriesKind, 2);
                     EXPECT_EQ(s.SourceFile, "C:\\MAIL\\*.001");
                   }},
        SwitchCase{"/s*-c:\\mail\\mail.001",
                   [](const Shared& s) {
                     // Kind 3 keeps only the folder; both root and extension become wildcards.
                     EXPECT_EQ(s.SeriesKind, 3);
                     EXPECT_EQ(s.SourceFile, "c:\\mail\\*.*");
                   }},
        SwitchCase{"/sq-c:\\mail\\mail.001",
                   [](const Shared& s) {
                     // A letter that names no series kind still switches to series reading, but
                     // the kind stays 0 and no source is set.
                     EXPECT_EQ(s.SeriesActive, 1);
                     EXPECT_EQ(s.ReadingMode, Mode::FileSeries);
                     EXPECT_EQ(s.SeriesKind, 0);
                     EXPECT_EQ(s.SourceFile, "");
                   }},
        SwitchCase{"/p-1", [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "LPT1:"); }},
        SwitchCase{"/p-3", [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "LPT3"); }},
        SwitchCase{"/p", [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "LPT1:"); }},
        SwitchCase{"/i", [](const Shared& s) { EXPECT_EQ(s.InverseVideo, 1); }},
        SwitchCase{"/i /I", [](const Shared& s) { EXPECT_EQ(s.InverseVideo, 0); }},
        SwitchCase{"/m", [](const Shared& s) { EXPECT_EQ(s.ReadingMode, Mode::MailFuzzy); }},
        SwitchCase{"/U",
                   [](const Shared& s) {
                     EXPECT_EQ(s.ReadingMode, Mode::MailMbox);
                     EXPECT_TRUE(s.ModeChosen);
                   }},
        SwitchCase{"/h /n", [](const Shared& s) { EXPECT_EQ(s.ReadingMode, Mode::MailNews); }},
        SwitchCase{"/H", [](const Shared& s) { EXPECT_EQ(s.ReadingMode, Mode::TextHtml); }},
        SwitchCase{"/z /q /x",
                   [](const Shared& s) {
                     EXPECT_EQ(s.PurgeCtrlZ, 1);
                     EXPECT_EQ(s.BracketsKept, 1);
                     EXPECT_EQ(s.JumpMode, 1);
                   }},
        // Exact switches do not take longer words; /t is not a switch of ours.
        SwitchCase{"/mx /t /iz /zz",
                   [](const Shared& s) {
                     // MailNews is the mode in force without a switch, so this shows that "/mx"
                     // was not taken as "/m".
                     EXPECT_EQ(s.ReadingMode, Mode::MailNews);
                     EXPECT_EQ(s.InverseVideo, 0);
                     EXPECT_EQ(s.PurgeCtrlZ, 0);
                   }},
        // Names keep their case: host names are case-sensitive.
        SwitchCase{"  C:\\Mail\\Inbox.TXT  ",
                   [](const Shared& s) {
                     // Blanks around the name are dropped, and CmdLineSource records that the
                     // source came from the command line.
                     EXPECT_EQ(s.SourceFile, "C:\\Mail\\Inbox.TXT");
                     EXPECT_EQ(s.CmdLineSource, 1);
                   }}));

// Word order matters: BrowseSpec is cleared when the source is the last word and survives when a
// switch follows it.
TEST(CommandLine, LastSourceWordClearsBrowseSpec) {
  TestApp t;
  t.app.s.BrowseSpec = "C:\\*.*";
  EXPECT_TRUE(ParseCommandLine(t.app, "/w-72 inbox.txt"));
  EXPECT_EQ(t.app.s.BrowseSpec, "");
  EXPECT_EQ(t.app.s.SourceFile, "inbox.txt");

  TestApp u;
  u.app.s.BrowseSpec = "C:\\*.*";
  EXPECT_TRUE(ParseCommandLine(u.app, "inbox.txt /w-72"));
  EXPECT_EQ(u.app.s.BrowseSpec, "C:\\*.*");
  EXPECT_EQ(u.app.s.DisplayWidth, 72);
}

TEST(CommandLine, SwitchesOverrideEarlierSettings) {
  TestApp t;
  // A bare "/w" still applies the range to the width in force: 12 is raised to 20, while the 80 of
  // the table row stays 80.
  t.app.s.DisplayWidth = 12;   // a configured width below the switch's range
  EXPECT_TRUE(ParseCommandLine(t.app, "/w"));
  EXPECT_EQ(t.app.s.DisplayWidth, 20);
}

// The upper limit is the height of the terminal: the same 50 rows are refused on the 25-row screen
// of ScreenLengthFailure.
TEST(CommandLine, FiftyRowsOnAFiftyRowScreen) {
  TestApp t(50);
  EXPECT_TRUE(ParseCommandLine(t.app, "/V-50"));
  EXPECT_EQ(t.app.s.ScreenRows, 50);
  EXPECT_EQ(t.app.s.TextRows, 49);
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
  EXPECT_TRUE(t.con.Tones().empty());
}

class ScreenLengthFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenLengthFailure, BeepsShowsMessageAndStops) {
  TestApp t;
  // The parser waits for a key after its message, so one must be queued before the run.
  t.con.Type("x");
  // Starts as true so that the false below can only come from the parser.
  bool result = true;
  EXPECT_TRUE(t.Run([&] { result = ParseCommandLine(t.app, GetParam()); }));
  EXPECT_FALSE(result);
  EXPECT_EQ(t.con.KeysLeft(), 0u);
  ASSERT_EQ(t.con.Tones().size(), 1u);
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(800, 2));
  // Cursor at row 1: an empty line, the message, then the key prompt.
  EXPECT_EQ(t.con.RowTextTrimmed(1), "");
  EXPECT_EQ(t.con.RowText(2).substr(0, 64),
            " (KOVALIN / Command Line:) Invalid Screen Length Switch given ! ");
  EXPECT_EQ(t.con.RowTextTrimmed(3), " [press any key to exit to DOS]");
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
}

// 26 is just one above the 25 rows present, and 5 is too few. A source word before the switch does
// not prevent the failure.
INSTANTIATE_TEST_SUITE_P(Table, ScreenLengthFailure,
                         ::testing::Values("/v-50", "/V-26", "/v-5", "in.txt /v-99"));

TEST(CommandLine, TwoSourcesAreReported) {
  TestApp t;
  t.con.Type("y");
  bool result = true;
  EXPECT_TRUE(t.Run([&] { result = ParseCommandLine(t.app, "a.txt /w-60 b.txt"); }));
  EXPECT_FALSE(result);
  ASSERT_EQ(t.con.Tones().size(), 1u);
  // A lower tone than the 800 of the screen-length failure.
  EXPECT_EQ(t.con.Tones()[0], std::make_pair(400, 2));
  EXPECT_EQ(t.con.RowTextTrimmed(25),
            " Two conflicting source files given ! Restart please. [press any key]");
}

// Host arguments as the shell hands them over.
class ArgsToLine : public ::testing::Test {
 protected:
  ArgsToLine() {
    t.dir.Write("mail/inbox.txt", "x\r\n");
    t.dir.Write("mail/Long Name Folder.txt", "x\r\n");
  }
  // Each call also sets `request`, which the tests read afterwards.
  std::string Line(std::vector<std::string> args) {
    return CommandLineFromArgs(t.fs, args, request);
  }
  // The absolute host path of a file on the temporary drive, which the DOS line shows as C:.
  std::string Host(const std::string& rel) const { return t.dir.path() + "/" + rel; }
  TestApp t;
  // Starts as Help so that an expected Run must have been written by the call.
  ArgsRequest request = ArgsRequest::Help;
};

TEST_F(ArgsToLine, HostPathsBecomeDosNames) {
  EXPECT_EQ(Line({Host("mail/inbox.txt"), "/w-72"}), "C:\\mail\\inbox.txt /w-72");
  EXPECT_EQ(request, ArgsRequest::Run);
  EXPECT_EQ(Line({Host("mail")}), "C:\\mail");
  // Blanks separate the words of the line, so a name containing them goes in as its alias.
  EXPECT_EQ(Line({Host("mail/Long Name Folder.txt")}), "C:\\mail\\" + AliasFor("Long Name Folder.txt"));
  // A path that does not exist yet, given with "/" inside: the slashes turn around.
  EXPECT_EQ(Line({"sub/new.txt"}), "sub\\new.txt");
  // The folder exists but the file does not: the path is still mapped to C: and the last name
  // kept.
  EXPECT_EQ(Line({Host("mail/nothing.txt")}), "C:\\mail\\nothing.txt");
  // Wildcard specs in a host folder, as a quoted argument hands them over.
  EXPECT_EQ(Line({Host("mail/*.mbx")}), "C:\\mail\\*.mbx");
  EXPECT_EQ(Line({"mail/?.mbx"}), "mail\\?.mbx");
}

TEST_F(ArgsToLine, SwitchesStaySwitches) {
  // "/w-72" begins like an absolute host path, yet switches pass through unchanged, as do a lone
  // "?" and a bare wildcard.
  EXPECT_EQ(Line({"/w-72", "/?", "/sr-c:\\mail\\mail.001", "?", "*.txt"}),
            "/w-72 /? /sr-c:\\mail\\mail.001 ? *.txt");
}

TEST_F(ArgsToLine, HelpAndVersionAskForTextOnly) {
  struct Case {
    std::vector<std::string> args;
    ArgsRequest request;
  } cases[] = {
      {{"--help"}, ArgsRequest::Help},
      {{"/w-72", "--help", "inbox.txt"}, ArgsRequest::Help},
      {{"--version", "/i"}, ArgsRequest::Version},
      {{"--version", "--help"}, ArgsRequest::Version},  // the first one counts
      {{"/?"}, ArgsRequest::Run},                       // the help screen
      {{"-help"}, ArgsRequest::Run},
  };
  for (const auto& c : cases) {
    // Only the request matters here, so the line is ignored. `request` keeps its value between
    // rows, so the "/?" row also shows that Run replaces an earlier Version.
    Line(c.args);
    EXPECT_EQ(request, c.request) << c.args[0];
  }
}

}  // namespace
}  // namespace kv
