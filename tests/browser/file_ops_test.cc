// The browser's file commands driven by keys: delete, rename, copy with its dialog,
// target list and editor, print, edit, the hooks and the shell.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "browser/browser.h"
#include "browser/dir_list.h"
#include "browser_fixture.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "viewer/screen_fixture.h"

namespace kv {
namespace {

using test::MakeFile;

const std::pair<int, int> kBeep{800, 2}, kAttention{400, 2};
using Tones_ = std::vector<std::pair<int, int>>;

struct FileOps : ::testing::Test {
  test::TempDir dir, other, bin;
  test::SnapConsole con;
  DosFs fs{{{'C', dir.path()}, {'D', other.path()}}, 'C', ""};
  CommandRunner cmd{fs, con};
  App app{con, fs, cmd};
  bool ended = false;

  FileOps() {
    SetUpKeyTables(app);
    fs.SetEnv("PATH", bin.path() + ":/usr/bin:/bin");
  }

  // Browses `spec` with the keys; false when the keys ran out.
  bool Browse(const std::string& keys, const std::string& spec = "C:\\*.*") {
    return test::BrowseKeys(app, con, keys, spec, ended);
  }
  // The status row (from column 2, trailing blanks removed) when key k was read.
  std::string StatusAt(size_t k) const { return TrimRight(con.shots.at(k).Row(25).substr(1)); }
  std::string KeyRowAt(size_t k) const { return TrimRight(con.shots.at(k).Row(24).substr(1)); }
  // The first key read while the status row began with `text`; shots.size() if none.
  size_t FirstWith(const std::string& text, size_t from = 0) const {
    for (size_t k = from; k < con.shots.size(); ++k)
      if (StatusAt(k).rfind(text, 0) == 0) return k;
    return con.shots.size();
  }
  const std::vector<std::pair<int, int>>& Tones() const { return con.Tones(); }
  // A script on the search path: every argument on its own line, then the folder.
  void Recorder(const std::string& name, const std::string& out) {
    bin.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                        "'\npwd >> '" + out + "'\n");
    chmod((bin.path() + "/" + name).c_str(), 0755);
  }
  std::string Entry(int i) const { return app.dir.entries.at(size_t(i)); }
};

TEST_F(FileOps, DeleteWritesTheMarkerAndASecondDeleteBeeps) {
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  ASSERT_TRUE(Browse("<Del>n" "<Del>y" "<Del>y" "<Esc>"));
  EXPECT_EQ(StatusAt(1), "Delete: C:\\A.TXT - confirm: [y]es !");
  // "n" keeps the file; "y" deletes it and marks the line; the marker names no file.
  EXPECT_FALSE(dir.Exists("A.TXT"));
  EXPECT_TRUE(dir.Exists("B.TXT"));
  EXPECT_EQ(Entry(0), kDeletedEntry);
  EXPECT_EQ(con.RowTextTrimmed(4), kDeletedEntry);
  EXPECT_EQ(Tones(), (Tones_{kAttention, kAttention, kAttention, kBeep}));
  // The key lines are back after each.
  EXPECT_EQ(con.RowTextTrimmed(24).substr(0, 9), " F3:sort ");
}

TEST_F(FileOps, DeleteShowsTheLast54CharactersOfALongPath) {
  const std::string sub = "ABCDEFGH/IJKLMNOP/QRSTUVWX/YZABCDEF/GHIJKLMN/";
  MakeFile(dir, sub + "LONGNAME.TXT", 3);
  const std::string path = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZABCDEF\\GHIJKLMN\\LONGNAME.TXT";
  ASSERT_TRUE(Browse("<Down><Down><Del><Esc><Esc>", path.substr(0, path.size() - 12) + "*.*"));
  // The question runs off the row's end.
  EXPECT_EQ(StatusAt(3), ("Delete: ..." + path.substr(path.size() - 54) + " - confirm: [y]es !").substr(0, 79));
}

TEST_F(FileOps, RenameNeverReplacesAndRewritesTheNameField) {
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  struct Case {
    std::string answer;
    bool renamed;
    int beeps;
    bool message;
  } cases[] = {
      {"b.txt", false, 1, true},             // exists: not replaced
      {"", false, 1, false},                 // empty
      {"ABCDEFGHI.TXT", false, 1, false},    // 13 characters
      {"new name.txt", true, 0, false},      // typed as it stands, 12 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    con.ClearTones();
    con.shots.clear();
    ASSERT_TRUE(Browse("<F7>" + c.answer + "<Enter>" + (c.message ? "x" : "") + "<Esc>"));
    EXPECT_EQ(TrimRight(con.shots.at(1).Row(25).substr(1, 24)), "Rename: C:\\A.TXT new:");
    EXPECT_EQ(int(std::count(Tones().begin(), Tones().end(), kBeep)), c.beeps);
    EXPECT_EQ(Tones().front(), kAttention);
    if (c.message) {
      EXPECT_EQ(StatusAt(con.shots.size() - 2), "Error with the given Path or Filename !  [press any key]");
    }
    EXPECT_EQ(dir.Read("B.TXT"), "b");
    EXPECT_EQ(dir.Exists("A.TXT"), !c.renamed);
  }
  EXPECT_EQ(dir.Read("new name.txt"), "a");
  EXPECT_EQ(Entry(0).substr(0, 12), "new name.txt");
  EXPECT_EQ(Entry(0).substr(12, 8), "      1 ");
}

struct CopyCase {
  const char* name;
  std::string target;  // typed after SPACE
  std::string keys;    // after the target, up to leaving the browser
  const char* made;    // host file expected with the source's bytes ("" none)
  int beeps;
};

TEST_F(FileOps, CopyTargets) {
  other.MakeDir("BACKUP");
  const CopyCase cases[] = {
      {"directory with backslash", "D:\\", "<Enter><Enter><Esc>", "A.TXT", 0},
      {"drive and colon", "D:", "<Enter><Enter><Esc>", "A.TXT", 0},
      {"file name", "d:/backup/copy.txt", "<Enter><Enter><Esc>", "BACKUP/copy.txt", 0},
      {"directory without backslash", "D:\\BACKUP", "<Enter><Enter><Esc><Esc>", "", 1},
      {"file name, not confirmed", "D:\\X.TXT", "<Enter>n<Esc><Esc>", "", 1},
      {"directory, not confirmed", "D:\\", "<Enter>n<Esc><Esc>", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir d, o;
    o.MakeDir("BACKUP");
    DosFs f{{{'C', d.path()}, {'D', o.path()}}, 'C', ""};
    CommandRunner r{f, con};
    App a{con, f, r};
    SetUpKeyTables(a);
    d.Write("A.TXT", "source bytes\r\n");
    test::SetDate(d.path() + "/A.TXT", 2001, 2, 3);
    con.ClearTones();
    con.Type("<F4><Space>" + c.target + "<Enter>" + c.keys);
    a.s.BrowseSpec = "C:\\*.*";
    std::string last;
    ASSERT_TRUE(test::RunKeys([&] { kv::Browse(a); }, ended, last)) << last;
    EXPECT_EQ(con.KeysLeft(), 0u);
    EXPECT_EQ(a.s.ExitRequest, 1);
    EXPECT_EQ(int(std::count(con.Tones().begin(), con.Tones().end(), kBeep)), c.beeps);
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(o.path()))
      if (e.is_regular_file()) files.push_back(e.path().string().substr(o.path().size() + 1));
    if (*c.made) {
      ASSERT_EQ(files, std::vector<std::string>{c.made});
      EXPECT_EQ(o.Read(c.made), "source bytes\r\n");
      int64_t t1 = 0, t2 = 0;
      f.FileTime("C:\\A.TXT", t1);
      f.FileTime(std::string("D:\\") + c.made, t2);
      EXPECT_EQ(t1, t2);  // the date is kept
    } else {
      EXPECT_TRUE(files.empty());
    }
    EXPECT_EQ(d.Read("A.TXT"), "source bytes\r\n");
  }
}

TEST_F(FileOps, CopyDialogTexts) {
  dir.Write("A.TXT", "a");
  app.s.CopyTarget = "D:\\";
  ASSERT_TRUE(Browse("<F4><Enter><Esc><Esc>" "<F4><Space>D:\\N.TXT<Enter><Enter><Enter><Esc>"));
  EXPECT_EQ(KeyRowAt(1),
            "[TAB]:Toggle_ [+]:Add_ [F4]:Show_LIST  [SP]:New_ [<--]:Edit_NAME  [ENTER][ESC]");
  EXPECT_EQ(StatusAt(1), "Copy to: D:\\[+A.TXT]");
  EXPECT_EQ(con.shots.at(1).col1_colors[25], test::kText);
  std::string ok = con.shots.at(2).Row(25);
  EXPECT_EQ(TrimRight(ok.substr(1, 63)), "Copy to: D:\\A.TXT");
  EXPECT_EQ(TrimRight(ok.substr(64)), "Ok: [ENTER]");
  EXPECT_EQ(con.shots.at(2).col1_colors[25], test::kPrompt);
  // Anything but ENTER there goes back to the dialog; ESC in it ends the dialog.
  EXPECT_EQ(StatusAt(3), "Copy to: D:\\[+A.TXT]");
  EXPECT_EQ(KeyRowAt(4).substr(0, 8), "F3:sort ");
  EXPECT_EQ(StatusAt(15), "Copy to: D:\\N.TXT");
  std::string file_ok = con.shots.at(16).Row(25);
  EXPECT_EQ(TrimRight(file_ok.substr(1, 64)), "Copy to: D:\\N.TXT");
  EXPECT_EQ(TrimRight(file_ok.substr(65)), " Ok:[ENTER]");
  EXPECT_EQ(other.Read("N.TXT"), "a");
  // The target stays for the next call of the browser.
  EXPECT_EQ(app.s.CopyTarget, "D:\\N.TXT");
}

TEST_F(FileOps, OverwriteIsAskedAndOnlyYReplaces) {
  dir.Write("A.TXT", "new");
  other.Write("A.TXT", "old");
  app.s.CopyTarget = "D:\\";
  ASSERT_TRUE(Browse("<F4><Enter><Enter>n<Esc><Esc>"));
  EXPECT_EQ(TrimRight(con.shots.at(3).Row(25).substr(64)), "Overwrite ? [y]");
  EXPECT_EQ(other.Read("A.TXT"), "old");
  EXPECT_EQ(Tones(), Tones_{kBeep});
  ASSERT_TRUE(Browse("<F4><Enter><Enter>Y<Esc>"));
  EXPECT_EQ(other.Read("A.TXT"), "new");
}

// The same file under another name must never be copied onto: the copy would
// empty it.
TEST_F(FileOps, CopyOntoItselfBeepsAndChangesNothing) {
  dir.Write("A.TXT", "keep me");
  dir.Write("long file name.txt", "long one");
  ASSERT_EQ(link((dir.path() + "/A.TXT").c_str(), (dir.path() + "/HARD.TXT").c_str()), 0);
  struct Case {
    const char* name;
    int entry;  // cursor Downs
    std::string target;
  } cases[] = {
      {"the listed directory", 0, "C:\\"},
      {"another case", 0, "c:\\a.txt"},
      {"a hard link", 0, "C:\\HARD.TXT"},
      {"a long name listed under its alias", 2, "C:\\long file name.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con.ClearTones();
    std::string downs;
    for (int i = 0; i < c.entry; ++i) downs += "<Down>";
    app.s.CopyTarget = c.target;
    ASSERT_TRUE(Browse(downs + "<F4><Enter><Enter><Esc><Esc>"));
    EXPECT_EQ(Tones(), Tones_{kBeep});
    EXPECT_EQ(dir.Read("A.TXT"), "keep me");
    EXPECT_EQ(dir.Read("long file name.txt"), "long one");
  }
  // Nothing but the three files and no work file is left.
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) n += e.is_regular_file();
  EXPECT_EQ(n, 3);
}

TEST_F(FileOps, PlusAppendsTheTargetToTheListOfTheListedDirectory) {
  dir.MakeDir("MAIL");
  dir.Write("MAIL/A.TXT", "a");
  app.s.CopyTarget = "D:\\SAVE\\";
  // An empty target gives an empty line; the list is the one of the listed directory.
  ASSERT_TRUE(Browse("<Down><Down><F4>+<Space><Enter>" "<F4>+<Esc><Esc>", "C:\\MAIL\\*.*"));
  EXPECT_EQ(dir.Read("MAIL/PATHLIST.KVL"), "D:\\SAVE\\\r\n\r\n");
  EXPECT_EQ(app.s.TargetListPath, "C:\\MAIL\\PATHLIST.KVL");
  EXPECT_EQ(Tones(), (Tones_{kAttention, kAttention}));
  EXPECT_FALSE(dir.Exists("PATHLIST.KVL"));
}

TEST_F(FileOps, TargetEditor) {
  dir.Write("A.TXT", "a");
  struct Case {
    const char* keys;
    const char* target;
  } cases[] = {
      {"<BS>ab<Enter>", "D:\\SAVEAB"},                 // typed at the end, upper case
      {"<BS><BS><BS>x<Enter>", "D:\\SAX"},            // Backspace removes before the cursor
      {"<BS><Left><Left><Del><Enter>", "D:\\SAE"},    // Del removes under the cursor
      {"<BS> /;*+=[],?|<lt><gt>\x01<Enter>", "D:\\SAVE"},  // ignored characters
      {"<BS><Left><Left><Left><Left><Left><Left><Left><Left>z<Enter>", "ZD:\\SAVE"},
      {"<BS><Right>q<Enter>", "D:\\SAVEQ"},           // Right stops after the last character
      {"<BS>zz<Esc>", "D:\\SAVE"},                     // ESC restores
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    app.s.CopyTarget = "D:\\SAVE";
    con.shots.clear();
    ASSERT_TRUE(Browse(std::string("<F4>") + c.keys + "<Esc><Esc>"));
    EXPECT_EQ(app.s.CopyTarget, c.target);
    EXPECT_EQ(KeyRowAt(2),
              "Edit dr:\\Path\\[File] - \\path\\ WITH '\\' !! - Overtype only - [ENTER]:ok - [ESC]");
    EXPECT_EQ(con.shots.at(2).Trimmed(25), "Target D:\\PATH\\[filename]: D:\\SAVE");
    EXPECT_EQ(con.shots.at(2).cursor_col, 35);
  }
}

// F4 in the dialog hands over to the list window, then the whole screen is drawn
// again and the dialog opens once more on the same entry.
TEST_F(FileOps, ListWindowReentryComesBackToTheSameEntry) {
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  app.s.CopyTarget = "D:\\";
  app.s.TargetListPath = "C:\\OLD\\PATHLIST.KVL";
  // In the window: drive D:, whose root is empty; ESC there chooses nothing.
  ASSERT_TRUE(Browse("<Down><F4><F4>d<Esc><Esc><Esc>"));
  EXPECT_EQ(app.s.TargetListPath, "");  // no list in C:\ -> the directory view
  size_t again = FirstWith("Copy to: D:\\[+", 3);
  ASSERT_LT(again, con.shots.size());
  EXPECT_EQ(StatusAt(again), "Copy to: D:\\[+B.TXT]");
  // The screen was drawn again with the cursor on B.TXT.
  EXPECT_EQ(con.shots.at(again).col1_colors[5], test::kPrompt);
  EXPECT_EQ(con.shots.at(again).col1_colors[4], test::kText);
  dir.Write("PATHLIST.KVL", "D:\\\r\n");
  ASSERT_TRUE(Browse("<F4><F4><Esc><Esc><Esc>"));  // ESC in the window takes "D:\"
  EXPECT_EQ(app.s.TargetListPath, "C:\\PATHLIST.KVL");
  EXPECT_EQ(app.s.BrowseSpec, "C:\\*.*");
}

TEST_F(FileOps, PrintSendsEveryLineWithCrLf) {
  dir.Write("A.TXT", "one\r\ntwo\nthree");
  dir.Write("EMPTY.TXT", "");
  const std::string printer = bin.path() + "/lpt3.out";
  fs.SetEnv("KOVALIN_LPT3", printer);
  app.s.PrinterDevice = "LPT3";
  ASSERT_TRUE(Browse("<F9><Down><F9><Esc>"));
  EXPECT_EQ(bin.Read("lpt3.out"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(Tones().empty());
  // A device that is not there.
  app.s.PrinterDevice = "LPT2:";
  ASSERT_TRUE(Browse("<F9>x<Esc>"));
  EXPECT_EQ(StatusAt(con.shots.size() - 2),
            "Printer not ready - adjust, and repeat command !      [any key to continue]");
  EXPECT_EQ(Tones(), Tones_{kBeep});
  EXPECT_EQ(con.RowTextTrimmed(24).substr(0, 9), " F3:sort ");
}

// A printing command that appends to the file being printed: the print reads only as
// far as the file reached when it started, so it ends, and prints the text once.
TEST_F(FileOps, PrintReadsAtMostTheLengthMeasuredAtItsStart) {
  std::string text;
  for (int i = 0; text.size() < 700000; ++i) text += "Line " + std::to_string(i) + " of a long text\r\n";
  dir.Write("BIG.TXT", text);
  // head stops a run-away print with a write error instead of filling the disk.
  fs.SetEnv("KOVALIN_LPT3", "|head -c 3000000 | tee -a '" + dir.path() + "/BIG.TXT' > '" +
                                bin.path() + "/printed'");
  app.s.PrinterDevice = "LPT3";
  ASSERT_TRUE(Browse("<F9><Esc>"));
  EXPECT_EQ(bin.Read("printed"), text);
  EXPECT_EQ(dir.Read("BIG.TXT"), text + text);
  EXPECT_TRUE(Tones().empty());
}

// A file name with blanks, quotes and a command substitution reaches every command
// as one argument, and nothing else runs.
TEST_F(FileOps, HostileNameIsOneArgumentEverywhere) {
  const std::string evil = "it's a \"name\" $(touch z)";
  dir.MakeDir("IN");
  dir.Write("IN/" + evil, "evil bytes\r\n");
  Recorder("HOOK-IN", bin.path() + "/hookin.out");
  Recorder("hook2", bin.path() + "/hook2.out");
  Recorder("myedit", bin.path() + "/edit.out");
  app.s.EditorCommand = "myedit -w";
  fs.SetEnv("KOVALIN_LPT1", bin.path() + "/lpt1.out");
  app.s.CopyTarget = "D:\\";
  const std::string third = "<Down><Down>";  // ".", "..", then the file
  ASSERT_TRUE(Browse(third + "<F6>" + third + "<C-F6>two words<Enter>$(touch z)<Enter>" + third +
                         "<F5>" + third + "<F9>" + third + "<F4><Enter><Enter>" + third +
                         "<F7>NEW.TXT<Enter><Esc>",
                     "C:\\IN\\*.*"));
  const std::string in = dir.path() + "/IN";
  EXPECT_EQ(bin.Read("hookin.out"), in + "/" + evil + "\n" + dir.path() + "\n");
  EXPECT_EQ(bin.Read("hook2.out"), evil + "\ntwo words\n$(touch z)\n" + in + "\n");
  EXPECT_EQ(bin.Read("edit.out"), "-w\n" + in + "/" + evil + "\n" + dir.path() + "\n");
  EXPECT_EQ(bin.Read("lpt1.out"), "evil bytes\r\n");
  // The copy keeps the long name, the rename takes the typed one.
  EXPECT_EQ(other.Read(evil), "evil bytes\r\n");
  EXPECT_EQ(dir.Read("IN/NEW.TXT"), "evil bytes\r\n");
  for (const auto& d : {dir.path(), dir.path() + "/IN", other.path(), bin.path()})
    EXPECT_FALSE(std::filesystem::exists(d + "/z")) << d;
  EXPECT_EQ(Tones(), Tones_{kAttention});  // the rename's
  // The current directory was put back after HOOK2.
  EXPECT_EQ(fs.CurrentDir(), "");
}

TEST_F(FileOps, Hook2WithEmptyParametersGetsTheNameAlone) {
  dir.Write("A.TXT", "a");
  Recorder("HOOK2", bin.path() + "/hook2.out");
  ASSERT_TRUE(Browse("<C-F6><Enter><Enter><Esc>"));
  EXPECT_EQ(bin.Read("hook2.out"), "A.TXT\n" + dir.path() + "\n");
  const test::Shot& ask = con.shots.at(1);
  EXPECT_EQ(ask.Trimmed(25), " [HOOK2 + A.TXT + %2 + %3] Enter %2:");
  EXPECT_EQ(ask.col1_colors[25], test::kPrompt);
  EXPECT_EQ(TrimRight(con.shots.at(2).Row(25).substr(60)), "Enter %3:");
  // Back on the whole screen with the cursor on the entry.
  EXPECT_EQ(con.RowTextTrimmed(3), " Directory: C:\\");
  EXPECT_EQ(con.At(4, 1).bg, 0);
}

TEST_F(FileOps, MissingHookSaysSo) {
  dir.Write("A.TXT", "a");
  ASSERT_TRUE(Browse("<F6>x<Esc>"));
  EXPECT_EQ(StatusAt(1), "Cannot run HOOK-IN !  [any key]");
  EXPECT_EQ(Tones(), Tones_{kBeep});
  EXPECT_EQ(con.RowTextTrimmed(3), " Directory: C:\\");
}

TEST_F(FileOps, EditRunsTheEditorFoundForEdit) {
  dir.Write("A.TXT", "a");
  Recorder("edit", bin.path() + "/edit.out");
  app.s.EditorCommand = "";
  ASSERT_TRUE(Browse("<F5><Esc>"));
  EXPECT_EQ(app.s.EditorCommand, "EDIT");
  EXPECT_EQ(bin.Read("edit.out"), dir.path() + "/A.TXT\n" + dir.path() + "\n");
}

TEST_F(FileOps, DosShellShowsTheNoticeAndStartsTheShell) {
  dir.Write("A.TXT", "a");
  Recorder("myshell", bin.path() + "/shell.out");
  fs.SetEnv("SHELL", bin.path() + "/myshell");
  ASSERT_TRUE(Browse("<Down><C-F1><Esc>"));
  EXPECT_TRUE(bin.Exists("shell.out"));
  EXPECT_EQ(con.Suspends(), 1);  // the notice and the shell in one hand-over
  EXPECT_EQ(con.RowTextTrimmed(3), " Directory: C:\\");
}

// A full disk: the copy fails part way in a child whose file size limit is small.
TEST_F(FileOps, FailedCopyLeavesNoPartialTargetAndKeepsTheOldOne) {
  const std::string big(200000, 'x');
  dir.Write("BIG.TXT", big);
  other.Write("BIG.TXT", "old target");
  for (const char* target : {"D:\\NEW.TXT", "D:\\BIG.TXT"}) {
    SCOPED_TRACE(target);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {65536, 65536};
      setrlimit(RLIMIT_FSIZE, &lim);
      app.s.CopyTarget = target;
      con.ClearTones();
      con.Type("<F4><Enter><Enter>y<Esc><Esc>");
      app.s.BrowseSpec = "C:\\*.*";
      bool e = false;
      std::string last;
      bool ran = test::RunKeys([&] { kv::Browse(app); }, e, last);
      // Exit 0 when the copy failed with the error beep and the dialog came back.
      bool beeped = !con.Tones().empty() && con.Tones().back() == kBeep;
      _exit(ran && beeped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_FALSE(other.Exists("NEW.TXT"));
  EXPECT_EQ(other.Read("BIG.TXT"), "old target");
  EXPECT_EQ(dir.Read("BIG.TXT"), big);
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(other.path())) n += e.is_regular_file();
  EXPECT_EQ(n, 1);  // no work file left behind
}

// Settings changed in the menu from the browser hold for the rest of the run.
TEST_F(FileOps, SettingsMenuReachesTheBrowser) {
  for (int i = 0; i < 21; ++i) dir.Write("F" + std::to_string(10 + i) + ".TXT", "line\r\n");
  fs.SetEnv("KOVALIN_LPT3", bin.path() + "/lpt3.out");
  ASSERT_TRUE(Browse("<Esc>"));
  EXPECT_EQ(con.RowText(4).substr(27, 6), "F30   ");  // the 21st entry in column 2
  ASSERT_TRUE(Browse("<F8>d1<Enter><Esc>" "<F8><Space>p3<Enter><Esc>" "<F9>"
                     "<F8>c<Space><Enter><Enter><Esc><Esc>"));
  // The new colours: text 0 on 8, the cursor entry and the key row swapped.
  EXPECT_EQ(con.At(5, 1).fg, 0);
  EXPECT_EQ(con.At(5, 1).bg, 8);
  EXPECT_EQ(con.At(4, 1).bg, 0);
  EXPECT_EQ(con.At(24, 1).fg, 8);
  EXPECT_EQ(con.RowTextTrimmed(4), "F10     .TXT      6 " + Entry(0).substr(20));
  EXPECT_EQ(app.s.PrinterDevice, "LPT3");
  EXPECT_EQ(bin.Read("lpt3.out"), "line\r\n");
  // The next call of the browser lists in one column too, and scrolls by rows.
  ASSERT_TRUE(Browse("<Esc>"));
  EXPECT_EQ(con.RowTextTrimmed(4).size(), 26u);
  EXPECT_EQ(con.RowTextTrimmed(23).substr(0, 3), "F29");
}

TEST_F(FileOps, TabStepsThroughTheTargetList) {
  dir.Write("A.TXT", "a");
  app.s.CopyTarget = "D:\\OLD\\";
  // No list: the error beep, the target stays.
  ASSERT_TRUE(Browse("<F4><Tab><Esc><Esc>"));
  EXPECT_EQ(Tones(), Tones_{kBeep});
  dir.Write("PATHLIST.KVL", "D:\\ONE\\\r\n\r\nD:\\TWO.TXT\r\nD:\\THREE\\\r\n");
  ASSERT_TRUE(Browse("<F4><Tab>xx<Esc><Esc><Esc>"));
  EXPECT_EQ(app.s.CopyTarget, "D:\\OLD\\");  // ESC keeps it
  const size_t first = FirstWith("D:\\ONE\\");
  ASSERT_LT(first + 3, con.shots.size());
  EXPECT_EQ(StatusAt(first), test::Padded("D:\\ONE\\", 41) + "next:[any key] select:[ENTER]");
  EXPECT_EQ(StatusAt(first + 1).substr(0, 10), "D:\\TWO.TXT");
  EXPECT_EQ(StatusAt(first + 2).substr(0, 9), "D:\\THREE\\");
  EXPECT_EQ(StatusAt(first + 3).substr(0, 9), "Copy to: ");
  ASSERT_TRUE(Browse("<F4><Tab>xxx<Enter><Esc><Esc>"));
  EXPECT_EQ(app.s.CopyTarget, "D:\\ONE\\");  // after the last comes the first
  EXPECT_EQ(app.s.TargetListPath, "C:\\PATHLIST.KVL");
}

}  // namespace
}  // namespace kv
