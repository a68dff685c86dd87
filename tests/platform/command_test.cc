/*
 * Checks how helper programs are looked up, how their command lines are quoted, what a run reports
 * back, and how printer devices reach a file or a pipe. Most tests write small shell scripts into
 * one temporary folder, name that folder in the PATH held by the DosFs object, and let the command
 * runner find and start them. A second temporary folder stands as drive C: and catches what the
 * scripts write. What a script leaves there, or its exit status, is then the evidence for the
 * folder, arguments and order in which it ran.
 */
#include "platform/command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/dos_fs.h"
#include "platform/script_console.h"
#include "support/test_app.h"

namespace kv {
namespace {

struct CommandFixture : ::testing::Test {
  test::TempDir dir;
  test::TempDir bin;
  // Members are initialised in the order written, so dir must stand before fs, which takes its
  // path, and fs and con before cmd.
  DosFs fs{{{'C', dir.path()}}, 'C', ""};
  ScriptConsole con;
  CommandRunner cmd{fs, con};

  // The execute bit matters: the lookup passes over a file without it, as "plain" shows below. The
  // body must bring its own line ends.
  void Script(const std::string& name, const std::string& body) {
    bin.Write(name, "#!/bin/sh\n" + body);
    chmod((bin.path() + "/" + name).c_str(), 0755);
  }
};

TEST(ShellQuote, OneWordWhateverTheText) {
  EXPECT_EQ(ShellQuote("abc"), "'abc'");
  EXPECT_EQ(ShellQuote("a b"), "'a b'");
  // A single quote cannot stand inside a single-quoted word, so the word is closed, an escaped
  // quote put in, and the word opened again.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  // Without the pair of quotes the shell would drop an empty argument, and those after it would
  // move up one place.
  EXPECT_EQ(ShellQuote(""), "''");
}

TEST_F(CommandFixture, FindsProgramsWithoutRegardToCase) {
  Script("htmstrip", "exit 0\n");
  Script("Tool", "exit 0\n");
  bin.Write("plain", "not executable");
  // The first entry does not exist; the search has to go on past it.
  fs.SetEnv("PATH", "/nonexistent:" + bin.path());
  EXPECT_EQ(cmd.FindProgram("HTMSTRIP"), bin.path() + "/htmstrip");
  EXPECT_EQ(cmd.FindProgram("tool"), bin.path() + "/Tool");
  EXPECT_EQ(cmd.FindProgram("HTMSTRIP.EXE"), bin.path() + "/htmstrip");
  EXPECT_EQ(cmd.FindProgram("plain"), "");
  EXPECT_EQ(cmd.FindProgram("nothing-like-this"), "");
}

TEST_F(CommandFixture, AnyExtensionAndOnlyAbsolutePathEntries) {
  Script("b64dcode.sh", "exit 0\n");
  Script("quotprnt", "exit 0\n");
  Script("QUOTPRNT.pl", "exit 0\n");
  fs.SetEnv("PATH", bin.path());
  EXPECT_EQ(cmd.FindProgram("b64dcode.*"), bin.path() + "/b64dcode.sh");
  // An extension is tried only when ".*" asks for it.
  EXPECT_EQ(cmd.FindProgram("b64dcode"), "");
  EXPECT_EQ(cmd.FindProgram("quotprnt.*"), bin.path() + "/quotprnt");  // the bare name first
  EXPECT_EQ(cmd.FindProgram("b64dcod.*"), "");
  // Relative entries would name the working folder, where a mail's attachments land.
  char was[4096];
  // From inside bin, a search of the relative entries would find quotprnt. The old folder is
  // restored before the result is checked, so a failure there does not leave later tests in bin.
  ASSERT_TRUE(getcwd(was, sizeof was));
  ASSERT_EQ(chdir(bin.path().c_str()), 0);
  // This makes ".:::./": a dot, two empty entries, which a shell takes for the working folder, and
  // "./".
  fs.SetEnv("PATH", ".:" + std::string("::") + "./");
  std::string found = cmd.FindProgram("quotprnt.*");
  ASSERT_EQ(chdir(was), 0);
  EXPECT_EQ(found, "");
}

TEST_F(CommandFixture, HelperFoldersComeBeforePath) {
  test::TempDir helpers;
  Script("uxdecode", "exit 0\n");
  // The same name in another case stands in both folders, so the path that comes back tells which
  // was searched first.
  helpers.Write("UXDECODE", "#!/bin/sh\n");
  chmod((helpers.path() + "/UXDECODE").c_str(), 0755);
  fs.SetEnv("PATH", bin.path());
  EXPECT_EQ(cmd.FindProgram("uxdecode"), bin.path() + "/uxdecode");
  cmd.AddHelperDir(helpers.path());
  EXPECT_EQ(cmd.FindProgram("uxdecode"), helpers.path() + "/UXDECODE");
  EXPECT_EQ(cmd.HelperDirs().front(), helpers.path());
  // The program's own folder is a helper folder too (here: the test program's).
  const auto& dirs = cmd.HelperDirs();
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), std::string(KOVALIN_BINARY_DIR) + "/tests"), dirs.end());
}

