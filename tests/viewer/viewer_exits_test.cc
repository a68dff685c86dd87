// The viewer's ways out: F6 and what it does after the index list, leaving the source
// with its index-file rules, the converted-page question, and Ctrl+Backspace.
#include <gtest/gtest.h>

#include "common/app.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

// Each test queues a whole key script, runs ViewItem over a prepared fixture until it returns or
// the program ends, and then checks four kinds of trace: app state, recorded screens, tones and
// the files left in the test folder. The key outcome is `loaded.stop`: true means the source is
// being left, false after a normal return means the loader should go on with `CurrentItem`. Shot n
// is the screen reached after n keys, so shot 0 is the first screen and the last shot is the one
// that waited for the final key. Folder serves the index list and leave rules, ConvertedPage the
// question about a stripped HTML text.
const std::pair<int, int> kErrorBeep{800, 2}, kAttentionBeep{400, 2};

// A mail folder C:\MAIL\BOX.TXT of `items` items with its index file, item `current`
// loaded with 30 lines.
struct Folder : ScreenApp {
  // Items count from 1, so the defaults show item 3 of 12. Thirty lines are more than one screen
  // holds, which lets a test page down.
  explicit Folder(int items = 12, int current = 3) {
    SetUpFolder(*this, items, current);
    LoadLines(app, 30);
  }
  // The keys go in before the run because ViewItem consumes them until it is done. True does not
  // tell how the run finished: it also comes back when Ctrl+Backspace ended the program, so those
  // tests check `ended` as well.
  bool View(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ViewItem(app); });
  }
  bool Exists(const std::string& rel) const { return base.dir.Exists(rel); }
  // The list shows its item count on row 2.
  static bool IsIndexList(const Shot& s) { return s.Row(2).find("Mail/News items in File: ") != std::string::npos; }
};

// Esc is there only to get out. The last shot is the screen after F6, so it shows that the beep
// came instead of the list.
TEST(ViewerIndexKey, BeepsInTextFile) {
  Folder f(1, 1);
  f.app.s.ReadingMode = Mode::TextHtml;
  ASSERT_TRUE(f.View("<F6><Esc>"));
  ASSERT_EQ(f.Tones().size(), 1u);
  EXPECT_EQ(f.Tones()[0], kErrorBeep);
  EXPECT_FALSE(Folder::IsIndexList(f.LastShot()));
}

TEST(ViewerIndexKey, BeepsInOneItemFolder) {
  Folder f(1, 1);
  ASSERT_TRUE(f.View("<F6><Esc>"));
  ASSERT_EQ(f.Tones().size(), 1u);
  EXPECT_EQ(f.Tones()[0], kErrorBeep);
}

// The empty script matters: the viewer has to return without reading a key. The request is used up
// silently, with JumpMode going from 2 back to 1, whereas F6 typed by the user in such a folder
// beeps.
TEST(ViewerIndexKey, PendingRequestInOneItemFolderReturnsToLoader) {
  Folder f(1, 1);
  f.app.view.pending_index = true;
  f.app.s.JumpMode = 2;
  ASSERT_TRUE(f.View(""));
  EXPECT_FALSE(f.app.loaded.stop);
  EXPECT_TRUE(f.Tones().empty());
  EXPECT_FALSE(f.app.view.pending_index);
  EXPECT_EQ(f.app.s.JumpMode, 1);
}

// Shot 0 is already the list, so no viewer screen comes before it when the request is pending on
// entry.
TEST(ViewerIndexKey, PendingRequestOpensListAtOnceAndReturnsToLoader) {
  Folder f(5, 1);
  f.app.view.pending_index = true;
  f.app.s.JumpMode = 2;
  ASSERT_TRUE(f.View("<Esc>"));
  EXPECT_TRUE(Folder::IsIndexList(f.ShotAt(0)));
  // ESC keeps item 1, but nothing was loaded yet: back to the loader to load it.
  EXPECT_FALSE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.CurrentItem, 1);
  EXPECT_EQ(f.app.s.JumpMode, 1);
}

// Two steps down from item 3 give item 5. Only the number is changed here; `stop` staying false
// sends control back to load that item.
TEST(ViewerIndexKey, ChosenItemIsLoaded) {
  Folder f;
  ASSERT_TRUE(f.View("<F6><Down><Down><Enter>"));
  EXPECT_TRUE(Folder::IsIndexList(f.ShotAt(1)));
  EXPECT_FALSE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.CurrentItem, 5);
}

