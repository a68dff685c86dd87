// The configuration file: keys by prefix in table order, limits, reply names, the
// separator rule, the character-list section, and files full of garbage.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "config/config.h"
#include "support/test_app.h"

namespace kv {
namespace {

using test::TestApp;

// Lines joined with CR LF, as a DOS editor writes them.
std::string Dos(std::initializer_list<const char*> lines) {
  // Every line gets its own CR LF, the last one too, so a case that needs LF alone or an open last
  // line writes its text as a plain string instead.
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// One row of the table below. The name becomes the end of the test's name, so it must be unique
// and hold only letters, digits and underscores, as GoogleTest demands. The text is the whole
// configuration file, byte for byte, and the check sees the settings after it was read.
struct ConfigCase {
  const char* name;
  std::string text;
  std::function<void(const Shared&)> check;
};

// The fixture holds nothing: the test body builds a new TestApp for each case, so no setting
// carries over from one case to the next.
class ConfigKeys : public ::testing::TestWithParam<ConfigCase> {};

// Writes the case's text as the configuration file, reads it once and hands the settings to the
// case's own check. The three expectations after that hold for every row of the table.
TEST_P(ConfigKeys, Apply) {
  TestApp t;
  t.dir.Write("kvl-conf.kvl", GetParam().text);
  ReadConfiguration(t.app);
  GetParam().check(t.app.s);
  // Unknown keys and values out of range are no errors: the rows with garbage or limited values
  // must leave the flag at 0 as well.
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
  EXPECT_EQ(t.app.s.BrowseSpec, "");
  EXPECT_EQ(t.app.s.ReplyFileIndex, 0);
}

// The last argument turns the row's name into the test name, so a single case can be picked with a
// filter such as Table/ConfigKeys.Apply/TypeNews.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigKeys,
    ::testing::Values(
        ConfigCase{"DecodedViewOff", Dos({"Decoded view = 0"}),
                   [](const Shared& s) { EXPECT_EQ(s.DecodedView, 0); }},
        ConfigCase{"DecodedViewOnByDefault", Dos({"wrapping = 1"}),
                   [](const Shared& s) { EXPECT_EQ(s.DecodedView, 1); }},
        ConfigCase{"ExampleFile",
                   Dos({"; my settings", "Width of text = 78", "Height of screen = 43",
                        "printer = lpt2", "Type of source = html", "replymail = NETMAIL.OUT",
                        "#*#", "Width of text = 40", "wrapping = 1"}),
                   [](const Shared& s) {
                     // The line #*# ends the settings. The width of 40 after it is not applied, so
                     // 78 stays, and the wrapping line after it leaves WrapLines at 0.
                     EXPECT_EQ(s.DisplayWidth, 78);
                     EXPECT_EQ(s.ScreenRows, 43);
                     // The text area is one row less than the screen: 43 gives 42. Both values
                     // must change together.
                     EXPECT_EQ(s.TextRows, 42);
                     // A device is stored in upper case with a colon, so lpt2 becomes LPT2:, while
                     // the PrinterPrn row shows that PRN gets no colon.
                     EXPECT_EQ(s.PrinterDevice, "LPT2:");
                     EXPECT_EQ(s.ReadingMode, Mode::TextHtml);
                     EXPECT_EQ(s.ReplyFileNames[0], "NETMAIL.OUT");
                     // This is the index of the last reply name, not their number: one name gives
                     // 0.
                     EXPECT_EQ(s.ReplyFileLast, 0);
                     EXPECT_EQ(s.WrapLines, 0);
                   }},
        ConfigCase{"WrappingUpperCase", Dos({"WRAPPING=1"}),
                   [](const Shared& s) { EXPECT_EQ(s.WrapLines, 1); }},
        ConfigCase{"WrappingNoValue", Dos({"wrapping = 1", "wrapping"}),
                   [](const Shared& s) { EXPECT_EQ(s.WrapLines, 0); }},
        ConfigCase{"LfOnlyAndBlanks", "   width of text =  71.5   \n\n  wrapp = 2\n",
                   [](const Shared& s) {
                     // Numbers are rounded, not cut: 71.5 becomes 72. The blanks around key and
                     // value, the line ends of LF alone and the empty line between the settings do
                     // no harm.
                     EXPECT_EQ(s.DisplayWidth, 72);
                     // The beginning "wrapp" is enough to find the key, and the value 2 is stored
                     // as 1 because the setting is a switch.
                     EXPECT_EQ(s.WrapLines, 1);
                   }},
        ConfigCase{"WidthLimits", Dos({"width of text = 5"}),
                   [](const Shared& s) { EXPECT_EQ(s.DisplayWidth, 10); }},
        ConfigCase{"WidthBufferIsNotDisplayWidth", Dos({"width buffer = 30"}),
                   [](const Shared& s) {
                     // Both keys begin with "width", so the match has to reach beyond the first
                     // word. The buffer's width takes the 30 and the display keeps its default of
                     // 80.
                     EXPECT_EQ(s.BufWinWidth, 30);
                     EXPECT_EQ(s.DisplayWidth, 80);
                   }},
        ConfigCase{"WidthBufferLimits", Dos({"width buffer = 99"}),
                   [](const Shared& s) { EXPECT_EQ(s.BufWinWidth, 40); }},
        ConfigCase{"HeightLimits", Dos({"height of screen = 99"}),
                   [](const Shared& s) {
                     // The height is limited first and the text rows follow from the limited
                     // value: 99 becomes 50, which gives 49 and not 98.
                     EXPECT_EQ(s.ScreenRows, 50);
                     EXPECT_EQ(s.TextRows, 49);
                   }},
        ConfigCase{"PrinterPort", Dos({"printer port = LPT3"}),
                   [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "LPT3:"); }},
        ConfigCase{"PrinterEmpty", Dos({"printer = lpt3", "print ="}),
                   [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "LPT1:"); }},
        ConfigCase{"PrinterComNoDigit", Dos({"printer = com"}),
                   [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "COM1:"); }},
        ConfigCase{"PrinterDigitLimited", Dos({"printer = lpt9"}),
                   [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "LPT4:"); }},
        ConfigCase{"PrinterPrn", Dos({"printer = prn"}),
                   [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "PRN"); }},
        ConfigCase{"PrinterUnknownKeepsDevice", Dos({"printer = com2", "printer = laser"}),
                   [](const Shared& s) { EXPECT_EQ(s.PrinterDevice, "COM2:"); }},
        ConfigCase{"TypeNews", Dos({"type = html", "Type of source = NEWS"}),
                   [](const Shared& s) { EXPECT_EQ(s.ReadingMode, Mode::MailNews); }},
        ConfigCase{"TypeMboxIsTheDefaultNotAChoice", Dos({"Type of source = MBOX"}),
                   [](const Shared& s) {
                     // Naming the default type sets both modes but does not count as a choice, so
                     // ModeChosen must stay false even though the file has a type line.
                     EXPECT_EQ(s.ReadingMode, Mode::MailMbox);
                     EXPECT_EQ(s.ConfiguredMode, Mode::MailMbox);
                     EXPECT_FALSE(s.ModeChosen);
                   }},
        ConfigCase{"TypeSeries", Dos({"type = se-*.txt"}),
                   [](const Shared& s) { EXPECT_EQ(s.ReadingMode, Mode::FileSeries); }},
        ConfigCase{"TypeOtherChangesNothing", Dos({"type = html", "type = fuzzy"}),
                   [](const Shared& s) { EXPECT_EQ(s.ReadingMode, Mode::TextHtml); }},
        ConfigCase{"FuzzyQuoted", Dos({"Fuzzy separator ==\" -- cut here --\" trailing"}),
                   [](const Shared& s) { EXPECT_EQ(s.MailSeparator, " -- cut here --"); }},
        ConfigCase{"FuzzyBlank", Dos({"fuzzy == ======"}),
                   [](const Shared& s) { EXPECT_EQ(s.MailSeparator, "======"); }},
        ConfigCase{"FuzzyEmptyKeeps", Dos({"fuzzy == ----", "fuzzy == \"\""}),
                   [](const Shared& s) { EXPECT_EQ(s.MailSeparator, "----"); }},
        ConfigCase{"FuzzyCodeOne",
                   "fuzzy == " + std::string(20, '\x01') + "X\"Y\r\n",
                   [](const Shared& s) {
                     // Twenty bytes of code 1 are written and nineteen are kept. The quote ends
                     // the value, so X is its last character and Y is dropped.
                     EXPECT_EQ(s.MailSeparator, std::string(19, '\x01') + "X");
                   }},
        ConfigCase{"Colours", Dos({"foreground = 14", "background = 1"}),
                   [](const Shared& s) {
                     // Colours in the file also set ColorsConfigured. The inverse key alone does
                     // not, as the NoColoursConfigured row checks.
                     EXPECT_EQ(s.TextFg, 14);
                     EXPECT_EQ(s.TextBg, 1);
                     EXPECT_TRUE(s.ColorsConfigured);
                   }},
        ConfigCase{"ColourLimits", Dos({"foregr = 20", "backgr = -3", "inverse = 5"}),
                   [](const Shared& s) {
                     // Colours are pulled to the nearest end of 0 to 15, so 20 becomes 15 and -3
                     // becomes 0. The switch turns 5 into 1.
                     EXPECT_EQ(s.TextFg, 15);
                     EXPECT_EQ(s.TextBg, 0);
                     EXPECT_EQ(s.InverseVideo, 1);
                   }},
        ConfigCase{"NoColoursConfigured", Dos({"inverse = 1"}),
                   [](const Shared& s) { EXPECT_FALSE(s.ColorsConfigured); }},
        ConfigCase{"Capacities", Dos({"manyfiles = 2000", "large folders = 5000"}),
                   [](const Shared& s) {
                     // Values from 1 upwards are taken as written here. For the items the upper
                     // end is kMostItems, which the CapacitiesHuge row reaches with a value too
                     // large for 32 bits.
                     EXPECT_EQ(s.MaxDirEntries, 2000);
                     EXPECT_EQ(s.MaxItems, 5000);
                   }},
        ConfigCase{"CapacitiesBelowOneIgnored", Dos({"manyfiles = 0", "large = -7"}),
                   [](const Shared& s) {
                     // Unlike the colours, a capacity below 1 is not pulled to the limit. The line
                     // is ignored and the default stays: 512 entries and kMostItems.
                     EXPECT_EQ(s.MaxDirEntries, 512);
                     EXPECT_EQ(s.MaxItems, kMostItems);
                   }},
        ConfigCase{"CapacitiesHuge", Dos({"large = 99999999999"}),
                   [](const Shared& s) { EXPECT_EQ(s.MaxItems, kMostItems); }},
        ConfigCase{"ItemLimitAboveOldCap", Dos({"large = 250000"}),
                   [](const Shared& s) { EXPECT_EQ(s.MaxItems, 250000); }},
        ConfigCase{"JumpFromSuppress",
                   Dos({"jumpto index = 3", "from:/to: = 0", "suppress index below = 150"}),
                   [](const Shared& s) {
                     // The jump setting is a switch, so 3 is stored as 1, while the limit for
                     // small sources is a number with a maximum: 150 becomes 99.
                     EXPECT_EQ(s.JumpMode, 1);
                     EXPECT_EQ(s.FromColumn, 0);
                     EXPECT_EQ(s.SmallSourceLimit, 99);
                   }},
        ConfigCase{"TabExpZero", Dos({"tabexp = 0"}),
                   [](const Shared& s) {
                     // A tab width of 0 is allowed and turns the expansion off, so the width and
                     // the switch are both 0.
                     EXPECT_EQ(s.TabWidth, 0);
                     EXPECT_EQ(s.TabExpand, 0);
                   }},
        ConfigCase{"TabExpTwenty", Dos({"tabexp = 0", "tabexpand = 20"}),
                   [](const Shared& s) {
                     // The later line wins over the earlier 0: the width 20 is limited to 12 and
                     // the expansion is on again. The longer spelling "tabexpand" finds the same
                     // key.
                     EXPECT_EQ(s.TabWidth, 12);
                     EXPECT_EQ(s.TabExpand, 1);
                   }},
        ConfigCase{"ReplyLength", Dos({"length of reply lines = 100"}),
                   [](const Shared& s) { EXPECT_EQ(s.ReplyLineLength, 78); }},
        ConfigCase{"ReplyLengthLow", Dos({"length = 3"}),
                   [](const Shared& s) { EXPECT_EQ(s.ReplyLineLength, 8); }},
        ConfigCase{"BracketsHeaderLocal",
                   Dos({"brackets = 1", "header = 1", "localcopy = 7"}),
                   [](const Shared& s) {
                     // These three are switches too, so the 7 for the local copy ends up as 1.
                     EXPECT_EQ(s.BracketsKept, 1);
                     EXPECT_EQ(s.HeaderShown, 1);
                     EXPECT_EQ(s.LocalDecodeOutput, 1);
                   }},
        ConfigCase{"TwelveReplyNames",
                   Dos({"replym = R1", "replym = R2", "replym = R3", "replym = R4",
                        "replym = R5", "replym = R6", "replym = R7", "replym = R8",
                        "replym = R9", "replym = R10", "replym = R11", "replym = R12"}),
                   [](const Shared& s) {
                     // Only the first ten names are kept. R1 to R10 fill indexes 0 to 9, and R11
                     // and R12 are dropped without overwriting R10.
                     EXPECT_EQ(s.ReplyFileLast, 9);
                     EXPECT_EQ(s.ReplyFileNames[0], "R1");
                     EXPECT_EQ(s.ReplyFileNames[9], "R10");
                     // The list has eleven entries, but the one at index 10 stays empty however
                     // many names the file gives.
                     EXPECT_EQ(s.ReplyFileNames[10], "");
                   }},
        ConfigCase{"ReplyNameCutTo13", Dos({"replymail =   ABCDEFGHIJKLMNOP  "}),
                   [](const Shared& s) { EXPECT_EQ(s.ReplyFileNames[0], "ABCDEFGHIJKLM"); }},
        ConfigCase{"NoReplyNamesKeepsDefault", Dos({"email = me@example.org"}),
                   [](const Shared& s) {
                     // With no reply name in the file the default name stays at index 0.
                     // ReplyFileLast is 0 here and also with one configured name, so it cannot
                     // tell the two cases apart.
                     EXPECT_EQ(s.ReplyFileNames[0], "Mail.$()");
                     EXPECT_EQ(s.ReplyFileLast, 0);
                   }},
        ConfigCase{"Email", Dos({"Email address =   Me <me@example.org>  "}),
                   [](const Shared& s) { EXPECT_EQ(s.EmailAddress, "Me <me@example.org>"); }},
        ConfigCase{"OutputPath", Dos({"outpath = C:\\OUT"}),
                   [](const Shared& s) { EXPECT_EQ(s.OutputPath, "C:\\OUT\\"); }},
        ConfigCase{"OutputPathHostSlashes", Dos({"outpath = /home/me/out/"}),
                   [](const Shared& s) { EXPECT_EQ(s.OutputPath, "\\home\\me\\out\\"); }},
        ConfigCase{"DirectoryFive", Dos({"directory columns = 5"}),
                   [](const Shared& s) { EXPECT_EQ(s.DirColumns, 2); }},
        ConfigCase{"DirectoryZero", Dos({"directory = 0"}),
                   [](const Shared& s) { EXPECT_EQ(s.DirColumns, 0); }},
        ConfigCase{"HeightBuf", Dos({"height of screen = 50", "height buffer = 30"}),
                   [](const Shared& s) { EXPECT_EQ(s.BufWinRows, 24); }},
        ConfigCase{"HeightBufSmallScreen", Dos({"height of screen = 20", "height buf = 30"}),
                   [](const Shared& s) { EXPECT_EQ(s.BufWinRows, 16); }},
        ConfigCase{"HeightBufDefaultScreen", Dos({"height buf = 12"}),
                   [](const Shared& s) { EXPECT_EQ(s.BufWinRows, 16); }},
        ConfigCase{"LeftBorder", Dos({"left border = 50"}),
                   [](const Shared& s) { EXPECT_EQ(s.BufWinLeft, 41); }},
        ConfigCase{"Remapping", Dos({"remapping = 2"}),
                   [](const Shared& s) { EXPECT_EQ(s.RemapMode, 2); }},
        ConfigCase{"RemappingOther", Dos({"remapping = 2", "remapping = 3"}),
                   [](const Shared& s) { EXPECT_EQ(s.RemapMode, 0); }},
        ConfigCase{"Hotkeys", Dos({"hotkeys =  my.hot"}),
                   [](const Shared& s) { EXPECT_EQ(s.HotkeysFile, "my.hot"); }},
        ConfigCase{"CommentsAndUnknownLines",
                   Dos({";width of text = 30", "colour me = 3", "", "  ; wrapping = 1"}),
                   [](const Shared& s) {
                     // A semicolon makes a comment even after leading blanks, and "colour me"
                     // matches no key. Width and wrapping therefore keep their defaults of 80 and
                     // 0.
                     EXPECT_EQ(s.DisplayWidth, 80);
                     EXPECT_EQ(s.WrapLines, 0);
                   }},
        ConfigCase{"LastLineWithoutLineEnd", "wrapping = 1\r\nheader = 1",
                   [](const Shared& s) { EXPECT_EQ(s.HeaderShown, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is a normal start and no error. The expected values come from a new Shared, so
// the test still holds when a default is changed.
TEST(Configuration, MissingFileKeepsDefaults) {
  TestApp t;
  ReadConfiguration(t.app);
  Shared defaults;
  EXPECT_EQ(t.app.s.DisplayWidth, defaults.DisplayWidth);
  EXPECT_EQ(t.app.s.PrinterDevice, defaults.PrinterDevice);
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
}

// Here the name on disk is in upper case, while the other tests write it in lower case. Both must
// be found, also on a host whose file system tells the cases apart.
TEST(Configuration, NameInAnyCase) {
  TestApp t;
  t.dir.Write("KVL-CONF.KVL", Dos({"wrapping = 1"}));
  ReadConfiguration(t.app);
  EXPECT_EQ(t.app.s.WrapLines, 1);
}

// C: stands for the test's own directory, so C:\ETC is the etc directory written here, in spite of
// the different case. The entries are separated by semicolons, and the search must go on past
// C:\BIN, where the test puts no file.
TEST(Configuration, FoundAlongDosPath) {
  TestApp t;
  t.dir.Write("etc/kvl-conf.kvl", Dos({"width of text = 66"}));
  t.fs.SetEnv("PATH", "C:\\BIN;C:\\ETC");
  ReadConfiguration(t.app);
  EXPECT_EQ(t.app.s.DisplayWidth, 66);
  EXPECT_EQ(t.app.s.BrowseSpec, "");
}

// The same search with a PATH in the host's form: forward slashes and colons between the entries.
// A colon must therefore not be taken for a drive letter's here.
TEST(Configuration, FoundAlongHostPath) {
  TestApp t;
  t.dir.Write("etc/kvl-conf.kvl", Dos({"width of text = 67"}));
  t.fs.SetEnv("PATH", t.dir.path() + "/bin:" + t.dir.path() + "/etc");
  ReadConfiguration(t.app);
  EXPECT_EQ(t.app.s.DisplayWidth, 67);
}

// Both places hold a file, with different widths to show which one was read: 50 is from the
// current directory and 67 from the PATH.
TEST(Configuration, CurrentDirectoryBeforePath) {
  TestApp t;
  t.dir.Write("kvl-conf.kvl", Dos({"width of text = 50"}));
  t.dir.Write("etc/kvl-conf.kvl", Dos({"width of text = 67"}));
  t.fs.SetEnv("PATH", "C:\\ETC");
  ReadConfiguration(t.app);
  EXPECT_EQ(t.app.s.DisplayWidth, 50);
}

// The character-list section.
class ListSection : public ::testing::Test {
 protected:
  // Loads any list named in the text during this call, so a test must write its list files and set
  // PATH or helper directories first.
  void Read(const std::string& text) {
    t.dir.Write("kvl-conf.kvl", text);
    ReadConfiguration(t.app);
  }
  // A reference into the app that the fixture owns, with the pairs in the order of the file: first
  // the text looked for, then what stands for it.
  const auto& Pairs() const { return t.app.charlist.pairs; }
  TestApp t;
};

// The first line after "liststart" that is no known key starts the loading and is not a pair
// itself, here "here is the list:". With number 0 the pairs follow in this same file, up to #*#,
// so "x y" is left out.
TEST_F(ListSection, ListWrittenInTheFile) {
  Read(Dos({"wrapping = 1", "liststart", "startlist = 0", "here is the list:",
            "(132) ae", "o oe", "#*#", "x y"}));
  ASSERT_EQ(Pairs().size(), 2u);
  // A number in parentheses is a decimal character code: 132 is 8 * 16 + 4, the byte \x84.
  EXPECT_EQ(Pairs()[0], std::make_pair(std::string("\x84"), std::string("ae")));
  EXPECT_EQ(Pairs()[1], std::make_pair(std::string("o"), std::string("oe")));
  // Entry 0 of the list files is the configuration file itself, with its name in upper case. It is
  // also the name in use when the pairs come from this file.
  EXPECT_EQ(t.app.s.CharListName, "KVL-CONF.KVL");
  EXPECT_EQ(t.app.s.CharListFiles[0], "KVL-CONF.KVL");
  EXPECT_EQ(t.app.s.WrapLines, 1);
}

// Without a "startlist" line the list in this file is used, and "begin" starts it. The list's end
// does not lead back to the settings, so wrapping keeps its 0.
TEST_F(ListSection, SettingsAfterTheListAreNotRead) {
  Read(Dos({"liststart", "begin", "a b", "listends", "wrapping = 1"}));
  EXPECT_EQ(Pairs().size(), 1u);
  EXPECT_EQ(t.app.s.WrapLines, 0);
}

// Names fill the entries from 1 on, so number 2 means TWO.KVL. Its two pairs are loaded and the
// pair written after "load it" is not.
TEST_F(ListSection, NamedListFile) {
  t.dir.Write("ONE.KVL", Dos({"1 one"}));
  t.dir.Write("two.kvl", Dos({"2 two", "3 three"}));
  Read(Dos({"liststart", "charset = ONE.KVL", "; a comment", "charset = TWO.KVL",
            "startlist = 2", "load it", "(132) ae"}));
  // The count includes entry 0, the configuration file: two names give 3.
  EXPECT_EQ(t.app.s.CharListCount, 3);
  EXPECT_EQ(t.app.s.CharListFiles[1], "ONE.KVL");
  EXPECT_EQ(t.app.s.CharListFiles[2], "TWO.KVL");
  EXPECT_EQ(t.app.s.CharListName, "TWO.KVL");
  ASSERT_EQ(Pairs().size(), 2u);
  EXPECT_EQ(Pairs()[1], std::make_pair(std::string("3"), std::string("three")));
}

// The number may come before the names. Entry 1 has no name yet when "startlist" is read, so the
// choice must only be settled once the names are known.
TEST_F(ListSection, NumberBeforeNamesSetsTheName) {
  t.dir.Write("ONE.KVL", Dos({"1 one"}));
  Read(Dos({"liststart", "startlist = 1", "charset = ONE.KVL", "go"}));
  EXPECT_EQ(t.app.s.CharListName, "ONE.KVL");
  EXPECT_EQ(Pairs().size(), 1u);
}

// Among the settings #*# ends the reading, and inside a list it ends the list. Between "liststart"
// and the line that starts the loading it is skipped, so the name and number after it still count.
TEST_F(ListSection, HashStarHashIsACommentHere) {
  t.dir.Write("ONE.KVL", Dos({"1 one"}));
  Read(Dos({"liststart", "#*#", "charset = ONE.KVL", "startli = 1", "go"}));
  EXPECT_EQ(t.app.s.CharListName, "ONE.KVL");
  EXPECT_EQ(Pairs().size(), 1u);
}

// "ListEnd", in any case of letters, closes the section before a line has started the loading. The
// name stays counted, but no pairs are loaded, and neither "wrapping" nor "go" after it has an
// effect.
TEST_F(ListSection, ListEndLoadsNothing) {
  t.dir.Write("ONE.KVL", Dos({"1 one"}));
  Read(Dos({"liststart", "charset = ONE.KVL", "startlist = 1", "ListEnd", "wrapping = 1",
            "go"}));
  EXPECT_TRUE(Pairs().empty());
  EXPECT_EQ(t.app.s.CharListCount, 2);
  EXPECT_EQ(t.app.s.WrapLines, 0);
}

// When the chosen file cannot be found, the lines after the starting line are read as the list, as
// if the number were 0, and the name in use goes back to the configuration file.
TEST_F(ListSection, MissingListFileFallsBackToTheRestOfTheFile) {
  Read(Dos({"liststart", "charset = GONE.KVL", "startlist = 1", "start", "x y"}));
  ASSERT_EQ(Pairs().size(), 1u);
  EXPECT_EQ(t.app.s.CharListName, "KVL-CONF.KVL");
}

// List files are looked for along the PATH like the configuration file, again without regard to
// case.
TEST_F(ListSection, ListFileFoundAlongPath) {
  t.dir.Write("lists/far.kvl", Dos({"f far"}));
  t.fs.SetEnv("PATH", "C:\\LISTS");
  Read(Dos({"liststart", "charset = FAR.KVL", "startlist = 1", "go"}));
  ASSERT_EQ(Pairs().size(), 1u);
  EXPECT_EQ(t.app.s.CharListName, "FAR.KVL");
}

// The directories given to the command runner for its helpers are searched for lists too, so PATH
// need not name them.
TEST_F(ListSection, ListFileFoundBesideTheHelpers) {
  t.dir.Write("libexec/kovalin/HELP.KVL", Dos({"h help"}));
  t.cmd.AddHelperDir(t.dir.path() + "/libexec/kovalin");
  Read(Dos({"liststart", "charset = HELP.KVL", "startlist = 1", "go"}));
  ASSERT_EQ(Pairs().size(), 1u);
}

// Entry 0 is taken by the configuration file, so ten entries are left. L1 to L9 stay at 1 to 9,
// L10 goes to 10 and L11 replaces it there; the array must not grow.
TEST_F(ListSection, ElevenNamesOverwriteTheTenth) {
  std::string text = "liststart\r\n";
  for (int i = 1; i <= 11; ++i) text += "charset = L" + std::to_string(i) + ".KVL\r\n";
  // A key without a value, a value of blanks only and a line that begins with the equals sign add
  // no name, so the count stays at 11.
  text += "charset\r\ncharset =   \r\n=charset\r\n";
  Read(text);
  EXPECT_EQ(t.app.s.CharListCount, 11);
  EXPECT_EQ(t.app.s.CharListFiles[9], "L9.KVL");
  EXPECT_EQ(t.app.s.CharListFiles[10], "L11.KVL");
}

// Ties the sample in the docs and the built lists to the reader: whoever changes either has to
// bring the numbers below into line.
TEST(Configuration, SampleFileLoadsTheShippedList) {
  TestApp t;
  // Opened as binary so that the line ends reach the reader exactly as the sample has them.
  std::ifstream in(std::string(KOVALIN_SOURCE_DIR) + "/docs/kvl-conf.sample", std::ios::binary);
  std::ostringstream sample;
  sample << in.rdbuf();
  // A sample that could not be opened gives an empty text. Stopping here shows that cause instead
  // of a row of wrong settings.
  ASSERT_FALSE(sample.str().empty());
  t.dir.Write("kvl-conf.kvl", sample.str());
  // The lists the build put beside the program, on a drive of their own.
  t.fs.MapDrive('L', KOVALIN_BINARY_DIR);
  t.cmd.AddHelperDir(KOVALIN_BINARY_DIR);
  ReadConfiguration(t.app);
  const Shared& s = t.app.s;
  EXPECT_EQ(s.RemapMode, 2);
  EXPECT_EQ(s.CharListCount, 3);
  EXPECT_EQ(s.CharListFiles[2], "LAT1-437.KVL");
  // The list in use is not the last one named: entry 2 holds LAT1-437.KVL.
  EXPECT_EQ(s.CharListName, "UTF8-437.KVL");
  EXPECT_EQ(t.app.charlist.pairs.size(), 152u);
  EXPECT_EQ(s.EmailAddress, "Your Name <you@example.org>");
  EXPECT_EQ(s.ReplyFileNames[0], "Mail.$()");
  EXPECT_EQ(s.ReplyFileLast, 0);
  EXPECT_EQ(s.DirColumns, 2);
  EXPECT_EQ(s.BufWinRows, 19);
  EXPECT_EQ(s.TabWidth, 8);
  EXPECT_FALSE(s.ColorsConfigured);
  EXPECT_EQ(s.MaxItems, kMostItems);  // the sample sets no limit of items
}

// Files full of garbage never crash the reader; every setting stays in range.
void ExpectSettingsInRange(const Shared& s) {
  EXPECT_GE(s.DisplayWidth, 10);
  EXPECT_LE(s.DisplayWidth, 80);
  EXPECT_GE(s.ScreenRows, 10);
  EXPECT_LE(s.ScreenRows, 50);
  // The one relation between two settings: it must hold after any number of height lines, whether
  // limited or not.
  EXPECT_EQ(s.TextRows, s.ScreenRows - 1);
  EXPECT_GE(s.TextFg, 0);
  EXPECT_LE(s.TextFg, 15);
  EXPECT_GE(s.TextBg, 0);
  EXPECT_LE(s.TextBg, 15);
  // The capacities are checked only from below, since a value below 1 must never get through.
  EXPECT_GE(s.MaxItems, 1);
  EXPECT_GE(s.MaxDirEntries, 1);
  EXPECT_GE(s.ReplyFileLast, 0);
  EXPECT_LE(s.ReplyFileLast, 9);
  EXPECT_GE(s.BufWinRows, 6);
  EXPECT_LE(s.BufWinRows, 24);
  EXPECT_GE(s.CharListCount, 0);
  EXPECT_LE(s.CharListCount, 11);
  // Both arrays keep their eleven entries. Indexes 0 to 10 must stay valid whatever the file
  // holds.
  EXPECT_EQ(s.CharListFiles.size(), 11u);
  EXPECT_EQ(s.ReplyFileNames.size(), 11u);
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Each of the 50
// rounds has its own app and a file of 0 to 19999 bytes.
TEST(ConfigurationGarbage, BinaryBytes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    TestApp t;
    std::string text(size_t(rng() % 20000), '\0');
    // The cast keeps the low byte only, so zero bytes, control codes and line ends all turn up.
    for (char& c : text) c = char(rng());
    t.dir.Write("kvl-conf.kvl", text);
    ReadConfiguration(t.app);
    ExpectSettingsInRange(t.app.s);
  }
}

// Random bytes seldom form a key, so this test joins real keys to bad values. The section words
// are among the keys, which leads the reader into and out of the list section at random places.
TEST(ConfigurationGarbage, KeysWithWildValues) {
  const char* keys[] = {"email", "width of t", "wrapp", "height of s", "print", "type",
                        "fuzzy", "foregr", "backgr", "invers", "manyfi", "large",
                        "jumpt", "from:/", "suppress", "tabexp", "length", "bracke",
                        "replym", "outpat", "header", "directory", "width buf",
                        "height buf", "left bord", "localco", "remapping", "hotkeys",
                        "liststart", "charset", "startli", "listend", "#*#", "("};
  // Numbers too large for an integer, a value that is no number, an open parenthesis or quote,
  // device names cut short, and no value at all.
  const char* values[] = {"= 99999999999999999999", "= -99999999999", "=", "", "==",
                          "== \x01\x01\x01", "= 1e308", "= nan", "= (999999",
                          "= lpt", "= com9x", "= \"", "= \x01"};
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
      text += keys[rng() % std::size(keys)];
      text += ' ';
      text += values[rng() % std::size(values)];
      // About one line in five grows by up to 2999 equal letters, so long values meet every kind
      // of key.
      if (rng() % 5 == 0) text += std::string(rng() % 3000, char('A' + rng() % 26));
      text += rng() % 2 ? "\r\n" : "\n";
    }
    TestApp t;
    t.dir.Write("kvl-conf.kvl", text);
    ReadConfiguration(t.app);
    ExpectSettingsInRange(t.app.s);
    // However many lines are taken as pairs, the table must not hold more than 255.
    EXPECT_LE(t.app.charlist.pairs.size(), 255u);
  }
}

// The number ends at the blanks, so the x after 200000 of them does not spoil the 60. The last
// line shows that the reader finds the next line's start after very long ones.
TEST(ConfigurationGarbage, OverlongLine) {
  TestApp t;
  t.dir.Write("kvl-conf.kvl", "width of text = 60" + std::string(200000, ' ') + "x\r\n" +
                                  std::string(300000, '=') + "\r\nwrapping = 1\r\n");
  ReadConfiguration(t.app);
  EXPECT_EQ(t.app.s.DisplayWidth, 60);
  EXPECT_EQ(t.app.s.WrapLines, 1);
}

}  // namespace
}  // namespace kv