// The shipped example of a hook runs only when the user has no program of that name;
// a data file that cannot be run is never taken for one.
TEST_F(CommandFixture, ShippedSampleOnlyWhenNoProgramOfThatName) {
  test::TempDir data;
  data.Write("GetHook2.sample", "#!/bin/sh\n");
  data.Write("HOOK2.sample", "#!/bin/sh\n");
  // Only this sample gets the execute bit; HOOK2.sample fits by name and is still not found.
  chmod((data.path() + "/GetHook2.sample").c_str(), 0755);
  cmd.AddDataDir(data.path());
  fs.SetEnv("PATH", bin.path());
  EXPECT_EQ(cmd.FindProgram("GetHook2"), data.path() + "/GetHook2.sample");
  EXPECT_EQ(cmd.FindProgram("HOOK2"), "");
  Script("gethook2", "exit 0\n");
  EXPECT_EQ(cmd.FindProgram("GetHook2"), bin.path() + "/gethook2");
}

TEST_F(CommandFixture, CommandLineQuotesEveryArgument) {
  Script("show", "exit 0\n");
  fs.SetEnv("PATH", bin.path());
  dir.Write("Mail/in box.txt", "");
  // Each argument is turned into host form by its kind and then quoted by itself: the program into
  // its full path, the alias back into "in box.txt", the text unchanged.
  std::string line = cmd.BuildCommandLine({{CommandArg::Program, "SHOW"},
                                           {CommandArg::DosPath, "C:\\MAIL\\" + AliasFor("in box.txt")},
                                           {CommandArg::Text, "x; rm -rf /"}});
  EXPECT_EQ(line, "'" + bin.path() + "/show' '" + dir.path() + "/Mail/in box.txt' 'x; rm -rf /'");
  // One argument that cannot be resolved, be it the program or a path on an unmapped drive, leaves
  // the whole line empty.
  EXPECT_EQ(cmd.BuildCommandLine({{CommandArg::Program, "missing-program"}}), "");
  EXPECT_EQ(cmd.BuildCommandLine({{CommandArg::Program, "show"}, {CommandArg::DosPath, "Q:\\X"}}),
            "");
}

// A file's own name goes without its folder; one that begins with "-" as "./-name", so
// the program cannot take it for an option.
TEST_F(CommandFixture, BareFileNamesAreNeverOptions) {
  Script("show", "exit 0\n");
  fs.SetEnv("PATH", bin.path());
  struct Case {
    const char* host;
    const char* passed;
  } cases[] = {{"Mail/-rf", "./-rf"}, {"Mail/a-b.txt", "a-b.txt"}, {"Mail/--all", "./--all"}};
  for (const Case& c : cases) {
    dir.Write(c.host, "");
    // "Mail/" is five characters, so "Mail/-rf" leaves "-rf".
    const std::string name = std::string(c.host).substr(5);
    const std::string listed = IsValid83(name) ? name : AliasFor(name);
    EXPECT_EQ(cmd.BuildCommandLine({{CommandArg::Program, "show"}, {CommandArg::FileName, "C:\\MAIL\\" + listed}}),
              "'" + bin.path() + "/show' '" + c.passed + "'")
        << c.host;
  }
}

