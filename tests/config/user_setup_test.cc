// The user's configuration folder ($XDG_CONFIG_HOME/kovalin, ~/.config/kovalin) and
// Save setup (Ctrl+F8 in the browser), driven through start-up and the main loop.
#include <gtest/gtest.h>

#include <string>

#include "common/prompts.h"
#include "frame/main_loop.h"
#include "support/test_app.h"

namespace kv {
namespace {

using test::TestApp;

bool RunLoop(TestApp& t) {
  return t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
}

// The host home folder of a test: HOME inside the temporary drive.
void SetHome(TestApp& t) { t.fs.SetEnv("HOME", t.dir.path() + "/home/me"); }

// A configuration that sets 20 screen rows: the "Source: " prompt shows on row 20.
const char* const kTwentyRows = "height of screen = 20\r\n";

TEST(UserConfigFolder, WhereTheConfigurationIsFound) {
  struct Case {
    const char* name;
    const char* file;         // where the configuration lies (relative to the drive)
    const char* xdg;          // XDG_CONFIG_HOME below the drive, "" unset, "rel" relative
    const char* also_start;   // a second one in the start directory, with 15 rows
    int prompt_row;
  };
  const Case cases[] = {
      {"HomeConfig", "home/me/.config/kovalin/kvl-conf.kvl", "", nullptr, 20},
      {"XdgConfigHome", "xdg/kovalin/kvl-conf.kvl", "xdg", nullptr, 20},
      // With XDG_CONFIG_HOME set, ~/.config is not the place.
      {"XdgHidesHomeConfig", "home/me/.config/kovalin/kvl-conf.kvl", "xdg", nullptr, 25},
      // A relative XDG_CONFIG_HOME is ignored: ~/.config is used.
      {"RelativeXdgIgnored", "home/me/.config/kovalin/kvl-conf.kvl", "rel", nullptr, 20},
      // The start directory comes first, as before.
      {"StartDirectoryFirst", "xdg/kovalin/kvl-conf.kvl", "xdg", "height of screen = 15\r\n", 15},
      {"NoneAnywhere", nullptr, "xdg", nullptr, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    SetHome(t);
    if (std::string(c.xdg) == "rel")
      t.fs.SetEnv("XDG_CONFIG_HOME", "xdg");
    else if (*c.xdg)
      t.fs.SetEnv("XDG_CONFIG_HOME", t.dir.path() + "/" + c.xdg);
    if (c.file) t.dir.Write(c.file, kTwentyRows);
    if (c.also_start) t.dir.Write("kvl-conf.kvl", c.also_start);
    ASSERT_FALSE(RunLoop(t));
    EXPECT_EQ(t.app.s.ScreenRows, c.prompt_row);
    EXPECT_EQ(t.con.RowText(c.prompt_row).substr(0, 9), " Source: ");
  }
}

TEST(UserConfigFolder, HotkeysAndCharListsBesideTheConfiguration) {
  TestApp t;
  SetHome(t);
  const std::string folder = "home/me/.config/kovalin/";
  t.dir.Write(folder + "kvl-conf.kvl",
              "hotkeys = MINE.HOT\r\nliststart\r\ncharset = MINE.KVL\r\nstartlist = 1\r\ngo\r\n");
  // Slot 3 (the browser's sort) labelled F5, and one pair in the char-list.
  t.dir.Write(folder + "MINE.HOT", "003  sort                 F5\r\n");
  t.dir.Write(folder + "MINE.KVL", "a b\r\n");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_TRUE(t.app.keys.HotkeysLoaded);
  EXPECT_EQ(Label(t.app, 3), "F5");
  EXPECT_EQ(t.app.s.CharListName, "MINE.KVL");
  EXPECT_EQ(t.app.charlist.pairs.size(), 1u);
}

// The settings a saved file must give back when it is read at the next start.
void ExpectSameSettings(const Shared& a, const Shared& b) {
  EXPECT_EQ(a.DisplayWidth, b.DisplayWidth);
  EXPECT_EQ(a.WrapLines, b.WrapLines);
  EXPECT_EQ(a.ScreenRows, b.ScreenRows);
  EXPECT_EQ(a.TextRows, b.TextRows);
  EXPECT_EQ(TrimRight(a.PrinterDevice).substr(0, 4), b.PrinterDevice.substr(0, 4));
  EXPECT_EQ(a.ReadingMode, b.ReadingMode);
  EXPECT_EQ(a.TextFg, b.TextFg);
  EXPECT_EQ(a.TextBg, b.TextBg);
  EXPECT_EQ(a.InverseVideo, b.InverseVideo);
  EXPECT_EQ(a.MaxDirEntries, b.MaxDirEntries);
  EXPECT_EQ(a.MaxItems, b.MaxItems);
  EXPECT_EQ(a.JumpMode, b.JumpMode);
  EXPECT_EQ(a.FromColumn, b.FromColumn);
  EXPECT_EQ(a.SmallSourceLimit, b.SmallSourceLimit);
  EXPECT_EQ(a.TabExpand, b.TabExpand);
  if (a.TabExpand) {
    EXPECT_EQ(a.TabWidth, b.TabWidth);
  }
  EXPECT_EQ(a.ReplyLineLength, b.ReplyLineLength);
  EXPECT_EQ(a.BracketsKept, b.BracketsKept);
  EXPECT_EQ(a.OutputPath, b.OutputPath);
  EXPECT_EQ(a.HeaderShown, b.HeaderShown);
  EXPECT_EQ(a.DirColumns, b.DirColumns);
  EXPECT_EQ(a.BufWinRows, b.BufWinRows);
  EXPECT_EQ(a.BufWinWidth, b.BufWinWidth);
  EXPECT_EQ(a.BufWinLeft, b.BufWinLeft);
  EXPECT_EQ(a.LocalDecodeOutput, b.LocalDecodeOutput);
  EXPECT_EQ(a.RemapMode, b.RemapMode);
  EXPECT_EQ(a.DecodedView, b.DecodedView);
  EXPECT_EQ(a.EmailAddress, b.EmailAddress);
}

// Start-up with the file `rel` as the configuration in the start directory.
Shared ReadBack(const std::string& text) {
  TestApp t;
  t.dir.Write("kvl-conf.kvl", text);
  EXPECT_FALSE(RunLoop(t));
  return t.app.s;
}

// In the browser: the settings menu changes width (72, which turns wrapping on),
// inverts the colours, switches tab expansion off, sets one directory column and
// turns the decoded view off;
// F1 shows headers, F2 twice chooses Mail/mbox; then Ctrl+F8 saves.
const char* const kChangeAndSave =
    "<Enter><F8>w72<Enter>ciad1<Enter><Space><Space>m<Esc><F1><F2><F2><C-F8>";

TEST(SaveSetup, KeepsCommentsAndUnknownLinesAndReadsBackTheSame) {
  struct Case {
    const char* name;
    std::string eol;
  };
  for (const Case& c : {Case{"CrLf", "\r\n"}, Case{"LfOnly", "\n"}}) {
    SCOPED_TRACE(c.name);
    TestApp t;
    SetHome(t);
    const std::string& e = c.eol;
    const std::string before = "; my own settings" + e + "  Width of text = 80" + e + e +
                               "A line of no setting" + e + "Replymail = NETMAIL.OUT" + e +
                               "wrapping" + e + "#*#" + e + "width of text = 40" + e;
    t.dir.Write("kvl-conf.kvl", before);
    t.con.Type(std::string(kChangeAndSave) + "<Space>");
    ASSERT_FALSE(RunLoop(t));
    // Back at the browser's key lines after the message and its key.
    EXPECT_EQ(t.con.RowText(25).substr(0, 14), " [F1]:Header O");
    const std::string after = t.dir.Read("kvl-conf.kvl");
    for (const std::string& kept : {"; my own settings" + e, e + e + "A line of no setting" + e,
                                   "Replymail = NETMAIL.OUT" + e,
                                   e + "#*#" + e + "width of text = 40" + e})
      EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n" << after;
    EXPECT_NE(after.find("  Width of text = 72" + e), std::string::npos) << after;
    EXPECT_NE(after.find("Wrapping = 1" + e), std::string::npos) << after;
    EXPECT_EQ(after.find(e == "\n" ? "\r" : "\r\r"), std::string::npos);
    // New settings come before the end of the settings.
    EXPECT_LT(after.find("Directory columns = 1"), after.find("#*#"));
    const Shared back = ReadBack(after);
    ExpectSameSettings(t.app.s, back);
    EXPECT_EQ(back.DisplayWidth, 72);
    EXPECT_EQ(back.InverseVideo, 1);
    EXPECT_EQ(back.TabExpand, 0);
    EXPECT_EQ(back.DirColumns, 0);
    EXPECT_EQ(back.HeaderShown, 1);
    EXPECT_EQ(back.ReadingMode, Mode::MailMbox);
    EXPECT_EQ(back.DecodedView, 0);
    EXPECT_EQ(back.ReplyFileNames[0], "NETMAIL.OUT");
  }
}

// Where the added settings go, and what stays as it was.
TEST(SaveSetup, AddsSettingsBeforeTheEndOfTheSettings) {
  struct Case {
    const char* name;
    std::string before;
    std::string kept;      // must stay, to the letter
    std::string ends;      // the text the added settings come before ("" : the end)
  };
  const std::string list = "Liststart\r\ncharset = UTF8-437.KVL\r\nstartlist = 1\r\ngo\r\n(132) ae\r\n";
  const Case cases[] = {
      {"ListSection", "Wrapping = 0\r\n" + list, list, "Liststart"},
      {"NoLineEndAtTheEnd", "; mine\r\nWrapping = 0", "; mine\r\n", ""},
      {"EmptyFile", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.dir.Write("kvl-conf.kvl", c.before);
    t.con.Type("<Enter><C-F8><Space>");
    ASSERT_FALSE(RunLoop(t));
    const std::string after = t.dir.Read("kvl-conf.kvl");
    EXPECT_NE(after.find(c.kept), std::string::npos) << after;
    const size_t added = after.find("; Saved by KOVALIN (Save setup)\r\n");
    ASSERT_NE(added, std::string::npos) << after;
    if (c.ends.empty()) {
      EXPECT_EQ(after.substr(after.size() - 2), "\r\n");
    } else {
      EXPECT_LT(added, after.find(c.ends));
    }
    // Every line ends whole: the last line of the old file got its line end.
    EXPECT_EQ(after.find("Wrapping = 0;"), std::string::npos) << after;
    EXPECT_EQ(ReadBack(after).DisplayWidth, 80);
    EXPECT_NE(after.find("Width of text = 80\r\n"), std::string::npos) << after;
  }
}

TEST(SaveSetup, WithoutAConfigurationWritesOneInTheUserFolder) {
  TestApp t;
  SetHome(t);
  t.con.Type(std::string(kChangeAndSave));
  ASSERT_FALSE(RunLoop(t));
  const std::string host = t.dir.path() + "/home/me/.config/kovalin/kvl-conf.kvl";
  EXPECT_EQ(TrimRight(t.con.RowText(25)),
            " Setup saved in " + LastChars(host, 50) + "  [any key]");
  ASSERT_TRUE(t.dir.Exists("home/me/.config/kovalin/kvl-conf.kvl"));
  const std::string text = t.dir.Read("home/me/.config/kovalin/kvl-conf.kvl");
  EXPECT_EQ(text.rfind("; Saved by KOVALIN (Save setup)\r\n", 0), 0u) << text;
  // No item limit was chosen, so none is written.
  EXPECT_EQ(text.find("Large folders"), std::string::npos) << text;
  // The next start finds it there and sets what was saved.
  TestApp next;
  SetHome(next);
  next.dir.Write("home/me/.config/kovalin/kvl-conf.kvl", text);
  ASSERT_FALSE(RunLoop(next));
  ExpectSameSettings(t.app.s, next.app.s);
  EXPECT_EQ(next.app.s.DisplayWidth, 72);
}

TEST(SaveSetup, AFolderThatCannotBeMadeIsReported) {
  TestApp t;
  // A file stands where the configuration folder would go.
  t.dir.Write("cfg", "not a folder");
  t.fs.SetEnv("XDG_CONFIG_HOME", t.dir.path() + "/cfg");
  t.con.Type("<Enter><C-F8>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(TrimRight(t.con.RowText(25)),
            " Setup not saved: cannot write " +
                LastChars(t.dir.path() + "/cfg/kovalin/kvl-conf.kvl", 36) + "  [any key]");
  ASSERT_FALSE(t.con.Tones().empty());
  EXPECT_EQ(t.con.Tones().back(), std::make_pair(800, 2));
  EXPECT_EQ(t.dir.Read("cfg"), "not a folder");
}

TEST(SaveSetup, AutoHeightStaysAuto) {
  TestApp t(40);
  t.dir.Write("kvl-conf.kvl", "Height of screen = auto\r\n");
  t.con.Type("<Enter><C-F8>");
  ASSERT_FALSE(RunLoop(t));
  EXPECT_EQ(t.app.s.ScreenRows, 40);
  EXPECT_EQ(t.con.RowText(40).substr(0, 15), " Setup saved in");
  EXPECT_NE(t.dir.Read("kvl-conf.kvl").find("Height of screen = auto\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kv
