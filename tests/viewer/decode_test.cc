// Decoding marked lines from the viewer: the questions, the range handed over, the
// decoder search, and round trips through the shipped decoders of data encoded by the
// standard tools.
#include <glob.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/item_loop.h"
#include "common/app.h"
#include "platform/command.h"
#include "reading/reading.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

const char* const kQuestion =
    " DECODE marked - UU or XX:[u], Base64:[b], HTML:[h], Quoted-Printable:[q]";

bool HaveTool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command in `dir`; false when it failed.
bool Shell(const std::string& dir, const std::string& command) {
  std::string cmd = "cd '" + dir + "' && " + command;
  return std::system(cmd.c_str()) == 0;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Down moves the top line, so the cursor (row 1) lands on line n.
std::string ToLine(int from, int n) { return Repeat("<Down>", n - from); }

// A source C:\MAIL\SRC.TXT read as a text file, with the viewer inside.
struct DecodeApp : ScreenApp {
  DecodeApp() {
    base.dir.MakeDir("MAIL");
    base.dir.MakeDir("empty");
    // Nothing but what a test puts there is found.
    base.fs.SetEnv("PATH", base.dir.path() + "/empty");
  }
  void Source(const std::string& text, Mode mode = Mode::TextHtml) {
    base.dir.Write("MAIL/SRC.TXT", text);
    app.s.SourceFile = "C:\\MAIL\\SRC.TXT";
    app.s.ReadingMode = mode;
    app.s.CurrentPath = "C:\\MAIL\\";
  }
  void ShippedDecoders() { app.cmd.AddHelperDir(KOVALIN_BINARY_DIR); }
  // A decoder that keeps its arguments and the hand-off file in C:\ARGS.TXT, C:\SEEN.ENC.
  void FakeDecoder(const std::string& name) {
    const std::string d = base.dir.path();
    base.dir.Write("bin/" + name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + d +
                                      "/ARGS.TXT'\ncat \"$1\" > '" + d + "/SEEN.ENC'\n");
    chmod((d + "/bin/" + name).c_str(), 0755);
    app.cmd.AddHelperDir(d + "/bin");
  }
  bool Read(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ReadSource(app); });
  }
  std::string Args() const { return base.dir.Exists("ARGS.TXT") ? base.dir.Read("ARGS.TXT") : "-"; }
  std::string Host(const std::string& rel) const { return base.dir.path() + "/" + rel; }
  // The first shot whose status row starts with `text`; -1 when none.
  int ShotWith(const std::string& text) const {
    for (size_t k = 0; k < con.shots.size(); ++k)
      if (ShotAt(k).Row(25).rfind(text, 0) == 0) return int(k);
    return -1;
  }
};

std::string NumberedLines(int count, const char* end = "\r\n") {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + end;
  return text;
}

// The hand-off text of line-table lines first..last: their 80-character fields.
std::string Fields(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += Padded("line " + std::to_string(n), 80) + "\r\n";
  return text;
}

TEST(Decode, TheRangeHandedOver) {
  struct Case {
    const char* what;
    std::string marks;  // from line 1
    int first, last;
  };
  const Case cases[] = {
      {"only a block start", ToLine(1, 3) + "<F1>", 3, 12},
      {"start 10, end 10", ToLine(1, 10) + "<F1><Down><F2>", 10, 12},
      {"a block", ToLine(1, 3) + "<F1>" + ToLine(3, 7) + "<F2>", 3, 6},
      {"end marked first", ToLine(1, 4) + "<F2>" + ToLine(4, 8) + "<F1>", 4, 8},
  };
  for (const Case& c : cases) {
    DecodeApp t;
    t.Source(NumberedLines(12));
    t.FakeDecoder("uxdecode");
    ASSERT_TRUE(t.Read(c.marks + "<C-F8>u<Enter><Esc>")) << c.what << t.last_screen;
    EXPECT_EQ(t.base.dir.Read("SEEN.ENC"), Fields(c.first, c.last)) << c.what;
    EXPECT_EQ(t.Args(), t.Host("MAIL/KVL-TEMP.ENC") + "\n") << c.what;
    EXPECT_FALSE(t.base.dir.Exists("MAIL/KVL-TEMP.ENC")) << c.what;
    int q = t.ShotWith(kQuestion);
    ASSERT_GE(q, 0) << c.what;
    EXPECT_EQ(t.ShotAt(size_t(q) + 1).Trimmed(25),
              " (Exit:[*]+ENTER) If decoder allows name out-file (NO path!) to:");
    // Decoded: the block is gone and the rows are redrawn in the text colours.
    EXPECT_EQ(t.LastShot().col1_colors[1], kText) << c.what;
    EXPECT_EQ(t.app.view.block_start, 0);
  }
}

