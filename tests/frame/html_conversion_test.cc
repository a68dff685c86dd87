// The HTML test, its question, the converter run with its failures, and the ^Z purge.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/html_conversion.h"
#include "common/prompts.h"
#include "support/test_app.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Only trailing blanks are removed, which is why the expected texts below begin with a blank.
std::string Row(const test::TestApp& t, int r) { return t.con.RowTextTrimmed(r); }
// Follows ScreenRows, so it reads the last row of whatever screen length is set.
std::string Status(const test::TestApp& t) { return Row(t, t.app.s.ScreenRows); }

// Looks for one tone among all those sounded, so other beeps before or after it do no harm.
bool HasTone(const test::TestApp& t, int hz, int ticks) {
  for (auto [h, k] : t.con.Tones())
    if (h == hz && k == ticks) return true;
  return false;
}

// A TextHtml source C:\<name> with the given bytes, ready for the test.
void Source(test::TestApp& t, const std::string& name, const std::string& bytes) {
  t.dir.Write(name, bytes);
  t.app.s.ReadingMode = Mode::TextHtml;
  t.app.s.SourceFile = "C:\\" + name;
  t.app.s.CurrentPath = "C:\\";
}

// A helper folder with an executable script named htmstrip.
void FakeConverter(test::TestApp& t, const std::string& body) {
  // The converter gets the page as $1 and the output file as $2, so a script that is to succeed
  // must write to "$2".
  t.dir.Write("bin/htmstrip", "#!/bin/sh\n" + body);
  // Without the execute bit the script could not be started as a program.
  chmod((t.dir.path() + "/bin/htmstrip").c_str(), 0755);
  t.app.cmd.AddHelperDir(t.dir.path() + "/bin");
}

// No converter anywhere: PATH names an empty folder.
void NoConverter(test::TestApp& t) {
  t.dir.MakeDir("empty");
  t.fs.SetEnv("PATH", t.dir.path() + "/empty");
}

// ---------------------------------------------------------------- the HTML test

struct TestCase {
  // `html` tells whether the question must appear for these bytes.
  const char* name;
  std::string bytes;
  bool html;
};

std::string Lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// A line counts unless it is empty, and the tag must come within ten counted lines: nine text
// lines before it pass, ten do not, and twenty empty lines in between change nothing. The tag's
// line must start with "<" after optional blanks and must be ended by CR, LF or both; an
// unterminated last line is ignored.
TEST(HtmlTest, DecidesByTheFirstTenCountedLines) {
  const TestCase cases[] = {
      {"blanks and lower case", "   <html>\r\n<body>x</body>\r\n", true},
      {"head tag in capitals", "<HEAD><TITLE>x</TITLE>\r\n", true},
      {"tag in the middle of a tag line", "<!-- x --><html>\n", true},
      {"doctype line then html", "<!DOCTYPE html>\n<html lang=en>\n", true},
      {"tenth counted line", Lines(9, "text\r\n") + "<html>\r\n", true},
      {"eleventh counted line", Lines(10, "text\r\n") + "<html>\r\n", false},
      {"empty lines do not count", Lines(9, "text\r\n") + Lines(20, "\r\n") + "<html>\r\n", true},
      {"lone CR and LF lines do not count", Lines(9, "text\n") + "\r\r\n\n\r" + "<html>\r", true},
      {"lines of blanks count", Lines(10, "   \n") + "<html>\n", false},
      {"unterminated last line", "text\n<html>", false},
      {"only line unterminated", "<html><body>x</body></html>", false},
      {"first character not <", "x <html>\n", false},
      {"a tab is not a blank", "\t<html>\n", false},
      {"other tags only", "<p>para</p>\n<div>x</div>\n", false},
      {"plain text", "From: a@b\nSubject: html\n\nhello\n", false},
      {"empty file", "", false},
      // lines longer than one read block
      {"long text line, then the tag line", "x" + std::string(300000, 'a') + "\r\n<html>\r\n", true},
      {"long text line ended by CR alone", "x" + std::string(300000, 'a') + "\r<html>\r", true},
      {"tag far into a long tag line", "<p>" + std::string(300000, 'a') + "<html>\n", true},
      {"long lines count", Lines(10, std::string(30000, 'a') + "\r\n") + "<html>\r\n", false},
      {"long lines with LF only count", Lines(9, "y" + std::string(70000, '<') + "\n") + "<head>\n", true},
  };
  for (const auto& c : cases) {
    test::TestApp t;
    Source(t, "PAGE.HTM", c.bytes);
    // The key is typed in every case but read only when the question comes up. No key left
    // therefore means the page was taken for HTML, and one key left means it was read without
    // asking.
    t.con.Type("a");
    ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read) << c.name; }))
        << c.name;
    // The outcome is Read either way, so the question on row 3 is what tells the two apart.
    bool asked = Row(t, 3) == " File C:\\PAGE.HTM apparently HTML formattet -";
    EXPECT_EQ(asked, c.html) << c.name;
    EXPECT_EQ(t.con.KeysLeft(), c.html ? 0u : 1u) << c.name;
    // Answering "a" and not being asked end in the same state: no conversion pending and the
    // source name unchanged.
    EXPECT_FALSE(t.app.s.HtmlPending) << c.name;
    EXPECT_EQ(t.app.s.SourceFile, "C:\\PAGE.HTM") << c.name;
  }
}

