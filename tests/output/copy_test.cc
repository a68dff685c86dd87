// Copy (F4) and Print (F9) from the viewer as a user runs them on a real folder: what
// reaches the buffer file or the printer, and what happens when a target fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "browser/browser.h"
#include "output_fixture.h"

namespace kv::test {
namespace {

const std::string kDialogHint = "[ENTER] [TAB] [<--] [SP] [+][F4][ESC]";
const std::string kBadTarget =
    "Bad target File/Path; or: Disk full, or Printer not ready !       [any key]";
const std::string kPrinterNotReady =
    "PRINTER NOT READY or wrong printer port - please correct !  [press any key]";

std::string WithCrLf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ------------------------------------------------------------------ whole items

class WholeItem : public ::testing::TestWithParam<const char*> {};

TEST_P(WholeItem, CopiedTwiceHoldsTheSourceLinesTwice) {
  const std::string eol = GetParam();
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(3, eol));
  ASSERT_TRUE(r.Read("<Right><F4><Enter><F4><Enter><Esc>"));
  // The dialog proposes CurrentPath + MAILFILE.### when there is no buffer list.
  EXPECT_EQ(r.StatusAt(2), Padded(" Append to: C:\\MAIL\\MAILFILE.###", 42) + kDialogHint);
  const std::string item = WithCrLf(MailItem(2, "\n"));
  EXPECT_EQ(r.File("MAIL/MAILFILE.###"), item + item);
  EXPECT_EQ(r.File("MAIL/BOX.TXT"), Folder(3, eol));
  EXPECT_TRUE(r.Tones().empty());
}

INSTANTIATE_TEST_SUITE_P(LineEnds, WholeItem, ::testing::Values("\r\n", "\n"));

TEST(WholeItem, CrLfLineInsideAnLfFolderKeepsOneCr) {
  Reading r;
  std::string item2 = MailItem(2, "\n");
  item2.replace(item2.find("first line.\n"), 12, "first line.\r\n");
  r.Source("MAIL/BOX.TXT", MailItem(1, "\n") + item2 + MailItem(3, "\n"));
  ASSERT_TRUE(r.Read("<Right><F4><Enter><Esc>"));
  EXPECT_EQ(r.File("MAIL/MAILFILE.###"), MailItem(2));
}

TEST(WholeItem, LastItemAndTextFileRunToTheEnd) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(3));
  ASSERT_TRUE(r.Read("<Right><Right><F4><Enter><Esc>"));
  EXPECT_EQ(r.File("MAIL/MAILFILE.###"), MailItem(3));

  Reading t;
  const std::string text = "Plain text\r\n\r\nwith an unended last line";
  t.Source("NOTES.TXT", text, Mode::TextHtml);
  ASSERT_TRUE(t.Read("<F4><Enter><Esc>"));
  EXPECT_EQ(t.File("MAILFILE.###"), text + "\r\n");
}

TEST(WholeItem, FileSeriesItemIsItsOwnMember) {
  Reading r;
  for (int n = 1; n <= 3; ++n)
    r.base.dir.Write("S/A" + std::to_string(n) + ".TXT",
                     "Member " + std::to_string(n) + "\r\nits text\r\n");
  Shared& s = r.app.s;
  s.SeriesActive = 1;
  s.SeriesKind = 1;
  s.BrowseSpec = "C:\\S\\A.TXT";
  ASSERT_TRUE(r.Run([&] { StartFileSeries(r.app); }));
  s.SourceFile = s.BrowseSpec;
  s.ReadingMode = Mode::FileSeries;
  r.base.dir.Write("PRN.TXT", "");
  r.app.fs.SetEnv("KOVALIN_LPT1", r.HostPath("PRN.TXT"));
  ASSERT_TRUE(r.Read("<Right><F4><Enter><F9><Right><F9><Esc>"));
  EXPECT_EQ(r.File("S/MAILFILE.###"), "Member 2\r\nits text\r\n");
  EXPECT_EQ(r.File("PRN.TXT"), "Member 2\r\nits text\r\nMember 3\r\nits text\r\n");
}

// ------------------------------------------------------------------ blocks

// A text file whose first line the loader wraps into several display lines.
std::string WrappedText() {
  std::string line;
  for (int i = 1; i <= 25; ++i) line += "word" + std::to_string(100 + i) + " ";
  return line + "\r\nshort second line\r\n";
}

TEST(Block, WrappedLinesAreCopiedAsTheScreenShowsThem) {
  Reading r;
  r.app.s.WrapLines = 1;
  r.Source("NOTES.TXT", WrappedText(), Mode::TextHtml);
  // F1 on row 1, cursor to row 3, F2 there: display lines 1 and 2.
  ASSERT_TRUE(r.Read("<F1><End><End><F2><F4><Enter><Esc>"));
  const Shot& shown = r.ShotAt(0);
  ASSERT_NE(shown.Trimmed(2), "");
  ASSERT_LT(shown.Trimmed(1).size(), WrappedText().find('\r'));  // really wrapped
  EXPECT_EQ(r.File("MAILFILE.###"), shown.Trimmed(1) + "\r\n" + shown.Trimmed(2) + "\r\n");
  // Marked before the copy, cleared after it.
  EXPECT_EQ(r.ShotAt(4).col1_colors[1], kPrompt);
  EXPECT_EQ(r.ShotAt(4).col1_colors[2], kPrompt);
  EXPECT_EQ(r.ShotAt(4).col1_colors[3], kText);
  EXPECT_EQ(r.LastShot().col1_colors[1], kText);
  EXPECT_EQ(r.LastShot().col1_colors[2], kText);
}