TEST_F(CommandFixture, LastErrorLineComesBackWithoutWaitingForBackgroundChildren) {
  // The background sleep keeps standard error open after the program has ended.
  Script("talk", "echo first >&2\nprintf 'last words\\n\\n' >&2\n(sleep 20 &)\nexit 3\n");
  fs.SetEnv("PATH", bin.path());
  std::string said;
  // The limit of 10 seconds lies between the script's own short run and the 20 seconds for which
  // sleep holds the pipe.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cmd.Run({{CommandArg::Program, "talk"}}, said), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The script's output ends in an empty line, which is passed over in favour of the last line
  // with text.
  EXPECT_EQ(said, "last words");
  Script("quiet", "exit 0\n");
  // said still holds the text of the run before, so Run has to empty it.
  EXPECT_EQ(cmd.Run({{CommandArg::Program, "quiet"}}, said), 0);
  EXPECT_EQ(said, "");
}

TEST_F(CommandFixture, HostileNamesStayOneArgument) {
  // The script writes each argument on its own line and the bytes of the file.
  Script("args", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > out.txt\ncat \"$1\" >> out.txt\n");
  fs.SetEnv("PATH", bin.path());
  // The name is legal on the host, yet holds a blank, a quote and three forms that would make a
  // shell run touch.
  std::string evil = "a b'$(touch pwned)'`touch pwned2`;touch pwned3.txt";
  dir.Write(evil, "content\n");
  int rc = cmd.Run({{CommandArg::Program, "args"},
                    {CommandArg::DosPath, "C:\\" + evil},
                    {CommandArg::Text, "$(touch pwned4) \"q\" *"}});
  EXPECT_EQ(rc, 0);
  // The command runs in the current DOS directory, here C:'s root.
  EXPECT_EQ(dir.Read("out.txt"),
            dir.path() + "/" + evil + "\n$(touch pwned4) \"q\" *\ncontent\n");
  // Any of these files would show that the shell had run a piece of the name or the text.
  for (const char* f : {"pwned", "pwned2", "pwned3.txt", "pwned4"}) EXPECT_FALSE(dir.Exists(f)) << f;
  EXPECT_EQ(con.Suspends(), 1);
}

// The notice is on the terminal before the shell starts, in the same hand-over.
TEST_F(CommandFixture, ShellWritesItsNoticeFirst) {
  Script("myshell", "echo shell > shell.out\nexit 4\n");
  // SHELL gives the full path, so no PATH is needed here.
  fs.SetEnv("SHELL", bin.path() + "/myshell");
  ::testing::internal::CaptureStdout();
  const int rc = cmd.Shell("Type EXIT to return");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Type EXIT to return\n");
  EXPECT_EQ(rc, 4);
  EXPECT_EQ(dir.Read("shell.out"), "shell\n");
  EXPECT_EQ(con.Suspends(), 1);
}

TEST_F(CommandFixture, ExitStatusAndFolder) {
  Script("fail", "pwd > where.txt\nexit 3\n");
  fs.SetEnv("PATH", bin.path());
  dir.MakeDir("Sub Dir");
  // The current folder is set by alias, and where.txt must turn up in the host folder behind it.
  ASSERT_EQ(fs.SetCurrent("C:\\" + AliasFor("Sub Dir")), 0);
  EXPECT_EQ(cmd.Run({{CommandArg::Program, "fail"}}), 3);
  EXPECT_TRUE(dir.Exists("Sub Dir/where.txt"));
  // An exit status lies between 0 and 255, so -1 can be told apart as "nothing was started".
  EXPECT_EQ(cmd.Run({{CommandArg::Program, "no-such-program"}}), -1);
}