// Choosing the item already loaded stays inside ViewItem, which is why the same script can go on
// with PgDn. Shot 2 follows F6 and Enter, shot 3 the PgDn: 24 text rows above the status row move
// the top line from 1 to 25.
TEST(ViewerIndexKey, SameItemRedrawsTheViewer) {
  Folder f;
  ASSERT_TRUE(f.View("<F6><Enter><PgDn><Esc>"));
  const Shot& back = f.ShotAt(2);
  EXPECT_EQ(back.Trimmed(1), LineText(1));
  EXPECT_EQ(back.Row(25).substr(0, 16), " Msg.# 3  of 12 ");
  EXPECT_EQ(f.ShotAt(3).Trimmed(1), LineText(25));
}

// Del in the list marks item 3, and the mark outlives the leave in `items.mark`, which is indexed
// by item number. IndexPresent drops to 0 although the index file stays on disk, so the flag
// describes the open source and not the folder's files.
TEST(ViewerIndexKey, CtrlEnterInListGoesToDirectoryKeepingTheIndex) {
  Folder f;
  ASSERT_TRUE(f.View("<F6><Del><C-j>"));
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.SourceFile, "");
  EXPECT_EQ(f.app.s.BrowseSpec, "C:\\MAIL\\*.*");
  EXPECT_EQ(f.app.s.IndexPresent, 0);
  EXPECT_EQ(f.app.items.mark[3], 1);
  EXPECT_TRUE(f.Exists("MAIL/BOX.T_X"));
  EXPECT_TRUE(f.Exists("MAIL/BOX.TXT"));
}

// The fixture has loaded the item before the source is emptied, so the viewer still has lines to
// show. Leaving the list then finds an empty source and removes both it and its index.
TEST(ViewerIndexKey, RemovedSourceLosesItsIndex) {
  Folder f;
  f.base.dir.Write("MAIL/BOX.TXT", "");  // emptied while the list was shown
  ASSERT_TRUE(f.View("<F6><Esc>"));
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.SourceFile, "");
  EXPECT_EQ(f.app.s.BrowseSpec, "C:\\MAIL\\*.*");
  EXPECT_FALSE(f.Exists("MAIL/BOX.TXT"));
  EXPECT_FALSE(f.Exists("MAIL/BOX.T_X"));
}

// A source that cannot be reached must not be taken for a removed one, or a drive that is not
// ready would cost the user the index.
TEST(ViewerIndexKey, UnreachableSourceKeepsItsIndex) {
  Folder f;
  f.app.s.SourceFile = "D:\\MAIL\\BOX.TXT";  // drive D: is not ready
  // Enter answers the disk message, so the last shot is the message itself.
  ASSERT_TRUE(f.View("<F6><Esc><Enter>"));
  // The disk message says why; both files stay.
  EXPECT_EQ(f.LastShot().Trimmed(25).find(" Disk not available ! (Floppy door open ?) "), 0u);
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.SourceFile, "");
  EXPECT_TRUE(f.Exists("MAIL/BOX.T_X"));
}

// With ReloadState 0 and an empty SourceFile nothing is left to reopen. Compare the reload test
// below, where `stop` is true as well but both fields ask for the source again.
TEST(ViewerIndexKey, FlushAndExitLeavesToTheDirectory) {
  Folder f;
  ASSERT_TRUE(f.View("<F6><F5>y"));
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.SourceFile, "");
  EXPECT_EQ(f.app.s.BrowseSpec, "C:\\MAIL\\*.*");
  EXPECT_EQ(f.app.s.PendingAction, 0);
  EXPECT_EQ(f.app.s.ReloadState, 0);
}

// The source name has to survive here, since it is what gets opened again. The capital Y also
// shows that the confirmation ignores case.
TEST(ViewerIndexKey, FlushAndReloadAsksForTheSourceAgain) {
  Folder f;
  ASSERT_TRUE(f.View("<F6><C-F5>Y"));
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.SourceFile, "C:\\MAIL\\BOX.TXT");
  EXPECT_EQ(f.app.s.ReloadState, 1);
  EXPECT_EQ(f.app.s.PendingAction, 0);
}

// Four items are below the limit of 5, so the index goes even though the same source is about to
// be reloaded.
TEST(ViewerIndexKey, SmallSourceLosesItsIndexAfterARewrite) {
  Folder f(4, 1);
  f.app.s.SmallSourceLimit = 5;
  ASSERT_TRUE(f.View("<F6><C-F5>y"));
  EXPECT_EQ(f.app.s.ReloadState, 1);
  EXPECT_FALSE(f.Exists("MAIL/BOX.T_X"));
}