// No key is typed, so Run would return false if a missing file led to the question.
TEST(HtmlTest, AMissingSourceIsReadAsText) {
  test::TestApp t;
  t.app.s.ReadingMode = Mode::TextHtml;
  t.app.s.SourceFile = "C:\\GONE.HTM";
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read); }));
  EXPECT_FALSE(t.app.s.HtmlPending);
}

// The tag is in the first six bytes, but its line ends only after another 3 << 20 = 3145728
// characters.
TEST(HtmlTest, APageOfOneHugeLineIsFoundWithoutReadingItAll) {
  test::TestApp t;
  Source(t, "BIG.HTM", "<html>" + std::string(3 << 20, 'x') + "\n");
  t.con.Type("a");
  ASSERT_TRUE(t.Run([&] { HtmlTestAndConvert(t.app); }));
  EXPECT_EQ(Row(t, 3), " File C:\\BIG.HTM apparently HTML formattet -");
}

// ---------------------------------------------------------------- the question

TEST(HtmlQuestion, ShowsItsLinesAndAReadsThePageAsIs) {
  for (const char* k : {"a", "A"}) {
    test::TestApp t;
    Source(t, "PAGE.HTM", "<html>\n<p>x</p>\n");
    // A working converter is in place, so the missing output file below proves that "a" skipped it
    // and not that it failed.
    FakeConverter(t, "echo ran > \"$2\"\n");
    t.con.Type(k);
    ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read); }));
    EXPECT_EQ(Row(t, 1), "");
    EXPECT_EQ(Row(t, 2), "");
    EXPECT_EQ(Row(t, 3), " File C:\\PAGE.HTM apparently HTML formattet -");
    EXPECT_EQ(Row(t, 4), " press  -- [any key] to invoke");
    EXPECT_EQ(Row(t, 5), "           (external!) HTML-interpreter,");
    EXPECT_EQ(Row(t, 6), "        -- [a] to load as is (ASCCI),");
    EXPECT_EQ(Row(t, 7), "        -- or [ESC] to exit          ==>");
    // This row appears only after the key, as the reply to "a".
    EXPECT_EQ(Row(t, 8), " (No HTML interpretation)");
    EXPECT_FALSE(t.app.s.HtmlPending);
    EXPECT_EQ(t.app.s.SourceFile, "C:\\PAGE.HTM");
    EXPECT_FALSE(t.dir.Exists("KVL-TEMP.$$$"));  // the converter did not run
    // The console is handed over only for a converter run; ConvertedTextBecomesTheSource expects 1
    // here.
    EXPECT_EQ(t.con.Suspends(), 0);
  }
}

// ESC returns Restart instead of Read and leaves the state as it was, although a converter is
// available.
TEST(HtmlQuestion, EscGoesBackWithTheSameSource) {
  test::TestApp t;
  Source(t, "PAGE.HTM", "<html>\n");
  FakeConverter(t, "echo ran > \"$2\"\n");
  t.con.Type("<Esc>");
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Restart); }));
  EXPECT_EQ(t.app.s.SourceFile, "C:\\PAGE.HTM");
  EXPECT_FALSE(t.app.s.HtmlPending);
  EXPECT_FALSE(t.dir.Exists("KVL-TEMP.$$$"));
}

// ---------------------------------------------------------------- the converter