TEST(Block, OnlyABlockStartCopiesThatLine) {
  Reading r;
  r.app.s.WrapLines = 1;
  r.Source("NOTES.TXT", WrappedText(), Mode::TextHtml);
  ASSERT_TRUE(r.Read("<End><F1><F4><Enter><Esc>"));
  EXPECT_EQ(r.File("MAILFILE.###"), r.ShotAt(0).Trimmed(2) + "\r\n");
}

// In long-item mode a block line is the whole source line, not the part on the screen.
TEST(Block, LongItemLinesAreWholeSourceLines) {
  Reading r;
  std::string text;
  for (int n = 1; n <= 300; ++n) text += "line " + std::to_string(n) + std::string(100, '-') + "\r\n";
  r.Source("BIG.TXT", text, Mode::TextHtml);
  r.app.memory_budget = 32772 + 4000;  // too little for a line table of the text
  ASSERT_TRUE(r.Read("<Down><F1><End><End><F2><F4><Enter><Esc>"));
  ASSERT_TRUE(r.app.s.SourceFile.empty());
  EXPECT_EQ(r.ShotAt(1).Trimmed(1).size(), 80u);  // the screen shows 80 characters
  const std::string line = std::string(100, '-') + "\r\n";
  EXPECT_EQ(r.File("MAILFILE.###"), "line 2" + line + "line 3" + line);
}

// ------------------------------------------------------------------ targets

// Names typed as the new target that are the open source or its index.
class SourceAsTarget : public ::testing::TestWithParam<const char*> {};

TEST_P(SourceAsTarget, IsRefusedAndNothingIsWritten) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(3));
  ASSERT_TRUE(r.Read(std::string("<F4><Space>") + GetParam() + "<Enter><Enter><Enter><Esc><Esc>"));
  const int at = r.FirstStatus(kBadTarget);
  ASSERT_GE(at, 0);
  EXPECT_EQ(r.StatusAt(size_t(at)), " " + kBadTarget);
  EXPECT_EQ(r.StatusAt(size_t(at) + 1).substr(0, 12), " Append to: ");  // the dialog again
  EXPECT_EQ(r.Tones(), (Tones{kErrorBeep}));
  EXPECT_EQ(r.File("MAIL/BOX.TXT"), Folder(3));
  EXPECT_EQ(r.File("MAIL/BOX.T_X").size(), 82u + 164u * 3u);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SourceAsTarget,
                         ::testing::Values("BOX.TXT", "box.txt", "C:\\MAIL\\BOX.TXT", "BOX.T_X",
                                           "C:/mail/box.t_x"));

TEST(Targets, AFolderAsTargetIsRefusedAtOpening) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(2));
  r.base.dir.MakeDir("MAIL/OLD");
  ASSERT_TRUE(r.Read("<F4><Space>OLD<Enter><Enter><Enter><Esc><Esc>"));
  EXPECT_GE(r.FirstStatus(kBadTarget), 0);
}

// A write that fails part way (the file size limit stands for a full disk) leaves the
// buffer file exactly as it was, and the status row says so.
TEST(Targets, FailedWriteCutsTheBufferFileBack) {
  std::string old;
  for (int i = 0; i < 14; ++i) old += std::string(38, 'o') + "\r\n";  // 560 bytes
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    {
      Reading r;
      r.Source("MAIL/BOX.TXT", Folder(3));
      r.base.dir.Write("MAIL/MAILFILE.###", old);
      // Room for the index (574 bytes), not for the item after the old 560 bytes.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {600, 600};
      setrlimit(RLIMIT_FSIZE, &lim);
      if (!r.Read("<F4><Enter><Enter><Esc>")) {
        code = 1;
      } else if (r.FirstStatus("Write error (disk full ?) - target cut back to its old length !  "
                               "[any key]") < 0) {
        code = 2;
      } else if (r.File("MAIL/MAILFILE.###") != old) {
        code = 3;
      }
    }
    // A buffer file that was not there before is not left behind empty.
    if (code == 0) {
      Reading r;
      r.Source("MAIL/BOX.TXT", Folder(3));
      struct rlimit small = {50, 50};  // less than the item
      setrlimit(RLIMIT_FSIZE, &small);
      if (!r.Read("<F4><Space>NEW.TXT<Enter><Enter><Esc><Esc>")) code = 1;
      else if (r.base.dir.Exists("MAIL/NEW.TXT")) code = 4;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: keys ran out, 2: no message, 3: file changed, 4: new file left";
}

// ------------------------------------------------------------------ print

// A printer that writes into the folder being printed: the item is read only as far
// as the file reached when the print began, so it lands there once.
TEST(Print, IntoTheFileItself) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(1));
  r.app.fs.SetEnv("KOVALIN_LPT1", r.HostPath("MAIL/BOX.TXT"));
  ASSERT_TRUE(r.Read("<F9><Esc>"));
  EXPECT_EQ(r.File("MAIL/BOX.TXT"), Folder(1) + MailItem(1));
}