// Counting keys gives the shots: F6, Ctrl+F7, three letters and Enter make six, so shot 6 is the
// search prompt. The second Enter starts the search and shot 7 is the list again; the first Esc
// leads to shot 8.
TEST(ViewerIndexKey, FolderSearchFromListShowsTheListAgain) {
  Folder f;
  ASSERT_TRUE(f.View("<F6><C-F7>abc<Enter><Enter><Wait><Esc><Esc>"));
  EXPECT_EQ(f.ShotAt(6).Trimmed(25), " String (in FOLDER): \"abc\"" + std::string(25, ' ') +
                                          " -- [any key]|[ENTER]|[ESC]");
  EXPECT_TRUE(Folder::IsIndexList(f.ShotAt(7)));
  EXPECT_EQ(f.app.s.PendingAction, 0);
  // ESC in the list again: the item shown before, then ESC leaves the source.
  EXPECT_EQ(f.ShotAt(8).Row(25).substr(0, 9), " Msg.# 3 ");
  EXPECT_TRUE(f.app.loaded.stop);
}

// The series and reply fields are set before the run, so their cleared values afterwards can only
// come from leaving. Otherwise they would carry over to the next source.
TEST(ViewerLeave, EscLeavesToTheSourceDirectory) {
  Folder f;
  f.app.s.SeriesActive = 1;
  f.app.s.SeriesKind = 2;
  f.app.view.reply_mode = true;
  ASSERT_TRUE(f.View("<F1><Esc>"));
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.SourceFile, "");
  EXPECT_EQ(f.app.s.BrowseSpec, "C:\\MAIL\\*.*");
  EXPECT_EQ(f.app.s.IndexPresent, 0);
  EXPECT_EQ(f.app.s.SeriesActive, 0);
  EXPECT_EQ(f.app.s.SeriesKind, 0);
  EXPECT_FALSE(f.app.view.reply_mode);
  EXPECT_EQ(f.app.view.block_start, 0);
  EXPECT_FALSE(f.app.view.block_marked);
  // This reads the live console, because no shot follows the last key.
  EXPECT_EQ(f.con.RowTextTrimmed(25), " \xfe\xfe\xfe");
}

TEST(ViewerLeave, CtrlEnterLeavesLikeEsc) {
  Folder f;
  ASSERT_TRUE(f.View("<C-j>"));
  EXPECT_TRUE(f.app.loaded.stop);
  EXPECT_EQ(f.app.s.BrowseSpec, "C:\\MAIL\\*.*");
}

// The index file on ESC: items, SmallSourceLimit, reading mode -> index file kept.
struct KeepCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  int items;
  int limit;
  Mode mode;
  bool kept;
};

class IndexOnLeave : public ::testing::TestWithParam<KeepCase> {};