TEST(Decode, KeysAndNames) {
  struct Case {
    const char* what;
    std::string keys;     // after the block start on line 2
    const char* program;  // the fake decoder that must run, "" for none
    std::string args;     // its arguments after the hand-off file
    int local = 0;
    std::string shown;  // the name in the "Look at decoded file" message
  };
  const Case cases[] = {
      {"x runs uxdecode", "x<Enter>", "uxdecode", "", 0, ""},
      {"upper-case B", "B<Enter>", "b64dcode", "", 0, ""},
      {"q", "q<Enter>", "quotprnt", "", 0, ""},
      {"h", "h<Enter>", "htmstrip", "", 0, ""},
      {"blanks are no name", "b   <Enter>", "b64dcode", "", 0, ""},
      {"a name", "uout.bin<Enter>x", "uxdecode", "OUT.BIN", 0, "out.bin"},
      {"a name, LocalDecodeOutput 1", "uattachment.jpg<Enter>x", "uxdecode", "MAIL/attachment.jpg",
       1, "attachment.jpg"},
      {"another key asks again", "k<Enter>b<Enter>", "b64dcode", "", 0, ""},
  };
  for (const Case& c : cases) {
    DecodeApp t;
    t.Source(NumberedLines(5));
    t.app.s.LocalDecodeOutput = c.local;
    for (const char* p : {"uxdecode", "b64dcode", "quotprnt", "htmstrip"}) t.FakeDecoder(p);
    t.base.dir.Write("OUT.BIN", "");  // resolves without regard to case
    ASSERT_TRUE(t.Read("<Down><F1><C-F8>" + c.keys + "<Esc>")) << c.what << t.last_screen;
    std::string want = t.Host("MAIL/KVL-TEMP.ENC") + "\n";
    if (!c.args.empty()) want += t.Host(c.args) + "\n";
    EXPECT_EQ(t.Args(), want) << c.what;
    // Every fake writes the same files: the one that ran is told by the hand-off.
    EXPECT_EQ(t.base.dir.Read("SEEN.ENC"), Fields(2, 5)) << c.what;
    if (c.shown[0]) {
      std::string full = (c.local ? std::string("C:\\MAIL\\") : std::string()) + c.shown;
      EXPECT_EQ(t.app.view.output_file, full) << c.what;
      std::string tail = full.size() > 20 ? full.substr(full.size() - 20) : full;
      int k = t.ShotWith(" Look at decoded file ...");
      ASSERT_GE(k, 0) << c.what;
      EXPECT_EQ(t.ShotAt(size_t(k)).Trimmed(25),
                " Look at decoded file ..." + tail + " use Edit/[F5] ! [Press a key]");
      EXPECT_EQ(t.ShotAt(size_t(k)).cursor_col, 79);
    } else {
      EXPECT_EQ(t.ShotWith(" Look at decoded file"), -1) << c.what;
      EXPECT_EQ(t.app.view.output_file, "") << c.what;
    }
  }
}

TEST(Decode, CancelledKeepsTheBlock) {
  for (const char* keys : {"<Esc>", "u*<Enter>", "b  *  <Enter>"}) {
    DecodeApp t;
    t.Source(NumberedLines(5));
    t.FakeDecoder("uxdecode");
    t.FakeDecoder("b64dcode");
    ASSERT_TRUE(t.Read(std::string("<Down><Down><F1><C-F8>") + keys + "<Esc>")) << keys;
    EXPECT_EQ(t.Args(), "-") << keys;
    EXPECT_FALSE(t.base.dir.Exists("MAIL/KVL-TEMP.ENC")) << keys;
    // The block is still shown and the status line is back.
    EXPECT_EQ(t.LastShot().col1_colors[1], kPrompt) << keys;
    EXPECT_EQ(t.LastShot().Row(25).rfind(" Msg.# 1  of 1 ", 0), 0u) << t.LastShot().Row(25);
  }
}