TEST(Print, ToADeviceMappedToAFile) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(2));
  r.base.dir.Write("LPT.OUT", "earlier\r\n");
  r.app.fs.SetEnv("KOVALIN_LPT1", r.HostPath("LPT.OUT"));
  // The whole item, then the block of its first display line.
  ASSERT_TRUE(r.Read("<F9><F1><F9><Esc>"));
  EXPECT_EQ(r.File("LPT.OUT"), "earlier\r\n" + MailItem(1) + r.ShotAt(0).Trimmed(1) + "\r\n");
  EXPECT_EQ(r.LastShot().col1_colors[1], kText);  // printed: the block is cleared
  EXPECT_TRUE(r.Tones().empty());
}

TEST(Print, ToAPlainFileNameAndCopyToADeviceName) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(2));
  r.app.s.PrinterDevice = "C:\\PRINTED.TXT";  // not a device: a file that is appended to
  r.base.dir.Write("LPT.OUT", "");
  r.app.fs.SetEnv("KOVALIN_LPT1", r.HostPath("LPT.OUT"));
  // F9, then F4 with the device "PRN" (the buffer list's first line) as the copy target.
  r.base.dir.Write("MAIL/KEEPLIST.KVL", "PRN\r\n");
  ASSERT_TRUE(r.Read("<F9><F4><Enter><Esc>"));
  EXPECT_EQ(r.File("PRINTED.TXT"), MailItem(1));
  EXPECT_EQ(r.File("LPT.OUT"), MailItem(1));
  EXPECT_FALSE(r.Exists("MAIL/PRN"));
}

TEST(Print, ToACommandThatRecordsItsInput) {
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(2));
  Script(r.base.dir, "BIN/record", "cat >> \"$1\"\n");
  r.app.fs.SetEnv("KOVALIN_LPT1", "|'" + r.HostPath("BIN/record") + "' '" + r.HostPath("REC") + "'");
  ASSERT_TRUE(r.Read("<Right><F9><Esc>"));
  EXPECT_EQ(r.File("REC"), MailItem(2));
}

// A device that cannot be opened, and a printing command that fails: the printer-not-ready
// message, and the block is still there to print again.
struct PrinterFailure {
  const char* name;
  const char* device;
  const char* lpt1;
};

class PrinterFails : public ::testing::TestWithParam<PrinterFailure> {};

TEST_P(PrinterFails, ShowsTheMessageAndKeepsTheBlock) {
  const PrinterFailure& c = GetParam();
  Reading r;
  r.Source("MAIL/BOX.TXT", Folder(2));
  r.app.s.PrinterDevice = c.device;
  if (*c.lpt1) r.app.fs.SetEnv("KOVALIN_LPT1", c.lpt1);
  ASSERT_TRUE(r.Read("<F1><F9><Enter><Esc>"));
  EXPECT_EQ(r.StatusAt(2), " " + kPrinterNotReady);
  EXPECT_EQ(r.ShotAt(3).col1_colors[1], kPrompt);  // the block stays
  EXPECT_EQ(r.File("MAIL/BOX.TXT"), Folder(2));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PrinterFails,
    ::testing::Values(PrinterFailure{"Unmapped", "LPT2:", ""},
                      PrinterFailure{"NoSuchFolder", "LPT1:", "/nonexistent-folder/printer"},
                      PrinterFailure{"CommandFails", "LPT1", "|cat >/dev/null; exit 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A printing command that appends to the very file being printed: the copy reads only
// as far as the file reached when it started, so it ends, and prints the text once.
TEST(Print, ReadsAtMostTheLengthMeasuredAtItsStart) {
  Reading r;
  std::string text;
  for (int i = 0; text.size() < 700000; ++i) text += "Line " + std::to_string(i) + " of a long text\r\n";
  r.Source("BIG.TXT", text, Mode::TextHtml);
  r.app.memory_budget = 64 << 20;
  // head stops a run-away copy with a write error instead of filling the disk.
  r.app.fs.SetEnv("KOVALIN_LPT1", "|head -c 3000000 | tee -a '" + r.HostPath("BIG.TXT") + "' > '" +
                                      r.HostPath("PRINTED") + "'");
  ASSERT_TRUE(r.Read("<F9><Esc>"));
  EXPECT_EQ(r.File("PRINTED"), text);
  EXPECT_EQ(r.File("BIG.TXT"), text + text);
}

}  // namespace
}  // namespace kv::test