// The index goes while the item count is below the limit: 9 items with limit 10 lose it, 10 items
// keep it. A single item is a case of its own, since it loses the index at limit 1 although 1 is
// not below 1; limit 0 keeps it. Both mail modes follow the same rule.
TEST_P(IndexOnLeave, KeptOrDeleted) {
  const KeepCase& c = GetParam();
  Folder f(c.items, 1);
  f.app.s.SmallSourceLimit = c.limit;
  f.app.s.ReadingMode = c.mode;
  ASSERT_TRUE(f.View("<Esc>"));
  EXPECT_EQ(f.Exists("MAIL/BOX.T_X"), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerLeave, IndexOnLeave,
    ::testing::Values(KeepCase{"OneItemLimit1Deletes", 1, 1, Mode::MailNews, false},
                      KeepCase{"OneItemLimit0Keeps", 1, 0, Mode::MailNews, true},
                      KeepCase{"OneItemLimit2Deletes", 1, 2, Mode::MailNews, false},
                      KeepCase{"FuzzyOneItemLimit1Deletes", 1, 1, Mode::MailFuzzy, false},
                      KeepCase{"FiveItemsLimit10Delete", 5, 10, Mode::MailNews, false},
                      KeepCase{"NineItemsLimit10Delete", 9, 10, Mode::MailFuzzy, false},
                      KeepCase{"TenItemsLimit10Keep", 10, 10, Mode::MailNews, true},
                      KeepCase{"SeveralItemsLimit1Keep", 5, 1, Mode::MailNews, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Mark field of entry n in the index file text: bytes 92..94 + 164 x (n - 1).
std::string MarkField(const std::string& index, int n) {
  // Entry 3 starts at offset 91 + 328 = 419. n must be at least 1, and a text that ends before the
  // offset makes substr throw instead of returning an empty field.
  return index.substr(91 + 164 * size_t(n - 1), 3);
}

// Here `stop` is false because the program ended, not because an item should be loaded. Item 2
// serves as the unmarked neighbour, proving that only entry 3 was changed.
TEST(ViewerLeave, CtrlBackspaceWritesTheMarksIntoTheIndexFile) {
  Folder f;
  ASSERT_TRUE(f.View("<Del><C-BS>"));
  EXPECT_TRUE(f.ended);
  EXPECT_FALSE(f.app.loaded.stop);
  const std::string index = f.base.dir.Read("MAIL/BOX.T_X");
  EXPECT_EQ(MarkField(index, 3), "-d-");
  EXPECT_EQ(MarkField(index, 2), "-.-");
  ASSERT_EQ(f.Tones().size(), 1u);  // the Del, no error beep from Store marks
  EXPECT_EQ(f.Tones()[0], kAttentionBeep);
}

// Failing to store the marks costs one beep but does not hold up the exit.
TEST(ViewerLeave, CtrlBackspaceEndsTheProgramAfterStoringMarks) {
  Folder f;
  f.app.s.IndexPresent = 0;  // without an index file Store marks only beeps
  ASSERT_TRUE(f.View("<C-BS>"));
  EXPECT_TRUE(f.ended);
  EXPECT_FALSE(f.app.loaded.stop);
  ASSERT_EQ(f.Tones().size(), 1u);
  EXPECT_EQ(f.Tones()[0], kErrorBeep);
}

// The text of a converted page, C:\WEB\KVL-TEMP.$$$, made from C:\WEB\PAGE.HTM.
struct ConvertedPage : ScreenApp {
  // HtmlPending is what brings up the question on leaving. SplitRoot and SplitExt hold the name of
  // the original page, which the rename prompt shows as PAGE.HTM.
  ConvertedPage() {
    base.dir.Write("WEB/KVL-TEMP.$$$", "text of the page\r\n");
    app.s.SourceFile = "C:\\WEB\\KVL-TEMP.$$$";
    app.s.ReadingMode = Mode::TextHtml;
    app.s.HtmlPending = true;
    app.s.CurrentPath = "C:\\WEB\\";
    app.s.SplitRoot = "PAGE";
    app.s.SplitExt = "HTM";
    SetItems(app, 1, 1);
    LoadLines(app, 1);
  }
  bool View(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ViewItem(app); });
  }
};

// A key that is neither F6 nor F7 leaves HtmlPending set, unlike a declined delete.
TEST(ConvertedPageQuestion, PlainKeyLeavesTheFile) {
  ConvertedPage p;
  ASSERT_TRUE(p.View("<Esc>x"));
  EXPECT_EQ(p.ShotAt(1).Trimmed(25),
            " [F6]: DELETE C:\\WEB\\KVL-TEMP.$$$ -  [F7]: RENAME Html-stripped text file");
  EXPECT_TRUE(p.app.loaded.stop);
  EXPECT_TRUE(p.app.s.HtmlPending);
  EXPECT_TRUE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_EQ(p.app.s.BrowseSpec, "C:\\WEB\\*.*");
}

// The path of 36 characters is cut from the left to 26, three dots and its last 23 characters.
// With 14 characters before it and 40 behind, the question fills exactly 80 columns.
TEST(ConvertedPageQuestion, LongPathKeepsTheQuestionWhole) {
  ConvertedPage p;
  p.base.dir.Write("HOME/READER/WEBPAGES/KVL-TEMP.$$$", "text of the page\r\n");
  p.app.s.SourceFile = "C:\\HOME\\READER\\WEBPAGES\\KVL-TEMP.$$$";
  p.app.s.CurrentPath = "C:\\HOME\\READER\\WEBPAGES\\";
  ASSERT_TRUE(p.View("<Esc>x"));
  EXPECT_EQ(p.ShotAt(1).Trimmed(25),
            " [F6]: DELETE ...R\\WEBPAGES\\KVL-TEMP.$$$ -  [F7]: RENAME Html-stripped text file");
  EXPECT_TRUE(p.base.dir.Exists("HOME/READER/WEBPAGES/KVL-TEMP.$$$"));
}

TEST(ConvertedPageQuestion, F6DeletesAfterConfirmation) {
  ConvertedPage p;
  ASSERT_TRUE(p.View("<Esc><F6>y"));
  EXPECT_EQ(p.ShotAt(2).Trimmed(25), " Delete C:\\WEB\\KVL-TEMP.$$$-- confirm: [y]");
  EXPECT_FALSE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_FALSE(p.app.s.HtmlPending);
  EXPECT_TRUE(p.app.loaded.stop);
}

// Declining settles the question too: the file stays, yet HtmlPending is cleared.
TEST(ConvertedPageQuestion, F6WithoutYesKeepsTheFile) {
  ConvertedPage p;
  ASSERT_TRUE(p.View("<Esc><F6>n"));
  EXPECT_TRUE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_FALSE(p.app.s.HtmlPending);
}

// Only a bare name is typed; the new file lands beside the old one. Reading the content back shows
// that it was moved, not created empty.
TEST(ConvertedPageQuestion, F7RenamesInTheSameDirectory) {
  ConvertedPage p;
  ASSERT_TRUE(p.View("<Esc><F7>page.txt<Enter>"));
  EXPECT_EQ(p.ShotAt(2).Trimmed(25),
            " Rename text-version of ..\\PAGE.HTM as (filename.ext only!):");
  EXPECT_FALSE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_EQ(p.base.dir.Read("WEB/page.txt"), "text of the page\r\n");
  EXPECT_FALSE(p.app.s.HtmlPending);
  EXPECT_TRUE(p.app.loaded.stop);
}

TEST(ConvertedPageQuestion, F7NameWithAFinalDotHasNoExtension) {
  ConvertedPage p;
  ASSERT_TRUE(p.View("<Esc><F7>page.<Enter>"));
  EXPECT_FALSE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_EQ(p.base.dir.Read("WEB/page"), "text of the page\r\n");
  EXPECT_FALSE(p.app.s.HtmlPending);
  EXPECT_TRUE(p.app.loaded.stop);
}

// An empty name counts as no rename, and the viewer is left without an error.
TEST(ConvertedPageQuestion, F7WithEmptyNameLeavesTheFile) {
  ConvertedPage p;
  ASSERT_TRUE(p.View("<Esc><F7><Enter>"));
  EXPECT_TRUE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_TRUE(p.app.loaded.stop);
}

class RefusedNames : public ::testing::TestWithParam<const char*> {};

// A refused name keeps the viewer open, so the script needs a second Esc to get the question again
// and a plain key to leave.
TEST_P(RefusedNames, StayInTheViewer) {
  ConvertedPage p;
  const std::string name = GetParam();
  ASSERT_TRUE(p.View("<Esc><F7>" + name + "<Enter><Esc>x"));
  std::string shown = name;
  // The message shows the name with backslashes, so the expected text for SUB/X.TXT is SUB\X.TXT.
  for (char& ch : shown)
    if (ch == '/') ch = '\\';
  // Shots are counted from the end because each typed letter adds one and the names differ in
  // length.
  const Shot& refused = p.ShotAt(p.con.shots.size() - 2);
  EXPECT_EQ(refused.Trimmed(25), " Given Filename: " + shown + " not valid !   Press [ESC] again !");
  EXPECT_EQ(p.Tones().back(), kErrorBeep);
  // ESC again asked once more; the plain key then left with the file as it was.
  EXPECT_EQ(p.ShotAt(p.con.shots.size() - 1).Trimmed(25).substr(0, 14), " [F6]: DELETE ");
  EXPECT_TRUE(p.base.dir.Exists("WEB/KVL-TEMP.$$$"));
  EXPECT_TRUE(p.app.loaded.stop);
}

// The names break the rule of one bare 8.3 name in different ways: a folder part, an extension
// over three characters, a root over eight, a second dot, a wildcard, or dots alone.
INSTANTIATE_TEST_SUITE_P(ConvertedPageQuestion, RefusedNames,
                         ::testing::Values("SUB\\X.TXT", "SUB/X.TXT", "ABCDEFGH.TEXT",
                                           "ABCDEFGHI.TX", "A.TEXT", "ABCDEFGHI", "A.B.C",
                                           "*.TXT", ".."));

}  // namespace
}  // namespace kv::test