TEST(Decode, WithoutBlockStartNothingRuns) {
  DecodeApp t;
  t.Source(NumberedLines(5));
  t.FakeDecoder("uxdecode");
  ASSERT_TRUE(t.Read("<C-F8>x<Esc>"));
  EXPECT_EQ(t.ShotAt(1).Trimmed(25),
            " At least START LINE for DECODING must be marked ! [Press any key to go back]");
  EXPECT_EQ(t.Args(), "-");
}

TEST(Decode, DecodersAreNeverTakenFromTheMailOrWorkingFolder) {
  DecodeApp t;
  if (!t.app.cmd.FindProgram("uxdecode.*").empty())
    GTEST_SKIP() << "an installed uxdecode is found in " << t.app.cmd.FindProgram("uxdecode.*");
  // Planted where a decoded attachment could land: the mail folder and the working
  // folder (C:\, the root of the temporary drive), which PATH names as "." and "".
  for (const char* where : {"MAIL/uxdecode", "uxdecode", "MAIL/uxdecode.bat", "uxdecode.sh"}) {
    t.base.dir.Write(where, "#!/bin/sh\ntouch '" + t.Host("PLANTED.RAN") + "'\n");
    chmod(t.Host(where).c_str(), 0755);
  }
  t.base.fs.SetEnv("PATH", ".::MAIL:" + t.Host("empty"));
  t.Source(NumberedLines(5));
  // The program's working folder is the drive's root, as when started there.
  char was[4096];
  ASSERT_TRUE(getcwd(was, sizeof was));
  ASSERT_EQ(chdir(t.base.dir.path().c_str()), 0);
  bool ran = t.Read("<F1><C-F8>u<Enter>x<Esc><Esc>");
  ASSERT_EQ(chdir(was), 0);
  ASSERT_TRUE(ran) << t.last_screen;
  int k = t.ShotWith(" Decoder not found !");
  ASSERT_GE(k, 0);
  EXPECT_EQ(t.ShotAt(size_t(k)).Trimmed(25), " Decoder not found ! [Press any key to continue]");
  EXPECT_EQ(t.ShotAt(size_t(k) + 1).Trimmed(25), kQuestion);  // asked again
  EXPECT_FALSE(t.base.dir.Exists("PLANTED.RAN"));
  const auto tones = t.Tones();
  EXPECT_NE(std::find(tones.begin(), tones.end(), std::pair<int, int>(800, 2)), tones.end());
  // Not found, the hand-off file stays for a decoder run by hand.
  EXPECT_EQ(t.base.dir.Read("MAIL/KVL-TEMP.ENC"), Fields(1, 5));
}

// Any extension, as a batch file of that name would have on DOS.
TEST(Decode, DecoderWithAnExtensionIsFound) {
  DecodeApp t;
  t.FakeDecoder("QUOTPRNT.sh");
  t.Source(NumberedLines(3));
  ASSERT_TRUE(t.Read("<F1><C-F8>q<Enter><Esc>")) << t.last_screen;
  EXPECT_EQ(t.Args(), t.Host("MAIL/KVL-TEMP.ENC") + "\n");
}

TEST(Decode, LongItemLinesGoOverAsTheSourceHasThem) {
  DecodeApp t;
  std::string text;
  for (int n = 1; n <= 300; ++n) text += "long line " + std::to_string(n) + "\tend   \r\n";
  text += std::string(150, 'w') + "\r\n";
  t.Source(text);
  t.app.memory_budget = 32772 + 4000;  // too little for the line table
  t.FakeDecoder("uxdecode");
  ASSERT_TRUE(t.Read(ToLine(1, 299) + "<F1><C-F8>u<Enter><Esc>")) << t.last_screen;
  // The TAB, the trailing blanks and the 150 characters show these are source lines:
  // the line table would have expanded, trimmed and cut them.
  EXPECT_EQ(t.base.dir.Read("SEEN.ENC"),
            "long line 299\tend   \r\nlong line 300\tend   \r\n" + std::string(150, 'w') + "\r\n");
}