TEST(HtmlConversion, ConvertedTextBecomesTheSource) {
  test::TestApp t;
  t.dir.MakeDir("WEB");
  Source(t, "WEB/PAGE.HTM", "<html>\n<p>x</p>\n");
  // Replaces the name set by Source, which has a slash in it, with a proper DOS path.
  t.app.s.SourceFile = "C:\\WEB\\PAGE.HTM";
  t.app.s.CurrentPath = "C:\\WEB\\";
  // Records its arguments one per line, then writes the text.
  FakeConverter(t, "printf '%s\\n' \"$@\" > \"" + t.dir.path() + "/args\"\nprintf 'x\\r\\n' > \"$2\"\n");
  t.con.Type("<Enter>");
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read); }));
  // The DOS names are turned into host paths for the converter, and the output goes next to the
  // page, not into the root.
  EXPECT_EQ(t.dir.Read("args"),
            t.dir.path() + "/WEB/PAGE.HTM\n" + t.dir.path() + "/WEB/KVL-TEMP.$$$\n");
  EXPECT_EQ(t.dir.Read("WEB/KVL-TEMP.$$$"), "x\r\n");
  // Marks SourceFile as converted text, not the page the user chose; each failing run below must
  // leave it false.
  EXPECT_TRUE(t.app.s.HtmlPending);
  EXPECT_EQ(t.app.s.SourceFile, "C:\\WEB\\KVL-TEMP.$$$");
  // The page's own name stays split for the rename question on leaving.
  EXPECT_EQ(t.app.s.CurrentPath, "C:\\WEB\\");
  EXPECT_EQ(t.app.s.SplitRoot, "PAGE");
  EXPECT_EQ(t.app.s.SplitExt, "HTM");
  EXPECT_EQ(t.con.Suspends(), 1);
  EXPECT_EQ(t.app.s.ErrorFlag, 0);
}

TEST(HtmlConversion, APageInAFolderWeMayNotWriteToIsConvertedIntoTheTempFolder) {
  test::TestApp t;
  t.fs.HonourPermissionBits(true);  // as for a user, also when the tests run as root
  t.dir.MakeDir("DOC");
  t.dir.MakeDir("TMP");
  Source(t, "DOC/PAGE.HTM", "<html>\n<p>x</p>\n");
  // Takes the write permission from the page's folder but leaves it readable, so the page can
  // still be tested for HTML.
  chmod((t.dir.path() + "/DOC").c_str(), 0555);
  t.app.s.SourceFile = "C:\\DOC\\PAGE.HTM";
  t.app.s.CurrentPath = "C:\\DOC\\";
  // The fallback folder is taken from TMPDIR, a host path, and shows up in SourceFile as the DOS
  // name C:\TMP.
  t.fs.SetEnv("TMPDIR", t.dir.path() + "/TMP");
  FakeConverter(t, "printf 'x\\r\\n' > \"$2\"\n");
  t.con.Type("<Enter>");
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read); }));
  // Files in DOC could not be removed while the folder is write-protected, so the permission is
  // given back.
  chmod((t.dir.path() + "/DOC").c_str(), 0755);
  EXPECT_EQ(t.app.s.SourceFile, "C:\\TMP\\KVL-TEMP.$$$");
  EXPECT_EQ(t.dir.Read("TMP/KVL-TEMP.$$$"), "x\r\n");
  EXPECT_TRUE(t.app.s.HtmlPending);
  EXPECT_EQ(t.app.s.CurrentPath, "C:\\DOC\\");  // the page's folder for the rename question
}

TEST(HtmlConversion, AStaleOutputIsDeletedBeforeTheRun) {
  test::TestApp t;
  Source(t, "PAGE.HTM", "<html>\n");
  // If this file survived, the run below would seem to have produced output and the text of
  // another page would be shown.
  t.dir.Write("KVL-TEMP.$$$", "left from an earlier page\r\n");
  FakeConverter(t, "exit 0\n");  // runs but writes nothing
  // Enter starts the converter; Space answers the error prompt that follows.
  t.con.Type("<Enter><Space>");
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read); }));
  EXPECT_FALSE(t.dir.Exists("KVL-TEMP.$$$"));
  // The script ended with code 0, yet the run counts as failed because no output file was there
  // afterwards.
  EXPECT_EQ(Status(t), " File not HTML or other file error - show as ASCII [any key] - [ESC]: exit");
  EXPECT_TRUE(HasTone(t, 800, 2));
  EXPECT_FALSE(t.app.s.HtmlPending);
  EXPECT_EQ(t.app.s.SourceFile, "C:\\PAGE.HTM");
}