TEST_F(CommandFixture, EditorLookup) {
  fs.SetEnv("PATH", bin.path());
  // An empty value counts as not set. With no "edit" in bin either, the choice falls to vi,
  // although bin holds no vi.
  fs.SetEnv("VISUAL", "");
  fs.SetEnv("EDITOR", "");
  EXPECT_EQ(EditorProgram(cmd), "vi");
  fs.SetEnv("EDITOR", "nano -w");
  // The setting is split at the blank, so the option becomes an argument of its own and not part
  // of the program's name.
  auto args = EditorCommand(cmd);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].value, "nano");
  EXPECT_EQ(args[1].value, "-w");
  fs.SetEnv("VISUAL", "emacs");
  EXPECT_EQ(EditorProgram(cmd), "emacs");
  // Debian's "edit" is run-mailcap, which edits no plain text file.
  Script("run-mailcap", "exit 3\n");
  ASSERT_EQ(symlink((bin.path() + "/run-mailcap").c_str(), (bin.path() + "/edit").c_str()), 0);
  EXPECT_EQ(EditorProgram(cmd), "emacs");
  // The link goes first, so that Script makes a new file of this name and does not write through
  // to run-mailcap.
  ASSERT_EQ(unlink((bin.path() + "/edit").c_str()), 0);
  Script("edit", "exit 0\n");
  // A real "edit" comes before both VISUAL, still "emacs", and EDITOR.
  EXPECT_EQ(EditorProgram(cmd), "edit");
}

TEST_F(CommandFixture, PrinterToFileAndPipe) {
  // A plain path means a file; a leading "|" further down makes the rest a shell command that
  // reads the printed text.
  fs.SetEnv("KOVALIN_LPT2", dir.path() + "/printed.txt");
  PrinterStream p;
  ASSERT_EQ(fs.OpenPrinter("lpt2:", p), 0);
  EXPECT_EQ(p.WriteLine("one"), 0);
  EXPECT_EQ(p.Close(), 0);
  ASSERT_EQ(fs.OpenPrinter("LPT2", p), 0);
  EXPECT_EQ(p.WriteLine("two"), 0);
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(dir.Read("printed.txt"), "one\r\ntwo\r\n");  // appended

  fs.SetEnv("KOVALIN_COM1", "|cat > '" + dir.path() + "/piped.txt'");
  ASSERT_EQ(fs.OpenPrinter("COM1:", p), 0);
  EXPECT_EQ(p.WriteLine("line"), 0);
  // Close has to wait for the command to end, or the file could be read before cat has written it.
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(dir.Read("piped.txt"), "line\r\n");

  fs.SetEnv("PATH", bin.path());  // no lpr here
  EXPECT_EQ(fs.OpenPrinter("LPT1:", p), err::kDriveNotReady);
  EXPECT_EQ(fs.OpenPrinter("PRN", p), err::kDriveNotReady);
  // PRN has no setting of its own and goes to lpr, looked up at each opening: the call that failed
  // above now succeeds.
  Script("lpr", "cat > '" + dir.path() + "/lpr.txt'\n");
  ASSERT_EQ(fs.OpenPrinter("PRN", p), 0);
  EXPECT_EQ(p.WriteLine("via lpr"), 0);
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(dir.Read("lpr.txt"), "via lpr\r\n");
  // The same folder named relative to the working folder is not searched.
  fs.SetEnv("PATH", std::filesystem::relative(bin.path()).string());
  ASSERT_NE(fs.Env("PATH")[0], '/');
  EXPECT_EQ(fs.OpenPrinter("PRN", p), err::kDriveNotReady);
  EXPECT_EQ(fs.OpenPrinter("LPT5", p), err::kDriveNotReady);

  fs.SetEnv("KOVALIN_LPT3", "|exit 1");
  // Opening succeeds because the command's end is not known yet; its status comes out at Close.
  // The result of WriteLine is left unchecked, since the command may already be gone by then.
  ASSERT_EQ(fs.OpenPrinter("LPT3", p), 0);
  p.WriteLine("lost");
  EXPECT_EQ(p.Close(), err::kDeviceIo);  // a failing command is no success
}

TEST(PrinterDevice, Names) {
  for (const char* n : {"LPT1:", "lpt4", "COM2:", "PRN", "LPT", "prn:"}) EXPECT_TRUE(DosFs::IsPrinterDevice(n)) << n;
  // The number is a single digit: 4 is taken above, while 0, 5 and 12 are not. A folder before the
  // name makes it an ordinary path.
  for (const char* n : {"LPT5", "COM0", "LPT12", "NUL", "", "C:\\LPT1"}) EXPECT_FALSE(DosFs::IsPrinterDevice(n)) << n;
}

}  // namespace
}  // namespace kv