// A decoder's own message would be gone with the redraw: a failed decode shows its
// last line and keeps the block; a file it wrote all the same can still be looked at.
TEST(Decode, DecoderFailureShowsItsMessage) {
  struct Case {
    const char* text;
    const char* keys;
    const char* message;
    bool written;
  };
  const Case cases[] = {
      {"no data here\r\n", "uname.bin<Enter>x",
       " uxdecode: KVL-TEMP.ENC: no \"begin\" line found [Press a key]", false},
      {"caf=E9 =ZZ\r\n", "qname.txt<Enter>xx",
       " quotprnt: KVL-TEMP.ENC, line 1: 1 malformed \"=\" kept as is [Press a key]",
       true},
  };
  for (const Case& c : cases) {
    DecodeApp t;
    t.ShippedDecoders();
    t.Source(c.text);
    t.app.view.output_file = "C:\\OLD.TXT";
    ASSERT_TRUE(t.Read(std::string("<F1><C-F8>") + c.keys + "<Esc>")) << t.last_screen;
    int k = t.ShotWith(c.message);
    ASSERT_GE(k, 0) << c.message;
    EXPECT_EQ(t.ShotAt(size_t(k)).Trimmed(25), c.message);
    const auto tones = t.Tones();
    EXPECT_NE(std::find(tones.begin(), tones.end(), std::pair<int, int>(800, 2)), tones.end());
    EXPECT_FALSE(t.base.dir.Exists("MAIL/KVL-TEMP.ENC"));
    if (c.written) {
      EXPECT_GE(t.ShotWith(" Look at decoded file ...name.txt"), 0);
      EXPECT_EQ(t.app.view.output_file, "name.txt");
    } else {
      EXPECT_EQ(t.ShotWith(" Look at decoded file"), -1);
      EXPECT_EQ(t.app.view.output_file, "C:\\OLD.TXT");
      EXPECT_EQ(t.LastShot().col1_colors[1], kPrompt);  // the block stays for another try
    }
  }
}

TEST(Decode, EditOpensTheDecodedFile) {
  DecodeApp t;
  t.Source(NumberedLines(3));
  t.FakeDecoder("b64dcode");
  t.base.dir.Write("bin/edit",
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + t.Host("EDITED.TXT") + "'\n");
  chmod(t.Host("bin/edit").c_str(), 0755);
  t.app.s.LocalDecodeOutput = 1;
  ASSERT_TRUE(t.Read("<F1><C-F8>bnotes.txt<Enter><F5><Esc>")) << t.last_screen;
  EXPECT_EQ(t.base.dir.Read("EDITED.TXT"), t.Host("MAIL/notes.txt") + "\n");
}

TEST(Decode, UnusableOutputNameRunsNothing) {
  DecodeApp t;
  t.Source(NumberedLines(3));
  t.FakeDecoder("b64dcode");
  ASSERT_TRUE(t.Read("<F1><C-F8>bQ:X.BIN<Enter><Space><Esc>")) << t.last_screen;
  EXPECT_GE(t.ShotWith(" Disk not available !"), 0);
  EXPECT_EQ(t.Args(), "-");
  EXPECT_FALSE(t.base.dir.Exists("MAIL/KVL-TEMP.ENC"));
  EXPECT_EQ(t.app.view.output_file, "");
}

// A hand-off file cut short by a full disk is removed and no decoder sees it. The
// limit is set in a child process, as a full disk would hit the program.
TEST(Decode, HandOffThatCannotBeWrittenWholeRunsNothing) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int result = 0;
    {
      DecodeApp t;
      t.Source(NumberedLines(5000));
      t.FakeDecoder("uxdecode");
      t.app.view.output_file = "C:\\OLD.TXT";
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{100000, 100000};
      setrlimit(RLIMIT_FSIZE, &lim);
      bool ran = t.Read("<F1><C-F8>uname.bin<Enter><Space><Esc>");
      if (ran) result |= 1;
      if (!t.base.dir.Exists("MAIL/KVL-TEMP.ENC")) result |= 2;
      if (!t.base.dir.Exists("ARGS.TXT")) result |= 4;
      if (t.app.view.output_file == "C:\\OLD.TXT") result |= 8;
      if (t.ShotWith(" Inaccessible Target Disk/File/Diretory !") >= 0) result |= 16;
      if (t.LastShot().col1_colors[1] == kPrompt) result |= 32;  // the block stays
    }
    _exit(result);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 63) << "1 keys, 2 hand-off gone, 4 no decoder, 8 output file, "
                                    "16 disk message, 32 block kept";
}

// ------------------------------------------------------------ through the shipped decoders