TEST(HtmlConversion, NoOutputAndEscGoesBack) {
  test::TestApp t;
  Source(t, "PAGE.HTM", "<html>\n");
  // Fails with an error code and writes nothing. ESC at the error prompt then gives Restart, where
  // Space gave Read in the test before.
  FakeConverter(t, "exit 3\n");
  t.con.Type("<Enter><Esc>");
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Restart); }));
  EXPECT_FALSE(t.app.s.HtmlPending);
  EXPECT_EQ(t.app.s.SourceFile, "C:\\PAGE.HTM");
}

TEST(HtmlConversion, MissingConverterReadsThePageAsText) {
  // The same failure with both answers: Space reads the page as text, ESC goes back.
  for (const char* last : {"<Space>", "<Esc>"}) {
    test::TestApp t;
    NoConverter(t);
    // An empty PATH folder may not be enough to hide an installed converter, and with one found
    // the case cannot be tested.
    if (!t.app.cmd.FindProgram("HTMSTRIP").empty())
      GTEST_SKIP() << "an installed htmstrip is found in " << t.app.cmd.FindProgram("HTMSTRIP");
    Source(t, "PAGE.HTM", "<html>\n");
    t.dir.Write("KVL-TEMP.$$$", "stale\r\n");
    // "x" stands for any key that asks for the conversion; the second key answers the message
    // about the missing program.
    t.con.Type(std::string("x") + last);
    ASSERT_TRUE(t.Run([&] {
      EXPECT_EQ(HtmlTestAndConvert(t.app),
                std::string(last) == "<Esc>" ? HtmlOutcome::Restart : HtmlOutcome::Read);
    }));
    // This message continues below the question on rows 8 and 9, unlike the failed run, which
    // reports on the status row.
    EXPECT_EQ(Row(t, 8), " No HTML interpreter \"HTMSTRIP.exe\" available !");
    EXPECT_EQ(Row(t, 9), " [any key] to continue - [ESC]:exit");
    EXPECT_TRUE(HasTone(t, 800, 2));
    EXPECT_FALSE(t.app.s.HtmlPending);
    EXPECT_EQ(t.app.s.SourceFile, "C:\\PAGE.HTM");
    // The stale file is gone even though no converter was started, so an old page cannot be
    // mistaken for this one.
    EXPECT_FALSE(t.dir.Exists("KVL-TEMP.$$$"));
  }
}

TEST(HtmlConversion, TheShippedConverterWritesReadableText) {
  test::TestApp t;
  // Uses the real converter from the build folder instead of a script, so this test depends on it
  // having been built.
  t.app.cmd.AddHelperDir(KOVALIN_BINARY_DIR);
  ASSERT_FALSE(t.app.cmd.FindProgram("HTMSTRIP").empty()) << "htmstrip not built";
  Source(t, "PAGE.HTM",
         "<html><head><title>T</title><script>var hidden = 1;</script></head>\n"
         "<body><h1>Caf&eacute; news</h1><p>First &amp; second.</p></body></html>\n");
  t.con.Type("<Enter>");
  ASSERT_TRUE(t.Run([&] { EXPECT_EQ(HtmlTestAndConvert(t.app), HtmlOutcome::Read); }));
  ASSERT_TRUE(t.dir.Exists("KVL-TEMP.$$$"));
  std::string text = t.dir.Read("KVL-TEMP.$$$");
  EXPECT_NE(text.find("Caf\x82 news"), std::string::npos) << text;  // code page 437 e-acute
  EXPECT_NE(text.find("First & second."), std::string::npos) << text;
  // The contents of the script element must be dropped, not just its tags.
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
  EXPECT_EQ(text.find('<'), std::string::npos) << text;
  // The page has LF alone, so the CR LF pairs come from the converter.
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_TRUE(t.app.s.HtmlPending);
  EXPECT_EQ(t.app.s.SourceFile, "C:\\KVL-TEMP.$$$");
}

// ---------------------------------------------------------------- ^Z purge

// A file of more than one read block with ^Z bytes at known places.
struct PurgeFile {
  // Both strings have the same length, because a ^Z is replaced by a blank and never removed.
  std::string bytes;
  std::string purged;  // what it must become after "y"
};

PurgeFile MakePurgeFile() {
  PurgeFile f;
  std::string body = "first\x1Asecond\r\n";
  body += std::string(300000, 'a');
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x1A escape.
  body += "\x1A" "after the first block\r\n";
  body += "x\x1A";          // the fourth byte from the end: changed
  body += "\x1A\r\x1A";     // the last three bytes: kept
  f.bytes = body;
  f.purged = body;
  // Stops before the last three bytes. The tail is x ^Z ^Z CR ^Z, so only the ^Z right after x is
  // blanked. Adding 3 to i, instead of subtracting it from the size, avoids an unsigned wrap with
  // short strings.
  for (size_t i = 0; i + 3 < f.purged.size(); ++i)
    if (f.purged[i] == '\x1A') f.purged[i] = ' ';
  return f;
}

// The question shows only the part after the last backslash. None of these files is created, so
// the question must come before the file is needed.
TEST(PurgeCtrlZ, AskedWithTheFileName) {
  struct Case {
    const char* source;
    const char* shown;
  };
  const Case cases[] = {{"C:\\A.TXT", "A.TXT"},
                        {"C:\\MAIL\\LONGNAME.TXT", "LONGNAME.TXT"},
                        {"C:\\MAIL\\SUB\\X.TX", "X.TX"}};
  for (const auto& c : cases) {
    test::TestApp t;
    t.app.s.SourceFile = c.source;
    t.app.s.PurgeCtrlZ = 1;
    // No key is typed, so Run returns false with the question still on the status row.
    ASSERT_FALSE(t.Run([&] { PurgeCtrlZ(t.app); }));  // stops at the question
    EXPECT_EQ(Status(t), std::string(" Switch for ^Z set: sure ") + c.shown +
                             " is the right file ? [y] to continue")
        << c.source;
    EXPECT_TRUE(HasTone(t, 800, 2));
  }
}

TEST(PurgeCtrlZ, YesBlanksTheCtrlZBytesBeforeTheLastThree) {
  for (const char* k : {"y", "Y"}) {
    test::TestApp t;
    PurgeFile f = MakePurgeFile();
    t.dir.Write("TEXT.TXT", f.bytes);
    t.app.s.SourceFile = "C:\\TEXT.TXT";
    t.app.s.PurgeCtrlZ = 1;
    t.con.Type(k);
    ASSERT_TRUE(t.Run([&] { PurgeCtrlZ(t.app); }));
    std::string now = t.dir.Read("TEXT.TXT");
    // The bytes are changed in place, so the file must not grow or shrink.
    ASSERT_EQ(now.size(), f.bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of more than
    // 300000 bytes.
    EXPECT_TRUE(now == f.purged);
    EXPECT_EQ(now.substr(0, 13), "first second\r");
    // The last five bytes show the border: the ^Z after x became a blank, the final three bytes
    // are untouched.
    EXPECT_EQ(now.substr(now.size() - 5), "x \x1A\r\x1A");
    // The switch is used up by one run.
    EXPECT_EQ(t.app.s.PurgeCtrlZ, 0);
    EXPECT_EQ(Status(t).substr(0, 21), " Reading: C:\\TEXT.TXT");
  }
}

// Refusing also clears the switch and goes on to the reading message; only the file is left alone.
TEST(PurgeCtrlZ, AnyOtherKeyChangesNothing) {
  test::TestApp t;
  PurgeFile f = MakePurgeFile();
  t.dir.Write("TEXT.TXT", f.bytes);
  t.app.s.SourceFile = "C:\\TEXT.TXT";
  t.app.s.PurgeCtrlZ = 1;
  t.con.Type("n");
  ASSERT_TRUE(t.Run([&] { PurgeCtrlZ(t.app); }));
  EXPECT_TRUE(t.dir.Read("TEXT.TXT") == f.bytes);
  EXPECT_EQ(t.app.s.PurgeCtrlZ, 0);
  EXPECT_EQ(Status(t).substr(0, 21), " Reading: C:\\TEXT.TXT");
}

// Files of up to three bytes lie wholly inside the protected tail. With four bytes only the first
// is outside it: 0 + 3 < 4 holds, 1 + 3 < 4 does not.
TEST(PurgeCtrlZ, ShortFilesKeepTheirBytes) {
  for (std::string bytes : {std::string("\x1A"), std::string("\x1A\x1A\x1A"), std::string("\x1A\x1A\x1A\x1A")}) {
    test::TestApp t;
    t.dir.Write("S.TXT", bytes);
    t.app.s.SourceFile = "C:\\S.TXT";
    t.app.s.PurgeCtrlZ = 1;
    t.con.Type("y");
    ASSERT_TRUE(t.Run([&] { PurgeCtrlZ(t.app); }));
    std::string expected = bytes.size() == 4 ? " \x1A\x1A\x1A" : bytes;
    EXPECT_EQ(t.dir.Read("S.TXT"), expected);
  }
}

}  // namespace
}  // namespace kv