// Every byte value, then bytes of a simple generator.
std::string TestBytes(size_t size) {
  std::string b;
  for (int r = 0; r < 8; ++r)
    for (int v = 0; v < 256; ++v) b += char(v);
  uint32_t x = 12345;
  while (b.size() < size) {
    x = x * 1103515245u + 12345u;
    b += char(x >> 16);
  }
  return b;
}

struct Encoded {
  const char* tool;
  const char* command;  // run in a folder holding data.bin; writes enc.txt
  const char* key;
  const char* typed;    // output name typed, "" for the name in the data
  const char* written;  // where the decoded file lands (host path under C:\)
};

const Encoded kEncoders[] = {
    {"uuencode", "uuencode data.bin decoded.uu > enc.txt", "u", "", "decoded.uu"},
    {"uuencode", "uuencode -m data.bin decoded.b64 > enc.txt", "u", "", "decoded.b64"},
    {"uuenview", "uuenview -x data.bin > enc.txt 2>/dev/null", "x", "", "data.bin"},
    {"base64", "base64 data.bin > enc.txt", "b", "out.bin", "out.bin"},
    {"qprint", "qprint -e -b -p data.bin enc.txt", "q", "out.qp", "out.qp"},
};

// Encoded text in a mail body, with text around it, in the line ends asked for.
// Quoted-printable data, which plain text would be part of, comes in a MIME part.
std::string InMail(const std::string& encoded, const std::string& eol, bool mime_part) {
  std::string body = "Here is the file." + eol + eol;
  if (mime_part)
    body += "--frontier" + eol + "Content-Type: application/octet-stream" + eol +
            "Content-Transfer-Encoding: quoted-printable" + eol + eol;
  for (size_t from = 0; from < encoded.size();) {
    size_t lf = encoded.find('\n', from);
    if (lf == std::string::npos) lf = encoded.size();
    std::string line = encoded.substr(from, lf - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    body += line + eol;
    from = lf + 1;
  }
  if (mime_part) body += eol + "--frontier--" + eol;
  return body + eol + "-- " + eol + "Anna" + eol;
}

void RoundTrip(const Encoded& e, const std::string& data, const std::string& eol,
               int64_t memory_budget = 0) {
  if (!HaveTool(e.tool)) GTEST_SKIP() << e.tool << " is not installed";
  TempDir work;
  work.Write("data.bin", data);
  ASSERT_TRUE(Shell(work.path(), e.command)) << e.command;
  DecodeApp t;
  t.ShippedDecoders();
  if (memory_budget) t.app.memory_budget = memory_budget;
  t.Source(InMail(work.Read("enc.txt"), eol, e.key[0] == 'q'));
  // The block starts at the text before the data and runs to the end of the item.
  ASSERT_TRUE(t.Read(std::string("<F1><C-F8>") + e.key + e.typed + "<Enter>" +
                     (e.typed[0] ? "x" : "") + "<Esc>"))
      << e.command << t.last_screen;
  ASSERT_TRUE(t.base.dir.Exists(e.written)) << e.command << " (" << eol.size() << ")";
  EXPECT_TRUE(t.base.dir.Read(e.written) == data) << e.command << " (" << eol.size() << ")";
  EXPECT_FALSE(t.base.dir.Exists("MAIL/KVL-TEMP.ENC"));
}

TEST(DecodeRoundTrip, StandardEncodersLineTableAndSourceLines) {
  const std::string data = TestBytes(100000);
  for (const Encoded& e : kEncoders)
    for (const char* eol : {"\r\n", "\n"}) RoundTrip(e, data, eol);
}

TEST(DecodeRoundTrip, QuotedPrintableTextFromPerl) {
  if (!HaveTool("perl")) GTEST_SKIP() << "perl is not installed";
  std::string text;
  for (int n = 0; n < 300; ++n)
    text += "Line " + std::to_string(n) + ": caf\xE9, na\xEFve = \xA4 " +
            std::string(size_t(n % 90), 'z') + (n % 7 == 0 ? "   " : "") + "\n";
  const Encoded perl = {"perl",
                        "perl -MMIME::QuotedPrint -e 'local $/; binmode STDIN; "
                        "print encode_qp(<STDIN>)' < data.bin > enc.txt",
                        "q", "text.txt", "text.txt"};
  for (const char* eol : {"\r\n", "\n"}) RoundTrip(perl, text, eol);
}

TEST(DecodeRoundTrip, SeveralMegabytes) {
  const std::string data = TestBytes(3 << 20);
  RoundTrip(kEncoders[3], data, "\r\n");                      // line table
  RoundTrip(kEncoders[0], data, "\r\n", 32772 + 400 * 1024);  // long-item mode
}

// The attachments of sample mail that Python's test suite ships, checked against
// Python's own MIME decoder.
TEST(DecodeRoundTrip, SampleMailFromPythonsTestSuite) {
  // The folder of whichever Python version the system has.
  std::string dir;
  glob_t g{};
  if (glob("/usr/lib/python3*/test/test_email/data/", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    dir = g.gl_pathv[g.gl_pathc - 1];
  globfree(&g);
  struct Sample {
    const char* file;
    const char* encoding;  // Content-Transfer-Encoding of the part decoded
    const char* key;
  };
  const Sample samples[] = {{"msg_07.txt", "base64", "b"}, {"msg_10.txt", "quoted-printable", "q"},
                            {"msg_10.txt", "base64", "b"}, {"msg_22.txt", "base64", "b"},
                            {"msg_26.txt", "base64", "b"}, {"msg_33.txt", "quoted-printable", "q"}};
  if (!HaveTool("python3") || access((dir + "msg_07.txt").c_str(), R_OK) != 0)
    GTEST_SKIP() << "Python's email test data is not installed";
  for (const Sample& s : samples) {
    TempDir work;
    // The first part of that encoding: its bytes in want.bin, its file name on stdout.
    const std::string oracle =
        "python3 -c 'import email,sys\n"
        "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"))\n"
        "for p in m.walk():\n"
        "    if (p.get(\"Content-Transfer-Encoding\") or \"\").lower() == sys.argv[2]:\n"
        "        open(\"want.bin\", \"wb\").write(p.get_payload(decode=True))\n"
        "        print(p.get_filename() or \"\", end=\"\")\n"
        "        break' " +
        dir + s.file + " " + s.encoding + " > name.txt";
    ASSERT_TRUE(Shell(work.path(), oracle)) << s.file;
    const std::string name = work.Read("name.txt");
    DecodeApp t;
    t.ShippedDecoders();
    FILE* f = fopen((dir + s.file).c_str(), "rb");
    ASSERT_TRUE(f);
    std::string mail;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) mail.append(buf, n);
    fclose(f);
    t.Source(mail);
    ASSERT_TRUE(t.Read(std::string("<F1><C-F8>") + s.key + "<Enter><Esc>"))
        << s.file << t.last_screen;
    // A name from the headers lands in the working folder (C:\), else beside the hand-off.
    const std::string written =
        !name.empty() ? name : std::string("MAIL/KVL-TEMP.") + (s.key[0] == 'q' ? "TXT" : "BIN");
    ASSERT_TRUE(t.base.dir.Exists(written)) << s.file << " " << s.encoding << ": " << written;
    EXPECT_TRUE(t.base.dir.Read(written) == work.Read("want.bin")) << s.file << " " << s.encoding;
  }
}

// A "begin" line that names a path: the file goes into the working folder only.
TEST(DecodeRoundTrip, NamesInTheDataNeverLeaveTheWorkingFolder) {
  TempDir outside;
  const std::string abs = outside.path() + "/planted";
  for (const std::string& named : {std::string("../../x"), abs}) {
    DecodeApp t;
    t.ShippedDecoders();
    t.base.dir.MakeDir("deep/er");
    ASSERT_EQ(t.base.fs.SetCurrent("C:\\DEEP\\ER"), 0);
    t.Source("begin 644 " + named + "\r\n,:&5L;&\\@=V]R;&0*\r\n`\r\nend\r\n");
    ASSERT_TRUE(t.Read("<F1><C-F8>u<Enter><Esc>")) << t.last_screen;
    const std::string base_name = named.substr(named.find_last_of('/') + 1);
    EXPECT_EQ(t.base.dir.Read("deep/er/" + base_name), "hello world\n") << named;
    EXPECT_FALSE(t.base.dir.Exists("x")) << named;
    EXPECT_FALSE(t.base.dir.Exists("deep/x")) << named;
    EXPECT_FALSE(outside.Exists("planted")) << named;
  }
}

}  // namespace
}  // namespace kv::test
